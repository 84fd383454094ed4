// A disk-streaming instrument plays exactly what the same instrument plays
// from memory, across preload, buffer boundaries and loop wraps.

#include "PlaybackFixture.h"

#include "support/TestSupport.h"
#include "support/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace playbacktest;

namespace
{
struct StreamCase
{
    const char* what;
    int channels;
    // The precision code is written into both the active and stored precision settings; the value
    // on a case sets which of the two listed formats the instrument uses.
    int precision; // 0 "32 bit", 1 "16 bit"
    int note;      // root 60: 60 plays frame by frame, 61 between frames
    int loopMode;
    int quality;
};

std::string writeSample(const testsupport::TempDir& dir, int channels)
{
    // 9000 frames make the sample longer than several 1024-frame streaming buffers.
    constexpr int kFrames = 9000;
    std::vector<int16_t> values;
    for (int i = 0; i < kFrames; ++i)
        for (int c = 0; c < channels; ++c)
            values.push_back((int16_t) std::lround(20000.0 * std::sin(i * (0.031 + 0.017 * c)) + 3000.0 * std::sin(i * 0.4)));
    const std::string path = dir.file(channels == 1 ? "mono.wav" : "stereo.wav");
    testsupport::WavWriter().format(1, (uint16_t) channels, 44100, 16).data(testsupport::WavWriter::pcm16(values)).write(path);
    return path;
}

Rendered play(const StreamCase& c, const std::string& path, bool streaming)
{
    // A buffer of 1024 frames puts the loop and sample end across several buffer boundaries.
    auto inst = makeInstrument(4, streaming, 1024);
    inst->params.activePrecision = inst->params.precision = c.precision;
    inst->params.resample = c.quality;
    inst->rebuildVoices();
    // The render waits for each stream refill, so streamed output never depends on disk timing and
    // can be compared sample by sample.
    inst->waitForStreamRefills = true;
    auto zone = inst->createZone(path, 0, 127, 0, 127, 60);
    EXPECT_NE(zone, nullptr);
    if (zone == nullptr)
        return {};
    zone->params.loopMode = c.loopMode;
    zone->params.loopStart = 2500;
    zone->params.loopEnd = 4100; // inside the second streaming buffer
    zone->params.release = 10.0f;
    // Checks the region against the loaded sample before the zone is added.
    zone->validateRegion();
    inst->groupAt(0)->addZone(std::move(zone));
    inst->addEventAt(0x90, 0, c.note, 110, 3);
    // 12000 samples run past the 9000 frames: without a loop the note ends, and with one it wraps
    // many times.
    Rendered first = render(*inst, 12000, 512);
    inst->addEventAt(0x80, 0, c.note, 0, 0);
    // The 1000 samples after the note-off cover the 10 ms release, about 441 samples.
    Rendered tail = render(*inst, 1000, 512);
    first.left.insert(first.left.end(), tail.left.begin(), tail.left.end());
    first.right.insert(first.right.end(), tail.right.begin(), tail.right.end());
    return first;
}
} // namespace

TEST(Streaming, RendersWhatMemoryRenders)
{
    testsupport::TempDir dir;
    const StreamCase cases[] = {
        { "stereo 16-bit looped, whole frames", 2, 1, 60, 2, 2 },
        { "mono float looped, whole frames", 1, 0, 60, 2, 1 },
        { "stereo 16-bit between frames", 2, 1, 61, 0, 2 },
        { "mono float between frames, linear", 1, 0, 61, 0, 0 },
        { "stereo float between frames, cubic", 2, 0, 63, 0, 1 },
    };
    for (const auto& c : cases)
    {
        const std::string path = writeSample(dir, c.channels);
        const Rendered memory = play(c, path, false);
        const Rendered streamed = play(c, path, true);
        ASSERT_EQ(memory.left.size(), streamed.left.size());
        double energy = 0.0;
        for (size_t i = 0; i < memory.left.size(); ++i)
        {
            // The same instrument is rendered from memory and from disk, and within 2e-6 the two
            // must give the same output for every sample of both channels.
            ASSERT_NEAR(streamed.left[i], memory.left[i], 2e-6f) << c.what << " at " << i;
            ASSERT_NEAR(streamed.right[i], memory.right[i], 2e-6f) << c.what << " at " << i;
            energy += memory.left[i] * memory.left[i];
        }
        // The energy check rules out two silent renders passing as equal.
        EXPECT_GT(energy, 100.0) << c.what << ": the note sounded";
        if (c.loopMode == 2)
            EXPECT_NE(memory.left[11990], 0.0f) << c.what << ": still looping";
    }
}
