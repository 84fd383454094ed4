#pragma once

#include <atomic>
#include <cstdint>

// Second-order section coefficients, normalised by a0 (audio EQ cookbook).
// Designed in double precision and stored as floats.
struct BiquadCoefficients
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

    // Cutoffs at or above 0.49 of the rate are held there: above Nyquist the
    // cookbook formulas give an unstable filter.
    static BiquadCoefficients lowPass(double hz, double q, double sampleRate) noexcept;
    static BiquadCoefficients highPass(double hz, double q, double sampleRate) noexcept;
};

// Direct Form I state of one channel.
struct BiquadState
{
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;

    float process(const BiquadCoefficients& c, float x) noexcept
    {
        const float y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The instrument's resonant low-pass or high-pass filter (Q = 1) on the main
// pair: one coefficient set shared by two channel states. The state survives
// changes of type and cutoff, so a sweep does not click.
// setParameters: any thread (the message thread, or the audio thread through
// controller 74); the audio thread designs the coefficients itself at the next
// sample that sees a change, so it never reads a half-written set.
// process: audio thread.
class BiquadFilter
{
public:
    enum Type
    {
        LowPass = 0,
        HighPass = 1
    };
    static constexpr double q = 1.0;

    // trunc(20 + 19980 x): an integer number of hertz, 20 Hz to 20 kHz.
    static int cutoffHz(float normalisedCutoff) noexcept;
    static BiquadCoefficients design(int type, int hz, double sampleRate) noexcept;

    void setParameters(int type, int hz, double sampleRate) noexcept;
    // Keeps type and cutoff.
    void setSampleRate(double sampleRate) noexcept;

    void process(float& left, float& right) noexcept
    {
        if (version.load(std::memory_order_acquire) != appliedVersion)
            updateCoefficients();
        left = states[0].process(coefficients, left);
        right = states[1].process(coefficients, right);
    }

    int getType() const noexcept { return requestedType.load(std::memory_order_relaxed); }
    int getCutoffHz() const noexcept { return requestedHz.load(std::memory_order_relaxed); }
    const BiquadCoefficients& getCoefficients() const noexcept { return coefficients; }

private:
    void updateCoefficients() noexcept;

    std::atomic<int> requestedType { LowPass };
    std::atomic<int> requestedHz { 20000 };
    std::atomic<double> requestedRate { 44100.0 };
    std::atomic<uint32_t> version { 1 };

    uint32_t appliedVersion = 0;
    BiquadCoefficients coefficients;
    BiquadState states[2];
};
