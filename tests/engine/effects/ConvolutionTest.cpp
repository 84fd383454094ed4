/*
 * Checks the FFT and the two convolution engines against slow reference computations. R4Fft is
 * compared with the textbook discrete transform, and Convolver and ImprovConv with direct
 * convolution of the same noise, whatever lengths the input arrives in. Each test builds seeded
 * noise, feeds it to an engine through runInCalls and compares the result sample by sample within
 * a tolerance. The cabinet fixture also checks that ImprovConv answers from the very first sample.
 * The empty cases check that a zero, sub-threshold or missing response gives silence.
 */
#include "engine/DspTables.h"
#include "engine/convolution/Convolver.h"
#include "engine/convolution/ImprovConv.h"
#include "engine/convolution/R4Fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

using fftconvolver::Convolver;
using fftconvolver::ImprovConv;

namespace
{
// Seeded, so every run and every call pattern sees the same samples; one seed always gives the
// same vector.
std::vector<float> noise(size_t count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(count);
    for (auto& x : v)
        x = dist(rng);
    return v;
}

// Reference output in double precision, causal and cut to the input's length. y[n] sums h[k]
// x[n-k] only for k <= n, so the first samples see only part of the response, as a convolver
// starting from silence does.
std::vector<double> directConvolution(const std::vector<float>& x, const std::vector<float>& h)
{
    std::vector<double> y(x.size(), 0.0);
    for (size_t n = 0; n < x.size(); ++n)
        for (size_t k = 0; k < h.size() && k <= n; ++k)
            y[n] += (double) h[k] * x[n - k];
    return y;
}

// Runs `input` through the convolver in calls of the given lengths (cycled).
template <typename Conv>
std::vector<float> runInCalls(Conv& conv, const std::vector<float>& input, const std::vector<size_t>& calls)
{
    std::vector<float> out(input.size());
    size_t pos = 0, call = 0;
    while (pos < input.size())
    {
        // Call lengths cycle through the pattern, and the last call is clipped to what is left:
        // with { 7, 130 } and 140 samples, the calls are 7, 130 and 3.
        const size_t n = std::min(calls[call++ % calls.size()], input.size() - pos);
        conv.process(input.data() + pos, out.data() + pos, n);
        pos += n;
    }
    return out;
}
} // namespace

TEST(R4Fft, MatchesTheDefinitionOfTheDiscreteTransformAndInvertsIt)
{
    for (size_t n : { 2, 4, 8, 16, 32, 64, 128, 256, 512, 2048 })
    {
        SCOPED_TRACE(n);
        const std::vector<float> x = noise(n, (unsigned) n);
        audiofft::R4Fft fft;
        fft.init(n);
        // A real input of n samples has n/2 + 1 distinct bins, from 0 up to the Nyquist bin.
        std::vector<float> re(n / 2 + 1), im(n / 2 + 1);
        fft.fft(x.data(), re.data(), im.data());
        for (size_t k = 0; k <= n / 2; ++k)
        {
            std::complex<double> expected;
            for (size_t t = 0; t < n; ++t)
                expected += (double) x[t] * std::polar(1.0, -2.0 * std::numbers::pi * (double) (k * t % n) / (double) n);
            // Float rounding in the transform grows with its size, so the bound does too: about
            // 1.4e-5 at n = 2 and 4.5e-4 at n = 2048.
            const double tolerance = 1e-5 * std::sqrt((double) n);
            EXPECT_NEAR(re[k], expected.real(), tolerance) << "bin " << k;
            EXPECT_NEAR(im[k], expected.imag(), tolerance) << "bin " << k;
        }
        std::vector<float> back(n);
        // The round trip must give back x itself, so the test expects ifft's output to carry the
        // 1/n scaling already.
        fft.ifft(back.data(), re.data(), im.data());
        for (size_t t = 0; t < n; ++t)
            EXPECT_NEAR(back[t], x[t], 1e-6) << "sample " << t;
    }
}

TEST(Convolver, MatchesDirectConvolutionWhateverTheCallLengths)
{
    const std::vector<float> ir = noise(1000, 1);
    const std::vector<float> input = noise(3000, 2);
    const std::vector<double> expected = directConvolution(input, ir);
    // One sample per call, exactly the block size, longer than the response, and a mix of lengths
    // that leaves partial blocks in many states.
    const std::vector<std::vector<size_t>> callPatterns = { { 1 }, { 64 }, { 1000 }, { 7, 130, 1, 64 } };
    for (const auto& calls : callPatterns)
    {
        Convolver conv;
        // Block size 64 against a 1000-sample response means many partitions; the tolerance allows
        // for float rounding summed across them.
        ASSERT_TRUE(conv.init(64, ir.data(), ir.size()));
        const std::vector<float> out = runInCalls(conv, input, calls);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], expected[i], 2e-4) << "call length " << calls[0] << ", sample " << i;
    }
}

TEST(Convolver, RefusesBlockSizeZeroAndIsSilentWithoutResponse)
{
    const std::vector<float> ir = { 0.5f, 0.25f };
    Convolver conv;
    EXPECT_FALSE(conv.init(0, ir.data(), ir.size()));

    const std::vector<float> zeros(300, 0.0f);
    // Every sample lies below the trimming threshold, so the response trims to nothing, the same
    // as all zeros.
    const std::vector<float> tiny(300, 0.0000009f); // below the trimming threshold
    for (const auto* response : { &zeros, &tiny })
    {
        EXPECT_TRUE(conv.init(128, response->data(), response->size()));
        // With no segments left, process must still write zeros over the in-place data, not leave
        // the ones standing.
        EXPECT_EQ(conv.getSegmentCount(), 0u);
        std::vector<float> data(500, 1.0f);
        conv.process(data.data(), data.data(), data.size());
        for (float v : data)
            ASSERT_EQ(v, 0.0f);
    }
}

// The response spans both tail stages: 4096-sample tail blocks after the head.
TEST(ImprovConv, MatchesDirectConvolutionAcrossHeadAndTailStages)
{
    const std::vector<float> ir = noise(9500, 3);
    const std::vector<float> input = noise(20000, 4);
    const std::vector<double> expected = directConvolution(input, ir);
    for (const auto& calls : std::vector<std::vector<size_t>> { { 1 }, { 1000 }, { 3, 250, 4096 } })
    {
        ImprovConv conv;
        // A 128-sample head and 4096-sample tail blocks: the 9500-sample response needs the head
        // and more than two tail blocks.
        ASSERT_TRUE(conv.init(128, 4096, ir.data(), ir.size()));
        const std::vector<float> out = runInCalls(conv, input, calls);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], expected[i], 1e-3) << "call length " << calls[0] << ", sample " << i;
    }
}

class CabinetConvolution : public ::testing::Test
{
protected:
    // Every fixture test gets a fresh ImprovConv loaded with the cabinet response; a failed init
    // stops the test there.
    void SetUp() override { ASSERT_TRUE(conv.init(128, 4096, kCabinetImpulse, kCabinetImpulseSize)); }
    ImprovConv conv;
};

TEST_F(CabinetConvolution, UnitImpulseReproducesTheTrimmedResponseFromTheFirstCall)
{
    std::vector<float> out(6000);
    for (size_t i = 0; i < out.size(); ++i)
    {
        float x = (i == 0) ? 1.0f : 0.0f;
        conv.process(&x, &x, 1); // in place, one sample per call, as the effect chain does
        out[i] = x;
    }
    // 4274 is the trimmed length; matching from sample 0 shows no latency even though tail blocks
    // are 4096 samples long.
    for (size_t i = 0; i < 4274; ++i)
        ASSERT_NEAR(out[i], kCabinetImpulse[i], 2e-6) << "sample " << i;
    for (size_t i = 4274; i < out.size(); ++i)
        ASSERT_NEAR(out[i], 0.0f, 2e-6) << "sample " << i;
}

TEST_F(CabinetConvolution, OneSampleCallsAndLongCallsGiveTheSameStream)
{
    const std::vector<float> input = noise(12000, 5);
    // Two separate instances take the same noise, so no state is shared; one sample per call and
    // 1000 per call must agree closely.
    const std::vector<float> single = runInCalls(conv, input, { 1 });
    ImprovConv other;
    ASSERT_TRUE(other.init(128, 4096, kCabinetImpulse, kCabinetImpulseSize));
    const std::vector<float> long1000 = runInCalls(other, input, { 1000 });
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR(single[i], long1000[i], 1e-5) << "sample " << i;
}

TEST(ImprovConvEmpty, AllZeroOrMissingResponseIsSilent)
{
    const std::vector<float> zeros(4352, 0.0f);
    ImprovConv conv;
    // 4352 zeros is longer than the head plus one tail block, yet it trims away completely.
    ASSERT_TRUE(conv.init(128, 4096, zeros.data(), zeros.size()));
    std::vector<float> data = noise(9000, 6);
    conv.process(data.data(), data.data(), data.size());
    for (float v : data)
        ASSERT_EQ(v, 0.0f);

    // Re-initialising the same object with no response at all must also give silence, with nothing
    // left over from before.
    ASSERT_TRUE(conv.init(128, 4096, nullptr, 0));
    data = noise(100, 7);
    conv.process(data.data(), data.data(), data.size());
    for (float v : data)
        ASSERT_EQ(v, 0.0f);
}
