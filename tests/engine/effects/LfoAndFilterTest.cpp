/*
 * Tests MLFO and BiquadFilter on their own, outside the instrument: the LFO period at 3 Hz, each
 * waveform's value at quarter phases, interpolation between table points, the normalised-to-hertz
 * cutoff mapping, the low and high pass -3 dB points against the bilinear design, state kept
 * across a cutoff change, and stability above Nyquist. gainAt drives a fresh filter with one
 * second of sine and measures only the second half with the SignalAnalysis helpers, which leaves
 * the start-up transient out.
 */
#include "SignalAnalysis.h"

#include "engine/BiquadFilter.h"
#include "engine/MLFO.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

TEST(MLFO, ThreeHertzAt44100HasAPeriodOf14700Samples)
{
    MLFO lfo;
    lfo.setSampleRate(44100.0f);
    lfo.setRate(3.0f);
    lfo.setWaveform(MLFO::Sine);
    // Rising zero crossings over ten periods.
    std::vector<double> crossings;
    float previous = lfo.next();
    // Ten periods plus a few samples, so that the eleventh rising crossing falls inside the run.
    for (int i = 1; i < 14700 * 10 + 10; ++i)
    {
        const float v = lfo.next();
        if (previous < 0.0f && v >= 0.0f)
            crossings.push_back(i - v / (v - previous));
        previous = v;
    }
    ASSERT_GE(crossings.size(), 9u);
    // The mean spacing over all crossings; 44100 / 3 = 14700 samples.
    const double period = (crossings.back() - crossings.front()) / (double) (crossings.size() - 1);
    EXPECT_NEAR(period, 14700.0, 0.1);
}

TEST(MLFO, WaveformsHaveTheirShapeAtKeyPhases)
{
    const struct
    {
        int type;
        float start, quarter, half, threeQuarters;
    } cases[] = {
        { MLFO::Triangle, 0.0f, 1.0f, 0.0f, -1.0f },
        { MLFO::Sine, 0.0f, 1.0f, 0.0f, -1.0f },
        { MLFO::Saw, -1.0f, 64.0f / 255.0f * 2.0f - 1.0f, 128.0f / 255.0f * 2.0f - 1.0f, 192.0f / 255.0f * 2.0f - 1.0f },
        { MLFO::Square, 1.0f, 1.0f, -1.0f, -1.0f },
        { MLFO::Exponent, -1.0f, (float) ((std::exp(0.5) - 1.0) / (std::exp(1.0) - 1.0) * 2.0 - 1.0), 1.0f,
          (float) ((std::exp(0.5) - 1.0) / (std::exp(1.0) - 1.0) * 2.0 - 1.0) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        // 256 table points per cycle at an increment of one point per sample.
        MLFO lfo;
        // At 256 Hz and a rate of 1, the increment is 2^32 / 256 = 2^24, which is one table point
        // per sample, so index 64 is a quarter cycle.
        lfo.setSampleRate(256.0f);
        lfo.setRate(1.0f);
        lfo.setWaveform(c.type);
        // Saw points read k / 255 * 2 - 1, and Exponent rises to 1 at the half cycle, with equal
        // values at the two quarter points.
        ASSERT_EQ(lfo.getPhaseIncrement(), 1u << 24);
        std::vector<float> cycle;
        for (int i = 0; i < 256; ++i)
            cycle.push_back(lfo.next());
        EXPECT_NEAR(cycle[0], c.start, 1e-6);
        EXPECT_NEAR(cycle[64], c.quarter, 1e-6);
        EXPECT_NEAR(cycle[128], c.half, 1e-6);
        EXPECT_NEAR(cycle[192], c.threeQuarters, 1e-6);
        // getValue returns the value from the most recent next call.
        EXPECT_EQ(lfo.getValue(), cycle.back());
    }
    // Out-of-range types play the triangle.
    EXPECT_EQ(MLFO::waveformTable(7), MLFO::waveformTable(MLFO::Triangle));
}

TEST(MLFO, InterpolatesBetweenTablePoints)
{
    MLFO lfo;
    // A 512 Hz rate halves the increment to 2^23; the triangle climbs 1/64 per point (0 to 1 over
    // 64 points), so the second sample lands halfway at 0.5/64.
    lfo.setSampleRate(512.0f); // half a point per sample
    lfo.setRate(1.0f);
    lfo.setWaveform(MLFO::Triangle);
    EXPECT_FLOAT_EQ(lfo.next(), 0.0f);
    EXPECT_FLOAT_EQ(lfo.next(), 0.5f / 64.0f);
    EXPECT_FLOAT_EQ(lfo.next(), 1.0f / 64.0f);
}

TEST(BiquadFilter, CutoffRunsFrom20HzTo20kHzInWholeHertz)
{
    EXPECT_EQ(BiquadFilter::cutoffHz(0.0f), 20);
    EXPECT_EQ(BiquadFilter::cutoffHz(1.0f), 20000);
    // The mapping is linear, 20 + v * 19980, so 0.5 gives 10010, and the result is cut to whole
    // hertz.
    EXPECT_EQ(BiquadFilter::cutoffHz(0.5f), 10010);
    EXPECT_EQ(BiquadFilter::cutoffHz(0.00005f), 20); // 20.999 truncated
    EXPECT_EQ(BiquadFilter::cutoffHz(std::nanf("")), 20); // a damaged file
}

namespace
{
// Both channels carry the same input and must stay identical; the amplitude is taken over samples
// 22050 to 44099 and returned in decibels.
double gainAt(int type, int cutoff, double hz)
{
    const double rate = 44100.0;
    BiquadFilter filter;
    filter.setParameters(type, cutoff, rate);
    const std::vector<float> in = effecttest::sine(hz, rate, 44100);
    std::vector<float> out(in.size());
    for (size_t i = 0; i < in.size(); ++i)
    {
        float l = in[i], r = in[i];
        filter.process(l, r);
        EXPECT_EQ(l, r);
        out[i] = l;
    }
    return effecttest::decibels(effecttest::amplitudeAt(out, 22050, 22050, hz, rate));
}
} // namespace

// Q = 1: unity gain at the cutoff itself; the -3 dB point lies at 1.272 (low
// pass) or 0.786 (high pass) times the cutoff on the bilinear-warped axis.
TEST(BiquadFilter, MinusThreeDecibelPointFollowsTheCookbookDesign)
{
    const struct
    {
        int type;
        int cutoff;
        double ratio;
    } cases[] = { { BiquadFilter::LowPass, 1000, 1.2720196 },
                  { BiquadFilter::LowPass, 5000, 1.2720196 },
                  { BiquadFilter::HighPass, 1000, 0.7861514 },
                  { BiquadFilter::HighPass, 200, 0.7861514 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.cutoff);
        const double rate = 44100.0;
        // The ratio applies on the prewarped axis tan(pi f / rate) and is mapped back with atan:
        // for a 1000 Hz low pass that is tan(0.07124) * 1.27202 = 0.09077, and atan of that times
        // 44100 / pi is about 1271 Hz.
        const double f3 = rate / std::numbers::pi * std::atan(c.ratio * std::tan(std::numbers::pi * c.cutoff / rate));
        EXPECT_NEAR(gainAt(c.type, c.cutoff, c.cutoff), 0.0, 0.05);
        EXPECT_NEAR(gainAt(c.type, c.cutoff, f3), -3.0103, 0.05);
        // Two octaves into the stop band must be at least 20 dB down.
        const double stop = c.type == BiquadFilter::LowPass ? 4.0 * c.cutoff : c.cutoff / 4.0;
        EXPECT_LT(gainAt(c.type, c.cutoff, stop), -20.0);
    }
}

TEST(BiquadFilter, KeepsItsStateWhenTheCutoffChanges)
{
    BiquadFilter filter;
    filter.setParameters(BiquadFilter::LowPass, 1000, 44100.0);
    float l = 0.0f, r = 0.0f;
    // A tenth of a second of DC settles a 1000 Hz low pass to within 1e-3 of 1.
    for (int i = 0; i < 4410; ++i)
    {
        l = r = 1.0f;
        filter.process(l, r);
    }
    ASSERT_NEAR(l, 1.0f, 1e-3);
    filter.setParameters(BiquadFilter::LowPass, 2000, 44100.0);
    l = r = 1.0f;
    filter.process(l, r);
    EXPECT_NEAR(l, 1.0f, 1e-3); // a reset state would start again from near 0
    EXPECT_EQ(filter.getCutoffHz(), 2000);
}

TEST(BiquadFilter, CutoffsAboveNyquistStayStable)
{
    BiquadFilter filter;
    // 20000 Hz is above the 16000 Hz Nyquist limit at 32000 Hz; the alternating ±1 input sits
    // right at Nyquist, and the peak must stay below 4.
    filter.setParameters(BiquadFilter::LowPass, 20000, 32000.0);
    float peak = 0.0f;
    for (int i = 0; i < 32000; ++i)
    {
        float l = (i % 2) ? 1.0f : -1.0f, r = l;
        filter.process(l, r);
        peak = std::max(peak, std::fabs(l));
    }
    EXPECT_LT(peak, 4.0f);
}
