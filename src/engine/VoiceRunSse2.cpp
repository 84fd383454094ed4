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
        // Frames are not negative here: unsigned extraction needs no sign extension.
        i0 = (uint32_t) _mm_cvtsi128_si32(whole);
        i1 = (uint32_t) _mm_cvtsi128_si32(_mm_shuffle_epi32(whole, _MM_SHUFFLE(1, 1, 1, 1)));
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

// Frames i-1 .. i+2 of packed frames (one value per channel). int16 values
// come unscaled where SSE2 converts them: scaling by 2^-15 is exact at every
// step of the kernels, so the run scales their results once, with the same
// bits as scaling each value first.
template <bool Int16, bool Mono>
ORVEL_VOICE_INLINE Taps packedTaps(const void* data, int64_t i) noexcept
{
    constexpr int32_t stride = Mono ? 1 : 2;
#if ORVEL_VOICE_SSE2
    if constexpr (Int16)
    {
        const auto* p = reinterpret_cast<const __m128i*>(static_cast<const int16_t*>(data) + (i - 1) * stride);
        __m128i raw;
        if constexpr (Mono)
        {
            const __m128i four = _mm_loadl_epi64(p);
            raw = _mm_unpacklo_epi16(four, four);
        }
        else
        {
            raw = _mm_loadu_si128(p);
        }
        const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(raw, raw), 16);
        const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(raw, raw), 16);
        return { { _mm_cvtepi32_ps(lo) }, { _mm_cvtepi32_ps(hi) } };
    }
#endif
    return loadTaps<Int16, Mono>(data, i, stride);
}

template <int Quality, bool Int16, bool Mono, bool Packed, bool Stepped, bool Steady>
void runLoop(const VoiceRun& r) noexcept
{
    constexpr bool scaleAfter = Packed && Int16 && ORVEL_VOICE_SSE2;
    // Locals: the stores below could otherwise alias the run's fields.
    const void* const data = r.data;
    const int32_t stride = r.stride;
    const int64_t* const frame = r.frame;
    const float* const fraction = r.fraction;
    const float* const envelope = r.envelope;
    float* const left = r.left;
    float* const right = r.right;
    const int count = r.count;
    auto tapsAt = [&](int64_t i) ORVEL_VOICE_INLINE_LAMBDA
    {
        if constexpr (Packed)
            return packedTaps<Int16, Mono>(data, i);
        else
            return loadTaps<Int16, Mono>(data, i, stride);
    };
    const Lanes gains = Lanes::of(r.gainLeft, r.gainRight);
    const Lanes gainsTwice = lowHalves(gains, gains);
    const Lanes steadyEnvelope = Lanes::all(r.steadyEnvelope);
    const Lanes int16Scale = Lanes::all(voicekernel::kInt16Scale);
    StepCursor steps { r };
    int j = 0;
    for (; j + 1 < count; j += 2)
    {
        int64_t i0, i1;
        Lanes f;
        if constexpr (Stepped)
        {
            steps.two(i0, i1, f);
        }
        else
        {
            i0 = frame[j];
            i1 = frame[j + 1];
            f = Lanes::twice(fraction[j], fraction[j + 1]);
        }
        Lanes x = interpolateTwo<Quality>(f, tapsAt(i0), tapsAt(i1));
        if constexpr (scaleAfter)
            x = x * int16Scale;
        x = x * (Steady ? steadyEnvelope : Lanes::twice(envelope[j], envelope[j + 1]));
        storeTwo(x * gainsTwice, left + j, right + j);
    }
    if (j < count)
    {
        int64_t i;
        float f;
        if constexpr (Stepped)
        {
            steps.one(j, i, f);
        }
        else
        {
            i = frame[j];
            f = fraction[j];
        }
        const Taps taps = tapsAt(i);
        // A whole position gives the frame itself.
        Lanes x = f == 0.0f ? highHalves(taps.lo, taps.lo) : interpolate<Quality>(f, taps);
        if constexpr (scaleAfter)
            x = x * int16Scale;
        x = x * Lanes::all(Steady ? r.steadyEnvelope : envelope[j]) * gains;
        left[j] = x.left();
        right[j] = x.right();
    }
}

template <int Quality, bool Int16, bool Mono, bool Packed>
void runPacking(const VoiceRun& r) noexcept
{
    const bool stepped = r.frame == nullptr, steady = r.envelope == nullptr;
    if (stepped)
        steady ? runLoop<Quality, Int16, Mono, Packed, true, true>(r)
               : runLoop<Quality, Int16, Mono, Packed, true, false>(r);
    else
        steady ? runLoop<Quality, Int16, Mono, Packed, false, true>(r)
               : runLoop<Quality, Int16, Mono, Packed, false, false>(r);
}

template <int Quality, bool Int16, bool Mono>
void runSse2(const VoiceRun& r) noexcept
{
    if (r.stride == (Mono ? 1 : 2))
        runPacking<Quality, Int16, Mono, true>(r);
    else
        runPacking<Quality, Int16, Mono, false>(r); // frames wider than the channels read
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
