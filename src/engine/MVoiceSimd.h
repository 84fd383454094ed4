#pragma once

// Left and right channel of one sample in the lanes of one vector, so that a
// voice reads, interpolates and scales both channels with one instruction stream.
//
// Why the lanes equal the scalar path bit for bit: each packed SSE2 operation
// used here (add, sub, mul, int-to-float, float-to-double and back) rounds every
// lane exactly as its scalar counterpart rounds one value; the kernels in
// MVoiceKernels.h are written once for float and for StereoLanes, so both run
// the same operations in the same order; and the build contracts no
// multiply-adds. Lanes 2 and 3 carry values nobody reads.
// Compilers without SSE2 get a plain two-float type with the same interface.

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
struct StereoLanes
{
    __m128 v; // lane 0 left, lane 1 right

    static StereoLanes of(float left, float right) noexcept
    {
        return { _mm_unpacklo_ps(_mm_set_ss(left), _mm_set_ss(right)) };
    }
    static StereoLanes both(float x) noexcept { return { _mm_set1_ps(x) }; }
    float left() const noexcept { return _mm_cvtss_f32(v); }
    float right() const noexcept { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1))); }
};

inline StereoLanes operator+(StereoLanes a, StereoLanes b) noexcept { return { _mm_add_ps(a.v, b.v) }; }
inline StereoLanes operator-(StereoLanes a, StereoLanes b) noexcept { return { _mm_sub_ps(a.v, b.v) }; }
inline StereoLanes operator*(StereoLanes a, StereoLanes b) noexcept { return { _mm_mul_ps(a.v, b.v) }; }

// (float) (channel * gain) in double precision, as the scalar path computes it.
inline StereoLanes scaledByGains(StereoLanes x, double gainLeft, double gainRight) noexcept
{
    return { _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(x.v), _mm_set_pd(gainRight, gainLeft))) };
}
#else
struct StereoLanes
{
    float l, r;

    static StereoLanes of(float left, float right) noexcept { return { left, right }; }
    static StereoLanes both(float x) noexcept { return { x, x }; }
    float left() const noexcept { return l; }
    float right() const noexcept { return r; }
};

inline StereoLanes operator+(StereoLanes a, StereoLanes b) noexcept { return { a.l + b.l, a.r + b.r }; }
inline StereoLanes operator-(StereoLanes a, StereoLanes b) noexcept { return { a.l - b.l, a.r - b.r }; }
inline StereoLanes operator*(StereoLanes a, StereoLanes b) noexcept { return { a.l * b.l, a.r * b.r }; }

inline StereoLanes scaledByGains(StereoLanes x, double gainLeft, double gainRight) noexcept
{
    return { (float) (x.l * gainLeft), (float) (x.r * gainRight) };
}
#endif

inline StereoLanes operator+(StereoLanes a, float b) noexcept { return a + StereoLanes::both(b); }
inline StereoLanes operator-(StereoLanes a, float b) noexcept { return a - StereoLanes::both(b); }
inline StereoLanes operator*(StereoLanes a, float b) noexcept { return a * StereoLanes::both(b); }
inline StereoLanes operator*(float a, StereoLanes b) noexcept { return StereoLanes::both(a) * b; }

// Frames i-1 .. i+2 of an interleaved store.
struct Neighbours
{
    StereoLanes ym1, y0, y1, y2;
};

// Frame by frame: any stride, any build.
template <bool Int16, bool Mono>
inline Neighbours gatherNeighbours(const void* data, int64_t i, int32_t stride) noexcept
{
    auto at = [&](int64_t n)
    {
        const voicekernel::Frame f = voicekernel::frameAt<Int16, Mono>(data, n, stride);
        return StereoLanes::of(f.left, f.right);
    };
    return { at(i - 1), at(i), at(i + 1), at(i + 2) };
}

#if ORVEL_VOICE_SSE2
namespace detail
{
// lo = { ym1 L, ym1 R, y0 L, y0 R }, hi = { y1 L, y1 R, y2 L, y2 R }.
inline Neighbours split(__m128 lo, __m128 hi) noexcept
{
    return { { lo }, { _mm_movehl_ps(lo, lo) }, { hi }, { _mm_movehl_ps(hi, hi) } };
}

// Eight int16 values in frame order, each converted as the scalar path converts it.
inline Neighbours fromInt16(__m128i raw) noexcept
{
    const __m128 scale = _mm_set1_ps(voicekernel::kInt16Scale);
    const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(raw, raw), 16);
    const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(raw, raw), 16);
    return split(_mm_mul_ps(_mm_cvtepi32_ps(lo), scale), _mm_mul_ps(_mm_cvtepi32_ps(hi), scale));
}
} // namespace detail
#endif

// Frames i-1 .. i+2 (all four must exist). Mono and stereo stores are packed
// (stride 1 and 2): one or two loads then. A mono value fills both lanes, as
// the scalar path copies left to right.
template <bool Int16, bool Mono>
inline Neighbours loadNeighbours(const void* data, int64_t i, int32_t stride) noexcept
{
#if ORVEL_VOICE_SSE2
    using namespace detail;
    if (stride == (Mono ? 1 : 2))
    {
        const int64_t first = (i - 1) * stride;
        if constexpr (Int16)
        {
            const auto* p = reinterpret_cast<const __m128i*>(static_cast<const int16_t*>(data) + first);
            if constexpr (Mono)
            {
                const __m128i four = _mm_loadl_epi64(p);
                return fromInt16(_mm_unpacklo_epi16(four, four));
            }
            else
            {
                return fromInt16(_mm_loadu_si128(p));
            }
        }
        else
        {
            const float* p = static_cast<const float*>(data) + first;
            if constexpr (Mono)
            {
                const __m128 four = _mm_loadu_ps(p);
                return split(_mm_unpacklo_ps(four, four), _mm_unpackhi_ps(four, four));
            }
            else
            {
                return split(_mm_loadu_ps(p), _mm_loadu_ps(p + 4));
            }
        }
    }
#endif
    return gatherNeighbours<Int16, Mono>(data, i, stride);
}

template <int Quality>
inline StereoLanes interpolate(float fraction, const Neighbours& n) noexcept
{
    return voicekernel::interpolate<Quality>(StereoLanes::both(fraction), n.ym1, n.y0, n.y1, n.y2);
}
} // namespace voicesimd
