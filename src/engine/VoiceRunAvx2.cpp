// Voice run kernels for processors with AVX2: four samples per 256-bit vector,
// lanes { left, right } of samples 0, 1 | 2, 3. Built with -mavx2 and picked at
// run time (VoiceRunKernel.cpp), so this file must not emit anything that the
// rest of the program could share: all of it has internal linkage, and it calls
// no inline function of a header but the kernel templates, which it
// instantiates for its own vector type only.
//
// Bit for bit the baseline's results: the same packed operations (add, sub,
// mul, int-to-float, double-to-float) in the same order, each rounding every
// lane as its scalar counterpart does, and no multiply-adds (the build keeps
// them apart). The one reordering, int16 values scaled after the kernel rather
// than before, is exact: a power-of-two factor commutes with every rounding
// while nothing overflows or becomes subnormal, which 16-bit values cannot.

#include "engine/VoiceRunKernel.h"

#if defined(__AVX2__)
#include "engine/MVoiceKernels.h"

#include <immintrin.h>

namespace
{
struct Wide
{
    __m256 v;
};

inline __attribute__((always_inline)) Wide operator+(Wide a, Wide b) noexcept { return { _mm256_add_ps(a.v, b.v) }; }
inline __attribute__((always_inline)) Wide operator-(Wide a, Wide b) noexcept { return { _mm256_sub_ps(a.v, b.v) }; }
inline __attribute__((always_inline)) Wide operator*(Wide a, Wide b) noexcept { return { _mm256_mul_ps(a.v, b.v) }; }
inline __attribute__((always_inline)) Wide operator+(Wide a, float b) noexcept { return a + Wide { _mm256_set1_ps(b) }; }
inline __attribute__((always_inline)) Wide operator-(Wide a, float b) noexcept { return a - Wide { _mm256_set1_ps(b) }; }
inline __attribute__((always_inline)) Wide operator*(Wide a, float b) noexcept { return a * Wide { _mm256_set1_ps(b) }; }
inline __attribute__((always_inline)) Wide operator*(float a, Wide b) noexcept { return Wide { _mm256_set1_ps(a) } * b; }

// Frames i-1 .. i+2 of one sample as { y-1, y0 | y1, y2 }, each { left, right },
// from packed frames (one value per channel). int16 values come unscaled:
// scaling by 2^-15 is exact at every step of the kernels, so the run scales
// their results once, with the same bits as scaling each value first.
template <bool Int16, bool Mono>
inline __attribute__((always_inline)) __m256 taps(const void* data, int64_t i) noexcept
{
    const int64_t first = (i - 1) * (Mono ? 1 : 2);
    if constexpr (Int16)
    {
        const int16_t* p = static_cast<const int16_t*>(data) + first;
        __m128i raw;
        if constexpr (Mono)
        {
            raw = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
            raw = _mm_unpacklo_epi16(raw, raw);
        }
        else
        {
            raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        }
        return _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(raw));
    }
    else
    {
        const float* p = static_cast<const float*>(data) + first;
        if constexpr (Mono)
        {
            const __m128 four = _mm_loadu_ps(p);
            return _mm256_set_m128(_mm_unpackhi_ps(four, four), _mm_unpacklo_ps(four, four));
        }
        else
        {
            return _mm256_loadu_ps(p);
        }
    }
}

// { a0, a1, b0, b1 } of each 128-bit half, as 64-bit pairs.
inline __attribute__((always_inline)) __m256 lowPairs(__m256 a, __m256 b) noexcept
{
    return _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(a), _mm256_castps_pd(b)));
}
inline __attribute__((always_inline)) __m256 highPairs(__m256 a, __m256 b) noexcept
{
    return _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(a), _mm256_castps_pd(b)));
}

// { x0, x0, x1, x1 | x2, x2, x3, x3 } from four floats.
inline __attribute__((always_inline)) __m256 eachTwice(__m128 x) noexcept
{
    return _mm256_permutevar8x32_ps(_mm256_castps128_ps256(x), _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
}

template <int Quality, bool Int16, bool Mono, bool Stepped, bool Steady>
void runLoop(const VoiceRun& r) noexcept
{
    // Locals: the stores below could otherwise alias the run's fields.
    const void* const data = r.data;
    const int64_t* const frame = r.frame;
    const float* const fraction = r.fraction;
    const float* const envelope = r.envelope;
    float* const left = r.left;
    float* const right = r.right;
    const int count = r.count;
    const __m256 gains = _mm256_setr_ps(r.gainLeft, r.gainRight, r.gainLeft, r.gainRight, r.gainLeft, r.gainRight,
                                        r.gainLeft, r.gainRight);
    const __m256 steadyEnvelope = _mm256_set1_ps(r.steadyEnvelope);
    const __m256d start = _mm256_set1_pd(r.start), step = _mm256_set1_pd(r.step), origin = _mm256_set1_pd(r.origin);
    __m256d index = _mm256_add_pd(_mm256_set1_pd((double) r.first), _mm256_setr_pd(0.0, 1.0, 2.0, 3.0));
    int j = 0;
    for (; j + 3 < count; j += 4)
    {
        __m256 f;
        int64_t i0, i1, i2, i3;
        if constexpr (Stepped)
        {
            // The same operations as the scalar split of (start + k * step) - origin.
            const __m256d x = _mm256_sub_pd(_mm256_add_pd(start, _mm256_mul_pd(index, step)), origin);
            const __m128i whole = _mm256_cvttpd_epi32(x);
            f = eachTwice(_mm256_cvtpd_ps(_mm256_sub_pd(x, _mm256_cvtepi32_pd(whole))));
            // Frames are not negative here: unsigned extraction needs no sign extension.
            i0 = (uint32_t) _mm_cvtsi128_si32(whole);
            i1 = (uint32_t) _mm_extract_epi32(whole, 1);
            i2 = (uint32_t) _mm_extract_epi32(whole, 2);
            i3 = (uint32_t) _mm_extract_epi32(whole, 3);
            index = _mm256_add_pd(index, _mm256_set1_pd(4.0));
        }
        else
        {
            f = eachTwice(_mm_loadu_ps(fraction + j));
            i0 = frame[j];
            i1 = frame[j + 1];
            i2 = frame[j + 2];
            i3 = frame[j + 3];
        }
        const __m256 t0 = taps<Int16, Mono>(data, i0);
        const __m256 t1 = taps<Int16, Mono>(data, i1);
        const __m256 t2 = taps<Int16, Mono>(data, i2);
        const __m256 t3 = taps<Int16, Mono>(data, i3);
        // { y-1, y0 } and { y1, y2 } of samples 0 | 2 and of 1 | 3.
        const __m256 early02 = _mm256_permute2f128_ps(t0, t2, 0x20), late02 = _mm256_permute2f128_ps(t0, t2, 0x31);
        const __m256 early13 = _mm256_permute2f128_ps(t1, t3, 0x20), late13 = _mm256_permute2f128_ps(t1, t3, 0x31);
        const Wide y0 { highPairs(early02, early13) };
        Wide y = voicekernel::interpolate<Quality>(Wide { f }, Wide { lowPairs(early02, early13) }, y0,
                                                   Wide { lowPairs(late02, late13) },
                                                   Wide { highPairs(late02, late13) });
        // A whole position gives the frame itself.
        const __m256 atFrame = _mm256_cmp_ps(f, _mm256_setzero_ps(), _CMP_EQ_OQ);
        __m256 x = _mm256_blendv_ps(y.v, y0.v, atFrame);
        if constexpr (Int16)
            x = _mm256_mul_ps(x, _mm256_set1_ps(voicekernel::kInt16Scale));
        x = _mm256_mul_ps(x, Steady ? steadyEnvelope : eachTwice(_mm_loadu_ps(envelope + j)));
        x = _mm256_mul_ps(x, gains);
        // { l0, l1, r0, r1 | l2, l3, r2, r3 } -> { l0 .. l3 | r0 .. r3 }.
        const __m256 byChannel = _mm256_shuffle_ps(x, x, _MM_SHUFFLE(3, 1, 2, 0));
        const __m256 sorted = _mm256_castpd_ps(
            _mm256_permute4x64_pd(_mm256_castps_pd(byChannel), _MM_SHUFFLE(3, 1, 2, 0)));
        _mm_storeu_ps(left + j, _mm256_castps256_ps128(sorted));
        _mm_storeu_ps(right + j, _mm256_extractf128_ps(sorted, 1));
    }
    if (j < count)
    {
        // The last one to three samples on the baseline path, which gives the same values.
        VoiceRun rest = r;
        if (Stepped)
        {
            rest.first += j;
        }
        else
        {
            rest.frame += j;
            rest.fraction += j;
        }
        if (!Steady)
            rest.envelope += j;
        rest.left += j;
        rest.right += j;
        rest.count -= j;
        voicerun::sse2Kernels()[voicerun::kernelIndex(Quality, Int16, Mono)](rest);
    }
}

template <int Quality, bool Int16, bool Mono>
void runAvx2(const VoiceRun& r) noexcept
{
    if (r.stride != (Mono ? 1 : 2))
    {
        // Frames wider than the channels read (sources with more than two): rare.
        voicerun::sse2Kernels()[voicerun::kernelIndex(Quality, Int16, Mono)](r);
        return;
    }
    const bool stepped = r.frame == nullptr, steady = r.envelope == nullptr;
    if (stepped)
        steady ? runLoop<Quality, Int16, Mono, true, true>(r) : runLoop<Quality, Int16, Mono, true, false>(r);
    else
        steady ? runLoop<Quality, Int16, Mono, false, true>(r) : runLoop<Quality, Int16, Mono, false, false>(r);
}

void mixAvx2(const VoiceMix& m) noexcept
{
    int i = 0;
    for (; i + 7 < m.count; i += 8)
    {
        const __m256 master = _mm256_loadu_ps(m.master + i);
        const __m256 left = _mm256_mul_ps(_mm256_mul_ps(_mm256_loadu_ps(m.voiceLeft + i), master),
                                          _mm256_loadu_ps(m.panLeft + i));
        const __m256 right = _mm256_mul_ps(_mm256_mul_ps(_mm256_loadu_ps(m.voiceRight + i), master),
                                           _mm256_loadu_ps(m.panRight + i));
        _mm256_storeu_ps(m.left + i, _mm256_add_ps(_mm256_loadu_ps(m.left + i), left));
        _mm256_storeu_ps(m.right + i, _mm256_add_ps(_mm256_loadu_ps(m.right + i), right));
    }
    if (i < m.count)
    {
        // The last one to seven samples on the baseline path.
        VoiceMix rest = m;
        rest.left += i;
        rest.right += i;
        rest.voiceLeft += i;
        rest.voiceRight += i;
        rest.master += i;
        rest.panLeft += i;
        rest.panRight += i;
        rest.count -= i;
        voicerun::sse2Mixer()(rest);
    }
}

template <int Quality>
constexpr void addQuality(VoiceRunKernel* table)
{
    using voicerun::kernelIndex;
    table[kernelIndex(Quality, false, false)] = runAvx2<Quality, false, false>;
    table[kernelIndex(Quality, false, true)] = runAvx2<Quality, false, true>;
    table[kernelIndex(Quality, true, false)] = runAvx2<Quality, true, false>;
    table[kernelIndex(Quality, true, true)] = runAvx2<Quality, true, true>;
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

const VoiceRunKernel* voicerun::avx2Kernels() noexcept
{
    return kTable.kernels;
}

VoiceMixKernel voicerun::avx2Mixer() noexcept
{
    return mixAvx2;
}
#else
const VoiceRunKernel* voicerun::avx2Kernels() noexcept
{
    return nullptr;
}

VoiceMixKernel voicerun::avx2Mixer() noexcept
{
    return nullptr;
}
#endif
