/*
 * Runs a stereo chorus one sample at a time. Each side reads its delay line at a position swept by
 * its own sine oscillator, then writes the input plus the other side's delayed output scaled by
 * crossFeedback. The dry and wet signals are blended by a smoothed mix. setSampleRate, which the
 * constructor also runs at 48 kHz, sizes and clears the lines and resets both oscillators;
 * setFrequency retunes them and keeps the right one 1.2 times faster.
 */
#include "engine/StereoChorus.h"

#include <algorithm>
#include <cmath>
#include <numbers>

StereoChorus::StereoChorus()
{
    // Ramps last 441 samples whatever the rate, about 9 ms at 48 kHz.
    depthSmoother.reset(smoothingSteps);
    mixSmoother.reset(smoothingSteps);
    setSampleRate(48000.0);
}

void StereoChorus::setSampleRate(double rate)
{
    // At 48 kHz this is 4800 samples; the floor of 1 keeps the wrap and indexing valid for a zero
    // or negative rate.
    const int length = std::max(1, (int) (0.1 * rate));
    for (int side = 0; side < 2; ++side)
    {
        lines[side].assign((size_t) length, 0.0f);
        writeIndex[side] = 0;
    }
    oscillators[0] = {};
    oscillators[1] = {};
    oscillators[0].set(0.7, rate);
    oscillators[1].set(0.9, rate);
}

void StereoChorus::setFrequency(float hz, double rate) noexcept
{
    oscillators[0].set(hz, rate);
    oscillators[1].set(1.2 * hz, rate);
}

void StereoChorus::Oscillator::set(double hz, double rate) noexcept
{
    frequency = hz;
    // Radians per sample, e.g. 0.7 Hz at 48 kHz gives about 9.16e-5; a rate of zero or below
    // freezes the oscillator.
    increment = rate > 0.0 ? 2.0 * std::numbers::pi * hz / rate : 0.0;
    if (!std::isfinite(increment))
        increment = 0.0;
}

float StereoChorus::Oscillator::next() noexcept
{
    // Returns the sine of the phase before advancing it; the wrap keeps the phase in [0, 2π) even
    // when the increment is negative.
    const float s = (float) std::sin(phase);
    phase += increment;
    if (phase >= 2.0 * std::numbers::pi)
        phase = std::fmod(phase, 2.0 * std::numbers::pi);
    else if (phase < 0.0)
        phase = std::fmod(phase, 2.0 * std::numbers::pi) + 2.0 * std::numbers::pi;
    return s;
}

float StereoChorus::read(int side, float delay) const noexcept
{
    const std::vector<float>& line = lines[side];
    const int length = (int) line.size();
    // Example: writeIndex 10, delay 100.5, length 4800 gives p = -90.5, which wraps to 4709.5, so
    // j = 4709 and f = 0.5.
    float p = (float) writeIndex[side] - delay;
    if (p < 0.0f)
        p = std::fmod(p, (float) length) + (float) length;
    const int j = std::clamp((int) p, 0, length - 1);
    const float f = p - (float) j;
    if (std::fabs(f) < 1.1920929e-7f)
        return line[(size_t) j];
    // Past the last sample, interpolation continues from the first one.
    const int k = (j + 1 < length) ? j + 1 : 0;
    return line[(size_t) j] + f * (line[(size_t) k] - line[(size_t) j]);
}

void StereoChorus::processSample(float& left, float& right) noexcept
{
    const float depth = depthSmoother.getNextValue();
    const float sl = oscillators[0].next();
    const float sr = oscillators[1].next();
    // Delays are in samples whatever the rate: 100 samples at the centre on the left, plus up to
    // 2.01 × depth × 100 from the sweep.
    const float delayLeft = baseDelay * 200.0f + (sl + 1.01f) * depth * 100.0f + 0.002f;
    const float delayRight = baseDelay * 220.0f + (sr + 1.01f) * depth * 100.0f + 0.0015f;
    const float yl = read(0, delayLeft);
    const float yr = read(1, delayRight);

    const float xl = left, xr = right;
    const int length = (int) lines[0].size();
    // Written after both reads, so this sample's input is not read back at once; each side feeds
    // the other side's output.
    lines[0][(size_t) writeIndex[0]] = xl + crossFeedback * yr;
    lines[1][(size_t) writeIndex[1]] = xr + crossFeedback * yl;
    for (int& index : writeIndex)
        if (++index >= length)
            index = 0;

    const float m = mixSmoother.getNextValue();
    left = (1.0f - m) * xl + m * yl;
    right = (1.0f - m) * xr + m * yr;
}
