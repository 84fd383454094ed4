#pragma once

#include <atomic>
#include <cstdint>

// The instrument's free-running LFO: one of five single-cycle wavetables read
// with a 32-bit fixed-point phase (8 bits of table index, 24 bits of fraction).
// setSampleRate / setRate / setWaveform: any thread (single atomic stores), as
// applyParameters runs on the message thread and from controller handling.
// next: audio thread.
class MLFO
{
public:
    enum Waveform
    {
        Triangle = 0,
        Sine = 1,
        Saw = 2,
        Square = 3,
        Exponent = 4,
        waveformCount = 5
    };
    static constexpr int tablePoints = 256; // one cycle; each table has a guard point after it

    MLFO();
    virtual ~MLFO() = default;

    MLFO(const MLFO&) = delete;
    MLFO& operator=(const MLFO&) = delete;

    // Rates that are not positive mean 44100. Takes effect at the next setRate.
    void setSampleRate(float rate) noexcept;
    void setRate(float hz) noexcept;
    // Unknown types play the triangle.
    void setWaveform(int type) noexcept;

    float next() noexcept;

    float getValue() const noexcept { return value; }
    uint32_t getPhaseIncrement() const noexcept { return phaseIncrement.load(std::memory_order_relaxed); }
    float getSampleRate() const noexcept { return sampleRate.load(std::memory_order_relaxed); }

    // The 257 points of a waveform's table.
    static const float* waveformTable(int type) noexcept;

private:
    void updateIncrement() noexcept;

    std::atomic<float> sampleRate { 44100.0f };
    std::atomic<float> rateHz { 0.0f };
    std::atomic<uint32_t> phaseIncrement { 0 };
    std::atomic<const float*> table;
    uint32_t phase = 0;
    float value = 0.0f;
};
