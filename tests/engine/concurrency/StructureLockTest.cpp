// The structure lock's edit window: editors aim at the start of a block
// period so that the next block's try-lock finds the lock free.

#include "engine/StructureLock.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// One block as the audio thread runs it: try-lock, render, let go.
bool playBlock(StructureLock& lock, double periodMs)
{
    if (!lock.tryLockSharedForBlock(periodMs))
        return false;
    lock.unlockShared();
    return true;
}

void sleepUntil(double ms)
{
    while (platform::millisecondClock() < ms)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}
} // namespace

TEST(StructureLock, AnEditLateInTheBlockPeriodWaitsForTheNextBlockToBegin)
{
    constexpr double kPeriod = 80.0; // long, so scheduling delays do not matter
    StructureLock lock;
    std::atomic<double> secondBlockAt { 0.0 };
    const double t0 = platform::millisecondClock();
    ASSERT_TRUE(playBlock(lock, kPeriod));

    std::thread audio([&] {
        sleepUntil(t0 + kPeriod);
        secondBlockAt.store(platform::millisecondClock());
        playBlock(lock, kPeriod);
    });

    // Early in the period there is room: the edit goes ahead at once, before
    // the second block.
    lock.lockExclusive();
    lock.unlockExclusive();
    EXPECT_EQ(secondBlockAt.load(), 0.0);

    // Too close to the next block: the edit waits until it has begun.
    sleepUntil(t0 + kPeriod - 5.0);
    lock.lockExclusive();
    const double editAt = platform::millisecondClock();
    lock.unlockExclusive();
    audio.join();
    EXPECT_GT(secondBlockAt.load(), 0.0);
    EXPECT_GE(editAt, secondBlockAt.load());
    EXPECT_EQ(lock.figures().blocksSkipped, 0);
}

TEST(StructureLock, AnEditAfterTheAudioStoppedGoesAheadAtOnce)
{
    constexpr double kPeriod = 80.0;
    StructureLock lock;
    const double t0 = platform::millisecondClock();
    ASSERT_TRUE(playBlock(lock, kPeriod));
    lock.audioStopped();
    // Late in the period of the last block, which no block follows.
    sleepUntil(t0 + kPeriod - 5.0);
    const double before = platform::millisecondClock();
    lock.lockExclusive();
    lock.unlockExclusive();
    EXPECT_LT(platform::millisecondClock() - before, 20.0);
}

TEST(StructureLock, FiguresCountEditsHoldsAndSkippedBlocks)
{
    StructureLock lock;
    lock.lockExclusive();
    lock.lockExclusive(); // nested: one edit
    EXPECT_FALSE(lock.tryLockSharedForBlock(5.8));
    lock.unlockExclusive();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    lock.unlockExclusive();

    StructureLock::Figures f = lock.figures();
    EXPECT_EQ(f.edits, 1);
    EXPECT_EQ(f.blocksSkipped, 1);
    EXPECT_GE(f.longestHoldMs, 1.5);

    ASSERT_TRUE(lock.tryLockSharedForBlock(5.8));
    lock.unlockShared();
    lock.resetFigures();
    f = lock.figures();
    EXPECT_EQ(f.edits, 0);
    EXPECT_EQ(f.blocksSkipped, 0);
    EXPECT_EQ(f.longestHoldMs, 0.0);
}
