// The run kernels called directly on evenly stepped runs that the rendering
// tests reach rarely or never (far positions, large steps, long runs, whole
// frames): both paths give the single-sample read's values bit for bit, with
// the sample data allocated to exactly the frames the run may read, so that a
// read past them shows under AddressSanitizer.

#include "engine/EvenSteps.h"
#include "engine/MVoiceKernels.h"
#include "engine/VoiceRunKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
struct StepCase
{
    double start;  // first read position (before subtracting origin)
    double inc;    // increment per sample, as the voice holds it
    double origin; // frame of the data's first value
    int count;
};

// Reads at x in [1, last - 2]: frames 0 .. floor(x_last) + 2 are all a run needs.
int framesFor(const evensteps::Steps& s, const StepCase& c)
{
    return (int) std::floor(s.at(c.count - 1) - c.origin) + 3;
}

struct Output
{
    std::vector<float> left, right;
};

Output runKernel(VoiceRunKernel kernel, VoiceRun run)
{
    Output out;
    out.left.assign((size_t) run.count, -1.0f);
    out.right.assign((size_t) run.count, -1.0f);
    run.left = out.left.data();
    run.right = out.right.data();
    kernel(run);
    return out;
}

// Sample k as the single-sample path computes it: the read split into frame
// and fraction, the frame itself at a whole position, then envelope and gain.
template <bool Int16, bool Mono>
Output reference(const VoiceRun& r, int quality)
{
    Output out;
    for (int k = 0; k < r.count; ++k)
    {
        using voicekernel::frameAt;
        const double x = (r.start + (double) (r.first + k) * r.step) - r.origin;
        const int64_t i = (int64_t) x;
        const double fraction = x - (double) i;
        const auto ym1 = frameAt<Int16, Mono>(r.data, i - 1, r.stride), y0 = frameAt<Int16, Mono>(r.data, i, r.stride);
        const auto y1 = frameAt<Int16, Mono>(r.data, i + 1, r.stride), y2 = frameAt<Int16, Mono>(r.data, i + 2, r.stride);
        float l = y0.left, rr = y0.right;
        if (fraction != 0.0)
        {
            const float f = (float) fraction;
            l = voicekernel::interpolate(quality, f, ym1.left, y0.left, y1.left, y2.left);
            rr = voicekernel::interpolate(quality, f, ym1.right, y0.right, y1.right, y2.right);
        }
        const float e = r.envelope != nullptr ? r.envelope[k] : r.steadyEnvelope;
        l *= e;
        rr *= e;
        out.left.push_back(l * r.gainLeft);
        out.right.push_back(rr * r.gainRight);
    }
    return out;
}

Output reference(const VoiceRun& r, int quality, bool int16, bool mono)
{
    if (int16)
        return mono ? reference<true, true>(r, quality) : reference<true, false>(r, quality);
    return mono ? reference<false, true>(r, quality) : reference<false, false>(r, quality);
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}
} // namespace

TEST(VoiceRunKernel, SteppedRunsGiveTheSingleSampleValuesOnEveryPath)
{
    // The AVX2 kernels where the processor has them.
    const bool wideToo = voicerun::avx2Kernels() != nullptr && voicerun::forcePath(voicerun::Path::avx2);
    voicerun::forcePath(voicerun::Path::automatic);

    // Each run stays in one binade, as the voices' runs do.
    const StepCase cases[] = {
        { 256.0, 1.0, 0.0, 131 },                        // whole frames only
        { 64.0, 0.5, 0.0, 64 },                          // every other read on a whole frame
        { 1024.25, 1.0594630943592953, 0.0, 300 },       // several passes and a tail
        { 1100.37, 0.7491535384383408, 1000.0, 257 },    // below one frame per sample
        { 70000.123, 1.4983070768766815, 69990.0, 256 }, // far positions over a later origin
        { 1048576.5, 1.0594630943592953, 1048000.0, 200 },
        { 4096.5, 3.9, 4000.0, 256 },                    // largest steps that convert frames first
        { 8192.75, 6.5, 8100.0, 130 },                   // steps that read in place
        { 16384.1, 8.0, 16300.0, 129 },
        { 32768.3, 12.25, 32700.0, 67 },                 // beyond the fixed-point steps
        { 1024.5, 1.0594630943592953, 0.0, 3 },          // shorter than one vector
        { 1024.5, 1.0594630943592953, 0.0, 7 },
    };
    struct Kind
    {
        const char* name;
        bool int16, mono;
    };
    const Kind kinds[] = { { "int16 stereo", true, false },
                           { "int16 mono", true, true },
                           { "float stereo", false, false },
                           { "float mono", false, true } };

    for (const StepCase& c : cases)
    {
        const evensteps::Steps steps = evensteps::of(c.start, c.inc, c.count);
        ASSERT_EQ(steps.reach, c.count) << c.start << ": the run's closed form covers it";
        const int frames = framesFor(steps, c);
        std::vector<float> envelope((size_t) c.count);
        for (int k = 0; k < c.count; ++k)
            envelope[(size_t) k] = 0.3f + 0.6f * (float) k / (float) c.count;
        for (const Kind& kind : kinds)
        {
            const int stride = kind.mono ? 1 : 2;
            const size_t values = (size_t) frames * (size_t) stride;
            std::vector<int16_t> data16(values);
            std::vector<float> dataFloat(values);
            for (size_t v = 0; v < values; ++v)
            {
                const double x = 0.8 * std::sin((double) v * 0.0173) + 0.15 * std::sin((double) v * 0.71);
                data16[v] = (int16_t) std::lround(x * 32767.0);
                dataFloat[v] = (float) x;
            }
            for (int quality : { 0, 1, 2 })
                for (bool steady : { true, false })
                {
                    const VoiceRun run { kind.int16 ? (const void*) data16.data() : (const void*) dataFloat.data(),
                                         stride,
                                         nullptr,
                                         nullptr,
                                         steps.start,
                                         steps.step,
                                         c.origin,
                                         0,
                                         steady ? nullptr : envelope.data(),
                                         0.7f,
                                         0.9f,
                                         0.45f,
                                         c.count,
                                         nullptr,
                                         nullptr };
                    const int index = voicerun::kernelIndex(quality, kind.int16, kind.mono);
                    const Output expected = reference(run, quality, kind.int16, kind.mono);
                    const std::string what = std::string(kind.name) + ", quality " + std::to_string(quality)
                                           + (steady ? ", steady" : ", moving") + " envelope, start "
                                           + std::to_string(c.start) + ", step " + std::to_string(c.inc);
                    const Output baseline = runKernel(voicerun::sse2Kernels()[index], run);
                    EXPECT_TRUE(sameBits(expected.left, baseline.left)) << what << ", baseline";
                    EXPECT_TRUE(sameBits(expected.right, baseline.right)) << what << ", baseline";
                    if (wideToo)
                    {
                        const Output wide = runKernel(voicerun::avx2Kernels()[index], run);
                        EXPECT_TRUE(sameBits(expected.left, wide.left)) << what << ", AVX2";
                        EXPECT_TRUE(sameBits(expected.right, wide.right)) << what << ", AVX2";
                    }
                }
        }
    }
}
