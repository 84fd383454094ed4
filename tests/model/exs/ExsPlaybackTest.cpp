// An imported instrument plays: notes rendered through processBlock sound at
// the pitch the zone's root key gives, and only inside the zone's ranges.

#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/exs/ExsTestFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace exstest;

namespace
{
struct Sound
{
    double rms = 0.0;
    double hz = 0.0; // from the zero crossings, independent of when the sound starts
};

// Renders a note-on for `samples` frames in blocks of at most 256, then sends a note-off and
// renders 4 × 4096 frames that are thrown away. Only the left channel is measured, for its RMS and
// its frequency.
Sound play(MInstrument& inst, int note, int velocity, int samples)
{
    std::vector<float> left((size_t) samples), right((size_t) samples);
    // MIDI status 0x90 is a note-on on channel 0; 0x80 below is the matching note-off.
    inst.addEvent(0x90, 0, note, velocity);
    for (int done = 0; done < samples; done += 256)
    {
        // The last block is shorter: 4410 frames are 17 blocks of 256 plus one of 58.
        const int n = std::min(256, samples - done);
        float* out[2] = { left.data() + done, right.data() + done };
        inst.processBlock(out, 2, n);
    }
    inst.addEvent(0x80, 0, note, 0);
    std::vector<float> rest(8192);
    for (int i = 0; i < 4; ++i)
    {
        // One 8192-float scratch buffer serves as both channels, split into halves of 4096.
        float* out[2] = { rest.data(), rest.data() + 4096 };
        inst.processBlock(out, 2, 4096); // let the note end before the next one
    }

    Sound s;
    int crossings = 0, first = -1, last = -1;
    for (int i = 0; i < samples; ++i)
    {
        s.rms += (double) left[(size_t) i] * left[(size_t) i];
        // A crossing is a change of sign between neighbours; zero counts with the positive side.
        if (i > 0 && (left[(size_t) i - 1] < 0.0f) != (left[(size_t) i] < 0.0f))
        {
            ++crossings;
            first = first < 0 ? i : first;
            last = i;
        }
    }
    s.rms = std::sqrt(s.rms / samples);
    // With fewer than two crossings no period can be measured, and hz stays 0.
    if (crossings > 1)
        s.hz = (crossings - 1) / 2.0 / ((last - first) / 44100.0);
    return s;
}

// The parameter is written into the instrument's dfd setting: 0 runs the test with samples in
// memory, 1 with streaming.
class ExsPlaybackTest : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P(ExsPlaybackTest, ImportedZonePlaysAtItsRootKey)
{
    testsupport::TempDir dir;
    // The temporary folder stays the current directory for the whole test, so the root-relative
    // sample folder written into the file resolves on its drive.
    const SampleFolderDrive onItsDrive(dir.path());
    writeWav(dir.file("tone.wav"), 44100, 44100, 441.0);
    ExsSpec shape;
    GroupSpec group;
    group.keyHigh = 0; // read as 127
    group.velHigh = 0;
    shape.groups = { group };
    ZoneSpec zone;
    zone.rootKey = 60;
    zone.keyLow = 55;
    zone.keyHigh = 80;
    // The last frame of the 44100-frame tone; loopEnd is set to the same frame.
    zone.sampleEnd = 44099;
    zone.loopEnd = 44099;
    shape.zones = { zone };
    shape.samples = { { "", exsFolder(dir.path()), "tone.wav" } };
    const std::string path = dir.file("tone.exs");
    testsupport::writeBytes(path, buildExs(shape));

    MInstrument inst;
    // Both the stored and the active setting are set before rebuildVoices, which comes before the
    // sample rate and the import.
    inst.params.activeDfd = inst.params.dfd = GetParam();
    inst.params.outputLimiting = 0;
    inst.rebuildVoices();
    inst.setSampleRate(44100.0);
    ASSERT_TRUE(inst.importExs(path));
    // The imported group is checked at index 1, where it holds the single zone.
    ASSERT_EQ(inst.groupAt(1)->zoneCount(), 1);

    // 0.1 s stays inside the streaming preload, so no refill is needed.
    const Sound root = play(inst, 60, 100, 4410);
    EXPECT_GT(root.rms, 0.05);
    EXPECT_NEAR(root.hz, 441.0, 5.0);
    // Twelve keys above the root key 60 should play an octave up, doubling 441 Hz to 882.
    const Sound octave = play(inst, 72, 100, 4410);
    EXPECT_NEAR(octave.hz, 882.0, 10.0);
    // Key 50 lies below the zone's keyLow of 55, so nothing may sound at all, not even a small
    // signal.
    const Sound outside = play(inst, 50, 100, 4410);
    EXPECT_EQ(outside.rms, 0.0);
}

INSTANTIATE_TEST_SUITE_P(MemoryAndStreaming, ExsPlaybackTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "Streaming" : "Memory"; });
