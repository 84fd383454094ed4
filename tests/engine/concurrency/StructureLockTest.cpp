// Structural changes reach the audio thread between two of its blocks: made
// by the audio thread itself at a block start while blocks come, made by the
// editor with the audio thread held off only when none come.

#include "engine/StructureLock.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
// An audio thread as processBlock drives the lock: begin, render, end, with
// `pauseMs` between blocks, until stopped.
class BlockLoop
{
public:
    BlockLoop(StructureLock& l, double pauseMs) : lock(l), pause(pauseMs), thread([this] { run(); }) {}
    ~BlockLoop() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<bool> inBlock { false };
    std::atomic<long> blocks { 0 };
    std::thread::id id() const { return thread.get_id(); }

private:
    void run()
    {
        while (running)
        {
            if (lock.beginBlock(5.8))
            {
                inBlock = true;
                std::this_thread::sleep_for(std::chrono::microseconds(300)); // rendering
                inBlock = false;
                lock.endBlock();
                ++blocks;
            }
            std::this_thread::sleep_for(std::chrono::microseconds((int64_t) (pause * 1000.0)));
        }
    }

    StructureLock& lock;
    const double pause;
    std::atomic<bool> running { true };
    std::thread thread;
};

// Where and when a change was made.
struct Made
{
    std::thread::id thread;
    bool duringBlock = true;
};

Made change(StructureLock& lock, const BlockLoop* audio, bool audioSilenced = false)
{
    Made made;
    lock.change([&]() noexcept {
        made.thread = std::this_thread::get_id();
        made.duringBlock = audio != nullptr && audio->inBlock.load();
    }, audioSilenced);
    return made;
}

void waitForBlocks(const BlockLoop& audio, long count)
{
    const long target = audio.blocks.load() + count;
    while (audio.blocks.load() < target)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}
} // namespace

TEST(StructureLock, WhileBlocksComeTheAudioThreadMakesEachChangeAtABlockStart)
{
    StructureLock lock;
    int madeByAudio = 0;
    for (double pauseMs : { 0.0, 2.0 }) // back to back, and with gaps
    {
        SCOPED_TRACE(pauseMs);
        BlockLoop audio(lock, pauseMs);
        waitForBlocks(audio, 2);
        for (int i = 0; i < 20; ++i)
        {
            const Made made = change(lock, &audio);
            madeByAudio += made.thread == audio.id() ? 1 : 0;
            EXPECT_FALSE(made.duringBlock);
        }
        audio.stop();
    }
    // A starved machine (an emulator under load) may hold the audio thread
    // back past the stall time; only then may the editor make a change.
    const StructureLock::Figures f = lock.figures();
    EXPECT_EQ(f.changes, 40);
    EXPECT_EQ(f.changesInBlock, madeByAudio);
    EXPECT_EQ(madeByAudio + f.changesAfterStall, 40);
    if (f.changesAfterStall == 0)
        EXPECT_EQ(f.blocksSkipped, 0);
}

TEST(StructureLock, AfterTheDeviceStoppedAChangeIsMadeAtOnce)
{
    StructureLock lock;
    BlockLoop audio(lock, 1.0);
    waitForBlocks(audio, 2);
    audio.stop();
    lock.audioStopped();
    // Without the notice the editor would wait for the stall to show.
    const double before = platform::millisecondClock();
    const Made made = change(lock, &audio);
    EXPECT_LT(platform::millisecondClock() - before, AudioHandoff::kStalledMs / 2);
    EXPECT_EQ(made.thread, std::this_thread::get_id());
    EXPECT_EQ(lock.figures().changesAfterStall, 0) << "a stopped device is no stall";
}

TEST(StructureLock, AChangeIsMadeBesideARefillRoundAndReturnsOnlyAfterIt)
{
    StructureLock lock;
    BlockLoop audio(lock, 1.0);
    waitForBlocks(audio, 2);
    lock.lockShared(); // this thread plays the streaming thread, in a round
    std::atomic<bool> made { false }, returned { false };
    std::thread editor([&] {
        lock.change([&]() noexcept { made = true; }, false);
        returned = true;
    });
    while (!made.load())
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(returned.load()) << "what the change took out may still be in the round's hands";
    lock.unlockShared();
    editor.join();
    EXPECT_TRUE(returned.load());
}

TEST(StructureLock, WithoutBlocksTheEditorMakesTheChangeItself)
{
    StructureLock lock;
    // No audio at all, and `busy` work (the audio thread renders silence).
    EXPECT_EQ(change(lock, nullptr).thread, std::this_thread::get_id());
    {
        BlockLoop audio(lock, 1.0);
        waitForBlocks(audio, 2);
        EXPECT_EQ(change(lock, &audio, true).thread, std::this_thread::get_id());
    }

    // Blocks stop while a change waits: it is taken back and made here once
    // no block has begun for the stall time.
    {
        BlockLoop audio(lock, 1.0);
        waitForBlocks(audio, 2);
        audio.stop();
        const double begun = platform::millisecondClock();
        EXPECT_EQ(change(lock, nullptr).thread, std::this_thread::get_id());
        EXPECT_LT(platform::millisecondClock() - begun, AudioHandoff::kStalledMs + 50.0);
    }

    // Blocks rendered on the editor's own thread (offline): made at once.
    ASSERT_TRUE(lock.beginBlock(5.8));
    lock.endBlock();
    const double begun = platform::millisecondClock();
    EXPECT_EQ(change(lock, nullptr).thread, std::this_thread::get_id());
    EXPECT_LT(platform::millisecondClock() - begun, 20.0);
    EXPECT_EQ(lock.figures().changesInBlock, 0);
    // Of these, only the change after blocks stopped unannounced was a stall.
    EXPECT_EQ(lock.figures().changesAfterStall, 1);
}

TEST(StructureLock, ABlockThatBeginsWhileTheEditorMakesAChangeIsSilentAndCounted)
{
    StructureLock lock;
    std::atomic<int> step { 0 };
    std::atomic<bool> blockBegan { true };
    std::thread audio([&] {
        while (step.load() == 0)
            std::this_thread::yield();
        blockBegan = lock.beginBlock(5.8);
        if (blockBegan)
            lock.endBlock();
        step = 2;
    });
    lock.change([&]() noexcept {
        step = 1;
        while (step.load() != 2)
            std::this_thread::yield();
    }, true);
    audio.join();
    EXPECT_FALSE(blockBegan.load());
    EXPECT_EQ(lock.figures().blocksSkipped, 1);

    // Afterwards blocks go ahead, and the figures start again from nothing.
    ASSERT_TRUE(lock.beginBlock(5.8));
    lock.endBlock();
    lock.resetFigures();
    const StructureLock::Figures f = lock.figures();
    EXPECT_EQ(f.edits + f.changes + f.changesInBlock + f.blocksSkipped + f.changesAfterStall, 0);
    EXPECT_EQ(f.longestHoldMs, 0.0);
}

TEST(StructureLock, NestedHoldsAreOneEditAndKeepTheStreamingThreadOut)
{
    StructureLock lock;
    lock.lockExclusive();
    lock.lockExclusive();
    EXPECT_TRUE(lock.heldByThisThread());
    std::atomic<bool> streamingIn { false };
    std::thread streaming([&] {
        lock.lockShared();
        streamingIn = true;
        lock.unlockShared();
    });
    lock.unlockExclusive();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(streamingIn.load());
    lock.unlockExclusive();
    streaming.join();
    EXPECT_TRUE(streamingIn.load());
    EXPECT_FALSE(lock.heldByThisThread());
    const StructureLock::Figures f = lock.figures();
    EXPECT_EQ(f.edits, 1);
    EXPECT_GE(f.longestHoldMs, 15.0);
}
