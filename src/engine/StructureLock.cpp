#include "engine/StructureLock.h"

#include "platform/Platform.h"

#include <algorithm>
#include <chrono>

namespace
{
// Shorter periods mean blocks rendered back to back (offline or in tests),
// where there is no gap to aim for.
constexpr double kShortestAlignedPeriodMs = 0.5;
// Longer waits than this would make the editor feel sluggish.
constexpr double kLongestWaitMs = 100.0;

void pauseBriefly(double remainingMs)
{
    // Sleeping is coarse (a millisecond or more on some systems); the last
    // stretch is spent yielding, which is short and precise.
    if (remainingMs > 2.0)
        std::this_thread::sleep_for(std::chrono::microseconds((int64_t) ((remainingMs - 1.0) * 1000.0)));
    else
        std::this_thread::yield();
}
} // namespace

void StructureLock::lockExclusive()
{
    if (heldByThisThread())
    {
        ++depth;
        return;
    }
    acquire();
    owner.store(std::this_thread::get_id(), std::memory_order_release);
    depth = 1;
    holdStartMs = platform::millisecondClock();
}

void StructureLock::unlockExclusive()
{
    if (--depth > 0)
        return;
    const double held = platform::millisecondClock() - holdStartMs;
    edits.store(edits.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    if (held > longestHoldMs.load(std::memory_order_relaxed))
        longestHoldMs.store(held, std::memory_order_relaxed);
    owner.store(std::thread::id(), std::memory_order_release);
    mutex.unlock();
}

bool StructureLock::tryLockSharedForBlock(double periodMs) noexcept
{
    blockPeriodMs.store(periodMs, std::memory_order_relaxed);
    blockStartMs.store(platform::millisecondClock(), std::memory_order_release);
    if (mutex.try_lock_shared())
        return true;
    blocksSkipped.store(blocksSkipped.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return false;
}

void StructureLock::acquire()
{
    // While audio runs the lock is only ever tried, never waited for: a writer
    // queued behind a block would get the lock when that block ends, but run
    // only when the scheduler wakes it, and meanwhile the next block's
    // try-lock would fail.
    const double giveUpAt = platform::millisecondClock() + kLongestWaitMs;
    while (waitForEditWindow())
    {
        if (mutex.try_lock())
            return;
        if (platform::millisecondClock() >= giveUpAt)
            break;
        pauseBriefly(0.0); // a block or a refill is reading; it ends soon
    }
    mutex.lock();
}

bool StructureLock::waitForEditWindow() const
{
    const double period = blockPeriodMs.load(std::memory_order_relaxed);
    if (period < kShortestAlignedPeriodMs)
        return false;
    const double margin = std::max(kHoldBudgetMs, period * 0.2);
    if (margin >= period)
        return false;
    const double begun = platform::millisecondClock();
    const double deadline = begun + std::min(period + margin, kLongestWaitMs);
    for (double now = begun; now < deadline; now = platform::millisecondClock())
    {
        const double sinceStart = now - blockStartMs.load(std::memory_order_acquire);
        if (sinceStart > 3.0 * period)
            return false; // no audio is running
        // Room before the next block's try-lock; once the next block is due,
        // wait for it to begin.
        const double room = period - sinceStart;
        if (room >= margin)
            return true;
        pauseBriefly(room > 0.0 ? room : 0.0);
    }
    return true;
}

StructureLock::Figures StructureLock::figures() const noexcept
{
    return { edits.load(std::memory_order_relaxed), longestHoldMs.load(std::memory_order_relaxed),
             blocksSkipped.load(std::memory_order_relaxed) };
}

void StructureLock::resetFigures() noexcept
{
    edits.store(0, std::memory_order_relaxed);
    longestHoldMs.store(0.0, std::memory_order_relaxed);
    blocksSkipped.store(0, std::memory_order_relaxed);
}
