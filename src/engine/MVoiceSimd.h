#pragma once

// Stereo frames in the lanes of one vector: { left, right } of one output
// sample in lanes 0 and 1, and of the next sample in lanes 2 and 3, so that a
// voice reads, interpolates and scales both channels of two samples at once.
//
// Why the lanes equal the scalar path bit for bit: each packed SSE2 operation
// used here (add, sub, mul, int-to-float, float-to-double and back) rounds every
// lane exactly as its scalar counterpart rounds one value; the kernels in
// MVoiceKernels.h are written once for float and for Lanes, so both run the
// same operations in the same order; and the build contracts no multiply-adds.
// When a vector holds one sample, lanes 2 and 3 carry values nobody reads.
// Compilers without SSE2 get a plain four-float type with the same interface.

#include "engine/MVoiceKernels.h"

#include <cstdint>

#ifndef ORVEL_VOICE_SSE2 // defined as 0 on the command line, selects the plain type anywhere
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define ORVEL_VOICE_SSE2 1
#else
#define ORVEL_VOICE_SSE2 0
#endif
#endif
#if ORVEL_VOICE_SSE2
#include <emmintrin.h>
#endif

namespace voicesimd
{
#if ORVEL_VOICE_SSE2
struct Lanes
{
    __m128 v;

    static Lanes of(float left, float right) noexcept { return { _mm_unpacklo_ps(_mm_set_ss(left), _mm_set_ss(right)) }; }
    static Lanes all(float x) noexcept { return { _mm_set1_ps(x) }; }
    // A literal in all lanes, built from two halves: compilers then emit one
    // 16-byte constant that instructions read from memory, where a broadcast
    // may become a load and a shuffle at every use.
    static Lanes constant(float x) noexcept
    {
        const __m128 half = _mm_setr_ps(x, x, 0.0f, 0.0f);
        return { _mm_movelh_ps(half, half) };
    }
    // { a, a, b, b }: a per-sample value for both channels of two samples.
    static Lanes twice(float a, float b) noexcept
    {
        const __m128 ab = _mm_unpacklo_ps(_mm_set_ss(a), _mm_set_ss(b));
        return { _mm_unpacklo_ps(ab, ab) };
    }
    float left() const noexcept { return _mm_cvtss_f32(v); }
    float right() const noexcept { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1))); }
};

inline Lanes operator+(Lanes a, Lanes b) noexcept { return { _mm_add_ps(a.v, b.v) }; }
inline Lanes operator-(Lanes a, Lanes b) noexcept { return { _mm_sub_ps(a.v, b.v) }; }
inline Lanes operator*(Lanes a, Lanes b) noexcept { return { _mm_mul_ps(a.v, b.v) }; }

// { a0, a1, b0, b1 } and { a2, a3, b2, b3 }.
inline Lanes lowHalves(Lanes a, Lanes b) noexcept { return { _mm_movelh_ps(a.v, b.v) }; }
inline Lanes highHalves(Lanes a, Lanes b) noexcept { return { _mm_movehl_ps(b.v, a.v) }; }

// Lanes where `fraction` is zero take `whole`, the others `interpolated`.
ORVEL_VOICE_INLINE Lanes wholeWhereZero(Lanes fraction, Lanes whole, Lanes interpolated) noexcept
{
    const __m128 zero = _mm_cmpeq_ps(fraction.v, _mm_setzero_ps());
    return { _mm_or_ps(_mm_and_ps(zero, whole.v), _mm_andnot_ps(zero, interpolated.v)) };
}

// (float) (channel * gain) in double precision, as the scalar path computes it.
ORVEL_VOICE_INLINE Lanes scaledByGains(Lanes x, double gainLeft, double gainRight) noexcept
{
    return { _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(x.v), _mm_setr_pd(gainLeft, gainRight))) };
}

ORVEL_VOICE_INLINE Lanes scaledByGains(Lanes x, double left0, double right0, double left1, double right1) noexcept
{
    const __m128 first = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(x.v), _mm_setr_pd(left0, right0)));
    const __m128 second = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(x.v, x.v)), _mm_setr_pd(left1, right1)));
    return { _mm_movelh_ps(first, second) };
}

// Two samples: left to left[0], left[1]; right to right[0], right[1].
ORVEL_VOICE_INLINE void storeTwo(Lanes x, float* left, float* right) noexcept
{
    const __m128 byChannel = _mm_shuffle_ps(x.v, x.v, _MM_SHUFFLE(3, 1, 2, 0));
    _mm_storel_pi(reinterpret_cast<__m64*>(left), byChannel);
    _mm_storeh_pi(reinterpret_cast<__m64*>(right), byChannel);
}
#else
struct Lanes
{
    float x[4];

    static Lanes of(float left, float right) noexcept { return { { left, right, 0.0f, 0.0f } }; }
    static Lanes all(float v) noexcept { return { { v, v, v, v } }; }
    static Lanes constant(float v) noexcept { return all(v); }
    static Lanes twice(float a, float b) noexcept { return { { a, a, b, b } }; }
    float left() const noexcept { return x[0]; }
    float right() const noexcept { return x[1]; }
};

template <class Op>
inline Lanes eachLane(Lanes a, Lanes b, Op op) noexcept
{
    return { { op(a.x[0], b.x[0]), op(a.x[1], b.x[1]), op(a.x[2], b.x[2]), op(a.x[3], b.x[3]) } };
}
inline Lanes operator+(Lanes a, Lanes b) noexcept { return eachLane(a, b, [](float p, float q) { return p + q; }); }
inline Lanes operator-(Lanes a, Lanes b) noexcept { return eachLane(a, b, [](float p, float q) { return p - q; }); }
inline Lanes operator*(Lanes a, Lanes b) noexcept { return eachLane(a, b, [](float p, float q) { return p * q; }); }

inline Lanes lowHalves(Lanes a, Lanes b) noexcept { return { { a.x[0], a.x[1], b.x[0], b.x[1] } }; }
inline Lanes highHalves(Lanes a, Lanes b) noexcept { return { { a.x[2], a.x[3], b.x[2], b.x[3] } }; }

ORVEL_VOICE_INLINE Lanes wholeWhereZero(Lanes fraction, Lanes whole, Lanes interpolated) noexcept
{
    Lanes r;
    for (int k = 0; k < 4; ++k)
        r.x[k] = fraction.x[k] == 0.0f ? whole.x[k] : interpolated.x[k];
    return r;
}

ORVEL_VOICE_INLINE Lanes scaledByGains(Lanes x, double gainLeft, double gainRight) noexcept
{
    return { { (float) (x.x[0] * gainLeft), (float) (x.x[1] * gainRight), 0.0f, 0.0f } };
}

ORVEL_VOICE_INLINE Lanes scaledByGains(Lanes x, double left0, double right0, double left1, double right1) noexcept
{
    return { { (float) (x.x[0] * left0), (float) (x.x[1] * right0), (float) (x.x[2] * left1),
               (float) (x.x[3] * right1) } };
}

ORVEL_VOICE_INLINE void storeTwo(Lanes x, float* left, float* right) noexcept
{
    left[0] = x.x[0];
    left[1] = x.x[2];
    right[0] = x.x[1];
    right[1] = x.x[3];
}
#endif

// With the kernels' literals.
inline Lanes operator+(Lanes a, float b) noexcept { return a + Lanes::constant(b); }
inline Lanes operator-(Lanes a, float b) noexcept { return a - Lanes::constant(b); }
inline Lanes operator*(Lanes a, float b) noexcept { return a * Lanes::constant(b); }
inline Lanes operator*(float a, Lanes b) noexcept { return Lanes::constant(a) * b; }

// Frames i-1, i (lo) and i+1, i+2 (hi), each as { left, right }.
struct Taps
{
    Lanes lo, hi;
};

// Frame by frame: any stride, any build.
template <bool Int16, bool Mono>
ORVEL_VOICE_INLINE Taps gatherTaps(const void* data, int64_t i, int32_t stride) noexcept
{
    using voicekernel::frameAt;
    const auto a = frameAt<Int16, Mono>(data, i - 1, stride), b = frameAt<Int16, Mono>(data, i, stride);
    const auto c = frameAt<Int16, Mono>(data, i + 1, stride), d = frameAt<Int16, Mono>(data, i + 2, stride);
    return { lowHalves(Lanes::of(a.left, a.right), Lanes::of(b.left, b.right)),
             lowHalves(Lanes::of(c.left, c.right), Lanes::of(d.left, d.right)) };
}

#if ORVEL_VOICE_SSE2
// Eight int16 values in frame order, each converted as the scalar path converts it.
ORVEL_VOICE_INLINE Taps tapsFromInt16(__m128i raw) noexcept
{
    const __m128 scale = Lanes::constant(voicekernel::kInt16Scale).v;
    const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(raw, raw), 16);
    const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(raw, raw), 16);
    return { { _mm_mul_ps(_mm_cvtepi32_ps(lo), scale) }, { _mm_mul_ps(_mm_cvtepi32_ps(hi), scale) } };
}
#endif

// Frames i-1 .. i+2, which must all exist. Mono and stereo stores are packed
// (stride 1 and 2): one or two loads then. A mono value fills both channels,
// as the scalar path copies left to right.
template <bool Int16, bool Mono>
ORVEL_VOICE_INLINE Taps loadTaps(const void* data, int64_t i, int32_t stride) noexcept
{
#if ORVEL_VOICE_SSE2
    if (stride == (Mono ? 1 : 2))
    {
        const int64_t first = (i - 1) * stride;
        if constexpr (Int16)
        {
            const auto* p = reinterpret_cast<const __m128i*>(static_cast<const int16_t*>(data) + first);
            if constexpr (Mono)
            {
                const __m128i four = _mm_loadl_epi64(p);
                return tapsFromInt16(_mm_unpacklo_epi16(four, four));
            }
            else
            {
                return tapsFromInt16(_mm_loadu_si128(p));
            }
        }
        else
        {
            const float* p = static_cast<const float*>(data) + first;
            if constexpr (Mono)
            {
                const __m128 four = _mm_loadu_ps(p);
                return { { _mm_unpacklo_ps(four, four) }, { _mm_unpackhi_ps(four, four) } };
            }
            else
            {
                return { { _mm_loadu_ps(p) }, { _mm_loadu_ps(p + 4) } };
            }
        }
    }
#endif
    return gatherTaps<Int16, Mono>(data, i, stride);
}

// One sample at fraction f (not zero), in lanes 0 and 1.
template <int Quality>
ORVEL_VOICE_INLINE Lanes interpolate(float f, const Taps& t) noexcept
{
    return voicekernel::interpolate<Quality>(Lanes::all(f), t.lo, highHalves(t.lo, t.lo), t.hi,
                                             highHalves(t.hi, t.hi));
}

// Two samples at fractions { f0, f0, f1, f1 }; a zero fraction gives the frame
// itself, as the scalar path does.
template <int Quality>
ORVEL_VOICE_INLINE Lanes interpolateTwo(Lanes f, const Taps& a, const Taps& b) noexcept
{
    const Lanes y0 = highHalves(a.lo, b.lo);
    const Lanes y = voicekernel::interpolate<Quality>(f, lowHalves(a.lo, b.lo), y0, lowHalves(a.hi, b.hi),
                                                      highHalves(a.hi, b.hi));
    return wholeWhereZero(f, y0, y);
}

template <int Quality>
ORVEL_VOICE_INLINE Lanes interpolateTwo(float f0, const Taps& a, float f1, const Taps& b) noexcept
{
    return interpolateTwo<Quality>(Lanes::twice(f0, f1), a, b);
}
} // namespace voicesimd
