// The voice: interpolation, envelope shapes, velocity gain, glide, and the span
// renderer against the single-sample renderer.

#include "PlaybackFixture.h"

#include "engine/PitchTables.h"
#include "engine/VelocityCurves.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{
const float kFrames[10] = { 0.8f, 0.4f, 0.2f, 0.0f, 0.1f, 0.4f, -0.2f, 0.3f, 0.6f, -0.5f };

// One read: the resample quality, a position in frames that may be fractional, and the expected
// left value. Positions 0.5 and 8.5 sit beside the data's ends, where the outer neighbours of the
// four-point reads fall outside the ten frames.
struct KernelCase
{
    int quality;
    double position;
    float expected;
};

// Expected values from the kernels' formulas, computed independently in double.
const KernelCase kKernelCases[] = {
    { 0, 5.25, 0.25f }, { 0, 5.75, -0.05f }, { 0, 0.5, 0.6f }, { 0, 8.5, 0.05f },
    { 1, 5.25, 0.2875f }, { 1, 5.75, -0.10625f }, { 1, 0.5, 0.6625f }, { 1, 8.5, 0.06875f },
    { 2, 5.25, 0.170956955f }, { 2, 5.75, 0.051722537f }, { 2, 0.5, 0.558690468f }, { 2, 8.5, 0.037606168f },
    // A whole position returns the stored frame unchanged, whatever the kernel.
    { 2, 6.0, -0.2f }, { 1, 7.0, 0.3f }, { 5, 7.0, 0.3f },
    // An unknown quality interpolates to silence.
    { 5, 5.25, 0.0f },
};
} // namespace

TEST(VoiceInterpolation, KernelsNeighboursAndEnds)
{
    for (const auto& c : kKernelCases)
    {
        // A new one-voice instrument per case, so the case's quality is set before the zone is
        // added and the voice starts.
        auto inst = makeInstrument(1);
        inst->params.resample = c.quality;
        ZoneSetup setup;
        setup.frames = 10;
        setup.stereo = true;
        setup.floatData = true;
        setup.value = [](int i) { return kFrames[i]; };
        SampleZone* z = addZone(*inst, *inst->groupAt(0), setup);
        MVoice* v = inst->voiceAt(0);
        ASSERT_TRUE(v->start(z, 60, 127, 0));
        // Outputs start at 9 so a read that writes nothing fails the check.
        float l = 9.0f, r = 9.0f;
        v->readInterpolated(c.position, l, r);
        // The 1e-6 tolerance allows for float evaluation against the expected values computed in
        // double.
        EXPECT_NEAR(l, c.expected, 1e-6f) << "quality " << c.quality << " at " << c.position;
        EXPECT_NEAR(r, -c.expected, 1e-6f) << "quality " << c.quality << " at " << c.position;
    }
}

namespace
{
// Samples from the first sample of a note-on (at offset 0) until `done` holds.
int samplesUntil(MInstrument& inst, const std::function<bool(const MVoice&)>& done, int limit = 100000)
{
    // Renders one sample at a time and returns the 1-based count of the first sample after which
    // done holds, or -1 once limit samples pass without it.
    const MVoice& v = *inst.voiceAt(0);
    for (int n = 1; n <= limit; ++n)
    {
        render(inst, 1, 1);
        if (done(v))
            return n;
    }
    return -1;
}
} // namespace

TEST(VoiceEnvelope, SegmentsReachTheirGoalAfterTheirTime)
{
    struct Case
    {
        const char* what;
        int loopMode;
        float attack, release;
        bool kill;
        int expectedSamples;
    };
    // 44.1 kHz: 10 ms is 441 samples; a release of 0 still fades over 1 ms on
    // a "No Loop" zone; the fast fade of a kill takes about 44 samples from 1.
    const Case cases[] = {
        { "attack 10 ms", 0, 10.0f, 100.0f, false, 441 },
        { "release 10 ms", 0, 0.0f, 10.0f, false, 441 },
        { "release 0 on No Loop", 0, 0.0f, 0.0f, false, 44 },
        { "kill", 0, 0.0f, 1000.0f, true, 44 },
        { "kill of One Shot with release 0", 1, 0.0f, 0.0f, true, 1 },
    };
    for (const auto& c : cases)
    {
        auto inst = makeInstrument(1);
        ZoneSetup setup;
        setup.frames = 100000;
        setup.loopMode = c.loopMode;
        setup.release = c.release;
        SampleZone* z = addZone(*inst, *inst->groupAt(0), setup);
        z->params.attack = c.attack;
        z->computeEnvelope();
        inst->addEventAt(0x90, 0, 60, 127, 0);
        // Attack cases count samples until the attack ends. The others render 10 samples with no
        // attack, where the level must already be exactly 1, then send a note-off or the
        // controller event the cases call a kill, and count until the voice stops.
        if (c.attack > 0.0f)
        {
            const int n = samplesUntil(*inst, [](const MVoice& v) { return !v.isAttacking(); });
            // A tolerance of ±2 samples allows for where the count starts and for the segment's
            // final step.
            EXPECT_NEAR(n, c.expectedSamples, 2) << c.what;
            continue;
        }
        render(*inst, 10, 10);
        ASSERT_EQ(inst->voiceAt(0)->envelopeLevel(), 1.0f) << c.what;
        if (c.kill)
            inst->addEventAt(0xB0, 0, 120, 0, 0);
        else
            inst->addEventAt(0x80, 0, 60, 0, 0);
        const int n = samplesUntil(*inst, [](const MVoice& v) { return !v.isActive(); });
        EXPECT_NEAR(n, c.expectedSamples, 2) << c.what;
    }
}

TEST(VoiceVelocity, CurveAndAmplitudeRangeSetTheLevel)
{
    struct Case
    {
        int curve, low, high, velocity, staticVel;
        float expectedDb;
    };
    // Worked case: curve 2, range -30 to -10 at velocity 127 expects -30 + (30 + 10) = +10 dB over
    // the reference, above full level.
    const Case cases[] = {
        { 0, -60, 0, 0, 0, -60.0f + 60.0f * 3.0f / 300.0f },
        { 2, -48, 0, 127, 0, 0.0f },
        { 2, -48, 0, 0, 0, -48.0f },
        { 1, -48, 0, 64, 0, -48.0f + 48.0f * 0.138532f },
        // The span is the sum of the two bounds' magnitudes, not their difference.
        { 2, -30, -10, 127, 0, -30.0f + 40.0f },
        { 2, -48, 0, 1, 1, 0.0f }, // "Static Vel." plays at full level from the first sample
    };
    for (const auto& c : cases)
    {
        auto inst = makeInstrument(1);
        inst->params.velCurve = c.curve;
        inst->params.ampRangeLow = c.low;
        inst->params.ampRangeHigh = c.high;
        ZoneSetup setup;
        setup.frames = 1000;
        SampleZone* z = addZone(*inst, *inst->groupAt(0), setup);
        z->params.staticVel = c.staticVel;
        // Direct start: a note-on of velocity 0 would be a note-off.
        MVoice& v = *inst->voiceAt(0);
        ASSERT_TRUE(v.start(z, 60, c.velocity, 0));
        float left = 0.0f, right = 0.0f;
        ASSERT_TRUE(v.render(left, right));
        // The default stored value 0.5 after 16-bit quantization, so a voice at unit gain reads 0
        // dB.
        const float reference = 16383.0f / 32768.0f; // the stored 0.5
        // Level in dB of the first rendered left sample over the reference, within 0.02 dB.
        EXPECT_NEAR(20.0f * std::log10(left / reference), c.expectedDb, 0.02f)
            << "curve " << c.curve << " velocity " << c.velocity;
    }
}

TEST(VoiceGlide, LegatoKeepsPositionAndGlidesToTheNewNote)
{
    auto inst = makeInstrument(4);
    inst->params.voiceMode = 2;
    // 10 ms at 44.1 kHz is 441 samples.
    inst->params.glideTime = 10.0f; // 441 samples
    ZoneSetup setup;
    setup.frames = 20000;
    addZone(*inst, *inst->groupAt(0), setup);
    inst->addEventAt(0x90, 0, 60, 127, 0);
    render(*inst, 1000, 100);
    const MVoice& v = *inst->voiceAt(0);
    const double before = v.playPosition();
    // The first note of a legato phrase glides from the last note (60) onto itself.
    EXPECT_DOUBLE_EQ(v.currentIncrement(), 1.0);

    // Key 72 is an octave above 60, so the increment must go from 1.0 to 2.0 while the voice keeps
    // playing.
    inst->addEventAt(0x90, 0, 72, 127, 0);
    render(*inst, 1, 1);
    EXPECT_EQ(activeVoices(*inst), 1);
    EXPECT_EQ(v.note(), 72);
    // One sample at increment 1.0 since the earlier read moves the position by about one frame.
    EXPECT_NEAR(v.playPosition(), before + 1.0, 0.01) << "the retrigger keeps the position";
    render(*inst, 220, 220);
    // 1 + 220 = 221 samples after the new note is about half of 441, so a linear glide from 1.0 to
    // 2.0 is near 1.5.
    EXPECT_NEAR(v.currentIncrement(), 1.5, 0.01) << "half way";
    // 521 samples in total exceeds 441, so the glide has ended exactly on the target.
    render(*inst, 300, 100);
    EXPECT_NEAR(v.currentIncrement(), 2.0, 1e-6) << "an octave up after the glide time";
}

TEST(VoiceSpan, SpanRendererMatchesSingleSamples)
{
    // Two identical voices: one renders sample by sample from the instrument's
    // fields, the other in spans from arrays. Pitch bend, LFO pitch, glide,
    // loop wrap, release and a steal with its pending start all take part.
    for (int quality : { 0, 1, 2 })
    {
        // Two instruments built the same way: index 0 renders sample by sample, index 1 in spans.
        std::unique_ptr<MInstrument> inst[2];
        SampleZone* zones[2][2];
        for (int k = 0; k < 2; ++k)
        {
            inst[k] = makeInstrument(1);
            inst[k]->params.resample = quality;
            inst[k]->params.voiceMode = 1;
            inst[k]->params.glideTime = 5.0f;
            inst[k]->params.lfoDest = 1;
            inst[k]->params.lfoDepth = 0.5f;
            ZoneSetup a;
            a.frames = 3000;
            a.stereo = true;
            a.loopMode = 2;
            a.loopStart = 1000;
            a.loopEnd = 2500;
            a.release = 20.0f;
            a.value = [](int i) { return std::sin(i * 0.05f) * 0.7f; };
            // The second zone copies the first but has no loop and a different signal, so after
            // the steal the output shows which zone plays.
            ZoneSetup b = a;
            b.loopMode = 0;
            b.value = [](int i) { return std::cos(i * 0.11f) * 0.3f; };
            zones[k][0] = addZone(*inst[k], *inst[k]->groupAt(0), a);
            zones[k][1] = addZone(*inst[k], *inst[k]->groupAt(0), b);
            // Only the looped zone gets an attack, and computeEnvelope runs after it is set.
            zones[k][0]->params.attack = 3.0f;
            zones[k][0]->computeEnvelope();
        }
        MVoice& single = *inst[0]->voiceAt(0);
        MVoice& spans = *inst[1]->voiceAt(0);
        for (int k = 0; k < 2; ++k)
            inst[k]->voiceAt(0)->start(zones[k][0], 64, 100, 0);

        constexpr int kSamples = 6000;
        std::vector<float> bend(kSamples), moving(kSamples), lfo(kSamples);
        for (int i = 0; i < kSamples; ++i)
        {
            // Bend holds at 1.0 until 2000, then rises 0.01 per sample and reaches its cap of 1.12
            // about 12 samples later; moving marks only the samples that changed.
            bend[i] = i < 2000 ? 1.0f : std::min(1.0f + (i - 2000) * 0.01f, 1.12f);
            moving[i] = i > 2000 && bend[i] != bend[i - 1] ? 1.0f : 0.0f;
            lfo[i] = std::sin(i * 0.01f);
        }
        std::vector<float> expectL(kSamples), expectR(kSamples), gotL(kSamples), gotR(kSamples);
        auto event = [&](int k, int i)
        {
            MVoice& v = *inst[k]->voiceAt(0);
            if (i == 3000)
                v.release();
            if (i == 3500)
            {
                v.steal();
                v.start(zones[k][1], 55, 90, 0);
            }
        };
        for (int i = 0; i < kSamples; ++i)
        {
            event(0, i);
            inst[0]->bendRatio = bend[i];
            inst[0]->bendMoving = moving[i] != 0.0f;
            inst[0]->lfoValue = lfo[i];
            float l = 0.0f, r = 0.0f;
            if (single.render(l, r))
            {
                expectL[i] = l;
                expectR[i] = r;
            }
        }
        for (int i = 0; i < kSamples;)
        {
            event(1, i);
            // Spans break at the release (3000) and the steal (3500), and no span is longer than
            // 256 samples.
            const int stop = i < 3000 ? 3000 : (i < 3500 ? 3500 : kSamples);
            const VoiceSpanInput in { bend.data() + i, moving.data() + i, lfo.data() + i, 0.5f, 1 };
            const int n = spans.renderSpan(in, std::min(stop - i, 256), gotL.data() + i, gotR.data() + i);
            i += n > 0 ? n : 1;
        }
        for (int i = 0; i < kSamples; ++i)
        {
            // Exact float equality; the first mismatch stops the test with its quality and sample
            // index.
            ASSERT_EQ(gotL[i], expectL[i]) << "quality " << quality << " sample " << i;
            ASSERT_EQ(gotR[i], expectR[i]) << "quality " << quality << " sample " << i;
        }
        // After the steal, the span voice holds the note started on the second zone.
        EXPECT_EQ(spans.note(), 55);
    }
}
