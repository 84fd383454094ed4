#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace effecttest
{
inline std::vector<float> sine(double hz, double rate, size_t count, float amplitude = 1.0f)
{
    std::vector<float> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = amplitude * (float) std::sin(2.0 * std::numbers::pi * hz * (double) i / rate);
    return out;
}

// Amplitude of the component at `hz` in x[from, from + count), by projection on
// sine and cosine (exact for whole periods, close for long windows).
inline double amplitudeAt(const std::vector<float>& x, size_t from, size_t count, double hz, double rate)
{
    double s = 0.0, c = 0.0;
    for (size_t i = from; i < from + count; ++i)
    {
        const double phase = 2.0 * std::numbers::pi * hz * (double) i / rate;
        s += x[i] * std::sin(phase);
        c += x[i] * std::cos(phase);
    }
    return 2.0 * std::sqrt(s * s + c * c) / (double) count;
}

inline double decibels(double ratio)
{
    return 20.0 * std::log10(ratio);
}

inline double energy(const std::vector<float>& x, size_t from, size_t to)
{
    double e = 0.0;
    for (size_t i = from; i < to && i < x.size(); ++i)
        e += (double) x[i] * x[i];
    return e;
}

// Index of the largest magnitude in [from, to).
inline size_t peakIndex(const std::vector<float>& x, size_t from, size_t to)
{
    size_t best = from;
    for (size_t i = from; i < to && i < x.size(); ++i)
        if (std::fabs(x[i]) > std::fabs(x[best]))
            best = i;
    return best;
}
} // namespace effecttest
