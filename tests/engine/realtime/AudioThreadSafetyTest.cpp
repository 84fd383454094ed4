// processBlock over a busy scenario takes nothing the audio thread may not
// take: no heap allocation or free (C or C++), no file access, no wait, no
// lock of any kind, and no call into the delegate. Notes, controllers (those
// that recompute groups and effects on the audio thread included), key
// switches, pitch bend, program changes and resets arrive live from a MIDI
// thread while the streaming thread refills and an editor makes structural
// changes, which the audio thread makes at its block starts; every tone stage
// is on.

#include "AudioThreadWatch.h"

#include "../concurrency/ConcurrencyFixture.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <thread>

using namespace concurrencytest;

namespace
{
// Counts the calls made on the rendering thread (the editor's own calls, on
// its thread, are its business).
struct CountingDelegate : QVEDelegate
{
    const std::thread::id rendering = std::this_thread::get_id();
    std::atomic<int> calls { 0 };
    void note() { calls += std::this_thread::get_id() == rendering ? 1 : 0; }
    bool loadingSample(float, const char*, const char*) override { return note(), true; }
    void savingSample(float, const char*, const char*) override { note(); }
    void groupSelectionChanged() override { note(); }
    void locateSample(const char*, char*) override { note(); }
    void parametersChanged() override { note(); }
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

    // The editor's structural changes, each made by the audio thread at a block start.
    std::thread editor([&] {
        std::mt19937 rng(5);
        SampleGroup* first = inst->groupAt(0);
        while (!stop.load())
        {
            switch (rng() % 5)
            {
                case 0:
                    first->rebuildZoneGrid();
                    break;
                case 1:
                    if (auto added = inst->createZone(samples.mono16(), 0, 127, 0, 127, 60))
                    {
                        SampleZone* z = added.get();
                        first->addZone(std::move(added));
                        first->removeZone(z);
                    }
                    break;
                case 2:
                    first->zoneAt(0)->loadSample(rng() % 2 != 0 ? samples.mono16() : samples.stereo16());
                    break;
                case 3:
                    inst->deleteGroup(inst->createGroup("brief"));
                    break;
                default:
                    inst->deselectGroup(first);
                    inst->selectGroup(first);
                    break;
            }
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
    editor.join();

    EXPECT_GT(loudest, 0.01f) << "the scenario played nothing";
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.frees, 0);
    EXPECT_EQ(counts.fileCalls, 0);
    EXPECT_EQ(counts.waits, 0);
    EXPECT_EQ(counts.rwBlockingLocks, 0);
    EXPECT_EQ(counts.mutexLocks, 0);
    EXPECT_EQ(counts.mutexTryLocks, 0);
    EXPECT_EQ(counts.rwTryLocks, 0);
    EXPECT_GT(inst->structureLock.figures().changesInBlock, 0) << "no change was made at a block start";
    // Only a starved audio thread (sanitizer builds under load) lets the
    // editor make a change itself, which may skip a block.
    if (inst->structureLock.figures().changesAfterStall == 0)
        EXPECT_EQ(inst->structureLock.figures().blocksSkipped, 0);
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
    EXPECT_GE(counts.frees, 3);
    EXPECT_EQ(counts.mutexLocks, 1);
    ASSERT_EQ(counts.mutexes.size(), 1u);
    EXPECT_EQ(counts.mutexes.front(), (const void*) &m);
    EXPECT_EQ(counts.rwBlockingLocks, 1);
    EXPECT_GE(counts.fileCalls, 1);
}
