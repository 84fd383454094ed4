// The span renderer of voices without glide (the loop that reads both channels
// at once) against the single-sample renderer, bit for bit, for every kind of
// sample data: 16-bit and float, mono and stereo, from memory and streamed.

#include "PlaybackFixture.h"

#include "support/TestSupport.h"
#include "support/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace playbacktest;

namespace
{
// One data configuration: the channel count of the written file, the voice precision and whether
// the zones stream.
struct SpanCase
{
    int channels;
    int precision; // 0 float, 1 16-bit
    bool streaming;
};

// Writes 6000 16-bit frames whose peak, 20000 + 3000 = 23000, stays inside the int16 range. The
// float-precision cases read this same 16-bit file.
std::string writeSample(const testsupport::TempDir& dir, int channels)
{
    constexpr int kFrames = 6000;
    std::vector<int16_t> values;
    for (int i = 0; i < kFrames; ++i)
        for (int c = 0; c < channels; ++c)
            values.push_back((int16_t) std::lround(20000.0 * std::sin(i * (0.031 + 0.017 * c)) + 3000.0 * std::sin(i * 0.4)));
    // Named only by channel count, so cases sharing a channel count rewrite the same file with the
    // same contents.
    const std::string path = dir.file(std::to_string(channels) + "ch.wav");
    testsupport::WavWriter().format(1, (uint16_t) channels, 44100, 16).data(testsupport::WavWriter::pcm16(values)).write(path);
    return path;
}

// The instrument and raw pointers to two zones that the instrument's group owns; the pointers are
// valid only while inst lives.
struct Player
{
    std::unique_ptr<MInstrument> inst;
    SampleZone* looped = nullptr;
    SampleZone* shortOne = nullptr;
};

// Builds a one-voice instrument with two zones on the same file: a looped zone running to the last
// frame, and a one-shot zone ending at frame 1500. Each test calls it twice so the single-sample
// and span renders get identical, independent instruments.
Player makePlayer(const SpanCase& c, int quality, const std::string& path)
{
    Player p;
    p.inst = makeInstrument(1, c.streaming, 1024);
    p.inst->params.activePrecision = p.inst->params.precision = c.precision;
    p.inst->params.resample = quality;
    p.inst->params.lfoDest = 1;
    p.inst->rebuildVoices();
    p.inst->waitForStreamRefills = true;
    // Returns null when the file fails to load; the tests assert the zone pointers before playing.
    auto add = [&](int loopMode, int64_t sampleEnd)
    {
        auto z = p.inst->createZone(path, 0, 127, 0, 127, 60);
        if (z == nullptr)
            return (SampleZone*) nullptr;
        z->params.loopMode = loopMode;
        z->params.loopStart = 1000;
        z->params.loopEnd = 2500;
        z->params.sampleEnd = sampleEnd;
        z->params.attack = 3.0f;
        z->params.release = 20.0f;
        z->validateRegion();
        z->computeEnvelope();
        // The raw pointer is taken before ownership moves into the group.
        SampleZone* raw = z.get();
        p.inst->groupAt(0)->addZone(std::move(z));
        return raw;
    };
    // Loop from 1000 to 2500 with sampleEnd 5999, the last of the 6000 frames. The one-shot ends
    // at 1500, inside that loop range.
    p.looped = add(2, 5999);
    p.shortOne = add(0, 1500);
    return p;
}
} // namespace

TEST(VoiceSpan, EveryDataKindMatchesSingleSamples)
{
    testsupport::TempDir dir;
    // Every pairing of channels and precision from memory; streaming only for stereo 16-bit and
    // mono float.
    const SpanCase cases[] = {
        { 2, 1, false }, { 1, 1, false }, { 2, 0, false }, { 1, 0, false }, { 2, 1, true }, { 1, 0, true },
    };
    constexpr int kSamples = 6000;
    // Whole frames at the root key first, with a level change that the gains
    // glide to; then LFO pitch and a moving bend; a release, then a steal whose
    // pending note starts inside a span and runs to its end.
    std::vector<float> bend(kSamples), moving(kSamples), lfo(kSamples);
    // Bend holds at 1.0 through sample 2200, then rises by 0.001 per sample to its cap of 1.12
    // near sample 2320. moving is 1 only where the value changed from the sample before; for
    // example, bend[2201] = 1.001, so moving[2201] = 1.
    for (int i = 0; i < kSamples; ++i)
    {
        bend[i] = i < 2200 ? 1.0f : std::min(1.0f + (i - 2200) * 0.001f, 1.12f);
        moving[i] = i > 2200 && bend[i] != bend[i - 1] ? 1.0f : 0.0f;
        lfo[i] = std::sin(i * 0.01f);
    }
    // The span input carries a single depth per span. Because 2000 is one of the stops, the depth
    // never changes inside a span.
    auto depthAt = [](int i) { return i < 2000 ? 0.0f : 0.5f; };
    // Span boundaries at the gain change, the depth change, the release and the steal, so each
    // lands on a span's first sample, as it does per sample in the single chain.
    const int stops[] = { 1000, 2000, 3000, 3500, kSamples };

    for (const auto& c : cases)
    {
        const std::string path = writeSample(dir, c.channels);
        // Quality 7 is not one of the kernels; VoiceInterpolation shows an unknown quality giving
        // silence between frames, so the energy check below skips it.
        for (int quality : { 0, 1, 2, 7 })
        {
            const std::string what = std::to_string(c.channels) + " channels, precision " + std::to_string(c.precision)
                                   + (c.streaming ? ", streamed" : "") + ", quality " + std::to_string(quality);
            Player single = makePlayer(c, quality, path);
            Player spans = makePlayer(c, quality, path);
            ASSERT_TRUE(single.looped && single.shortOne && spans.looped && spans.shortOne) << what;
            // Identical events for both players: note 60 on the looped zone, its gain cut to 0.3
            // at 1000, release at 3000, and at 3500 a steal followed by key 67 on the one-shot
            // zone.
            auto event = [](Player& p, int i)
            {
                MVoice& v = *p.inst->voiceAt(0);
                if (i == 0)
                    v.start(p.looped, 60, 100, 0);
                if (i == 1000)
                    p.looped->gainLinear = 0.3f;
                if (i == 3000)
                    v.release();
                if (i == 3500)
                {
                    v.steal();
                    v.start(p.shortOne, 67, 90, 0);
                }
            };

            std::vector<float> expectL(kSamples), expectR(kSamples), gotL(kSamples), gotR(kSamples);
            MVoice& one = *single.inst->voiceAt(0);
            // The single chain sets bend, moving, LFO value and depth on the instrument before
            // each sample. Samples where render returns false stay 0.
            for (int i = 0; i < kSamples; ++i)
            {
                event(single, i);
                single.inst->bendRatio = bend[i];
                single.inst->bendMoving = moving[i] != 0.0f;
                single.inst->lfoValue = lfo[i];
                single.inst->params.lfoDepth = depthAt(i);
                float l = 0.0f, r = 0.0f;
                if (one.render(l, r))
                {
                    expectL[i] = l;
                    expectR[i] = r;
                }
            }
            MVoice& many = *spans.inst->voiceAt(0);
            // Each span runs to the next stop, at most 256 samples. A returned count of 0 still
            // advances by one, so an idle voice cannot stall the loop.
            for (int i = 0; i < kSamples;)
            {
                event(spans, i);
                int stop = kSamples;
                for (int s : stops)
                    if (s > i)
                    {
                        stop = s;
                        break;
                    }
                // The arrays are offset to i, so the span reads the same per-sample values the
                // single chain used from its first sample on.
                const VoiceSpanInput in { bend.data() + i, moving.data() + i, lfo.data() + i, depthAt(i), 1 };
                const int n = many.renderSpan(in, std::min(stop - i, 256), gotL.data() + i, gotR.data() + i);
                i += n > 0 ? n : 1;
            }

            double energy = 0.0;
            for (int i = 0; i < kSamples; ++i)
            {
                // Floats must be exactly equal; the first differing sample stops the case and is
                // reported by index.
                ASSERT_EQ(gotL[i], expectL[i]) << what << ", sample " << i;
                ASSERT_EQ(gotR[i], expectR[i]) << what << ", sample " << i;
                energy += expectL[i] * expectL[i] + expectR[i] * expectR[i];
            }
            if (quality <= 2)
                EXPECT_GT(energy, 10.0) << what << ": the notes sounded";
            // The one-shot zone ends at frame 1500, so the note started at 3500 must finish within
            // the remaining 2500 samples.
            EXPECT_FALSE(many.isActive()) << what << ": the stolen voice's note ran to its end";
        }
    }
}

// Runs at a steady pitch compute their positions in closed form: against the
// single-sample chain across the powers of two that positions and stream
// cursors pass, loop wraps, buffer changes, a release and a steal.
TEST(VoiceSpan, SteadyPitchRunsMatchSingleSamples)
{
    testsupport::TempDir dir;
    const SpanCase cases[] = { { 2, 1, false }, { 1, 0, false }, { 2, 1, true }, { 1, 0, true } };
    constexpr int kSamples = 9000;
    // A constant bend of 1 with zero LFO keeps the pitch steady across every span.
    const std::vector<float> bend(kSamples, 1.0f), moving(kSamples, 0.0f), lfo(kSamples, 0.0f);
    for (const auto& c : cases)
    {
        const std::string path = writeSample(dir, c.channels);
        // Keys below, at and above the root (60) give steps under, at and well over one frame per
        // sample, so positions and stream cursors cross powers of two at different rates.
        for (int quality : { 0, 1, 2 })
            for (int key : { 60, 67, 49, 84 })
            {
                const std::string what = std::to_string(c.channels) + " channels, precision "
                                       + std::to_string(c.precision) + (c.streaming ? ", streamed" : "")
                                       + ", quality " + std::to_string(quality) + ", key " + std::to_string(key);
                Player single = makePlayer(c, quality, path);
                Player spans = makePlayer(c, quality, path);
                ASSERT_TRUE(single.looped && spans.looped) << what;
                // Release at 7000, then at 7300 a steal and a start five keys lower on the
                // one-shot zone.
                auto event = [key](Player& p, int i)
                {
                    MVoice& v = *p.inst->voiceAt(0);
                    if (i == 0)
                        v.start(p.looped, key, 100, 0);
                    if (i == 7000)
                        v.release();
                    if (i == 7300)
                    {
                        v.steal();
                        v.start(p.shortOne, key - 5, 90, 0);
                    }
                };
                std::vector<float> expectL(kSamples), expectR(kSamples), gotL(kSamples), gotR(kSamples);
                MVoice& one = *single.inst->voiceAt(0);
                // Zero depth here matches the 0.0f depth every span input passes.
                single.inst->params.lfoDepth = 0.0f;
                for (int i = 0; i < kSamples; ++i)
                {
                    event(single, i);
                    float l = 0.0f, r = 0.0f;
                    if (one.render(l, r))
                    {
                        expectL[i] = l;
                        expectR[i] = r;
                    }
                }
                MVoice& many = *spans.inst->voiceAt(0);
                for (int i = 0; i < kSamples;)
                {
                    event(spans, i);
                    // Spans break at 7000 and 7300 so the release and steal fall on span starts,
                    // and no span is longer than 300 samples.
                    const int stop = i < 7000 ? 7000 : (i < 7300 ? 7300 : kSamples);
                    VoiceSpanInput in { bend.data() + i, moving.data() + i, lfo.data() + i, 0.0f, 1 };
                    // Marks the bend as steady for the whole span, which matches the constant bend
                    // array.
                    in.bendSteady = true;
                    const int n = many.renderSpan(in, std::min(stop - i, 300), gotL.data() + i, gotR.data() + i);
                    i += n > 0 ? n : 1;
                }
                double energy = 0.0;
                for (int i = 0; i < kSamples; ++i)
                {
                    ASSERT_EQ(gotL[i], expectL[i]) << what << ", sample " << i;
                    ASSERT_EQ(gotR[i], expectR[i]) << what << ", sample " << i;
                    // Only the left channel is summed; mono and stereo cases both carry sound
                    // there.
                    energy += expectL[i] * expectL[i];
                }
                EXPECT_GT(energy, 10.0) << what << ": the notes sounded";
            }
    }
}
