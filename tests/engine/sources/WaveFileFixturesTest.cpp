// Real WAV files written by other programs: whatever the engine's parser
// accepts must read exactly as the framework's reader reads it, and the
// deliberately broken ones must be refused or read without harm.

#include "engine/MWaveFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{
// Returns the empty path when testsupport::fixturesDir() gives none, so the tests can skip instead
// of searching a relative "wav" folder.
fs::path wavFixtures()
{
    const fs::path root = testsupport::fixturesDir();
    return root.empty() ? root : root / "wav";
}

// Builds a reader with the framework's basic formats; the result is null when no registered format
// accepts the file.
std::unique_ptr<juce::AudioFormatReader> frameworkReader(const fs::path& p)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader>(formats.createReaderFor(juce::File(p.string())));
}
} // namespace

TEST(WaveFileFixtures, AcceptedFilesReadLikeTheFrameworkReader)
{
    const fs::path dir = wavFixtures();
    if (dir.empty())
        GTEST_SKIP() << "no fixtures folder";

    int accepted = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
    {
        if (entry.path().extension() != ".wav")
            continue;
        SCOPED_TRACE(entry.path().string());
        MWaveFile f;
        // Files MWaveFile refuses are skipped here; specific refusals are checked in NotableFiles.
        if (!f.open(entry.path().string()))
            continue;
        ++accepted;
        auto reader = frameworkReader(entry.path());
        ASSERT_NE(reader, nullptr);
        if (reader->lengthInSamples == 0 && f.frameCount() > 0)
            continue; // the framework refuses a data chunk placed before fmt; we read it
        EXPECT_EQ(f.channels(), (int) reader->numChannels);
        EXPECT_EQ(f.sampleRate(), (int) reader->sampleRate);
        EXPECT_EQ(f.frameCount(), reader->lengthInSamples);

        // At most the first 4096 frames are compared. Our buffer is interleaved, frame i channel c
        // at i * ch + c, while the framework buffer holds one array per channel.
        const int n = (int) std::min<int64_t>(f.frameCount(), 4096);
        const int ch = f.channels();
        std::vector<float> ours((size_t) n * ch);
        ASSERT_EQ(f.readFloat(ours.data(), n), n);
        juce::AudioBuffer<float> theirs(ch, n);
        reader->read(&theirs, 0, n, 0, true, true);
        float worst = 0.0f;
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < ch; ++c)
                worst = std::max(worst, std::abs(ours[(size_t) (i * ch + c)] - theirs.getSample(c, i)));
        // The tolerance leaves room for rounding differences between the two integer-to-float
        // conversions.
        EXPECT_LT(worst, 1e-4f);
    }
    // Keeps the loop from passing when few fixture files are accepted.
    EXPECT_GT(accepted, 30);
}

TEST(WaveFileFixtures, NotableFiles)
{
    const fs::path dir = wavFixtures();
    if (dir.empty())
        GTEST_SKIP() << "no fixtures folder";

    // unity, loopStart and loopEnd default to -1, so a row with only file and opens expects no
    // sampler chunk and no loop, and a row with unity but no loop start expects a sampler chunk
    // without a loop.
    struct Expect
    {
        const char* file;
        bool opens;
        int unity = -1;     // -1: no sampler chunk
        int64_t loopStart = -1;
        int64_t loopEnd = -1;
    };
    const Expect cases[] = {
        { "sfizz/looped_flute.wav", true, 60, 77554, 186581 },       // smpl after data
        { "sfizz/root_key_38.wav", true, 38 },                         // smpl without loops before data
        { "scxt/malicex_sfz/FM Kick2.wav", true, 36 },                 // fmt of 18 bytes, smpl after LIST
        { "rochars-wavefile/16bit-8kHz-1c-reaper-region.wav", true, 0, 8000, 12000 },
        { "jstrait-wavefile/valid/mono_pcm_16_44100_junk_chunk_with_padding_byte.wav", true },
        { "jstrait-wavefile/valid/with_smpl_chunk_after_data_chunk_and_data_chunk_has_padding_byte.wav", true, 60, 0, 0 },
        { "jstrait-wavefile/invalid/format_chunk_with_extra_byte_and_missing_padding_byte.wav", true },
        { "jstrait-wavefile/invalid/data_chunk_truncated.wav", false },
        { "jstrait-wavefile/invalid/smpl_chunk_truncated.wav", false },
        { "sfizz/wavetable-surge.wav", false },  // RIFF size beyond the file
        { "sfizz/wavetable-clm.wav", false },    // float
        { "scipy/test-8000Hz-le-3ch-5S-24bit.wav", false },
        { "rochars-wavefile/RIFX-16bit-mono.wav", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        const fs::path p = dir / c.file;
        // A missing fixture fails rather than skips, unlike a missing folder.
        ASSERT_TRUE(fs::exists(p));
        MWaveFile f;
        ASSERT_EQ(f.open(p.string()), c.opens);
        if (!c.opens)
            continue;
        EXPECT_EQ(f.hasSamplerChunk(), c.unity >= 0);
        if (c.unity >= 0)
            EXPECT_EQ(f.unityNote(), c.unity);
        // hasLoop is expected exactly when a loop start is listed, so the row with 60, 0, 0
        // expects a loop whose start and end are both 0.
        EXPECT_EQ(f.hasLoop(), c.loopStart >= 0);
        if (c.loopStart >= 0)
        {
            EXPECT_EQ(f.loopStart(), c.loopStart);
            EXPECT_EQ(f.loopEnd(), c.loopEnd);
        }
    }
}
