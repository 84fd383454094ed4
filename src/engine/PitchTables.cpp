/*
 * Fills two fixed tables once and answers semitone-ratio and decibel-gain lookups from them inside
 * their ranges, falling back to pow outside them.
 */
#include "engine/PitchTables.h"

#include <cmath>
#include <mutex>

namespace
{
constexpr int kCentsRange = 2400;
constexpr int kHundredthsDbRange = 6000;

float ratioTable[2 * kCentsRange + 1];
float gainTable[kHundredthsDbRange + 1];
std::once_flag built;
} // namespace

void buildPitchTables()
{
    std::call_once(built, []
    {
        // Index i + 2400 holds 2^(i/1200), so index 2400 is exactly 1 and the two ends are 1/4 and
        // 4.
        for (int i = -kCentsRange; i <= kCentsRange; ++i)
            ratioTable[i + kCentsRange] = (float) std::pow(2.0, i / 1200.0);
        // Since i / 2000 equals (i / 100) / 20, each index step is a hundredth of a decibel.
        for (int i = -kHundredthsDbRange; i <= 0; ++i)
            gainTable[i + kHundredthsDbRange] = (float) std::pow(10.0, i / 2000.0);
    });
}

float semitonesToRatio(float s) noexcept
{
    // NaN fails both comparisons and falls through to the check below. For s = 7.019 the index is
    // 2400 + 701; for s = -0.057 it is 2400 - 5.
    if (s >= -24.0f && s <= 24.0f)
        return ratioTable[kCentsRange + (int) (s * 100.0f)];
    if (!std::isfinite(s))
        return 1.0f; // a tuning from a damaged file that is no number transposes nothing
    return (float) std::pow(2.0, s / 12.0);
}

float dbToGain(float d) noexcept
{
    if (d >= -60.0f && d <= 0.0f)
        return gainTable[kHundredthsDbRange + (int) (d * 100.0f)];
    return (float) std::pow(10.0, d / 20.0);
}
