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
    // The cursor reads the run's fields through this reference, so it must not outlive the run.
    const VoiceRun& r;
#if ORVEL_VOICE_SSE2
    const __m128d start = _mm_set1_pd(r.start), step = _mm_set1_pd(r.step), origin = _mm_set1_pd(r.origin);
    // The run indices of the next two samples, kept as doubles so the position expression below
    // needs no conversion.
    __m128d index = _mm_setr_pd((double) r.first, (double) r.first + 1.0);

    ORVEL_VOICE_INLINE void two(int64_t& i0, int64_t& i1, Lanes& f) noexcept
    {
        // Uses the same operation order as one(), which is (start + index * step) - origin, so
        // each lane has the bits of the single-sample read.
        const __m128d x = _mm_sub_pd(_mm_add_pd(start, _mm_mul_pd(index, step)), origin);
        // Truncation to 32-bit integers works because stepped positions are non-negative and lie
        // below 2^31; for non-negative values truncation equals floor.
        const __m128i whole = _mm_cvttpd_epi32(x);
        // Frames are not negative here: unsigned extraction needs no sign extension.
        i0 = (uint32_t) _mm_cvtsi128_si32(whole);
        i1 = (uint32_t) _mm_cvtsi128_si32(_mm_shuffle_epi32(whole, _MM_SHUFFLE(1, 1, 1, 1)));
        // The fraction is taken in double and then rounded to float, as one() does with (float) (x
        // - i).
        const __m128 fractions = _mm_cvtpd_ps(_mm_sub_pd(x, _mm_cvtepi32_pd(whole)));
        // Repeats each sample's fraction once for each of its two channels.
        f = { _mm_unpacklo_ps(fractions, fractions) };
        index = _mm_add_pd(index, _mm_set1_pd(2.0));
    }
#else
    // Index of the next pair of samples in the portable build.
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
        // Starts at frame i-1, the first of the four taps.
        const auto* p = reinterpret_cast<const __m128i*>(static_cast<const int16_t*>(data) + (i - 1) * stride);
        __m128i raw;
        if constexpr (Mono)
        {
            // For mono, this loads four int16 frames (i-1 .. i+2), and unpacking them with
            // themselves copies each value to both channels; for stereo, the 16-byte load already
            // holds four frames of two values each.
            const __m128i four = _mm_loadl_epi64(p);
            raw = _mm_unpacklo_epi16(four, four);
        }
        else
        {
            raw = _mm_loadu_si128(p);
        }
        // Unpacking a value with itself puts a copy in the high 16 bits of each 32-bit lane, and
        // the arithmetic shift by 16 sign-extends it before the conversion to float.
        const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(raw, raw), 16);
        const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(raw, raw), 16);
        // lo holds frames i-1 and i, and hi holds frames i+1 and i+2, each with both channels.
        return { { _mm_cvtepi32_ps(lo) }, { _mm_cvtepi32_ps(hi) } };
    }
#endif
    return loadTaps<Int16, Mono>(data, i, stride);
}

template <int Quality, bool Int16, bool Mono, bool Packed, bool Stepped, bool Steady>
void runLoop(const VoiceRun& r) noexcept
{
    // True exactly when packedTaps returns unscaled int16 values, so those results get the 2^-15
    // scale once, after interpolation.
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
    // The packed load assumes consecutive values per frame, which is what Packed (stride equal to
    // the channel count) guarantees; otherwise loadTaps steps by stride.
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
    // Works on pairs of samples; an odd count leaves one sample for the tail below.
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
        // The envelope comes after the int16 scale and before the gains, keeping the single-sample
        // order of interpolate, envelope, gain.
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
        // The tail multiplies in the same order as the pairs: envelope first, then gains.
        x = x * Lanes::all(Steady ? r.steadyEnvelope : envelope[j]) * gains;
        left[j] = x.left();
        right[j] = x.right();
    }
}

#if ORVEL_VOICE_SSE2
using voicerun::kFixedOne;
using voicerun::kFractionBits;
using voicerun::kFractionMask;
using voicerun::kPackedFrames;
using voicerun::kPassSamples;

// n samples (even) from the packed frames at `base`, reading sample k at the
// fixed-point position at + k * delta over `base` (see VoiceRunKernel.h).
template <int Quality, bool Int16, bool Mono, bool Steady>
ORVEL_VOICE_INLINE void fixedPass(const void* base, uint64_t at, uint64_t delta, int n, const float* envelope,
                                  Lanes steadyEnvelope, Lanes gainsTwice, float* left, float* right) noexcept
{
    // Selects the 52 fraction bits of a fixed-point position.
    const __m128i mask = _mm_set1_epi64x((long long) kFractionMask);
    const __m128i oneBits = _mm_castpd_si128(_mm_set1_pd(1.0));
    const __m128d one = _mm_set1_pd(1.0);
    const uint64_t delta2 = 2 * delta;
    // _mm_set_epi64x lists the high lane first, so lane 0 holds at and lane 1 holds at + delta.
    __m128i positions = _mm_add_epi64(_mm_set1_epi64x((long long) at), _mm_set_epi64x((long long) delta, 0));
    const __m128i advance = _mm_set1_epi64x((long long) delta2);
    const Lanes int16Scale = Lanes::all(voicekernel::kInt16Scale);
    for (int j = 0; j < n; j += 2)
    {
        // The fraction: its bits under the exponent of 1.0, minus 1.0 (both exact).
        const __m128d fractions = _mm_sub_pd(_mm_castsi128_pd(_mm_or_si128(_mm_and_si128(positions, mask), oneBits)),
                                             one);
        const __m128 two = _mm_cvtpd_ps(fractions);
        positions = _mm_add_epi64(positions, advance);
        // The frame indices come from a scalar copy of the positions, which advances by delta2
        // just as the vector does, so both stay in step; since at is at least one frame, i0 - 1 is
        // never below base.
        const int64_t i0 = (int64_t) (at >> kFractionBits), i1 = (int64_t) ((at + delta) >> kFractionBits);
        at += delta2;
        Lanes x = interpolateTwo<Quality>(Lanes { _mm_unpacklo_ps(two, two) }, packedTaps<Int16, Mono>(base, i0),
                                          packedTaps<Int16, Mono>(base, i1));
        // Int16 here means the in-place path, where packedTaps returns unscaled values.
        if constexpr (Int16)
            x = x * int16Scale;
        x = x * (Steady ? steadyEnvelope : Lanes::twice(envelope[j], envelope[j + 1]));
        storeTwo(x * gainsTwice, left + j, right + j);
    }
}

// Frames [0, frames) of `from` as packed stereo floats, mono values twice and
// int16 values scaled (the same bits as the single-sample read).
template <bool Int16, bool Mono>
ORVEL_VOICE_INLINE void toPackedFloats(const void* from, int frames, float* to) noexcept
{
    // A mono frame holds one value and a stereo frame holds two.
    const int values = Mono ? frames : 2 * frames;
    const __m128 scale = _mm_set1_ps(voicekernel::kInt16Scale);
    auto put = [&](int v, __m128 x) ORVEL_VOICE_INLINE_LAMBDA
    {
        if constexpr (Mono)
        {
            // Each mono value is written twice, so four input values fill eight floats.
            _mm_storeu_ps(to + 2 * v, _mm_unpacklo_ps(x, x));
            _mm_storeu_ps(to + 2 * v + 4, _mm_unpackhi_ps(x, x));
        }
        else
        {
            _mm_storeu_ps(to + v, x);
        }
    };
    int v = 0;
    if constexpr (Int16)
    {
        // Eight int16 values per load, sign-extended as in packedTaps but scaled before storing,
        // because the packed buffer is read as float data.
        for (; v + 8 <= values; v += 8)
        {
            const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(static_cast<const int16_t*>(from) + v));
            const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(raw, raw), 16);
            const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(raw, raw), 16);
            put(v, _mm_mul_ps(_mm_cvtepi32_ps(lo), scale));
            put(v + 4, _mm_mul_ps(_mm_cvtepi32_ps(hi), scale));
        }
    }
    else
    {
        for (; v + 4 <= values; v += 4)
            put(v, _mm_loadu_ps(static_cast<const float*>(from) + v));
    }
    // Values left over after the last full vector, with the same scaling and duplication.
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

// Passes of an evenly stepped run over packed frames; false when the run's
// positions do not fit the fixed-point form.
template <int Quality, bool Int16, bool Mono, bool Steady>
bool runFixed(const VoiceRun& r) noexcept
{
    // On false, runPacking falls back to the double-stepped runLoop.
    if (!voicerun::fitsFixedPoint(r))
        return false;
    constexpr int stride = Mono ? 1 : 2;
    // Stereo floats read in place; other data goes through packed floats.
    constexpr bool packs = Int16 || Mono;
    // Two floats per frame, up to kPackedFrames frames; one float when stereo float data is read
    // in place.
    alignas(16) float packed[packs ? 2 * kPackedFrames : 1];
    const Lanes gains = Lanes::of(r.gainLeft, r.gainRight);
    const Lanes gainsTwice = lowHalves(gains, gains);
    const Lanes steadyEnvelope = Lanes::all(r.steadyEnvelope);
    // Exact: fitsFixedPoint requires step to be a whole number of grid units, each at least 2^-52,
    // so step * 2^52 is an integer; for example, a step of 1.5 gives 1.5 * 2^52.
    const uint64_t delta = (uint64_t) (r.step * kFixedOne);
    const int count = r.count;
    int j = 0;
    while (count - j >= 2)
    {
        // n is even and at most kPassSamples. For example, 301 samples give passes of 128, 128 and
        // 44, leaving 1 sample for the tail.
        const int n = (count - j) / 2 * 2 < kPassSamples ? (count - j) / 2 * 2 : kPassSamples;
        // Each pass is placed again from the double arithmetic, so base stays just below the pass
        // and its positions fit the integer bits.
        const auto [base, at, frames] = voicerun::fixedPassAt(r, j, n, delta);
        const float* envelope = r.envelope != nullptr ? r.envelope + j : nullptr;
        // Packs only when the pass's span fits the buffer; wider spans from larger steps read the
        // source in place.
        if (packs && frames <= kPackedFrames)
        {
            // The pointer is offset to the base frame, since positions in the pass count from
            // base.
            const void* from = Int16 ? (const void*) (static_cast<const int16_t*>(r.data) + base * stride)
                                     : (const void*) (static_cast<const float*>(r.data) + base * stride);
            toPackedFloats<Int16, Mono>(from, frames, packed);
            // The packed buffer holds stereo floats, so the pass reads it as float, non-mono data.
            fixedPass<Quality, false, false, Steady>(packed, at, delta, n, envelope, steadyEnvelope, gainsTwice,
                                                     r.left + j, r.right + j);
        }
        else if constexpr (Int16)
        {
            fixedPass<Quality, true, Mono, Steady>(static_cast<const int16_t*>(r.data) + base * stride, at, delta, n,
                                                   envelope, steadyEnvelope, gainsTwice, r.left + j, r.right + j);
        }
        else
        {
            fixedPass<Quality, false, Mono, Steady>(static_cast<const float*>(r.data) + base * stride, at, delta, n,
                                                    envelope, steadyEnvelope, gainsTwice, r.left + j, r.right + j);
        }
        j += n;
    }
    if (j < count) // the last sample through the double arithmetic, which gives the same values
        runLoop<Quality, Int16, Mono, true, true, Steady>(voicerun::runFrom(r, j));
    return true;
}
#endif

template <int Quality, bool Int16, bool Mono, bool Packed>
void runPacking(const VoiceRun& r) noexcept
{
    // Each combination selects its own runLoop instantiation, so these choices are fixed at
    // compile time rather than tested per sample.
    const bool stepped = r.frame == nullptr, steady = r.envelope == nullptr;
#if ORVEL_VOICE_SSE2
    // Fixed point applies only to packed, stepped data, and falls through when fitsFixedPoint
    // refuses the run.
    if constexpr (Packed)
        if (stepped && (steady ? runFixed<Quality, Int16, Mono, true>(r) : runFixed<Quality, Int16, Mono, false>(r)))
            return;
#endif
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
    // Packed only when each frame holds exactly the channels that are read.
    if (r.stride == (Mono ? 1 : 2))
        runPacking<Quality, Int16, Mono, true>(r);
    else
        runPacking<Quality, Int16, Mono, false>(r); // frames wider than the channels read
}

void mixSse2(const VoiceMix& m) noexcept
{
    int i = 0;
#if ORVEL_VOICE_SSE2
    // Four samples per iteration with the same product order, voice times master times pan and
    // then the add, as the scalar tail, so results do not depend on where the vector loop stops.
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

// Fills the four data kinds of one quality at their kernelIndex slots.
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
    // Starts null; the three addQuality calls below fill all twelve slots (3 qualities × 4 kinds).
    VoiceRunKernel kernels[voicerun::kKernelCount] {};
    constexpr Table()
    {
        addQuality<0>(kernels);
        addQuality<1>(kernels);
        addQuality<2>(kernels);
    }
};
// Constant-initialized, so the table holds its entries before any code runs.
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
