// processBlock over a busy scenario takes nothing the audio thread may not
// take: no heap allocation (C or C++), no file access, no wait, no mutex and
// no blocking lock (only the structure lock's try), and no call into the
// delegate. Notes, controllers (those that recompute groups and effects on the
// audio thread included), key switches, pitch bend, program changes and
// resets arrive live from a MIDI thread while the streaming thread refills;
// every tone stage is on.

#include "AudioThreadWatch.h"

#include "../concurrency/ConcurrencyFixture.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <shared_mutex>

using namespace concurrencytest;

namespace
{
// Counts every call, from whichever thread.
struct CountingDelegate : QVEDelegate
{
    std::atomic<int> calls { 0 };
    bool loadingSample(float, const char*, const char*) override { return ++calls, true; }
    void savingSample(float, const char*, const char*) override { ++calls; }
    void groupSelectionChanged() override { ++calls; }
    void locateSample(const char*, char*) override { ++calls; }
    void parametersChanged() override { ++calls; }
};
} // namespace

TEST(AudioThread, BusyBlocksNeitherLockNorWaitNorCallTheDelegate)
{
    if (!audiothreadwatch::available())
        GTEST_SKIP() << "sanitizer builds interpose the same C library functions";

    SampleFolder samples;
    auto inst = makeStreamingInstrument(samples);
    inst->params.cabOn = 1;
    inst->params.lfoDest = 1;
    inst->params.voiceMode = 0;
    inst->applyParameters();
    SampleGroup* release = inst->createGroup("release");
    release->params.releaseTrigger = 1;
    release->params.rtDecay = 400.0f;
    release->params.output = 1;
    inst->selectGroup(release);
    auto zone = inst->createZone(samples.stereo16(), 0, 127, 0, 127, 60);
    ASSERT_NE(zone, nullptr);
    release->addZone(std::move(zone));
    SampleGroup* switched = inst->createGroup("key switch");
    switched->params.selection = 2;
    switched->params.keySwitch = 5;
    auto more = inst->createZone(samples.mono16(), 0, 127, 0, 127, 60);
    ASSERT_NE(more, nullptr);
    switched->addZone(std::move(more));

    CountingDelegate delegate;
    inst->setDelegate(&delegate);
    inst->takePendingNotices();

    std::atomic<bool> stop { false };
    std::thread midi([&] {
        // A key switch and a volume change for certain, then at random.
        inst->addEvent(0x90, 0, 5, 100);
        inst->addEvent(0xB0, 0, 7, 90);
        std::mt19937 rng(3);
        const int controllers[] = { 1, 7, 10, 11, 64, 72, 73, 74, 75, 76, 91, 120, 121, 123 };
        while (!stop.load())
        {
            const int note = (int) (rng() % 128);
            switch (rng() % 8)
            {
                case 0: case 1: case 2: inst->addEvent(0x90, (int) (rng() % 2), note, 1 + (int) (rng() % 127)); break;
                case 3: inst->addEvent(0x80, (int) (rng() % 2), note, 0); break;
                case 4: inst->addEvent(0xB0, 0, controllers[rng() % std::size(controllers)], (int) (rng() % 128)); break;
                case 5: inst->addEvent(0xE0, 0, (int) (rng() % 128), (int) (rng() % 128)); break;
                case 6: inst->addEvent(0xC0, 0, (int) (rng() % 4), 0); break;
                default: inst->addEvent(0xA0 + 0x30 * (int) (rng() % 2), 0, note, (int) (rng() % 128)); break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });

    std::vector<float> buffers(4 * 256);
    float* outs[4] = { &buffers[0], &buffers[256], &buffers[512], &buffers[768] };
    audiothreadwatch::Counts counts;
    float loudest = 0.0f;
    const int blocks = 800;
    for (int b = 0; b < blocks; ++b)
    {
        {
            audiothreadwatch::Scope watch(counts);
            inst->processBlock(outs, 4, 256);
        }
        for (float v : buffers)
            loudest = std::max(loudest, std::fabs(v));
        if (b % 16 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // let refills land
    }
    stop = true;
    midi.join();

    EXPECT_GT(loudest, 0.01f) << "the scenario played nothing";
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.fileCalls, 0);
    EXPECT_EQ(counts.waits, 0);
    EXPECT_EQ(counts.rwBlockingLocks, 0);
    EXPECT_EQ(counts.mutexLocks, 0);
    EXPECT_EQ(counts.mutexTryLocks, 0);
    // The structure lock is only ever tried, once per block.
    EXPECT_LE(counts.rwTryLocks, blocks);
    EXPECT_GE(counts.rwTryLocks, blocks / 2);
    // What the delegate would have heard waits for the message thread instead.
    EXPECT_EQ(delegate.calls.load(), 0);
    const unsigned notices = inst->takePendingNotices();
    EXPECT_NE(notices & MInstrument::kNoticeParametersChanged, 0u);
    EXPECT_NE(notices & MInstrument::kNoticeGroupSelectionChanged, 0u);
    EXPECT_EQ(inst->takePendingNotices(), 0u) << "taking the notices clears them";
    inst->setDelegate(nullptr);
}

// The watch must see what it counts, or the test above proves nothing.
TEST(AudioThread, WatchSeesAllocationsLocksAndFiles)
{
    if (!audiothreadwatch::available())
        GTEST_SKIP() << "sanitizer builds interpose the same C library functions";
    static void* volatile escape;
    audiothreadwatch::Counts counts;
    std::mutex m;
    std::shared_mutex s;
    {
        audiothreadwatch::Scope watch(counts);
        escape = std::malloc(16);
        std::free(escape);
        escape = new std::vector<int>(8);
        delete static_cast<std::vector<int>*>(escape);
        m.lock();
        m.unlock();
        s.lock_shared();
        s.unlock_shared();
        if (FILE* f = std::fopen("/dev/null", "rb"))
            std::fclose(f);
    }
    EXPECT_GE(counts.allocations, 3);
    EXPECT_EQ(counts.mutexLocks, 1);
    ASSERT_EQ(counts.mutexes.size(), 1u);
    EXPECT_EQ(counts.mutexes.front(), (const void*) &m);
    EXPECT_EQ(counts.rwBlockingLocks, 1);
    EXPECT_GE(counts.fileCalls, 1);
}
