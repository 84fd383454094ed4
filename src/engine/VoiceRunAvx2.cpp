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
// them apart). The one reordering, int16 values read in place scaled after the
// kernel rather than before, is exact: a power-of-two factor commutes with every
// rounding while nothing overflows or becomes subnormal, which 16-bit values
// cannot. Evenly stepped runs take their positions in fixed point where that
// is exact (VoiceRunKernel.h), and int16 and mono frames converted to packed
// stereo floats once per pass rather than once per read.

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

// Four samples from their taps t0 .. t3 (see taps) at fractions
// { f0, f0, f1, f1 | f2, f2, f3, f3 }: interpolated, times envelope and gains,
// stored to left[0..3] and right[0..3].
template <int Quality, bool Int16, bool Steady>
inline __attribute__((always_inline)) void finishFour(__m256 t0, __m256 t1, __m256 t2, __m256 t3, __m256 f,
                                                      const float* envelope, __m256 steadyEnvelope, __m256 gains,
                                                      float* left, float* right) noexcept
{
    // { y-1, y0 } and { y1, y2 } of samples 0 | 2 and of 1 | 3.
    const __m256 early02 = _mm256_permute2f128_ps(t0, t2, 0x20), late02 = _mm256_permute2f128_ps(t0, t2, 0x31);
    const __m256 early13 = _mm256_permute2f128_ps(t1, t3, 0x20), late13 = _mm256_permute2f128_ps(t1, t3, 0x31);
    const Wide y0 { highPairs(early02, early13) };
    Wide y = voicekernel::interpolate<Quality>(Wide { f }, Wide { lowPairs(early02, early13) }, y0,
                                               Wide { lowPairs(late02, late13) }, Wide { highPairs(late02, late13) });
    // A whole position gives the frame itself.
    const __m256 atFrame = _mm256_cmp_ps(f, _mm256_setzero_ps(), _CMP_EQ_OQ);
    __m256 x = _mm256_blendv_ps(y.v, y0.v, atFrame);
    if constexpr (Int16)
        x = _mm256_mul_ps(x, _mm256_set1_ps(voicekernel::kInt16Scale));
    x = _mm256_mul_ps(x, Steady ? steadyEnvelope : eachTwice(_mm_loadu_ps(envelope)));
    x = _mm256_mul_ps(x, gains);
    // { l0, l1, r0, r1 | l2, l3, r2, r3 } -> { l0 .. l3 | r0 .. r3 }.
    const __m256 byChannel = _mm256_shuffle_ps(x, x, _MM_SHUFFLE(3, 1, 2, 0));
    const __m256 sorted = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(byChannel), _MM_SHUFFLE(3, 1, 2, 0)));
    _mm_storeu_ps(left, _mm256_castps256_ps128(sorted));
    _mm_storeu_ps(right, _mm256_extractf128_ps(sorted, 1));
}

// Samples [from, count) of a run on the baseline path, which gives the same values.
template <int Quality, bool Int16, bool Mono>
void restOnBaseline(const VoiceRun& r, int from) noexcept
{
    voicerun::sse2Kernels()[voicerun::kernelIndex(Quality, Int16, Mono)](voicerun::runFrom(r, from));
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
        finishFour<Quality, Int16, Steady>(taps<Int16, Mono>(data, i0), taps<Int16, Mono>(data, i1),
                                           taps<Int16, Mono>(data, i2), taps<Int16, Mono>(data, i3), f,
                                           Steady ? envelope : envelope + j, steadyEnvelope, gains, left + j,
                                           right + j);
    }
    if (j < count)
        restOnBaseline<Quality, Int16, Mono>(r, j);
}

using voicerun::kFixedOne;
using voicerun::kFractionBits;
using voicerun::kFractionMask;
using voicerun::kPackedFrames;
using voicerun::kPassSamples;

// n samples (a multiple of four) from the frames at `base`, reading sample k at
// the fixed-point position at + k * delta over `base`.
template <int Quality, bool Int16, bool Mono, bool Steady>
inline __attribute__((always_inline)) void fixedPass(const void* base, uint64_t at, uint64_t delta, int n,
                                                     const float* envelope, __m256 steadyEnvelope, __m256 gains,
                                                     float* left, float* right) noexcept
{
    const __m256i mask = _mm256_set1_epi64x((long long) kFractionMask);
    const __m256i oneBits = _mm256_castpd_si256(_mm256_set1_pd(1.0));
    const __m256d one = _mm256_set1_pd(1.0);
    const uint64_t delta2 = 2 * delta, delta3 = 3 * delta, delta4 = 4 * delta;
    __m256i positions = _mm256_add_epi64(_mm256_set1_epi64x((long long) at),
                                         _mm256_setr_epi64x(0, (long long) delta, (long long) delta2,
                                                            (long long) delta3));
    const __m256i advance = _mm256_set1_epi64x((long long) delta4);
    for (int j = 0; j < n; j += 4)
    {
        // The fraction: its bits under the exponent of 1.0, minus 1.0 (both exact).
        const __m256d fractions = _mm256_sub_pd(
            _mm256_castsi256_pd(_mm256_or_si256(_mm256_and_si256(positions, mask), oneBits)), one);
        const __m256 f = eachTwice(_mm256_cvtpd_ps(fractions));
        positions = _mm256_add_epi64(positions, advance);
        const int64_t i0 = (int64_t) (at >> kFractionBits), i1 = (int64_t) ((at + delta) >> kFractionBits);
        const int64_t i2 = (int64_t) ((at + delta2) >> kFractionBits);
        const int64_t i3 = (int64_t) ((at + delta3) >> kFractionBits);
        at += delta4;
        finishFour<Quality, Int16, Steady>(taps<Int16, Mono>(base, i0), taps<Int16, Mono>(base, i1),
                                           taps<Int16, Mono>(base, i2), taps<Int16, Mono>(base, i3), f,
                                           Steady ? envelope : envelope + j, steadyEnvelope, gains, left + j,
                                           right + j);
    }
}

// Frames [0, frames) of `from` as packed stereo floats, mono values twice and
// int16 values scaled (the same bits as the single-sample read).
template <bool Int16, bool Mono>
inline __attribute__((always_inline)) void toPackedFloats(const void* from, int frames, float* to) noexcept
{
    const int values = Mono ? frames : 2 * frames;
    const __m256 scale = _mm256_set1_ps(voicekernel::kInt16Scale);
    int v = 0;
    for (; v + 8 <= values; v += 8)
    {
        __m256 x;
        if constexpr (Int16)
        {
            const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(static_cast<const int16_t*>(from) + v));
            x = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(raw)), scale);
        }
        else
        {
            x = _mm256_loadu_ps(static_cast<const float*>(from) + v);
        }
        if constexpr (Mono)
        {
            // { x0, x0, x1, x1 | x4, x4, x5, x5 } and { x2, x2, x3, x3 | x6, x6, x7, x7 }.
            const __m256 low = _mm256_unpacklo_ps(x, x), high = _mm256_unpackhi_ps(x, x);
            _mm256_storeu_ps(to + 2 * v, _mm256_permute2f128_ps(low, high, 0x20));
            _mm256_storeu_ps(to + 2 * v + 8, _mm256_permute2f128_ps(low, high, 0x31));
        }
        else
        {
            _mm256_storeu_ps(to + v, x);
        }
    }
    for (; v < values; ++v)
    {
        float x;
        if constexpr (Int16)
            x = static_cast<const int16_t*>(from)[v] * voicekernel::kInt16Scale;
        else
            x = static_cast<const float*>(from)[v];
        if constexpr (Mono)
            to[2 * v] = to[2 * v + 1] = x;
        else
            to[v] = x;
    }
}

template <int Quality, bool Int16, bool Mono, bool Steady>
void runFixed(const VoiceRun& r) noexcept
{
    constexpr int stride = Mono ? 1 : 2;
    // Stereo floats read in place; other data goes through packed floats.
    constexpr bool packs = Int16 || Mono;
    alignas(32) float packed[packs ? 2 * kPackedFrames : 1];
    const __m256 gains = _mm256_setr_ps(r.gainLeft, r.gainRight, r.gainLeft, r.gainRight, r.gainLeft, r.gainRight,
                                        r.gainLeft, r.gainRight);
    const __m256 steadyEnvelope = _mm256_set1_ps(r.steadyEnvelope);
    const uint64_t delta = (uint64_t) (r.step * kFixedOne);
    const int count = r.count;
    int j = 0;
    while (count - j >= 4)
    {
        const int n = (count - j) / 4 * 4 < kPassSamples ? (count - j) / 4 * 4 : kPassSamples;
        const auto [base, at, frames] = voicerun::fixedPassAt(r, j, n, delta);
        const float* envelope = r.envelope != nullptr ? r.envelope + j : nullptr;
        if (packs && frames <= kPackedFrames)
        {
            const void* from = Int16 ? (const void*) (static_cast<const int16_t*>(r.data) + base * stride)
                                     : (const void*) (static_cast<const float*>(r.data) + base * stride);
            toPackedFloats<Int16, Mono>(from, frames, packed);
            fixedPass<Quality, false, false, Steady>(packed, at, delta, n, envelope, steadyEnvelope, gains,
                                                     r.left + j, r.right + j);
        }
        else if constexpr (Int16)
        {
            fixedPass<Quality, true, Mono, Steady>(static_cast<const int16_t*>(r.data) + base * stride, at, delta, n,
                                                   envelope, steadyEnvelope, gains, r.left + j, r.right + j);
        }
        else
        {
            fixedPass<Quality, false, Mono, Steady>(static_cast<const float*>(r.data) + base * stride, at, delta, n,
                                                    envelope, steadyEnvelope, gains, r.left + j, r.right + j);
        }
        j += n;
    }
    if (j < count)
        restOnBaseline<Quality, Int16, Mono>(r, j);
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
    if (stepped && voicerun::fitsFixedPoint(r))
        steady ? runFixed<Quality, Int16, Mono, true>(r) : runFixed<Quality, Int16, Mono, false>(r);
    else if (stepped)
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
