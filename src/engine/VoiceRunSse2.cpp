// Voice run kernels on the baseline instruction set: two samples per vector
// (see MVoiceSimd.h), or plain float arithmetic where SSE2 is missing.

#include "engine/MVoiceSimd.h"
#include "engine/VoiceRunKernel.h"

namespace
{
using namespace voicesimd;

template <int Quality, bool Int16, bool Mono>
void runSse2(const VoiceRun& r) noexcept
{
    const Lanes gains = Lanes::of(r.gainLeft, r.gainRight);
    const Lanes gainsTwice = lowHalves(gains, gains);
    const double* const where = r.where;
    const float* const envelope = r.envelope;
    int j = 0;
    for (; j + 1 < r.count; j += 2)
    {
        const double p0 = where[j], p1 = where[j + 1];
        const int64_t a = (int64_t) p0, b = (int64_t) p1;
        Lanes x = interpolateTwo<Quality>((float) (p0 - (double) a), loadTaps<Int16, Mono>(r.data, a, r.stride),
                                          (float) (p1 - (double) b), loadTaps<Int16, Mono>(r.data, b, r.stride));
        x = x * Lanes::twice(envelope[j], envelope[j + 1]);
        storeTwo(x * gainsTwice, r.left + j, r.right + j);
    }
    if (j < r.count)
    {
        const int64_t i = (int64_t) where[j];
        const float f = (float) (where[j] - (double) i);
        const Taps taps = loadTaps<Int16, Mono>(r.data, i, r.stride);
        // A whole position gives the frame itself.
        Lanes x = f == 0.0f ? highHalves(taps.lo, taps.lo) : interpolate<Quality>(f, taps);
        x = x * Lanes::all(envelope[j]) * gains;
        r.left[j] = x.left();
        r.right[j] = x.right();
    }
}

template <int Quality>
constexpr void addQuality(VoiceRunKernel* table)
{
    using voicerun::kernelIndex;
    table[kernelIndex(Quality, false, false)] = runSse2<Quality, false, false>;
    table[kernelIndex(Quality, false, true)] = runSse2<Quality, false, true>;
    table[kernelIndex(Quality, true, false)] = runSse2<Quality, true, false>;
    table[kernelIndex(Quality, true, true)] = runSse2<Quality, true, true>;
}

struct Table
{
    VoiceRunKernel kernels[voicerun::kKernelCount] {};
    constexpr Table()
    {
        addQuality<0>(kernels);
        addQuality<1>(kernels);
        addQuality<2>(kernels);
    }
};
constexpr Table kTable;
} // namespace

const VoiceRunKernel* voicerun::sse2Kernels() noexcept
{
    return kTable.kernels;
}
