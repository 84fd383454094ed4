// Pitch detection of recorded notes: generated tones across the keyboard, with
// and without harmonics and noise, must come out within 10 cents; noise,
// silence and clicks must come out unpitched.

#include "engine/PitchDetector.h"
#include "engine/SampleProbe.h"
#include "support/TestSupport.h"
#include "support/ToneMaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace testsupport;

namespace
{
// Signed error in cents, 1200 × log2 of the ratio. For example, 445 Hz measured against 440 Hz
// gives about +19.6.
float centsOff(float measured, double expected) { return (float) (1200.0 * std::log2(measured / expected)); }

// A test timbre: relative partial amplitudes for Tone::partials and a level for Tone::noise.
struct Timbre
{
    const char* name;
    std::vector<double> partials;
    double noise;
};

const Timbre kTimbres[] = {
    { "sine", { 1.0 }, 0.0 },
    { "harmonics", { 1.0, 0.6, 0.4, 0.3, 0.2, 0.1 }, 0.0 },
    // The second partial louder than the fundamental: the classic octave trap.
    { "weak fundamental", { 0.4, 1.0, 0.5, 0.3 }, 0.0 },
    { "sine and noise", { 1.0 }, 0.2 },
    { "harmonics and noise", { 1.0, 0.6, 0.4, 0.3, 0.2, 0.1 }, 0.2 },
};
} // namespace

TEST(PitchDetector, TonesFrom40HzTo4kHzWithin10Cents)
{
    // Seventeen frequencies; with five timbres and two rates, this makes 170 analyses.
    const double frequencies[] = { 40.0, 41.2, 55.0, 82.41, 110.0, 146.83, 220.0, 261.63, 311.13,
                                   440.0, 659.26, 880.0, 1318.5, 1760.0, 2637.0, 3520.0, 4000.0 };
    for (double rate : { 44100.0, 48000.0 })
    {
        // One detector per rate serves every tone, so each analyse call must stand on its own.
        PitchDetector detector(rate);
        for (const Timbre& timbre : kTimbres)
            for (double f : frequencies)
            {
                Tone tone;
                tone.frequency = f;
                tone.sampleRate = rate;
                tone.partials = timbre.partials;
                tone.noise = timbre.noise;
                // Seeding with the whole-hertz frequency gives each tone different noise that
                // stays the same on every run.
                tone.seed = (uint32_t) f;
                const auto frames = tone.frames();
                const PitchEstimate e = detector.analyse(frames.data(), (int64_t) frames.size());
                SCOPED_TRACE(std::string(timbre.name) + " at " + std::to_string(f) + " Hz, rate " + std::to_string(rate));
                ASSERT_TRUE(e.pitched);
                EXPECT_LT(std::abs(centsOff(e.frequency, f)), 10.0f) << e.frequency;
                EXPECT_GT(e.confidence, 0.7f);
                EXPECT_LE(e.confidence, 1.0f);
            }
    }
}

TEST(PitchDetector, NoteNumberAndCentsOfTheEstimate)
{
    Tone tone;
    // 2^(0.3/12) raises 440 Hz by 30 cents to about 447.7 Hz, still nearest MIDI note 69.
    tone.frequency = 440.0 * std::pow(2.0, 0.3 / 12.0); // A4 + 30 cents
    const auto frames = tone.frames();
    const PitchEstimate e = PitchDetector(44100.0).analyse(frames.data(), (int64_t) frames.size());
    ASSERT_TRUE(e.pitched);
    EXPECT_EQ(e.midiNote(), 69);
    EXPECT_NEAR(e.cents(), 30.0f, 3.0f);
}

TEST(PitchDetector, VibratoGivesTheCentreNote)
{
    // A bowed A3 with a 5.5 Hz vibrato of +-25 cents.
    const double rate = 44100.0, centre = 220.0;
    // 66150 frames is 1.5 s at 44.1 kHz.
    std::vector<float> frames(66150);
    double phase = 0.0;
    for (size_t i = 0; i < frames.size(); ++i)
    {
        const double t = (double) i / rate;
        // The exponent swings by ±0.25/12 octave, which is ±25 cents, five and a half times a
        // second.
        const double f = centre * std::pow(2.0, 0.25 / 12.0 * std::sin(2.0 * std::numbers::pi * 5.5 * t));
        // Accumulating phase, instead of computing sin(2πft) directly, keeps the wave continuous
        // while f changes.
        phase += 2.0 * std::numbers::pi * f / rate;
        // A 50 ms linear fade-in, then the fundamental plus a second partial at half its
        // amplitude, scaled by 0.4.
        frames[i] = (float) (0.4 * std::min(1.0, t / 0.05) * (std::sin(phase) + 0.5 * std::sin(2.0 * phase)));
    }
    const PitchEstimate e = PitchDetector(rate).analyse(frames.data(), (int64_t) frames.size());
    ASSERT_TRUE(e.pitched);
    // MIDI 57 is A3. The error allowed here is 15 cents, looser than the 10 used for steady tones.
    EXPECT_EQ(e.midiNote(), 57);
    EXPECT_LT(std::abs(centsOff(e.frequency, centre)), 15.0f);
}

TEST(PitchDetector, NoiseSilenceAndClicksHaveNoPitch)
{
    PitchDetector detector(44100.0);
    for (uint32_t seed = 1; seed <= 20; ++seed)
    {
        const auto noise = whiteNoise(66150, seed);
        EXPECT_FALSE(detector.analyse(noise.data(), (int64_t) noise.size()).pitched) << "white noise " << seed;

        // A drum-like burst: noise under a fast decay, and its low-passed kin.
        auto burst = whiteNoise(44100, seed + 100);
        for (size_t i = 0; i < burst.size(); ++i)
            burst[i] *= (float) std::exp(-(double) i / 4000.0);
        EXPECT_FALSE(detector.analyse(burst.data(), (int64_t) burst.size()).pitched) << "noise burst " << seed;
        for (size_t i = 1; i < burst.size(); ++i)
            burst[i] = 0.9f * burst[i - 1] + 0.1f * burst[i];
        EXPECT_FALSE(detector.analyse(burst.data(), (int64_t) burst.size()).pitched) << "dull burst " << seed;
    }

    const std::vector<float> silence(44100, 0.0f);
    EXPECT_FALSE(detector.analyse(silence.data(), (int64_t) silence.size()).pitched) << "silence";

    std::vector<float> click(44100, 0.0f);
    click[100] = 0.9f;
    EXPECT_FALSE(detector.analyse(click.data(), (int64_t) click.size()).pitched) << "a single click";

    Tone tooShort;
    tooShort.seconds = 0.02;
    const auto shortFrames = tooShort.frames();
    EXPECT_FALSE(detector.analyse(shortFrames.data(), (int64_t) shortFrames.size()).pitched) << "shorter than a window";
    // A null pointer with zero frames must come back unpitched.
    EXPECT_FALSE(detector.analyse(nullptr, 0).pitched);
}

TEST(PitchDetector, ProbeReadsTheFileThroughTheSources)
{
    TempDir dir;
    Tone tone;
    tone.frequency = 196.0;
    tone.partials = { 1.0, 0.5, 0.3 };
    tone.write(dir.file("g.wav"));
    // 196 Hz is G3, MIDI 55. The file has no sampler chunk, so unityNote stays zero and the pitch
    // comes from detection.
    SampleProbe probe = probeSample(dir.file("g.wav"), true);
    EXPECT_TRUE(probe.readable);
    EXPECT_FALSE(probe.unityNote);
    ASSERT_TRUE(probe.pitch.pitched);
    EXPECT_EQ(probe.pitch.midiNote(), 55);

    // Stereo 24-bit at 96 kHz, the tone on both channels.
    Tone high;
    high.frequency = 1000.0;
    high.sampleRate = 96000.0;
    std::vector<int32_t> pcm;
    for (float f : high.frames())
        for (int c = 0; c < 2; ++c)
            pcm.push_back((int32_t) (f * 8388607.0f));
    WavWriter().format(1, 2, 96000, 24).data(WavWriter::pcm24(pcm)).write(dir.file("stereo.wav"));
    probe = probeSample(dir.file("stereo.wav"), true);
    ASSERT_TRUE(probe.pitch.pitched);
    EXPECT_LT(std::abs(centsOff(probe.pitch.frequency, 1000.0)), 10.0f);

    // A sampler chunk answers without any detection.
    WavWriter().format(1, 1, 44100, 16).data(WavWriter::pcm16(rampFrames(100))).sampler(67).write(dir.file("chunk.wav"));
    probe = probeSample(dir.file("chunk.wav"), true);
    // Even though the file holds audio, pitch.pitched stays false once the chunk supplies unity
    // note 67.
    EXPECT_EQ(probe.unityNote, 67);
    EXPECT_FALSE(probe.pitch.pitched);

    writeBytes(dir.file("junk.wav"), { 'n', 'o', 'p', 'e' });
    // Four bytes that are not a WAV file, and a path that does not exist, both give an unreadable
    // probe.
    EXPECT_FALSE(probeSample(dir.file("junk.wav"), true).readable);
    EXPECT_FALSE(probeSample(dir.file("absent.wav"), true).readable);
}
