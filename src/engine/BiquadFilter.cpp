/*
 * Computes audio EQ cookbook low- and high-pass coefficients and hands parameter changes to the
 * audio thread through a version counter. `shapeFor` reduces cutoff, Q and rate to cos(w) and
 * alpha, and `lowPass` and `highPass` divide every term by a0. The setters store the requested
 * values, then bump `version` with release. `process` compares that counter with `appliedVersion`
 * and redesigns through `updateCoefficients` when they differ.
 */
#include "engine/BiquadFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
struct Shape
{
    double cosW, alpha;
};

Shape shapeFor(double hz, double q, double sampleRate)
{
    // A rate that is zero, negative or NaN fails the test and falls back to 44100.
    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    // At 44100 the cutoff is held between 1 Hz and 21609 Hz.
    const double f = std::clamp(hz, 1.0, 0.49 * rate);
    const double w = 2.0 * std::numbers::pi * f / rate;
    return { std::cos(w), std::sin(w) / (2.0 * q) };
}
} // namespace

BiquadCoefficients BiquadCoefficients::lowPass(double hz, double q, double sampleRate) noexcept
{
    const Shape s = shapeFor(hz, q, sampleRate);
    const double a0 = 1.0 + s.alpha;
    BiquadCoefficients c;
    c.b0 = c.b2 = (float) ((1.0 - s.cosW) / 2.0 / a0);
    c.b1 = (float) ((1.0 - s.cosW) / a0);
    c.a1 = (float) (-2.0 * s.cosW / a0);
    c.a2 = (float) ((1.0 - s.alpha) / a0);
    return c;
}

BiquadCoefficients BiquadCoefficients::highPass(double hz, double q, double sampleRate) noexcept
{
    const Shape s = shapeFor(hz, q, sampleRate);
    const double a0 = 1.0 + s.alpha;
    BiquadCoefficients c;
    c.b0 = c.b2 = (float) ((1.0 + s.cosW) / 2.0 / a0);
    c.b1 = (float) (-(1.0 + s.cosW) / a0);
    c.a1 = (float) (-2.0 * s.cosW / a0);
    c.a2 = (float) ((1.0 - s.alpha) / a0);
    return c;
}

int BiquadFilter::cutoffHz(float normalisedCutoff) noexcept
{
    // Example: 0.5 gives 20 + 9990 = 10010 Hz; inputs above 1 give 20000 Hz.
    const float x = normalisedCutoff >= 0.0f ? std::min(normalisedCutoff, 1.0f) : 0.0f; // NaN too
    return (int) (20.0f + 19980.0f * x);
}

BiquadCoefficients BiquadFilter::design(int type, int hz, double sampleRate) noexcept
{
    // Any type other than HighPass designs a low-pass.
    return type == HighPass ? BiquadCoefficients::highPass(hz, q, sampleRate)
                            : BiquadCoefficients::lowPass(hz, q, sampleRate);
}

void BiquadFilter::setParameters(int type, int hz, double sampleRate) noexcept
{
    requestedType.store(type, std::memory_order_relaxed);
    requestedHz.store(hz, std::memory_order_relaxed);
    requestedRate.store(sampleRate, std::memory_order_relaxed);
    version.fetch_add(1, std::memory_order_release);
}

void BiquadFilter::setSampleRate(double sampleRate) noexcept
{
    requestedRate.store(sampleRate, std::memory_order_relaxed);
    version.fetch_add(1, std::memory_order_release);
}

void BiquadFilter::updateCoefficients() noexcept
{
    // The version is taken before the values are read, so a change landing during the design bumps
    // it again and is redesigned at the next sample.
    appliedVersion = version.load(std::memory_order_acquire);
    coefficients = design(requestedType.load(std::memory_order_relaxed),
                          requestedHz.load(std::memory_order_relaxed),
                          requestedRate.load(std::memory_order_relaxed));
}
