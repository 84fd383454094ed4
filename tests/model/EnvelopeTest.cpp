/*
 * Checks how a zone's envelope coefficients, sustain gain, linear gain and pan are derived from
 * its own parameters, its group's parameters and the output sample rate. It also checks that the
 * semitone and decibel lookup helpers agree with direct computation. The fixture builds one
 * instrument and moves a single zone into the instrument's first group. Each test then sets
 * parameters and triggers recomputation through the group, the zone or the instrument's sample
 * rate before reading the derived fields.
 */
#include "engine/PitchTables.h"
#include "model/MInstrument.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// One-pole coefficient for a time in milliseconds at a given rate: 1 - exp(-1/samples), where
// samples = ms * rate / 1000. For example, 10 ms at 44100 is 441 samples, which gives a
// coefficient of about 0.00226.
float coefficient(double ms, double rate)
{
    return (float) (1.0 - std::exp(-1.0 / (ms * rate / 1000.0)));
}

// The zone pointer does not own the zone: SetUp moves ownership into the group, so the pointer
// stays valid as long as the fixture's instrument lives.
struct EnvelopeFixture : ::testing::Test
{
    MInstrument instrument;
    // This relies on members being initialised in declaration order: instrument exists before
    // groupAt(0) is called, and a new instrument already has one group.
    SampleGroup* group = instrument.groupAt(0);
    SampleZone* zone = nullptr;

    void SetUp() override
    {
        auto z = std::make_unique<SampleZone>(&instrument);
        // The raw pointer is taken before the unique_ptr is moved away, because afterwards z is
        // empty.
        zone = z.get();
        group->addZone(std::move(z));
    }
};
} // namespace

// Group values act as factors on zone times: attack 10 × 2 = 20 ms, decay 20 × 0.5 = 10 ms,
// release 100 × 1.5 = 150 ms. The expected sustain is -3 dB, which is the zone's -6 dB raised by
// the group's +3 dB.
TEST_F(EnvelopeFixture, GroupFactorsScaleZoneTimes)
{
    zone->params.attack = 10.0f;
    zone->params.decay = 20.0f;
    zone->params.release = 100.0f;
    zone->params.sustain = -6.0f;
    group->params.attack = 2.0f;
    group->params.decay = 0.5f;
    group->params.release = 1.5f;
    group->params.sustain = 1.1f; // +3 dB
    // The coefficients are read only after this explicit recompute, so the test does not depend on
    // the group setters updating zones by themselves.
    group->recomputeGroup();

    // No sample rate is set, so the instrument's default output rate must be 44100 for these
    // expectations to hold.
    EXPECT_FLOAT_EQ(zone->attackCoef, coefficient(20.0, 44100));
    EXPECT_FLOAT_EQ(zone->decayCoef, coefficient(10.0, 44100));
    EXPECT_FLOAT_EQ(zone->releaseCoef, coefficient(150.0, 44100));
    EXPECT_NEAR(zone->sustainGain, std::pow(10.0, -3.0 / 20.0), 1e-5);
}

// Group attack, decay and release stay at their defaults, and attack is always 0. A zero release
// becomes a 1 ms release unless the zone is a one-shot (loopMode 1), which keeps 0. A sustain
// below 0 dB with no decay gets a 1 ms decay, with a gain of 10^(-12/20) ≈ 0.2512. A group sustain
// of 2 pushes the total above 0 dB, so it is clamped to a gain of 1.
TEST_F(EnvelopeFixture, ZeroTimesAndSustainRules)
{
    struct Case
    {
        const char* what;
        int loopMode;
        float sustainDb, groupSustain, decay, release;
        float attackCoef, decayCoef, releaseCoef, sustainGain;
    };
    const float oneMs = coefficient(1.0, 44100);
    const Case cases[] = {
        { "no attack means instant", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, oneMs, 1.0f },
        { "sustain below 0 dB needs a decay", 0, -12.0f, 1.0f, 0.0f, 50.0f, 1.0f, oneMs, coefficient(50, 44100), 0.25118864f },
        { "one shot keeps release 0", 1, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f },
        { "sustain is clamped to 0 dB", 0, 0.0f, 2.0f, 0.0f, 10.0f, 1.0f, 0.0f, coefficient(10, 44100), 1.0f },
    };
    // Every case writes all six fields the table varies, so no case depends on the one before it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        zone->params.loopMode = c.loopMode;
        zone->params.attack = 0.0f;
        zone->params.sustain = c.sustainDb;
        zone->params.decay = c.decay;
        zone->params.release = c.release;
        group->params.sustain = c.groupSustain;
        zone->computeEnvelope();
        EXPECT_FLOAT_EQ(zone->attackCoef, c.attackCoef);
        EXPECT_FLOAT_EQ(zone->decayCoef, c.decayCoef);
        EXPECT_FLOAT_EQ(zone->releaseCoef, c.releaseCoef);
        EXPECT_NEAR(zone->sustainGain, c.sustainGain, 1e-6);
    }
}

// Zone and group gains add in dB: -6 + 0 gives 0.501, and 6 - 30 must give exactly 0. Pan lowers
// only the opposite side by the pan amount: -0.5 leaves right at 0.5, and 0.25 leaves left at
// 0.75. In the fourth case, 0.75 + 0.5 clamps to 1, which silences the left side.
TEST_F(EnvelopeFixture, GainAndPan)
{
    struct Case
    {
        float zoneGain, groupGain, zonePan, groupPan;
        float gainLinear, panLeft, panRight;
    };
    const Case cases[] = {
        { -6.0f, 0.0f, 0.0f, 0.0f, 0.50118723f, 1.0f, 1.0f },
        { 6.0f, -30.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f },      // -30 dB group silences
        { 0.0f, 0.0f, -0.5f, 0.0f, 1.0f, 1.0f, 0.5f },
        { 0.0f, 0.0f, 0.75f, 0.5f, 1.0f, 0.0f, 1.0f },       // sum clamped to 1
        { 0.0f, 0.0f, 0.25f, 0.0f, 1.0f, 0.75f, 1.0f },
    };
    for (const auto& c : cases)
    {
        zone->params.gain = c.zoneGain;
        zone->params.pan = c.zonePan;
        group->params.gain = c.groupGain;
        group->params.pan = c.groupPan;
        // computeEnvelope also refreshes gainLinear and the pan pair, not just the envelope
        // coefficients.
        zone->computeEnvelope();
        EXPECT_NEAR(zone->gainLinear, c.gainLinear, 1e-6);
        EXPECT_FLOAT_EQ(zone->panLeft, c.panLeft);
        EXPECT_FLOAT_EQ(zone->panRight, c.panRight);
    }
}

// Changing the output rate must recompute an existing zone's coefficients: 10 ms times the default
// group factor of 1 is 960 samples at 96000.
TEST_F(EnvelopeFixture, OutputRateChangesCoefficients)
{
    zone->params.attack = 10.0f;
    instrument.setSampleRate(96000.0);
    EXPECT_FLOAT_EQ(zone->attackCoef, coefficient(10.0, 96000));
}

// The tables must be built before lookups. Fractional semitones are cut toward zero to whole
// cents: 0.009 semitone is 0.9 cent, which gives ratio 1, and ±0.019 is ±1.9 cents, which gives ±1
// cent. Whole octaves must be exact, including 36 semitones, which gives 8.
TEST(PitchTables, TruncateTowardsZeroInsideAndComputeOutside)
{
    buildPitchTables();
    EXPECT_FLOAT_EQ(semitonesToRatio(12.0f), 2.0f);
    EXPECT_FLOAT_EQ(semitonesToRatio(-24.0f), 0.25f);
    EXPECT_FLOAT_EQ(semitonesToRatio(0.009f), 1.0f);                     // below one cent
    EXPECT_FLOAT_EQ(semitonesToRatio(0.019f), (float) std::pow(2.0, 1 / 1200.0));
    EXPECT_FLOAT_EQ(semitonesToRatio(-0.019f), (float) std::pow(2.0, -1 / 1200.0)); // not floored to -2 cents
    EXPECT_FLOAT_EQ(semitonesToRatio(0.5f), (float) std::pow(2.0, 50 / 1200.0));
    EXPECT_FLOAT_EQ(semitonesToRatio(36.0f), 8.0f);

    // Decibel conversion must match 10^(dB/20) closely even at -80 dB, where the tolerance is 1e-9
    // on a result of 1e-4.
    EXPECT_FLOAT_EQ(dbToGain(0.0f), 1.0f);
    EXPECT_NEAR(dbToGain(-6.0f), 0.50118723f, 1e-6);
    EXPECT_NEAR(dbToGain(-60.0f), 0.001f, 1e-7);
    EXPECT_NEAR(dbToGain(-0.004f), 1.0f, 1e-7);                          // truncated to 0
    EXPECT_NEAR(dbToGain(6.0f), 1.9952623f, 1e-6);
    EXPECT_NEAR(dbToGain(-80.0f), 1e-4f, 1e-9);
}
