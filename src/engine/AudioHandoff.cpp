/*
 * Carries an editor-side change to the start of the audio thread's next block, or runs it on the
 * editor thread while blocks are held off. The editor publishes a `Pending` on its own stack
 * through `waiting` and polls its `done` flag. `beginBlock` claims it with an exchange and the
 * editor can reclaim it with a compare-exchange, so exactly one side runs it. Whether audio is
 * alive is judged from the last block start against max(kStalledMs, three periods). The counters
 * are relaxed tallies that `figures` reads.
 */
#include "engine/AudioHandoff.h"

#include "platform/Platform.h"

#include <algorithm>
#include <chrono>

// `pending` lives in this frame; every path returns only after `done` is set or the change ran
// here, so the pointer left in `waiting` never outlives it.
void AudioHandoff::runErased(void (*function)(void*) noexcept, void* context, bool audioSilenced)
{
    Pending pending { function, context };
    if (audioSilenced || !audioRunning())
    {
        // A silenced call is never counted as a change after a stall, even when blocks have
        // stopped.
        runHere(pending, !audioSilenced && audioStalled());
        return;
    }
    waiting.store(&pending, std::memory_order_release);
    while (!pending.done.load(std::memory_order_acquire))
    {
        if (!audioRunning())
        {
            // The audio thread stopped before it took the change: take it back
            // and make it here. When it was taken meanwhile, it is being run.
            Pending* expected = &pending;
            // The compare-exchange decides ownership: success means the audio thread never took
            // the change; failure means `beginBlock` exchanged it out and is running it, so only
            // `done` remains to wait for.
            if (waiting.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel))
            {
                runHere(pending, audioStalled());
                return;
            }
            while (!pending.done.load(std::memory_order_acquire))
                std::this_thread::yield();
            return;
        }
        // The next block begins within a period; the change takes microseconds.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

bool AudioHandoff::audioRunning() const noexcept
{
    // Rendering on this very thread (offline, tests): no other thread will
    // begin a block while this one waits.
    if (audioThread.load(std::memory_order_relaxed) == std::this_thread::get_id())
        return false;
    // With a 10 ms period the limit is max(100, 30) = 100 ms; with a 50 ms period it is 150 ms.
    const double stalled = std::max(kStalledMs, 3.0 * blockPeriodMs.load(std::memory_order_relaxed));
    return platform::millisecondClock() - lastBlockStartMs.load(std::memory_order_acquire) < stalled;
}

bool AudioHandoff::audioStalled() const noexcept
{
    // Counts as a stall only when a block was seen from another thread since the last
    // `audioStopped` (start above kNoBlockMs) and blocks have stopped coming.
    return audioThread.load(std::memory_order_relaxed) != std::this_thread::get_id()
           && lastBlockStartMs.load(std::memory_order_acquire) > kNoBlockMs && !audioRunning();
}

void AudioHandoff::runHere(Pending& pending, bool afterStall)
{
    // A plain load and store suffice because only one editor runs a change at a time.
    if (afterStall)
        changesAfterStall.store(changesAfterStall.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    editorChanging.store(true, std::memory_order_seq_cst);
    // A block begun before the flag was seen ends soon; later ones stay silent.
    while (inBlock.load(std::memory_order_seq_cst))
        std::this_thread::yield();
    pending.function(pending.context);
    // Counted as an editor-side change, so it adds no duration to the audio figures.
    countChange(false, 0.0);
    editorChanging.store(false, std::memory_order_seq_cst);
    // `done` is set only after `editorChanging` is cleared, so the caller returns only once blocks
    // may run again.
    pending.done.store(true, std::memory_order_release);
}

bool AudioHandoff::beginBlock(double periodMs) noexcept
{
    // The period is stored before the start time, so the editor's liveness check pairs this start
    // with its period.
    blockPeriodMs.store(periodMs, std::memory_order_relaxed);
    const double start = platform::millisecondClock();
    lastBlockStartMs.store(start, std::memory_order_release);
    audioThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    inBlock.store(true, std::memory_order_seq_cst);
    // When the editor holds audio off, `inBlock` is dropped at once so `runHere`'s wait ends; the
    // block reports false and gets no `endBlock`.
    if (editorChanging.load(std::memory_order_seq_cst))
    {
        inBlock.store(false, std::memory_order_seq_cst);
        blocksSkipped.store(blocksSkipped.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        return false;
    }
    if (Pending* pending = waiting.exchange(nullptr, std::memory_order_acq_rel))
    {
        pending->function(pending->context);
        // The duration is measured from this block's start, so it also includes the few steps
        // before the change ran.
        countChange(true, platform::millisecondClock() - start);
        pending->done.store(true, std::memory_order_release);
    }
    return true;
}

void AudioHandoff::countChange(bool onAudioThread, double ms) noexcept
{
    // One writer at a time (a change runs on one thread): plain read-modify-write.
    changes.store(changes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    if (!onAudioThread)
        return;
    changesInBlock.store(changesInBlock.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    // Keeps a running maximum; only the audio thread reaches this line.
    if (ms > longestChangeMs.load(std::memory_order_relaxed))
        longestChangeMs.store(ms, std::memory_order_relaxed);
}

AudioHandoff::Figures AudioHandoff::figures() const noexcept
{
    return { changes.load(std::memory_order_relaxed), changesInBlock.load(std::memory_order_relaxed),
             longestChangeMs.load(std::memory_order_relaxed), blocksSkipped.load(std::memory_order_relaxed),
             changesAfterStall.load(std::memory_order_relaxed) };
}

void AudioHandoff::resetFigures() noexcept
{
    changes.store(0, std::memory_order_relaxed);
    changesInBlock.store(0, std::memory_order_relaxed);
    longestChangeMs.store(0.0, std::memory_order_relaxed);
    blocksSkipped.store(0, std::memory_order_relaxed);
    changesAfterStall.store(0, std::memory_order_relaxed);
}
