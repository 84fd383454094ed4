/*
 * Delays each channel through its own feedback buffer, which is allocated once at full capacity.
 * Only the buffer's output is filtered, and dry and wet are crossfaded by a mix that is smoothed
 * per sample. setTime turns seconds into a side's length in samples. processSample runs both sides
 * with the same mix value and feedback.
 */
#include "engine/StereoDelay.h"

#include <algorithm>

StereoDelay::StereoDelay()
{
    for (auto& side : sides)
        side.buffer.assign(capacity, 0.0f);
    setSampleRate(48000.0);
}

void StereoDelay::setSampleRate(double rate) noexcept
{
    for (auto& side : sides)
    {
        std::fill(side.buffer.begin(), side.buffer.end(), 0.0f);
        side.lowPass = {};
        side.highPass = {};
    }
    mixSmoother.reset(rate, 0.01);
    lowPassCoefficients = BiquadCoefficients::lowPass(lowPassHz, filterQ, rate);
    highPassCoefficients = BiquadCoefficients::highPass(highPassHz, filterQ, rate);
}

void StereoDelay::setTime(int side, float seconds, double rate) noexcept
{
    // The negated comparison also rejects NaN, which keeps the previous time.
    if (side < 0 || side > 1 || !(seconds <= maxTime))
        return;
    Side& s = sides[side];
    s.time = std::max(seconds, 0.0f);
    // Example: 0.5 s at 48 kHz gives 24000 samples; the length is capped at capacity.
    s.length = (int) std::min((double) s.time * rate, (double) capacity);
}

float StereoDelay::Side::process(float x, float amount, const BiquadCoefficients& lp,
                                 const BiquadCoefficients& hp, float mix) noexcept
{
    // The index may sit beyond a length that just shrank; it is still inside
    // the buffer and wraps after this sample.
    const float delayed = buffer[(size_t) index];
    // Read before the write, so a value written now comes out when the index returns to it, one
    // length later, scaled by feedback on each repeat.
    buffer[(size_t) index] = delayed * amount + x;
    if (++index >= length)
        index = 0;
    const float wet = highPass.process(hp, lowPass.process(lp, delayed));
    return (1.0f - mix) * x + mix * wet;
}

void StereoDelay::processSample(float& left, float& right) noexcept
{
    const float mix = mixSmoother.getNextValue();
    left = sides[0].process(left, feedback, lowPassCoefficients, highPassCoefficients, mix);
    right = sides[1].process(right, feedback, lowPassCoefficients, highPassCoefficients, mix);
}
