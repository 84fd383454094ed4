/*
 * Builds five single-cycle waveform tables once per process and plays them as a free-running LFO.
 * setRate and setSampleRate only store atomics, and updateIncrement turns rate over sample rate
 * into a 32-bit phase step. next reads the current table pointer, interpolates linearly between
 * two neighbouring points and advances the phase, which wraps through unsigned overflow. The
 * tables are created on the first waveformTable call.
 */
#include "engine/MLFO.h"

#include <cmath>
#include <numbers>

namespace
{
// Each table ends with a guard point equal to its point 0, so t[i + 1] at i = 255 stays in bounds
// and interpolates across the wrap.
constexpr int kPoints = MLFO::tablePoints + 1;

struct WaveformTables
{
    float data[MLFO::waveformCount][kPoints];

    WaveformTables()
    {
        float* tri = data[MLFO::Triangle];
        // Four 64-point quarters: 0 rising to 1, back to 0, down to -1, then back toward 0. So
        // tri[64] is 1 and tri[192] is -1.
        for (int a = 0; a < 64; ++a)
        {
            tri[a] = (float) a / 64.0f;
            tri[64 + a] = (float) (64 - a) / 64.0f;
            tri[128 + a] = (float) -a / 64.0f;
            tri[192 + a] = (float) (a - 64) / 64.0f;
        }
        tri[256] = 0.0f;

        float* sine = data[MLFO::Sine];
        for (int i = 0; i < kPoints; ++i)
            sine[i] = (float) std::sin(2.0 * std::numbers::pi * i / 256.0);

        float* saw = data[MLFO::Saw];
        // Runs from -1 at i = 0 to +1 at i = 255; the guard point then repeats the start value of
        // -1.
        for (int i = 0; i < 256; ++i)
            saw[i] = (float) i / 255.0f * 2.0f - 1.0f;
        saw[256] = -1.0f;

        float* square = data[MLFO::Square];
        for (int i = 0; i < 256; ++i)
            square[i] = i < 128 ? 1.0f : -1.0f;
        square[256] = 1.0f;

        // A rise from -1 bowing upwards, then the mirrored fall from +1.
        float* expo = data[MLFO::Exponent];
        const double e1 = std::exp(1.0) - 1.0;
        for (int b = 0; b < 128; ++b)
        {
            // (e^x - 1)/(e - 1) maps 0..1 onto 0..1, then *2 - 1 maps that onto -1..1. So expo[0]
            // is -1 and expo[128] is +1.
            expo[b] = (float) ((std::exp(b / 128.0) - 1.0) / e1 * 2.0 - 1.0);
            expo[128 + b] = (float) ((std::exp((128 - b) / 128.0) - 1.0) / e1 * 2.0 - 1.0);
        }
        expo[256] = -1.0f;
    }
};

const WaveformTables& tables()
{
    // A function-local static is initialised once, even when first called from several threads.
    static const WaveformTables instance;
    return instance;
}
} // namespace

const float* MLFO::waveformTable(int type) noexcept
{
    // Out-of-range types fall back to the triangle rather than index past the table array.
    if (type < 0 || type >= waveformCount)
        type = Triangle;
    return tables().data[type];
}

MLFO::MLFO() : table(waveformTable(Triangle))
{
}

void MLFO::setSampleRate(float rate) noexcept
{
    // The increment keeps the earlier rate's value until the next setRate.
    sampleRate.store(rate > 0.0f ? rate : 44100.0f, std::memory_order_relaxed);
}

void MLFO::setRate(float hz) noexcept
{
    rateHz.store(hz, std::memory_order_relaxed);
    updateIncrement();
}

void MLFO::setWaveform(int type) noexcept
{
    table.store(waveformTable(type), std::memory_order_release);
}

void MLFO::updateIncrement() noexcept
{
    // One cycle is 2^32 phase units: 256 table points of 2^24 each.
    const double increment = (double) rateHz.load(std::memory_order_relaxed) * 256.0
                             / (double) sampleRate.load(std::memory_order_relaxed) * 16777216.0;
    uint32_t units = 0;
    // Converting a double at or above 2^32 to uint32_t is undefined, so the value is clamped
    // first. Zero or negative rates give 0, which freezes the phase.
    if (increment >= 4294967295.0)
        units = 4294967295u;
    else if (increment > 0.0) // also false for NaN
        units = (uint32_t) increment;
    phaseIncrement.store(units, std::memory_order_relaxed);
}

float MLFO::next() noexcept
{
    // The value is taken from the phase before it advances, so the first call after construction
    // reads point 0.
    const uint32_t p = phase;
    phase += phaseIncrement.load(std::memory_order_relaxed);
    // Acquire pairs with the release store in setWaveform.
    const float* t = table.load(std::memory_order_acquire);
    // The top 8 bits give the index 0..255 and the low 24 bits the fraction. For example, p =
    // 0x80800000 gives i = 128 and f = 0.5.
    const uint32_t i = p >> 24;
    const float f = (float) (p & 0xFFFFFFu) * (1.0f / 16777216.0f);
    value = t[i] * (1.0f - f) + t[i + 1] * f;
    return value;
}
