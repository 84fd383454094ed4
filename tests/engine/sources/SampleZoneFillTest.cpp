#include "model/MInstrument.h"
#include "support/TestSupport.h"
#include "support/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>

using testsupport::TempDir;
using testsupport::WavWriter;

namespace
{
// A streaming zone on a mono 16-bit file whose frames are given by `value`.
struct StreamingZone
{
    TempDir dir;
    MInstrument inst;
    SampleZone zone { &inst };

    StreamingZone(int frames, int16_t (*value)(int), bool int16)
    {
        std::vector<int16_t> v;
        for (int i = 0; i < frames; ++i)
            v.push_back(value(i));
        const std::string path = dir.file("z.wav");
        WavWriter().data(WavWriter::pcm16(v)).write(path);
        inst.params.activeDfd = 1;
        inst.params.activePrecision = int16 ? 1 : 0;
        EXPECT_TRUE(zone.loadSample(path));
    }

    void region(int64_t sampleStart, int64_t sampleEnd, int64_t loopStart, int64_t loopEnd)
    {
        zone.params.sampleStart = sampleStart;
        zone.params.sampleEnd = sampleEnd;
        zone.params.loopStart = loopStart;
        zone.params.loopEnd = loopEnd;
    }
};

int16_t ramp(int i)
{
    return (int16_t) i;
}

// Frames before 5000 hold their index, the rest 10000.
int16_t rampThenFlat(int i)
{
    return (int16_t) (i < 5000 ? i : 10000);
}

int16_t shortRampThenFlat(int i)
{
    return (int16_t) (i < 30 ? i : 10000);
}
} // namespace

TEST(SampleZoneFill, ValidateRegionClampsInItsOrder)
{
    struct Case
    {
        int64_t in[4];  // sampleStart, sampleEnd, loopStart, loopEnd
        int64_t out[4];
    };
    // 100 frames. The order of the clamps decides the result when they conflict.
    const Case cases[] = {
        { { 0, 500, 0, 500 }, { 0, 99, 0, 99 } },
        { { 150, 150, 10, 20 }, { 98, 99, 19, 20 } },
        { { 0, 0, 0, 0 }, { 0, 1, 0, 1 } },
        { { 50, 40, 60, 30 }, { 39, 40, 29, 30 } },
        { { 10, 90, 20, 80 }, { 10, 90, 20, 80 } },
        { { -5, 50, -3, 40 }, { 0, 50, 0, 40 } }, // from a damaged file
    };
    StreamingZone s(100, ramp, true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(std::vector<int64_t>(c.in, c.in + 4)));
        s.region(c.in[0], c.in[1], c.in[2], c.in[3]);
        s.zone.validateRegion();
        const ZoneParams& p = s.zone.params;
        EXPECT_EQ(p.sampleStart, c.out[0]);
        EXPECT_EQ(p.sampleEnd, c.out[1]);
        EXPECT_EQ(p.loopStart, c.out[2]);
        EXPECT_EQ(p.loopEnd, c.out[3]);
        // The preload follows the new start.
        EXPECT_EQ(s.zone.data16[0], c.out[0]);
    }
}

TEST(SampleZoneFill, UnrollsTheLoopIntoTheBuffer)
{
    struct Case
    {
        int64_t start;
        int32_t loopMode;
        int64_t loopStart, loopEnd;
        std::vector<int16_t> frames; // 10 frames; -1 = left untouched
        int64_t next;
    };
    const Case cases[] = {
        { 17, 2, 20, 24, { 17, 18, 19, 20, 21, 22, 23, 20, 21, 22 }, 23 },
        { 22, 2, 20, 24, { 22, 23, 20, 21, 22, 23, 20, 21, 22, 23 }, 20 },
        { 15, 2, 20, 21, { 15, 16, 17, 18, 19, 20, 20, 20, 20, 20 }, 20 },
        // A stream position beyond a loop that moved starts the loop again.
        { 30, 2, 20, 24, { 20, 21, 22, 23, 20, 21, 22, 23, 20, 21 }, 22 },
        { 0, 2, 20, 24, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }, 10 },
        { 14, 1, 20, 24, { 14, 15, 16, 17, 18, 19, 20, 21, 22, 23 }, 24 },
        // Past the end of the file fewer frames arrive; the rest keeps its contents.
        { 95, 0, 20, 24, { 95, 96, 97, 98, 99, -1, -1, -1, -1, -1 }, 100 },
    };
    StreamingZone s(100, ramp, true);
    s.zone.preloadFrames = 10;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.start);
        s.zone.params.loopMode = c.loopMode;
        s.region(0, 99, c.loopStart, c.loopEnd);
        std::vector<int16_t> buffer(12, -1); // two guard frames
        EXPECT_EQ(s.zone.fill(c.start, buffer.data()), c.next);
        EXPECT_EQ(std::vector<int16_t>(buffer.begin(), buffer.begin() + 10), c.frames);
        EXPECT_EQ(buffer[10], -1);
        EXPECT_EQ(buffer[11], -1);
    }
}

TEST(SampleZoneFill, ShortLoopRepeatsThroughALongBufferInBothSampleForms)
{
    // A 3-frame loop in 1,000 frames: 331 whole passes and a part pass, all
    // but the first copied from the passes already written.
    for (bool int16 : { true, false })
    {
        SCOPED_TRACE(int16 ? "int16" : "float");
        StreamingZone s(100, ramp, int16);
        s.zone.params.loopMode = 2;
        s.region(0, 99, 40, 43);
        s.zone.preloadFrames = 1000;
        std::vector<int16_t> n(1000, -1);
        std::vector<float> f(1000, -1.0f);
        EXPECT_EQ(s.zone.fill(38, int16 ? (void*) n.data() : (void*) f.data()), 40 + (1000 - 5) % 3);
        for (int i = 0; i < 1000; ++i)
        {
            const int expected = i < 5 ? 38 + i : 40 + (i - 5) % 3;
            const double got = int16 ? n[(size_t) i] : f[(size_t) i] * 32768.0;
            ASSERT_NEAR(got, expected, 1e-3) << "frame " << i;
        }
    }
}

TEST(SampleZoneFill, CrossfadeBlendsEachLoopPassTowardsTheFramesBeforeTheLoop)
{
    for (bool int16 : { false, true })
    {
        SCOPED_TRACE(int16 ? "int16" : "float");
        StreamingZone s(6000, rampThenFlat, int16);
        s.zone.params.loopMode = 2;
        s.zone.params.crossFade = 1; // 4,800 frames, longer than the loop: every pass blends whole
        s.region(0, 5999, 5000, 5010);
        s.zone.preloadFrames = 25;
        s.zone.validateRegion();
        ASSERT_EQ(s.zone.crossfadeLength(), 4800);

        // Frame i of a blended pass: 10000 fading towards frame 4990 + i, the
        // matching frame of the 10 just before the loop start.
        auto blended = [](int i) {
            const double c = i / 10.0;
            return 10000 * (1 - c) + (4990 + i) * c;
        };
        auto check = [&](const std::vector<double>& expected, int64_t start, int64_t next) {
            std::vector<float> f(25);
            std::vector<int16_t> n(25);
            EXPECT_EQ(s.zone.fill(start, int16 ? (void*) n.data() : (void*) f.data()), next);
            for (size_t i = 0; i < expected.size(); ++i)
            {
                if (int16)
                    EXPECT_NEAR(n[i], expected[i], 1.0) << "frame " << i;
                else
                    EXPECT_NEAR(f[i] * 32768.0, expected[i], 1e-2) << "frame " << i;
            }
        };

        std::vector<double> fromLoopStart;
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < 10; ++i)
                fromLoopStart.push_back(blended(i));
        for (int i = 0; i < 5; ++i)
            fromLoopStart.push_back(10000); // the start of the third pass is not blended
        check(fromLoopStart, 5000, 5005);

        // Starting 5 frames early, the 15 frames up to the loop end blend as one
        // stretch (towards frames 4985 + i), then one whole pass follows.
        std::vector<double> beforeLoop;
        for (int i = 0; i < 15; ++i)
        {
            const double c = i / 15.0;
            beforeLoop.push_back((i < 5 ? 4995 + i : 10000) * (1 - c) + (4985 + i) * c);
        }
        for (int i = 0; i < 10; ++i)
            beforeLoop.push_back(blended(i));
        check(beforeLoop, 4995, 5000);
    }
}

TEST(SampleZoneFill, CrossfadeBeforeAnEarlyLoopFadesTowardsSilence)
{
    // Only 30 frames precede the loop, fewer than 48,000: the tail stays
    // silent, so each pass fades out towards the loop start (the player does
    // the same with this instrument).
    StreamingZone s(100, shortRampThenFlat, false);
    s.zone.params.loopMode = 2;
    s.zone.params.crossFade = 3;
    s.region(0, 99, 30, 40);
    s.zone.preloadFrames = 10;
    s.zone.validateRegion();
    EXPECT_EQ(s.zone.crossfadeLength(), 48000);

    // The loop ends exactly where the buffer ends: that pass is blended too.
    std::vector<float> f(10);
    EXPECT_EQ(s.zone.fill(30, f.data()), 30);
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(f[(size_t) i] * 32768.0, 10000 * (1 - i / 10.0), 1e-2) << i;

    // A loop at the very start: every pass fades the same way.
    s.region(0, 99, 0, 40);
    s.zone.validateRegion();
    std::vector<float> g(10);
    s.zone.params.loopEnd = 5;
    EXPECT_EQ(s.zone.fill(0, g.data()), 0);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(g[(size_t) i] * 32768.0, i * (1 - i / 5.0), 1e-3) << i;
        EXPECT_NEAR(g[(size_t) i + 5] * 32768.0, i * (1 - i / 5.0), 1e-3) << i;
    }
}
