// A small multi-velocity SFZ instrument, written here as a sound designer
// would, imports and plays: each velocity layer sounds its own sample at the
// pitch its key center gives and at the level its volume gives.

#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/SfzImporter.h"
#include "model/sfz/SfzTestFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sfztest;

namespace
{
// Builds a small SFZ instrument in a temporary folder, imports it, and checks how it sounds by
// rendering notes and measuring the output. play sends a note-on, renders a stretch of audio,
// releases the note, and keeps rendering until the voice is gone. It then measures level and pitch
// on the left channel only. The first test checks each velocity layer's pitch and a -6 dB volume
// ratio. The second checks that round-robin regions sound in seq_position order and then wrap
// around.
struct Sound
{
    double rms = 0.0;
    double hz = 0.0;
};

Sound play(MInstrument& inst, int note, int velocity)
{
    // 8192 frames are rendered in 32 blocks of 256. The first 1024 are skipped below, which leaves
    // 7168 frames to measure.
    constexpr int kSamples = 8192;
    std::vector<float> left(kSamples), right(kSamples);
    // 0x90 and 0x80 are MIDI note-on and note-off, both on channel 0.
    inst.addEvent(0x90, 0, note, velocity);
    for (int done = 0; done < kSamples; done += 256)
    {
        float* out[2] = { left.data() + done, right.data() + done };
        inst.processBlock(out, 2, 256);
    }
    inst.addEvent(0x80, 0, note, 0);
    std::vector<float> rest(8192);
    // After note-off, four more blocks of 4096 frames are rendered into scratch space, each
    // channel taking one half of rest. This lets the release (ampeg_release=0.05 s, about 2205
    // frames at 44100) finish, so no voice from this call leaks into the next measurement or holds
    // a round-robin slot.
    for (int i = 0; i < 4; ++i)
    {
        float* out[2] = { rest.data(), rest.data() + 4096 };
        inst.processBlock(out, 2, 4096);
    }
    // Skip the attack, then measure.
    Sound s;
    int crossings = 0, first = -1, last = -1;
    for (int i = 1024; i < kSamples; ++i)
    {
        s.rms += (double) left[(size_t) i] * left[(size_t) i];
        // A sign change between neighbouring frames counts as one crossing, and a sine crosses
        // twice per period.
        if ((left[(size_t) i - 1] < 0.0f) != (left[(size_t) i] < 0.0f))
        {
            ++crossings;
            first = first < 0 ? i : first;
            last = i;
        }
    }
    s.rms = std::sqrt(s.rms / (kSamples - 1024));
    if (crossings > 1)
        s.hz = (crossings - 1) / 2.0 / ((last - first) / 44100.0);
    return s;
}
} // namespace

TEST(SfzPlaybackTest, VelocityLayersPlayTheirSampleAtTheirPitchAndLevel)
{
    testsupport::TempDir dir;
    writeTone(dir.path() / "piano" / "samples" / "C4 soft.wav", 44100, 261.63, 0.5);
    writeTone(dir.path() / "piano" / "samples" / "C4 loud.wav", 44100, 392.0, 0.5); // a fifth up, to tell them apart
    writeText(dir.path() / "piano" / "piano.sfz", "<control> default_path=samples/\n"
                                                  "<global> ampeg_release=0.05\n"
                                                  "<group> lokey=c3 hikey=b5 pitch_keycenter=c4\n"
                                                  "<region> sample=C4 soft.wav lovel=1 hivel=63\n"
                                                  "<region> sample=C4 loud.wav lovel=64 hivel=127\n"
                                                  "<group> key=c6 pitch_keycenter=c4 amp_veltrack=0\n"
                                                  "<region> sample=C4 soft.wav\n"
                                                  "<region> sample=C4 soft.wav key=d6 pitch_keycenter=c4 volume=-6\n");
    MInstrument inst;
    SfzImporter importer(inst);
    ASSERT_TRUE(importer.import(dir.file("piano/piano.sfz")));
    ASSERT_TRUE(importer.report().complete()) << importer.report().format();

    struct Case
    {
        int note, velocity;
        double hz;
    };
    // The key center c4 is note 60. Note 72 is one octave up, so 2 × 261.63. Note 67 is seven
    // semitones up, and 2^(7/12) ≈ 1.4983. Pitches must match within 1%.
    const Case cases[] = {
        { 60, 40, 261.63 },       // soft layer at its key center
        { 60, 100, 392.0 },       // loud layer
        { 72, 40, 523.26 },       // an octave up
        { 67, 100, 392.0 * 1.4983 }, // a fifth up on the loud layer
    };
    for (const Case& c : cases)
    {
        const Sound s = play(inst, c.note, c.velocity);
        EXPECT_NEAR(s.hz, c.hz, c.hz * 0.01) << "note " << c.note << " velocity " << c.velocity;
        EXPECT_GT(s.rms, 0.01);
    }
    // volume=-6 halves the level (velocity does not count: amp_veltrack=0 on both).
    const double full = play(inst, 84, 100).rms;
    // Notes 84 (c6) and 86 (d6) lie above the first group's c3–b5 range, so only the second group
    // answers. 10^(-6/20) ≈ 0.501.
    const double lower = play(inst, 86, 100).rms;
    EXPECT_NEAR(lower / full, 0.501, 0.02);
}

TEST(SfzPlaybackTest, RoundRobinPlaysThePositionsInOrderStartingWithOne)
{
    testsupport::TempDir dir;
    writeTone(dir.path() / "rr" / "hit.wav", 44100, 441.0, 0.5);
    // The regions are declared as positions 3, 1, 2, so a pass proves that playback follows
    // seq_position and not file order.
    writeText(dir.path() / "rr" / "rr.sfz", "<group> key=60 seq_length=3 amp_veltrack=0\n"
                                            "<region> sample=hit.wav seq_position=3 volume=-12\n"
                                            "<region> sample=hit.wav seq_position=1 volume=0\n"
                                            "<region> sample=hit.wav seq_position=2 volume=-6\n");
    MInstrument inst;
    SfzImporter importer(inst);
    ASSERT_TRUE(importer.import(dir.file("rr/rr.sfz")));
    const double first = play(inst, 60, 100).rms;
    // Positions 1, 2 and 3 carry 0, -6 and -12 dB, which gives ratios 1.0, 0.501 and 0.251. The
    // fourth and fifth hits wrap back to positions 1 and 2. Hit 0 reuses the reference measurement
    // instead of playing again, so the sequence is not advanced twice.
    const double expected[] = { 1.0, 0.501, 0.251, 1.0, 0.501 };
    for (int hit = 0; hit < 5; ++hit)
    {
        const double level = hit == 0 ? first : play(inst, 60, 100).rms;
        EXPECT_NEAR(level / first, expected[hit], 0.02) << "hit " << hit + 1;
    }
}
