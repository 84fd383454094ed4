/*
 * Resamples the cabinet impulse table to an output rate by Blackman-windowed sinc interpolation,
 * returning the table unchanged at its own rate.
 */
#include "engine/CabinetImpulse.h"

#include "engine/DspTables.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// Zero crossings of the interpolating sinc on each side, at the lower rate.
constexpr double kKernelZeroCrossings = 32.0;

double sinc(double x)
{
    return x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
}

// Blackman window over -1..1.
double blackman(double x)
{
    return 0.42 + 0.5 * std::cos(std::numbers::pi * x) + 0.08 * std::cos(2.0 * std::numbers::pi * x);
}
} // namespace

std::vector<float> cabinetImpulseAt(double rate)
{
    // Zero, negative and NaN rates all fall back to the table's own rate.
    if (!(rate > 0.0))
        rate = kCabinetImpulseRate;
    if (rate == kCabinetImpulseRate)
        return std::vector<float>(kCabinetImpulse, kCabinetImpulse + kCabinetImpulseSize);

    // At 48000: step 0.91875, cutoff 1, halfWidth 32 table samples. At 22050: step 2, cutoff 0.5,
    // halfWidth 64, so the kernel widens as it low-passes.
    const double step = kCabinetImpulseRate / rate;      // table samples per output sample
    const double cutoff = std::min(1.0, rate / kCabinetImpulseRate); // of the table's Nyquist frequency
    const double halfWidth = kKernelZeroCrossings / cutoff;          // in table samples
    const auto length = (size_t) std::ceil(kCabinetImpulseSize / step);
    std::vector<float> out(length);
    for (size_t n = 0; n < length; ++n)
    {
        const double t = (double) n * step;
        // The kernel is clipped to the table's bounds, so output near either end sums fewer taps.
        const int first = std::max(0, (int) std::ceil(t - halfWidth));
        const int last = std::min(kCabinetImpulseSize - 1, (int) std::floor(t + halfWidth));
        double sum = 0.0;
        for (int k = first; k <= last; ++k)
        {
            const double x = t - k;
            sum += kCabinetImpulse[k] * cutoff * sinc(cutoff * x) * blackman(x / halfWidth);
        }
        // Scaling by `step` (44100 / rate) keeps the response's level when the output has more or
        // fewer samples than the table.
        out[n] = (float) (sum * step);
    }
    return out;
}
