/*
 * Checks the fixed tables in DspTables: the overdrive curve against known points and for its
 * shape, and the cabinet response for its peak, trimmed length and frequency balance. The curve is
 * read through curveAt, which maps an input in thousandths onto the table around its middle entry.
 * Shape means odd, rising, and with a slope that never grows.
 */
#include "SignalAnalysis.h"

#include "engine/DspTables.h"
#include "engine/convolution/Convolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Index 5001 holds input 0, and each step is 0.001: input 1.0 reads entry 6001 and -5.0 reads
// entry 1.
float curveAt(double input)
{
    return kOverdriveCurve[5001 + (int) std::lround(input * 1000.0)];
}
} // namespace

TEST(OverdriveCurve, PassesThroughTheDiodeClipperPoints)
{
    const struct
    {
        double input;
        float output;
    } rows[] = { { 0.0, 0.0f },       { 0.01, 0.005633f }, { 0.1, 0.045099f }, { 0.5, 0.096174f }, { 1.0, 0.116517f },
                 { 2.0, 0.135927f }, { 4.0, 0.154752f },  { 4.5, 0.157912f }, { 5.0, 0.160730f } };
    for (const auto& row : rows)
    {
        EXPECT_NEAR(curveAt(row.input), row.output, 5e-7) << "input " << row.input;
        EXPECT_NEAR(curveAt(-row.input), -row.output, 5e-7) << "input " << -row.input;
    }
    // Entry 0 lies outside the -5 to 5 span that curveAt reads and must be zero.
    EXPECT_EQ(kOverdriveCurve[0], 0.0f);
}

TEST(OverdriveCurve, IsOddRisingSmoothAndSaturating)
{
    for (int k = 1; k <= 5000; ++k)
        ASSERT_EQ(kOverdriveCurve[5001 + k], -kOverdriveCurve[5001 - k]) << k;
    double previousSlope = 1e9;
    // Walks the positive half only; the odd symmetry checked above carries the result over to the
    // negative half.
    for (int k = 5001; k < kOverdriveCurveSize - 1; ++k)
    {
        const double slope = (double) kOverdriveCurve[k + 1] - kOverdriveCurve[k];
        ASSERT_GT(slope, 0.0) << k;
        // The slope only falls as the input grows (allowing for float steps).
        ASSERT_LE(slope, previousSlope + 2e-8) << k;
        previousSlope = slope;
    }
}

TEST(CabinetImpulse, HasTheStatedPeakAndLength)
{
    float peak = 0.0f;
    for (float v : kCabinetImpulse)
        peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.988f, 1e-6);
    // Trimming must cut the stored response to 4274 samples, the length the convolution and chain
    // tests rely on.
    EXPECT_EQ(fftconvolver::trimmedLength(kCabinetImpulse, kCabinetImpulseSize), 4274u);
}

// A closed-back 4x12: low resonance near 100 Hz, presence around 2-3 kHz and a
// steep fall above 5 kHz.
TEST(CabinetImpulse, SoundsLikeAGuitarCabinet)
{
    const std::vector<float> ir(kCabinetImpulse, kCabinetImpulse + kCabinetImpulseSize);
    auto level = [&](double hz) { return effecttest::decibels(effecttest::amplitudeAt(ir, 0, ir.size(), hz, 44100.0) * ir.size() / 2.0); };
    // Only differences between levels are compared, so any fixed scale inside level() cancels out.
    const double low = level(100.0), mid = level(1000.0), presence = level(2500.0);
    EXPECT_GT(low, level(40.0) + 10.0);
    EXPECT_GT(low, level(500.0) + 6.0);
    EXPECT_GT(presence, mid + 6.0);
    EXPECT_LT(level(8000.0), presence - 30.0);
    EXPECT_LT(level(10000.0), level(5000.0) - 30.0);
    EXPECT_LT(level(15000.0), presence - 60.0);
}
