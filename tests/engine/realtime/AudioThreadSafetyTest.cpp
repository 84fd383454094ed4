// processBlock over a busy scenario takes nothing the audio thread may not
// take: no heap allocation (C or C++), no file access, no wait, no blocking
// lock and no mutex but the event queue's. Notes, controllers (those that
// recompute groups and effects on the audio thread included), pitch bend,
// program changes and resets arrive live from a MIDI thread while the
// streaming thread refills; every tone stage is on.

#include "AudioThreadWatch.h"

#include "../concurrency/ConcurrencyFixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <shared_mutex>

using namespace concurrencytest;

TEST(AudioThread, BusyBlocksTakeOnlyTheEventQueueMutex)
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

    // The event-queue mutex is the one that queueing an event takes.
    audiothreadwatch::Counts queueing;
    {
        audiothreadwatch::Scope watch(queueing);
        inst->addEventAt(0xB0, 0, 1, 0, 0);
    }
    ASSERT_EQ(queueing.mutexes.size(), 1u);
    const void* queueMutex = queueing.mutexes.front();

    std::atomic<bool> stop { false };
    std::thread midi([&] {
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
    // The structure lock is only ever tried, once per block.
    EXPECT_LE(counts.rwTryLocks, blocks);
    for (const void* m : counts.mutexes)
        EXPECT_EQ(m, queueMutex) << "a mutex other than the event queue's";
    EXPECT_GE(counts.mutexLocks, blocks / 2); // the queue is taken over at every block start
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
