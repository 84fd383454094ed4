#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

// Watches the editor's audio callback from the inside: how much of each
// block's time the callback took, and which blocks overran because of the
// callback itself (it waited, or needed more processor time than the block
// lasts) rather than because other programs held the processor. The CPU-load
// figure the user sees comes from the device manager; these figures serve the
// live soak test.
//
// A test-only fault can be switched on by the environment at construction:
// ORVEL_TEST_STALL_EVERY_NOTES=N makes the callback sleep for one block after
// every Nth note-on. Unset (always, outside the soak test) it costs nothing.
class CAudioCallbackProbe
{
public:
    static constexpr const char* kStallEnvironment = "ORVEL_TEST_STALL_EVERY_NOTES";
    static constexpr int kRecentStalls = 64;
    // Below this peak (about -100 dB) a block counts as silent.
    static constexpr float kSilence = 1.0e-5f;

    struct Figures
    {
        int64_t blocks = 0;
        // Blocks whose callback took longer than the block lasts, for any reason.
        int64_t overBudget = 0;
        // Of those, the ones the callback caused (see above).
        int64_t stalls = 0;
        double peakShare = 0.0; // longest callback / block duration
        double meanShare = 0.0;
        double peakCpuShare = 0.0; // most processor time in one callback / block duration
        int64_t injectedStalls = 0;
        // Blocks the callback handed to the device without a sound on the main pair.
        int64_t silentBlocks = 0;
    };

    CAudioCallbackProbe();

    // Any thread that starts a note (the keyboard-state listener).
    void noteStarted() noexcept;

    // Audio thread: around the callback's work.
    void blockStarted() noexcept;
    void blockFinished(const float* const* outputs, int numOutputs, int numSamples, double sampleRate) noexcept;

    // Any thread. Figures since construction or the last reset.
    Figures figures() const noexcept;
    // Times (platform::millisecondClock) at which the latest stalls ended, oldest first.
    std::vector<double> recentStallTimes() const;
    // Times at which the latest silent blocks were handed over, oldest first.
    std::vector<double> recentSilenceTimes() const;
    // Any thread: the audio thread starts counting afresh at its next block.
    void reset() noexcept { resetRequested.store(true, std::memory_order_release); }

private:
    void clearFigures() noexcept;
    static void noteTime(std::array<std::atomic<double>, kRecentStalls>& times, std::atomic<int64_t>& count,
                         double ms) noexcept;
    static std::vector<double> recent(const std::array<std::atomic<double>, kRecentStalls>& times,
                                      const std::atomic<int64_t>& count);
    static void bump(std::atomic<int64_t>& counter) noexcept
    {
        counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }

    const int stallEveryNotes;
    std::atomic<int64_t> notesStarted { 0 };
    std::atomic<bool> stallPending { false };

    // Audio thread only.
    double startMs = 0.0;
    double startCpuMs = 0.0;
    int64_t startWaits = 0;
    double lastBlockMs = 256.0 / 44.1;
    double shareSum = 0.0;

    std::atomic<bool> resetRequested { false };
    std::atomic<int64_t> blocks { 0 }, overBudget { 0 }, stalls { 0 }, injected { 0 }, silent { 0 };
    std::atomic<double> peakShare { 0.0 }, meanShare { 0.0 }, peakCpuShare { 0.0 };
    std::array<std::atomic<double>, kRecentStalls> stallTimes {}, silenceTimes {};
};
