#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

// Makes structural changes (zone lists and grids, group lists and selection,
// sample data, voices) happen between two audio blocks without the audio
// thread ever waiting or failing a lock.
//
// The editor builds everything a change needs beforehand (allocations
// included), then hands the change over: the audio thread runs it at the
// start of its next block, before it reads any structure. A change is a few
// pointer exchanges plus what the audio thread itself must do at that moment
// (stop the voices of a removed or replaced zone), so it costs the block next
// to nothing. The editor waits, briefly, until the change has run: from then
// on nothing the audio thread holds refers to what the change took out, and
// the editor may free it. That wait is the audio thread's whole grace
// period: the reader is one thread, and it is the one that makes the change.
// (The streaming thread's is StructureLock::change's.)
//
// When no block begins for kStalledMs (no device, a stopped device, offline
// rendering on the editor's own thread) or the audio thread is silenced
// anyway (`busy` file work), the editor makes the change itself while it
// holds the audio thread off: a block that begins meanwhile is silent and
// counted. While audio runs this path is never taken.
class AudioHandoff
{
public:
    // No block begun for this long (or three periods, when longer) means the
    // audio thread has stopped, or stalled far past any deadline.
    static constexpr double kStalledMs = 100.0;

    // Editor (message or job thread, one at a time: StructureLock::change
    // serialises them). Runs `change` on the audio thread at its
    // next block start, or here with the audio thread held off (see above;
    // always so when `audioSilenced`). Returns once the change has run.
    template <class Change>
    void run(Change& change, bool audioSilenced)
    {
        runErased(&invoke<Change>, &change, audioSilenced);
    }

    // Audio thread, at the start of every block before it reads any
    // structure: runs a change that is waiting. False when the editor is
    // making a change itself; the block must then stay silent and must not
    // call endBlock. `periodMs` is the block's duration.
    bool beginBlock(double periodMs) noexcept;
    // The host, once the device has stopped: no block follows.
    void audioStopped() noexcept { lastBlockStartMs.store(kNoBlockMs, std::memory_order_release); }
    // Audio thread, once the block no longer reads any structure.
    void endBlock() noexcept { inBlock.store(false, std::memory_order_seq_cst); }

    struct Figures
    {
        int64_t changes = 0;          // changes made, on either thread
        int64_t changesInBlock = 0;   // of them, made by the audio thread
        double longestChangeMs = 0.0; // the longest the audio thread spent on one
        int64_t blocksSkipped = 0;    // blocks silent because the editor made a change itself
        // Changes the editor made itself because blocks had stopped coming
        // from a running audio thread (starved or stuck past kStalledMs):
        // the only case in which a block can be skipped while audio runs.
        int64_t changesAfterStall = 0;
    };
    Figures figures() const noexcept;
    void resetFigures() noexcept;

private:
    struct Pending
    {
        void (*function)(void*) noexcept;
        void* context;
        std::atomic<bool> done { false };
    };

    template <class Change>
    static void invoke(void* change) noexcept
    {
        (*static_cast<Change*>(change))();
    }

    void runErased(void (*function)(void*) noexcept, void* context, bool audioSilenced);
    // Whether a block can be expected soon from another thread.
    bool audioRunning() const noexcept;
    // Blocks came from another thread and have stopped without the host
    // saying so.
    bool audioStalled() const noexcept;
    // Holds the audio thread off, runs the change, lets the audio go on.
    void runHere(Pending& pending, bool afterStall);
    void countChange(bool inBlock, double ms) noexcept;

    std::atomic<Pending*> waiting { nullptr };
    // Dekker pair: the audio thread sets inBlock and then reads editorChanging,
    // the editor the other way round, so one of them always sees the other.
    std::atomic<bool> inBlock { false };
    std::atomic<bool> editorChanging { false };

    static constexpr double kNoBlockMs = -1.0e12;
    std::atomic<double> lastBlockStartMs { kNoBlockMs };
    std::atomic<double> blockPeriodMs { 0.0 };
    std::atomic<std::thread::id> audioThread {};

    std::atomic<int64_t> changes { 0 };
    std::atomic<int64_t> changesInBlock { 0 };
    std::atomic<double> longestChangeMs { 0.0 };
    std::atomic<int64_t> blocksSkipped { 0 };
    std::atomic<int64_t> changesAfterStall { 0 };
};
