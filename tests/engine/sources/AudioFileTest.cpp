/*
 * Tests MAudioFile, which reads through the framework files such as a float WAV that MWaveFile
 * refuses, AIFF, FLAC and a three-channel WAV. Inputs come from WavWriter, the framework's own
 * writers and fixture files, and results are compared with the written values or with MWaveFile on
 * matching fixture pairs. Reads deliver 16-bit or float frames, go on from the last position or a
 * seek, and return fewer frames at the end of the file. Open and close are also checked against
 * SoundFileCount.
 */
#include "engine/MAudioFile.h"
#include "engine/MWaveFile.h"
#include "engine/SoundFileCount.h"
#include "support/TestSupport.h"
#include "support/WavWriter.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <filesystem>

using testsupport::TempDir;
using testsupport::WavWriter;

namespace
{
// Writes a stereo file of `frames` frames (left i / frames, right the negative)
// with one of the framework's writers.
void writeWithFramework(juce::AudioFormat& format, const std::string& path, int frames, int bits)
{
    juce::AudioBuffer<float> buffer(2, frames);
    for (int i = 0; i < frames; ++i)
    {
        // The left channel ramps from 0 up to (frames-1)/frames and the right mirrors it
        // negatively, so any frame's value shows its position.
        buffer.setSample(0, i, (float) i / (float) frames);
        buffer.setSample(1, i, -(float) i / (float) frames);
    }
    auto stream = std::make_unique<juce::FileOutputStream>(juce::File(path));
    ASSERT_TRUE(stream->openedOk());
    std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(stream.get(), 44100.0, 2, bits, {}, 0));
    ASSERT_NE(writer, nullptr);
    // The stream is released only once the writer exists, because a successful createWriterFor
    // gives the writer ownership of it; on failure the assertion returns first and the unique_ptr
    // still deletes it.
    stream.release();
    ASSERT_TRUE(writer->writeFromAudioSampleBuffer(buffer, 0, frames));
}
} // namespace

TEST(AudioFile, FloatWavConvertsToInt16ByItsUpperBits)
{
    TempDir dir;
    const std::string path = dir.file("float.wav");
    // Format tag 3 is IEEE float: one channel at 22050 Hz with 32-bit samples.
    WavWriter().format(3, 1, 22050, 32).data(WavWriter::float32({ 0.5f, -1.0f, 1.5f, -0.25f })).write(path);

    MWaveFile own;
    EXPECT_FALSE(own.open(path)) << "float WAV belongs to the framework reader";

    MAudioFile f;
    ASSERT_TRUE(f.open(path));
    EXPECT_EQ(f.sampleRate(), 22050);
    EXPECT_EQ(f.channels(), 1);
    EXPECT_EQ(f.frameCount(), 4);
    EXPECT_EQ(f.storedSize(), 0);
    EXPECT_EQ(f.sampleFormat(), 0);

    int16_t ints[4] {};
    // Reads continue where the last one stopped.
    ASSERT_EQ(f.read16(ints, 1), 1);
    ASSERT_EQ(f.read16(ints + 1, 3), 3);
    // Values scale by 32768: 0.5 gives 16384 and -1.0 gives -32768, while 1.5 would give 49152 and
    // is clamped to 32767; -0.25 gives -8192.
    EXPECT_EQ(ints[0], 16384);
    EXPECT_EQ(ints[1], -32768);
    EXPECT_EQ(ints[2], 32767); // clamped
    EXPECT_EQ(ints[3], -8192);

    float floats[6] = { 9, 9, 9, 9, 9, 9 };
    f.seek(2);
    // After seek(2) only two frames remain, so six are asked for and two delivered.
    EXPECT_EQ(f.readFloat(floats, 6), 2) << "reads past the end deliver fewer frames";
    EXPECT_FLOAT_EQ(floats[1], -0.25f);
    // Slots past the delivered frames keep their earlier 9.
    EXPECT_EQ(floats[2], 9.0f);
}

TEST(AudioFile, MoreThanTwoChannelsKeepTheFirstTwo)
{
    TempDir dir;
    const std::string path = dir.file("three.wav");
    // Frames are interleaved as (100, 200, 300) and (-100, -200, -300); dropping the third channel
    // leaves 100, 200, -100, -200.
    WavWriter().format(1, 3, 44100, 16).data(WavWriter::pcm16({ 100, 200, 300, -100, -200, -300 })).write(path);
    MAudioFile f;
    ASSERT_TRUE(f.open(path));
    EXPECT_EQ(f.channels(), 2);
    int16_t v[4] {};
    ASSERT_EQ(f.read16(v, 2), 2);
    EXPECT_EQ(v[0], 100);
    EXPECT_EQ(v[1], 200);
    EXPECT_EQ(v[2], -100);
    EXPECT_EQ(v[3], -200);
}

TEST(AudioFile, AiffAndFlacFromTheFrameworkWriters)
{
    TempDir dir;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    const std::pair<juce::AudioFormat*, const char*> formats[] = { { &aiff, "a.aiff" }, { &flac, "a.flac" } };
    const int frames = 3000;
    // Each format makes a round trip at 16 bits, so values must match within one step of 1/32768.
    for (const auto& [format, name] : formats)
    {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        writeWithFramework(*format, path, frames, 16);
        MAudioFile f;
        ASSERT_TRUE(f.open(path));
        EXPECT_EQ(f.channels(), 2);
        EXPECT_EQ(f.sampleRate(), 44100);
        ASSERT_EQ(f.frameCount(), frames);
        std::vector<float> v((size_t) frames * 2);
        f.seek(1000);
        ASSERT_EQ(f.readFloat(v.data(), 2000), 2000);
        // After seek(1000), v[0] is left frame 1000, or 1000/3000; v[2*1999] is left frame 2999.
        EXPECT_NEAR(v[0], 1000.0f / frames, 1.0f / 32768);
        EXPECT_NEAR(v[1], -1000.0f / frames, 1.0f / 32768);
        EXPECT_NEAR(v[2 * 1999], 2999.0f / frames, 1.0f / 32768);
    }
}

TEST(AudioFile, FixtureFilesMatchTheirWavTwins)
{
    const auto root = testsupport::fixturesDir();
    // Skipped when no fixtures folder is found.
    if (root.empty())
        GTEST_SKIP() << "no fixtures folder";
    const std::pair<const char*, const char*> twins[] = {
        { "flac/root_key_38.flac", "wav/sfizz/root_key_38.wav" },
        { "flac/root_key_62.flac", "wav/sfizz/root_key_62.wav" },
    };
    for (const auto& [other, wav] : twins)
    {
        SCOPED_TRACE(other);
        MAudioFile a;
        MWaveFile w;
        ASSERT_TRUE(a.open((root / other).string()));
        ASSERT_TRUE(w.open((root / wav).string()));
        ASSERT_EQ(a.frameCount(), w.frameCount());
        ASSERT_EQ(a.channels(), w.channels());
        const int64_t n = w.frameCount();
        std::vector<int16_t> x((size_t) (n * w.channels())), y(x.size());
        // Reading n frames fills n times channels samples, the size both vectors were given.
        ASSERT_EQ(a.read16(x.data(), n), n);
        ASSERT_EQ(w.read16(y.data(), n), n);
        EXPECT_EQ(x, y) << "16-bit audio comes through the framework bit for bit";
    }

    MAudioFile aiff;
    // Only the header facts of this 24-bit AIFF are checked.
    ASSERT_TRUE(aiff.open((root / "aiff/cpython/pluck-pcm24.aiff").string()));
    EXPECT_EQ(aiff.channels(), 2);
    EXPECT_EQ(aiff.sampleRate(), 11025);
    EXPECT_EQ(aiff.frameCount(), 3307);
}

TEST(AudioFile, RefusesFilesNoFormatReadsAndCountsOpenSources)
{
    TempDir dir;
    const std::string text = dir.file("notes.wav");
    // Five bytes of text under a .wav name, which no reader accepts.
    testsupport::writeBytes(text, { 'h', 'e', 'l', 'l', 'o' });
    const int before = SoundFileCount::current();
    MAudioFile f;
    EXPECT_FALSE(f.open(text));
    EXPECT_FALSE(f.open(dir.file("missing.flac")));
    EXPECT_FALSE(f.open(""));
    // A failed open, including a missing or empty path, leaves the open count unchanged.
    EXPECT_EQ(SoundFileCount::current(), before);

    const std::string path = dir.file("ok.wav");
    WavWriter().format(3, 1, 44100, 32).data(WavWriter::float32({ 0.1f, 0.2f })).write(path);
    ASSERT_TRUE(f.open(path));
    // Each open source adds one to the count.
    EXPECT_EQ(SoundFileCount::current(), before + 1);
    f.close();
    EXPECT_EQ(SoundFileCount::current(), before);
    // reopen opens the same path again after close; closing once more brings the count back.
    f.reopen();
    EXPECT_TRUE(f.isOpen());
    f.close();
    EXPECT_EQ(SoundFileCount::current(), before);
}
