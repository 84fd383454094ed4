// Voice run kernels on the baseline instruction set: two samples per vector
// (see MVoiceSimd.h), or plain float arithmetic where SSE2 is missing.

#include "engine/MVoiceSimd.h"
#include "engine/VoiceRunKernel.h"

namespace
{
using namespace voicesimd;

// Frames and fractions of evenly stepped reads, two samples at a time.
struct StepCursor
{
    const VoiceRun& r;
#if ORVEL_VOICE_SSE2
    const __m128d start = _mm_set1_pd(r.start), step = _mm_set1_pd(r.step), origin = _mm_set1_pd(r.origin);
    __m128d index = _mm_setr_pd((double) r.first, (double) r.first + 1.0);

    ORVEL_VOICE_INLINE void two(int64_t& i0, int64_t& i1, Lanes& f) noexcept
    {
        const __m128d x = _mm_sub_pd(_mm_add_pd(start, _mm_mul_pd(index, step)), origin);
        const __m128i whole = _mm_cvttpd_epi32(x);
        i0 = _mm_cvtsi128_si32(whole);
        i1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(whole, _MM_SHUFFLE(1, 1, 1, 1)));
        const __m128 fractions = _mm_cvtpd_ps(_mm_sub_pd(x, _mm_cvtepi32_pd(whole)));
        f = { _mm_unpacklo_ps(fractions, fractions) };
        index = _mm_add_pd(index, _mm_set1_pd(2.0));
    }
#else
    int k = r.first;

    void two(int64_t& i0, int64_t& i1, Lanes& f) noexcept
    {
        float f0, f1;
        one(k, i0, f0);
        one(k + 1, i1, f1);
        f = Lanes::twice(f0, f1);
        k += 2;
    }
#endif

    // The read of sample j of the run.
    void one(int j, int64_t& i, float& f) const noexcept
    {
        const double x = (r.start + (double) (r.first + j) * r.step) - r.origin;
        i = (int64_t) x;
        f = (float) (x - (double) i);
    }
};

template <int Quality, bool Int16, bool Mono, bool Stepped, bool Steady>
void runLoop(const VoiceRun& r) noexcept
{
    const Lanes gains = Lanes::of(r.gainLeft, r.gainRight);
    const Lanes gainsTwice = lowHalves(gains, gains);
    const Lanes steadyEnvelope = Lanes::all(r.steadyEnvelope);
    StepCursor steps { r };
    int j = 0;
    for (; j + 1 < r.count; j += 2)
    {
        int64_t i0, i1;
        Lanes f;
        if constexpr (Stepped)
        {
            steps.two(i0, i1, f);
        }
        else
        {
            i0 = r.frame[j];
            i1 = r.frame[j + 1];
            f = Lanes::twice(r.fraction[j], r.fraction[j + 1]);
        }
        Lanes x = interpolateTwo<Quality>(f, loadTaps<Int16, Mono>(r.data, i0, r.stride),
                                          loadTaps<Int16, Mono>(r.data, i1, r.stride));
        x = x * (Steady ? steadyEnvelope : Lanes::twice(r.envelope[j], r.envelope[j + 1]));
        storeTwo(x * gainsTwice, r.left + j, r.right + j);
    }
    if (j < r.count)
    {
        int64_t i;
        float f;
        if constexpr (Stepped)
        {
            steps.one(j, i, f);
        }
        else
        {
            i = r.frame[j];
            f = r.fraction[j];
        }
        const Taps taps = loadTaps<Int16, Mono>(r.data, i, r.stride);
        // A whole position gives the frame itself.
        Lanes x = f == 0.0f ? highHalves(taps.lo, taps.lo) : interpolate<Quality>(f, taps);
        x = x * Lanes::all(Steady ? r.steadyEnvelope : r.envelope[j]) * gains;
        r.left[j] = x.left();
        r.right[j] = x.right();
    }
}

template <int Quality, bool Int16, bool Mono>
void runSse2(const VoiceRun& r) noexcept
{
    const bool stepped = r.frame == nullptr, steady = r.envelope == nullptr;
    if (stepped)
        steady ? runLoop<Quality, Int16, Mono, true, true>(r) : runLoop<Quality, Int16, Mono, true, false>(r);
    else
        steady ? runLoop<Quality, Int16, Mono, false, true>(r) : runLoop<Quality, Int16, Mono, false, false>(r);
}

void mixSse2(const VoiceMix& m) noexcept
{
    int i = 0;
#if ORVEL_VOICE_SSE2
    for (; i + 3 < m.count; i += 4)
    {
        const __m128 master = _mm_loadu_ps(m.master + i);
        const __m128 left = _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(m.voiceLeft + i), master), _mm_loadu_ps(m.panLeft + i));
        const __m128 right = _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(m.voiceRight + i), master),
                                        _mm_loadu_ps(m.panRight + i));
        _mm_storeu_ps(m.left + i, _mm_add_ps(_mm_loadu_ps(m.left + i), left));
        _mm_storeu_ps(m.right + i, _mm_add_ps(_mm_loadu_ps(m.right + i), right));
    }
#endif
    for (; i < m.count; ++i)
    {
        m.left[i] += m.voiceLeft[i] * m.master[i] * m.panLeft[i];
        m.right[i] += m.voiceRight[i] * m.master[i] * m.panRight[i];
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

VoiceMixKernel voicerun::sse2Mixer() noexcept
{
    return mixSse2;
}
