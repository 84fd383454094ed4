#pragma once

#include <atomic>
#include <cstdint>
#include <shared_mutex>
#include <thread>

// Guards the instrument's structure (groups, zones, zone grids, voices).
// Editors lock exclusively and may nest; the audio thread only try-locks
// shared, so it never waits; the streaming thread locks shared.
//
// A block whose try-lock fails is silent. To keep that from happening while
// audio runs, an editor's outermost lock is taken only early in a block
// period, when the next block's try-lock is far enough away for a short edit
// to finish before it, and by trying rather than queueing behind a block.
// Edits must therefore hold the lock briefly: build outside, swap inside.
class StructureLock
{
public:
    // Time an edit may hold the lock and still end before the next block, as
    // a floor; a fifth of the block period when that is longer.
    static constexpr double kHoldBudgetMs = 1.0;

    void lockExclusive();
    void unlockExclusive();

    bool heldByThisThread() const
    {
        return owner.load(std::memory_order_acquire) == std::this_thread::get_id();
    }

    // Audio thread, once at the start of every block; `periodMs` is the
    // block's duration. Records when blocks begin so editors can fit in
    // between; false when an edit holds the lock (the block stays silent).
    bool tryLockSharedForBlock(double periodMs) noexcept;

    // The host, once the device has stopped (or an offline render is done): no
    // block follows, so edits go ahead at once instead of waiting for one.
    void audioStopped() noexcept { blockPeriodMs.store(0.0, std::memory_order_relaxed); }

    bool tryLockShared() noexcept { return mutex.try_lock_shared(); }
    void lockShared() { mutex.lock_shared(); }
    void unlockShared() noexcept { mutex.unlock_shared(); }

    // Any thread. What the edits cost the audio thread since the last reset.
    struct Figures
    {
        int64_t edits = 0;           // outermost exclusive holds
        double longestHoldMs = 0.0;  // the longest of them
        int64_t blocksSkipped = 0;   // blocks silent because an edit held the lock
    };
    Figures figures() const noexcept;
    void resetFigures() noexcept;

private:
    void acquire();
    // Waits, at most about one block, until a short edit can end before the
    // next block begins; false when no audio is running to align with.
    bool waitForEditWindow() const;

    std::shared_mutex mutex;
    std::atomic<std::thread::id> owner {};
    int depth = 0;
    double holdStartMs = 0.0; // written by the holder only

    std::atomic<double> blockStartMs { -1.0e9 };
    std::atomic<double> blockPeriodMs { 0.0 };

    std::atomic<int64_t> edits { 0 };
    std::atomic<double> longestHoldMs { 0.0 };
    std::atomic<int64_t> blocksSkipped { 0 };
};

// RAII exclusive hold for structural edits (message and job threads).
class ScopedStructureEdit
{
public:
    explicit ScopedStructureEdit(StructureLock& l) : lock(l) { lock.lockExclusive(); }
    ~ScopedStructureEdit() { lock.unlockExclusive(); }
    ScopedStructureEdit(const ScopedStructureEdit&) = delete;
    ScopedStructureEdit& operator=(const ScopedStructureEdit&) = delete;

private:
    StructureLock& lock;
};
