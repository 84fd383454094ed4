/*
 * Drives one EffectChain at 44.1 kHz sample by sample and checks each effect from its output
 * alone. The tests cover delay sync times and lengths, the reverb send, echo timing and feedback
 * decay, the 10 ms mix ramp, and bypass and resume. They also cover distortion harmonics, the
 * cabinet's impulse response, the chorus sweep, and finite output under non-finite settings and
 * under concurrent rate and parameter changes. The fixture starts from zeroed parameters with
 * every effect off. Each test switches on what it needs, calls update(), and often runs silence
 * first so ramps settle before measuring. Delay values are read only after a processSample, which
 * takes the update over.
 */
#include "SignalAnalysis.h"

#include "engine/DspTables.h"
#include "engine/EffectChain.h"
#include "model/InstrumentParams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace
{
// Sample positions below assume this rate: 0.1 s is 4410 samples, 10 ms is 441.
constexpr double kRate = 44100.0;

// One chain at 44.1 kHz with every effect off and the instrument defaults.
class EffectChainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Zeroing first switches every effect off and clears every field not set below; the values
        // after it are the defaults the tests start from.
        std::memset(&params, 0, sizeof(params));
        params.drive = 1.0f;
        params.distortionGain = 0.7f;
        params.distortionMix = 0.5f;
        params.delayTime = 0.25f;
        params.delayFeedback = 0.01f;
        params.delayMix = 0.5f;
        params.chorusFrequency = 0.5f;
        params.chorusModDepth = 0.5f;
        params.chorusMix = 0.5f;
        params.reverbSize = 0.6f;
        params.reverbDamping = 1.0f;
        params.reverbWidth = 0.7f;
        params.reverbMix = 0.5f;
        chain.setSampleRate(kRate);
    }

    void update() { chain.updateParameters(params); }

    // Runs both channels through the chain.
    void run(std::vector<float>& left, std::vector<float>& right)
    {
        for (size_t i = 0; i < left.size(); ++i)
            chain.processSample(left[i], right[i]);
    }

    // Feeds a unit impulse on the left with the right silent; the right output is returned only
    // when asked for.
    std::vector<float> runLeftImpulse(size_t length, std::vector<float>* rightOut = nullptr)
    {
        std::vector<float> left(length, 0.0f), right(length, 0.0f);
        left[0] = 1.0f;
        run(left, right);
        if (rightOut != nullptr)
            *rightOut = right;
        return left;
    }

    InstrumentParams params;
    EffectChain chain;
};
} // namespace

TEST_F(EffectChainTest, SyncTimesFollowTheTempoAndFallBackToTheTime)
{
    // At 120 beats a quarter note lasts 0.5 s; index 9 gives two thirds of that, index 1 gives 2
    // s, and index 13 gives 2 s / 96.
    EXPECT_FLOAT_EQ(EffectChain::syncTime(3, 120.0f, 4), 0.5f);         // "1/4"
    EXPECT_NEAR(EffectChain::syncTime(9, 120.0f, 4), 2.0 / 6.0, 1e-6); // "1/4 Triplet (1/6)"
    EXPECT_FLOAT_EQ(EffectChain::syncTime(1, 120.0f, 4), 2.0f);
    EXPECT_FLOAT_EQ(EffectChain::syncTime(13, 120.0f, 4), 2.0f / 96.0f);
    // Index 0, an index past 13 and a tempo of zero all give 0; the right side below shows a side
    // without sync keeping delayTime.
    EXPECT_EQ(EffectChain::syncTime(0, 120.0f, 4), 0.0f);
    EXPECT_EQ(EffectChain::syncTime(14, 120.0f, 4), 0.0f);
    EXPECT_EQ(EffectChain::syncTime(3, 0.0f, 4), 0.0f);

    params.delayOn = 1;
    params.delaySyncLeft = 9;
    params.delaySyncRight = 0;
    params.delayTime = 0.25f;
    update();
    float l = 0.0f, r = 0.0f;
    chain.processSample(l, r); // the audio side takes the values over
    // The left side follows the sync: a third of a second is 14700 samples. The right side has no
    // sync and keeps delayTime, 0.25 s or 11025 samples.
    EXPECT_NEAR(chain.getDelay().getTime(0), 0.3333f, 1e-4);
    EXPECT_EQ(chain.getDelay().getLength(0), 14700);
    EXPECT_FLOAT_EQ(chain.getDelay().getTime(1), 0.25f);
    EXPECT_EQ(chain.getDelay().getLength(1), 11025);

    // Above 8 s a side keeps what it had.
    params.delayTime = 9.0f;
    update();
    chain.processSample(l, r);
    // After the processSample that would take 9 s over, the right side's time is still 0.25 s.
    EXPECT_FLOAT_EQ(chain.getDelay().getTime(1), 0.25f);
}

TEST_F(EffectChainTest, ReverbSendSwitchesTheReverbOnWithItsOwnSettings)
{
    params.reverbOn = 0;
    params.reverbSend = 64.0f / 127.0f;
    params.reverbSize = 0.2f;
    params.reverbDamping = 0.1f;
    params.reverbWidth = 0.3f;
    // updateParameters writes back into params. With reverbOn 0 and a send, size, damping and
    // width are replaced by 0.6, 1.0 and 0.7, and the mix comes from the send, 64/127 ≈ 0.504.
    update();
    EXPECT_TRUE(chain.isEnabled(EffectChain::Reverb));
    EXPECT_FLOAT_EQ(params.reverbSize, 0.6f);
    EXPECT_FLOAT_EQ(params.reverbDamping, 1.0f);
    EXPECT_FLOAT_EQ(params.reverbWidth, 0.7f);
    EXPECT_NEAR(params.reverbMix, 0.504f, 0.0005f);

    // A reverb switched on keeps the designer's settings; no send, no reverb.
    params.reverbOn = 1;
    params.reverbSize = 0.2f;
    update();
    // With reverbOn 1 the designer's 0.2 survives the update.
    EXPECT_FLOAT_EQ(params.reverbSize, 0.2f);
    params.reverbOn = 0;
    params.reverbSend = 0.0f;
    update();
    // With neither reverbOn nor a send, the reverb is disabled.
    EXPECT_FALSE(chain.isEnabled(EffectChain::Reverb));
}

TEST_F(EffectChainTest, DelayEchoesAtItsLengthAndFeedbackScalesEachRepeat)
{
    params.delayOn = 1;
    params.delayTime = 0.1f; // 4410 samples
    params.delayFeedback = 0.5f;
    params.delayMix = 1.0f;
    update();
    // Let the mix ramp finish on silence.
    std::vector<float> l(1000, 0.0f), r(1000, 0.0f);
    run(l, r);

    std::vector<float> right;
    // Four echoes at 4410-sample spacing, plus 500 samples to measure the last one.
    const std::vector<float> left = runLeftImpulse(4410 * 4 + 500, &right);
    EXPECT_LT(effecttest::energy(left, 0, 4400), 1e-12); // fully wet: nothing before the first echo
    double previous = 0.0;
    for (size_t k = 1; k <= 4; ++k)
    {
        const size_t at = k * 4410;
        // Searches 100 samples either side of each expected echo; the peak may sit at most 2
        // samples late.
        const size_t peak = effecttest::peakIndex(left, at - 100, at + 100);
        EXPECT_LE(peak - at, 2u) << "echo " << k;
        const double e = effecttest::energy(left, at - 100, at + 400);
        if (k > 1)
            EXPECT_NEAR(e / previous, 0.25, 0.01) << "echo " << k;
        previous = e;
    }
    // With the delay alone on, the left impulse must not leak into the right channel.
    EXPECT_LT(effecttest::energy(right, 0, right.size()), 1e-12);
}

TEST_F(EffectChainTest, FeedbackOneRepeatsWithoutDecay)
{
    params.delayOn = 1;
    params.delayTime = 1.0f / 64.0f; // exactly 689.0625 samples: a length of 689
    params.delayFeedback = 1.0f;
    params.delayMix = 1.0f;
    update();
    std::vector<float> l(1000, 0.0f), r(1000, 0.0f);
    run(l, r);
    // Checked after the silence run, once the new length has been taken over.
    ASSERT_EQ(chain.getDelay().getLength(0), 689);
    const std::vector<float> left = runLeftImpulse(689 * 41);
    const double first = effecttest::energy(left, 689 - 20, 689 + 300);
    const double fortieth = effecttest::energy(left, 689 * 40 - 20, 689 * 40 + 300);
    EXPECT_GT(first, 0.5);
    // With feedback 1 the fortieth echo keeps the first one's energy to within 1 percent; the
    // first must be loud enough for the ratio to mean something.
    EXPECT_NEAR(fortieth / first, 1.0, 0.01);
}

TEST_F(EffectChainTest, MixChangesRampOverTenMilliseconds)
{
    params.delayOn = 1;
    params.delayTime = 1.0f; // nothing comes back during the test
    params.delayMix = 1.0f;
    update();
    std::vector<float> l(600, 1.0f), r(600, 1.0f);
    run(l, r);
    // out = (1 - m) x + m * 0 with m rising by 1/441 per sample.
    for (size_t i = 0; i < 441; ++i)
        ASSERT_NEAR(l[i], 1.0 - (i + 1) / 441.0, 1e-5) << i;
    // From sample 441 on, the mix is fully wet and the wet signal is still silence, so the output
    // is exactly zero.
    for (size_t i = 441; i < l.size(); ++i)
        ASSERT_EQ(l[i], 0.0f) << i;
}

TEST_F(EffectChainTest, SwitchedOffEffectFreezesAndResumes)
{
    params.delayOn = 1;
    params.delayTime = 0.1f;
    params.delayFeedback = 0.0f;
    params.delayMix = 1.0f;
    update();
    std::vector<float> l(1000, 0.0f), r(1000, 0.0f);
    run(l, r);
    // An impulse goes in, then the delay is switched off for a while.
    std::vector<float> a = runLeftImpulse(2000);
    params.delayOn = 0;
    update();
    std::vector<float> b(10000), silence(10000, 0.0f);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = (float) std::sin(0.01 * (double) i);
    std::vector<float> bypassed = b;
    // The delay line does not advance while off; otherwise the echo would have passed during these
    // 10000 samples.
    run(bypassed, silence);
    EXPECT_EQ(bypassed, b); // off means untouched
    // Back on: the echo arrives where it was left, 2410 samples on.
    params.delayOn = 1;
    update();
    std::vector<float> c(4000, 0.0f), cr(4000, 0.0f);
    // The impulse went in 2000 samples before the switch-off, so 4410 - 2000 = 2410 samples of its
    // delay remain when the effect resumes.
    run(c, cr);
    const size_t peak = effecttest::peakIndex(c, 0, c.size());
    EXPECT_NEAR((double) peak, 2410.0, 2.0);
    // The echo must arrive at full strength, not faded by the pause.
    EXPECT_GT(std::fabs(c[peak]), 0.5f);
}

TEST_F(EffectChainTest, DistortionWithMixZeroPassesTheInputUnchanged)
{
    params.distortionOn = 1;
    params.distortionMix = 0.0f;
    update();
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> l(5000), r(5000);
    for (size_t i = 0; i < l.size(); ++i)
        l[i] = r[i] = dist(rng);
    const std::vector<float> in = l;
    run(l, r);
    // Bit-for-bit equality: with mix zero the distortion changes nothing, not even by rounding.
    EXPECT_EQ(l, in);
    EXPECT_EQ(r, in);
}

TEST_F(EffectChainTest, DistortionAddsOddHarmonicsOnly)
{
    params.distortionOn = 1;
    params.distortionMix = 1.0f;
    update();
    std::vector<float> l = effecttest::sine(441.0, kRate, 44100, 0.5f);
    std::vector<float> r = l;
    run(l, r);
    const size_t from = 22000, count = 22000; // whole periods of 100 samples
    auto level = [&](double hz) { return effecttest::amplitudeAt(l, from, count, hz, kRate); };
    const double fundamental = level(441.0);
    ASSERT_GT(fundamental, 0.1);
    // At 441 Hz the harmonics fall on exact bins. 1323 and 2205 Hz, the third and fifth, must be
    // present, and 882 and 1764 Hz, the second and fourth, must stay below -80 dB.
    EXPECT_GT(effecttest::decibels(level(1323.0) / fundamental), -30.0);
    EXPECT_GT(effecttest::decibels(level(2205.0) / fundamental), -40.0);
    EXPECT_LT(effecttest::decibels(level(882.0) / fundamental), -80.0);
    EXPECT_LT(effecttest::decibels(level(1764.0) / fundamental), -80.0);
    // Both channels got the same input and must come out identical.
    EXPECT_EQ(l, r);
}

TEST_F(EffectChainTest, CabinetAnswersAnImpulseWithItsResponse)
{
    params.cabOn = 1;
    update();
    std::vector<float> right;
    const std::vector<float> left = runLeftImpulse(6000, &right);
    // x 0.02 into the convolver, x 2.7 out.
    for (size_t i = 0; i < 4274; ++i)
        ASSERT_NEAR(left[i], 0.054f * kCabinetImpulse[i], 1e-6) << i;
    // Past the trimmed length of 4274 samples the output falls to zero.
    for (size_t i = 4274; i < left.size(); ++i)
        ASSERT_NEAR(left[i], 0.0f, 1e-7) << i;
    for (float v : right)
        ASSERT_EQ(v, 0.0f);
}

// Left impulses every 2000 samples: the first strong arrival shows the
// modulated delay, 100 + (sin + 1.01) x 100 x depth samples on the left.
TEST_F(EffectChainTest, ChorusSweepsItsDelayOverTheModulatedRange)
{
    params.chorusOn = 1;
    params.chorusFrequency = 1.0f;
    params.chorusModDepth = 1.0f;
    params.chorusMix = 1.0f;
    update();
    std::vector<float> l(1000, 0.0f), r(1000, 0.0f);
    run(l, r); // depth and mix ramps

    size_t shortest = 100000, longest = 0;
    // 23 rounds of 2000 samples, about 1.04 s in all, sample the sweep at many points.
    for (int k = 0; k < 23; ++k)
    {
        std::vector<float> left = runLeftImpulse(2000);
        size_t first = 0;
        // The first sample above 0.2 counts as the arrival, skipping weaker output before it.
        while (first < left.size() && std::fabs(left[first]) < 0.2f)
            ++first;
        // By the formula above, the delay runs from about 101 to 301 samples; the bounds leave a
        // sample of slack at each end.
        ASSERT_GE(first, 100u);
        ASSERT_LE(first, 302u);
        shortest = std::min(shortest, first);
        longest = std::max(longest, first);
    }
    // The sweep must come within 6 samples of both ends of its range.
    EXPECT_LE(shortest, 106u);
    EXPECT_GE(longest, 295u);
}

TEST_F(EffectChainTest, ReverbLeavesATailAndTheChainRunsInOrder)
{
    params.reverbOn = 1;
    update();
    const std::vector<float> left = runLeftImpulse(44100);
    // Energy between 0.1 and 0.5 s after the impulse is the reverb's tail.
    EXPECT_GT(effecttest::energy(left, 4410, 22050), 1e-6);
    EXPECT_TRUE(chain.isEnabled(EffectChain::Reverb));
    // Only the reverb was switched on, so the delay stays disabled.
    EXPECT_FALSE(chain.isEnabled(EffectChain::Delay));
}

// Values read from a damaged file must not send reads outside the lines.
TEST_F(EffectChainTest, NonFiniteSettingsKeepTheOutputFinite)
{
    params.distortionOn = params.delayOn = params.chorusOn = 1;
    params.drive = std::nanf("");
    params.delayTime = std::nanf("");
    params.chorusFrequency = std::numeric_limits<float>::infinity();
    params.chorusModDepth = std::nanf("");
    // NaN drive, delay time and chorus depth and an infinite chorus rate all go through one
    // update.
    update();
    std::vector<float> l = effecttest::sine(300.0, kRate, 20000, 0.5f);
    std::vector<float> r = l;
    run(l, r);
    for (size_t i = 0; i < l.size(); ++i)
        ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << i;
}

// setSampleRate rebuilds lines while the audio thread keeps calling
// processSample; updateParameters publishes from a third thread.
TEST_F(EffectChainTest, RateChangesAndParameterUpdatesDuringPlaybackAreSafe)
{
    // All five effects are on, so each has lines that setSampleRate must rebuild.
    params.distortionOn = params.cabOn = params.delayOn = params.chorusOn = params.reverbOn = 1;
    update();
    std::atomic<bool> stop { false };
    std::atomic<bool> finite { true };
    std::thread audio([&] {
        float phase = 0.0f;
        while (!stop.load())
        {
            float l = std::sin(phase), r = l;
            phase += 0.05f;
            chain.processSample(l, r);
            // A single non-finite sample marks the whole run as failed; the flag is checked after
            // the threads join.
            if (!std::isfinite(l) || !std::isfinite(r))
                finite = false;
        }
    });
    std::thread controls([&] {
        InstrumentParams p = params;
        for (int i = 0; !stop.load(); ++i)
        {
            p.chorusModDepth = (float) (i % 10) / 10.0f;
            p.delayTime = 0.05f + (float) (i % 7) / 10.0f;
            p.drive = 0.5f + (float) (i % 5) / 10.0f;
            // Chorus depth, delay time and drive change every 200 microseconds, cycling through
            // 10, 7 and 5 values.
            chain.updateParameters(p);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    for (double rate : { 96000.0, 22050.0, 48000.0, 192000.0, 44100.0 })
    {
        chain.setSampleRate(rate);
        // The new rate is reported at once, while the audio thread keeps running.
        EXPECT_EQ(chain.getSampleRate(), rate);
        // 20 ms at each rate lets the audio and control threads run against the rebuilt lines.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stop = true;
    audio.join();
    controls.join();
    EXPECT_TRUE(finite.load());
}
