#pragma once

#include <atomic>
#include <shared_mutex>
#include <thread>

// Guards the instrument's structure (groups, zones, zone grids, voices).
// Editors lock exclusively and may nest; the audio thread only try-locks
// shared, so it never waits; the streaming thread locks shared.
class StructureLock
{
public:
    void lockExclusive()
    {
        if (owner.load(std::memory_order_acquire) == std::this_thread::get_id())
        {
            ++depth;
            return;
        }
        mutex.lock();
        owner.store(std::this_thread::get_id(), std::memory_order_release);
        depth = 1;
    }

    void unlockExclusive()
    {
        if (--depth == 0)
        {
            owner.store(std::thread::id(), std::memory_order_release);
            mutex.unlock();
        }
    }

    bool heldByThisThread() const
    {
        return owner.load(std::memory_order_acquire) == std::this_thread::get_id();
    }

    bool tryLockShared() noexcept { return mutex.try_lock_shared(); }
    void lockShared() { mutex.lock_shared(); }
    void unlockShared() noexcept { mutex.unlock_shared(); }

private:
    std::shared_mutex mutex;
    std::atomic<std::thread::id> owner {};
    int depth = 0;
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
