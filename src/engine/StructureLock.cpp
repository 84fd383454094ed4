/*
 * Implements the nesting exclusive hold. The outermost lockExclusive takes the editors mutex and
 * then the shared mutex, and records the owner and the start time. The outermost unlock records
 * the edit count and the longest hold, then releases both mutexes in reverse order.
 */
#include "engine/StructureLock.h"

#include "platform/Platform.h"

void StructureLock::lockExclusive()
{
    // shared_mutex does not nest, so a nested hold on the same thread only counts depth instead of
    // locking again.
    if (heldByThisThread())
    {
        ++depth;
        return;
    }
    // Waits only for the other editor or the streaming thread's round.
    editors.lock();
    mutex.lock();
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
    // Cleared while the mutex is still held, so heldByThisThread never matches a thread that has
    // let go.
    owner.store(std::thread::id(), std::memory_order_release);
    mutex.unlock();
    editors.unlock();
}

StructureLock::Figures StructureLock::figures() const noexcept
{
    const AudioHandoff::Figures h = handoff.figures();
    return { edits.load(std::memory_order_relaxed), longestHoldMs.load(std::memory_order_relaxed),
             h.changes, h.changesInBlock, h.longestChangeMs, h.blocksSkipped, h.changesAfterStall };
}

void StructureLock::resetFigures() noexcept
{
    edits.store(0, std::memory_order_relaxed);
    longestHoldMs.store(0.0, std::memory_order_relaxed);
    handoff.resetFigures();
}
