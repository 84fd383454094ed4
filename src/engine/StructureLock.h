#pragma once

#include "engine/AudioHandoff.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <thread>

// Guards the instrument's structure (groups, zones, zone grids, voices, a
// zone's sample data) between the editors (message and job thread, one at a
// time) and the streaming thread. The audio thread never takes it: an editor
// hands what the audio thread reads over through change() (AudioHandoff),
// which the audio thread makes itself at the start of its next block.
//
// The streaming thread locks shared for each round of refills and may wait.
// An editor locks exclusively (nesting) only where the streaming thread must
// not run meanwhile: while the voice list or a zone's sample data is
// exchanged. Every other change lets it run on and only waits, afterwards,
// for a round begun before the change to end, so that what the change took
// out may be freed.
class StructureLock
{
public:
    void lockExclusive();
    void unlockExclusive();

    bool heldByThisThread() const
    {
        return owner.load(std::memory_order_acquire) == std::this_thread::get_id();
    }

    // Editor: makes `change` between two audio blocks and returns once it is
    // made and no refill round begun before it is still running. `change`
    // must be noexcept work that neither allocates nor frees nor waits (it
    // may run on the audio thread); build before, free after. `audioSilenced`:
    // the audio thread renders silence anyway (`busy`), so the change is made
    // here at once.
    template <class Change>
    void change(Change&& work, bool audioSilenced)
    {
        std::lock_guard<std::recursive_mutex> oneEditor(editors);
        handoff.run(work, audioSilenced);
        lockExclusive();
        unlockExclusive();
    }

    // Audio thread, at the start and the end of every block (AudioHandoff).
    bool beginBlock(double periodMs) noexcept { return handoff.beginBlock(periodMs); }
    void endBlock() noexcept { handoff.endBlock(); }

    // The host, once the device has stopped: no block follows, so changes are
    // made at once instead of waiting for the stall to be noticed.
    void audioStopped() noexcept { handoff.audioStopped(); }

    // Streaming thread.
    bool tryLockShared() noexcept { return mutex.try_lock_shared(); }
    void lockShared() { mutex.lock_shared(); }
    void unlockShared() noexcept { mutex.unlock_shared(); }

    // Any thread. What the edits cost since the last reset.
    struct Figures
    {
        int64_t edits = 0;            // outermost exclusive holds
        double longestHoldMs = 0.0;   // the longest of them (the editor's side)
        int64_t changes = 0;          // structural changes made
        int64_t changesInBlock = 0;   // of them, made by the audio thread at a block start
        double longestChangeMs = 0.0; // the longest time the audio thread spent on one
        int64_t blocksSkipped = 0;    // blocks silent because an editor made a change itself
        int64_t changesAfterStall = 0; // made by an editor because blocks stopped coming (see AudioHandoff)
    };
    Figures figures() const noexcept;
    void resetFigures() noexcept;

private:
    // Editors take it first, the shared mutex second (lockExclusive), so that
    // two editors never wait for each other the other way round.
    std::recursive_mutex editors;
    std::shared_mutex mutex;
    std::atomic<std::thread::id> owner {};
    int depth = 0;
    double holdStartMs = 0.0; // written by the holder only
    AudioHandoff handoff;

    std::atomic<int64_t> edits { 0 };
    std::atomic<double> longestHoldMs { 0.0 };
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
