// The voices' vector kernels: the baseline (SSE2) and the AVX2 path give the
// same output bit for bit, for every kind of sample data, quality, memory and
// streaming, looped and one-shot zones, through bends, LFO pitch, releases and
// the ends of samples and stream buffers.

#include "PlaybackFixture.h"

#include "engine/VoiceRunKernel.h"
#include "support/TestSupport.h"
#include "support/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace playbacktest;

namespace
{
// Forces a kernel path for a scope; false when the processor lacks it.
struct ForcedPath
{
    // forcePath's result is kept in ok so a caller can skip when the processor lacks the path. The
    // destructor restores automatic selection, so leaving the scope by any route, a failed ASSERT
    // included, leaves no path forced for later tests.
    explicit ForcedPath(voicerun::Path path) : ok(voicerun::forcePath(path)) {}
    ~ForcedPath() { voicerun::forcePath(voicerun::Path::automatic); }
    const bool ok;
};

// One WAV layout. tag is the WAV format tag: 3, IEEE float, selects float data in writeSample, and
// anything else gives integer PCM of width bits. channels is the interleaved channel count.
struct SampleKind
{
    const char* name;
    uint16_t tag, bits, channels;
};

// Frames per test file. render ends each zone at the last of them, and its 13320 rendered samples
// give one-shot notes room to reach that end.
constexpr int kFrames = 7000;

// Test signal for frame i and channel c: a slow sine whose frequency rises with the channel, plus
// a faster one. Its magnitude stays at or below 0.9, so channels differ and scaled integers stay
// in range.
double wave(int i, int c)
{
    return 0.7 * std::sin(i * (0.021 + 0.013 * c)) + 0.2 * std::sin(i * 0.37 + c);
}

// Builds all three encodings of the signal and writes only the one the kind selects. 24-bit
// scaling uses 2^23-1, so x = 0.5 becomes lround(4194303.5) = 4194304; 32-bit scaling uses 2^31-1.
std::string writeSample(const testsupport::TempDir& dir, const SampleKind& kind)
{
    std::vector<int16_t> v16;
    std::vector<int32_t> v32;
    std::vector<float> vf;
    for (int i = 0; i < kFrames; ++i)
        for (int c = 0; c < kind.channels; ++c)
        {
            const double x = wave(i, c);
            v16.push_back((int16_t) std::lround(x * 32767.0));
            v32.push_back((int32_t) std::lround(x * (kind.bits == 24 ? 8388607.0 : 2147483647.0)));
            vf.push_back((float) x);
        }
    using testsupport::WavWriter;
    // The float tag is checked before bits. For integer data, 16 and 24 pick their own packings
    // and any other width is packed as 32-bit.
    const auto data = kind.tag == 3 ? WavWriter::float32(vf)
                    : kind.bits == 16 ? WavWriter::pcm16(v16)
                    : kind.bits == 24 ? WavWriter::pcm24(v32)
                                      : WavWriter::pcm32(v32);
    const std::string path = dir.file(std::string(kind.name) + ".wav");
    WavWriter().format(kind.tag, kind.channels, 44100, kind.bits).data(data).write(path);
    return path;
}

// One render configuration. The test crosses all four fields, 2 × 2 × 2 × 3 = 24 scenes per data
// kind, and renders each once per path.
struct Scene
{
    int precision; // 0 float, 1 16-bit
    bool streaming;
    int loopMode;  // 2 "Loop Until End", 0 "No Loop"
    int quality;
};

// Notes at several keys (fractional steps) and velocities, a pitch bend, the
// LFO on pitch for a while, releases, and a one-shot end or loop wraps; blocks
// of an odd length so that runs end anywhere in a vector.
Rendered render(const std::string& path, const Scene& s)
{
    auto inst = makeInstrument(8, s.streaming, 1000);
    inst->params.activePrecision = inst->params.precision = s.precision;
    inst->params.resample = s.quality;
    inst->params.lfoDest = 1;
    inst->params.lfoDepth = 0.0f;
    inst->rebuildVoices();
    inst->applyParameters();
    inst->waitForStreamRefills = true;
    auto zone = inst->createZone(path, 0, 127, 0, 127, 60);
    // An empty result marks a file that failed to load; the test's assertion on the baseline's
    // left channel reports it.
    if (zone == nullptr)
        return {};
    zone->params.loopMode = s.loopMode;
    // The loop from 700 to 2900 lies inside the 7000 frames. validateRegion runs only after every
    // region field is set.
    zone->params.loopStart = 700;
    zone->params.loopEnd = 2900;
    zone->params.sampleEnd = kFrames - 1;
    zone->params.attack = 2.0f;
    zone->params.decay = 30.0f;
    zone->params.sustain = -6.0f;
    zone->params.release = 15.0f;
    zone->validateRegion();
    inst->groupAt(0)->addZone(std::move(zone));

    Rendered out;
    // 333 is odd, so block ends, and with them kernel runs, fall at varying offsets inside a
    // vector. 40 blocks make 13320 samples per channel.
    constexpr int kBlock = 333, kBlocks = 40;
    std::vector<float> left(kBlock), right(kBlock);
    float* outputs[2] = { left.data(), right.data() };
    const int keys[] = { 60, 47, 66, 71, 53 };
    for (int b = 0; b < kBlocks; ++b)
    {
        if (b == 0)
            for (int k = 0; k < 5; ++k)
                inst->addEventAt(0x90, 0, keys[k], 40 + 20 * k, 17 * k);
        if (b == 6)
            inst->addEventAt(0xE0, 0, 0, 100, 50); // bend up
        if (b == 10)
            inst->params.lfoDepth = 0.6f;
        if (b == 16)
            inst->params.lfoDepth = 0.0f;
        if (b == 20)
            for (int k = 0; k < 3; ++k)
                inst->addEventAt(0x80, 0, keys[k], 0, 101 * k);
        if (b == 24)
            inst->addEventAt(0x90, 0, 62, 90, 5);
        inst->processBlock(outputs, 2, kBlock);
        out.left.insert(out.left.end(), left.begin(), left.end());
        out.right.insert(out.right.end(), right.begin(), right.end());
    }
    return out;
}

// memcmp compares raw bits: 0.0 and -0.0 differ and identical NaNs match, unlike ==.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}
} // namespace

TEST(VoiceKernelPath, Avx2GivesTheBaselineBitsForEveryDataKind)
{
    // The temporary only probes. Its destructor restores automatic selection at the end of the
    // statement, before any rendering.
    if (!ForcedPath(voicerun::Path::avx2).ok)
        GTEST_SKIP() << "this processor has no AVX2";
    testsupport::TempDir dir;
    const SampleKind kinds[] = {
        { "int16 mono", 1, 16, 1 },   { "int16 stereo", 1, 16, 2 }, { "int24 stereo", 1, 24, 2 },
        { "int32 mono", 1, 32, 1 },   { "float mono", 3, 32, 1 },   { "float stereo", 3, 32, 2 },
        { "int16 three channels", 1, 16, 3 }, // frames wider than the two channels read
    };
    for (const auto& kind : kinds)
    {
        const std::string path = writeSample(dir, kind);
        for (int precision : { 0, 1 })
            for (bool streaming : { false, true })
                for (int loopMode : { 2, 0 })
                    for (int quality : { 0, 1, 2 })
                    {
                        const Scene scene { precision, streaming, loopMode, quality };
                        const std::string what = std::string(kind.name) + (precision ? ", 16-bit" : ", float")
                                               + (streaming ? ", streamed" : ", memory")
                                               + (loopMode == 2 ? ", looped" : ", one-shot") + ", quality "
                                               + std::to_string(quality);
                        Rendered baseline, wide;
                        {
                            // Each path is forced only inside its own braces, and each render call
                            // starts from a newly made instrument.
                            ForcedPath p(voicerun::Path::sse2);
                            baseline = render(path, scene);
                        }
                        {
                            ForcedPath p(voicerun::Path::avx2);
                            wide = render(path, scene);
                        }
                        ASSERT_FALSE(baseline.left.empty()) << what << ": the sample loads";
                        // A left-channel sum of squares above 1.0 shows the notes sounded, so two
                        // matching silent renders cannot pass.
                        double energy = 0.0;
                        for (float x : baseline.left)
                            energy += x * x;
                        EXPECT_GT(energy, 1.0) << what << ": the notes sound";
                        EXPECT_TRUE(sameBits(baseline.left, wide.left)) << what;
                        EXPECT_TRUE(sameBits(baseline.right, wide.right)) << what;
                    }
    }
}
