/*
 * Checks how MInstrument turns its params into sound-shaping state: volume into a gain target, pan
 * into per-side gains, the LFO's expression and pan destinations, the LFO and effect sample rate,
 * filter type and cutoff, output limiting, and the reverb send. Each test writes fields through
 * the fixture's params reference, then calls applyParameters, setSampleRate, advanceLfo or
 * processMainPair, and reads the instrument's public members. Every test gets a fresh instrument,
 * so settings never carry over from one test to the next.
 */
#include "engine/EffectChain.h"
#include "model/MInstrument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
class InstrumentTone : public ::testing::Test
{
protected:
    MInstrument instrument;
    // Declared after instrument, so it is bound only once instrument has been constructed.
    InstrumentParams& p = instrument.params;
};
} // namespace

TEST_F(InstrumentTone, VolumeSetsTheGainTargetAndMutesAtTheBottom)
{
    p.volume = -6.0f;
    instrument.applyParameters();
    // -6 dB gives 10^(-6/20) = 0.501187.
    EXPECT_NEAR(instrument.masterGainTarget, 0.501187f, 1e-5);
    p.volume = -144.0f;
    instrument.applyParameters();
    // At the bottom of the range the gain is exactly zero, not the tiny 10^(-144/20) that the
    // formula alone would give.
    EXPECT_EQ(instrument.masterGainTarget, 0.0f);
}

TEST_F(InstrumentTone, PanTurnsDownTheOtherSide)
{
    const struct
    {
        float pan, left, right;
    } cases[] = { { 0.0f, 1.0f, 1.0f }, { -0.25f, 1.0f, 0.75f }, { 0.5f, 0.5f, 1.0f }, { -1.0f, 1.0f, 0.0f } };
    for (const auto& c : cases)
    {
        p.pan = c.pan;
        instrument.applyParameters();
        EXPECT_FLOAT_EQ(instrument.panGainLeft, c.left) << c.pan;
        EXPECT_FLOAT_EQ(instrument.panGainRight, c.right) << c.pan;
    }
}

TEST_F(InstrumentTone, ExpressionDestinationWithDepthZeroHoldsHalfGain)
{
    // The -20 dB volume does not show in masterGain once expression is the destination; the gain
    // follows lfoValue * 0.5 + 0.5, so depth zero holds it at 0.5.
    p.volume = -20.0f;
    p.lfoDest = 2;
    p.lfoDepth = 0.0f;
    p.lfoRate = 5.0f;
    instrument.applyParameters();
    for (int i = 0; i < 5000; ++i)
    {
        instrument.advanceLfo();
        ASSERT_EQ(instrument.masterGain, 0.5f) << i;
    }
    // The new depth takes effect without another applyParameters call, because advanceLfo picks it
    // up on the following samples.
    p.lfoDepth = 1.0f;
    float lowest = 1.0f;
    for (int i = 0; i < 10000; ++i)
    {
        instrument.advanceLfo();
        lowest = std::min(lowest, instrument.masterGain);
        ASSERT_NEAR(instrument.masterGain, std::fabs(instrument.lfoValue * 0.5f + 0.5f), 1e-6);
    }
    EXPECT_LT(lowest, 0.01f);
}

TEST_F(InstrumentTone, PanDestinationOverwritesThePanEverySample)
{
    p.lfoDest = 3;
    p.lfoDepth = 0.5f;
    p.lfoType = 1;
    p.lfoRate = 10.0f;
    instrument.setSampleRate(44100.0);
    instrument.applyParameters();
    for (int i = 0; i < 3000; ++i)
    {
        instrument.advanceLfo();
        const float t = instrument.lfoValue * 0.5f;
        // The LFO writes straight into p.pan, then the pan gains are recomputed from it with the
        // same rule as in PanTurnsDownTheOtherSide.
        ASSERT_FLOAT_EQ(p.pan, t);
        ASSERT_FLOAT_EQ(instrument.panGainLeft, t <= 0.0f ? 1.0f : 1.0f - t);
        ASSERT_FLOAT_EQ(instrument.panGainRight, t <= 0.0f ? 1.0f + t : 1.0f);
    }
}

TEST_F(InstrumentTone, LfoRunsAtTheDeviceRateAndFallsBackTo44100)
{
    p.lfoRate = 3.0f;
    instrument.setSampleRate(0.0);
    instrument.applyParameters();
    EXPECT_EQ(instrument.lfo.getSampleRate(), 44100.0f);
    // The increment is truncated: 3 * 2^32 / 44100 = 292174.65, which becomes 292174.
    EXPECT_EQ(instrument.lfo.getPhaseIncrement(), 292174u); // 2^32 / 292174 = 14700.03 samples
    instrument.setSampleRate(88200.0);
    EXPECT_EQ(instrument.lfo.getPhaseIncrement(), 146087u); // at once, without applyParameters
    // setSampleRate reaches the effect chain as well as the LFO.
    EXPECT_EQ(instrument.effects->getSampleRate(), 88200.0);
}

TEST_F(InstrumentTone, FilterCutoffMapsTheNormalisedValueAndFiltersOnlyWhenChosen)
{
    instrument.setSampleRate(44100.0);
    p.filterType = 1;
    p.filterCutoff = 1.0f;
    instrument.applyParameters();
    // A normalised cutoff of 1 maps to 20000 Hz and 0 maps to 20 Hz; filter types 1 and 2 select
    // low pass and high pass.
    EXPECT_EQ(instrument.filter.getCutoffHz(), 20000);
    EXPECT_EQ(instrument.filter.getType(), BiquadFilter::LowPass);
    p.filterType = 2;
    p.filterCutoff = 0.0f;
    instrument.applyParameters();
    EXPECT_EQ(instrument.filter.getCutoffHz(), 20);
    EXPECT_EQ(instrument.filter.getType(), BiquadFilter::HighPass);

    // High pass at 20 Hz blocks DC; with no filter the pair passes untouched.
    float l = 0.0f, r = 0.0f;
    for (int i = 0; i < 44100; ++i)
    {
        l = r = 0.5f;
        instrument.processMainPair(l, r);
    }
    // One second of a constant 0.5 through the 20 Hz high pass decays to below 0.01.
    EXPECT_LT(std::fabs(l), 0.01f);
    p.filterType = 0;
    instrument.applyParameters();
    l = r = 0.5f;
    instrument.processMainPair(l, r);
    // Exact equality shows that type 0 bypasses the filter rather than running a filter with unity
    // gain.
    EXPECT_EQ(l, 0.5f);
    EXPECT_EQ(r, 0.5f);
}

TEST_F(InstrumentTone, OutputLimitingClipsEveryChannelOnlyWhenOn)
{
    std::vector<float> a = { 1.5f, -0.3f }, b = { -2.0f, 0.9f }, aux = { 3.0f, -3.0f };
    float* outputs[] = { a.data(), b.data(), aux.data() };
    p.outputLimiting = 1;
    instrument.limitOutputs(outputs, 3, 0);
    EXPECT_EQ(a[0], 1.0f);
    EXPECT_EQ(b[0], -1.0f);
    // The third buffer is clipped too, not just the main pair.
    EXPECT_EQ(aux[0], 1.0f);
    p.outputLimiting = 0;
    instrument.limitOutputs(outputs, 3, 1);
    // With limiting off, -3 passes through unchanged.
    EXPECT_EQ(aux[1], -3.0f);
    EXPECT_EQ(b[1], 0.9f);
}

TEST_F(InstrumentTone, ControllerSendReachesTheEffectsThroughApplyParameters)
{
    p.reverbOn = 0;
    p.reverbSend = 64.0f / 127.0f;
    instrument.applyParameters();
    // A nonzero send switches reverb on even though reverbOn is 0.
    EXPECT_TRUE(instrument.effects->isEnabled(EffectChain::Reverb));
    // The send value ends up as the mix: 64/127 = 0.50394.
    EXPECT_NEAR(p.reverbMix, 0.504f, 0.0005f);
}
