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
    const int64_t* const frame = r.frame;
    const float* const fraction = r.fraction;
    const float* const envelope = r.envelope;
    int j = 0;
    for (; j + 1 < r.count; j += 2)
    {
        Lanes x = interpolateTwo<Quality>(fraction[j], loadTaps<Int16, Mono>(r.data, frame[j], r.stride),
                                          fraction[j + 1], loadTaps<Int16, Mono>(r.data, frame[j + 1], r.stride));
        x = x * Lanes::twice(envelope[j], envelope[j + 1]);
        storeTwo(x * gainsTwice, r.left + j, r.right + j);
    }
    if (j < r.count)
    {
        const float f = fraction[j];
        const Taps taps = loadTaps<Int16, Mono>(r.data, frame[j], r.stride);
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
