#pragma once

#include <cstdint>

// The three interpolation kernels of the voices, on four neighbouring values
// y[-1], y[0], y[1], y[2] at fraction f (0 < f < 1). Inline so that the span
// loops specialise on them and the single-sample path computes the same values.
//
// T is float, or a vector type whose lanes carry channels (see MVoiceSimd.h)
// with the same arithmetic operators: one written order of operations serves
// both, so that each lane equals the scalar result bit for bit.
// The per-sample pieces must inline into the span loops.
#if defined(_MSC_VER)
#define ORVEL_VOICE_INLINE __forceinline
#define ORVEL_VOICE_INLINE_LAMBDA [[msvc::forceinline]]
#else
#define ORVEL_VOICE_INLINE inline __attribute__((always_inline))
#define ORVEL_VOICE_INLINE_LAMBDA __attribute__((always_inline))
#endif

namespace voicekernel
{
constexpr float kInt16Scale = 1.0f / 32768.0f;

template <class T>
ORVEL_VOICE_INLINE T linear(T f, T, T y0, T y1, T) noexcept
{
    return y0 + (y1 - y0) * f;
}

// 4-point cubic Hermite (Catmull-Rom).
template <class T>
ORVEL_VOICE_INLINE T hermite(T f, T ym1, T y0, T y1, T y2) noexcept
{
    return ((((y0 - y1) * 3.0f - ym1 + y2) * 0.5f * f + (2.0f * y1 + ym1) - (5.0f * y0 + y2) * 0.5f) * f
            + (y1 - ym1) * 0.5f) * f + y0;
}

// 4-point, 3rd-order polynomial fitted for 2x oversampled material.
template <class T>
ORVEL_VOICE_INLINE T optimal(T f, T ym1, T y0, T y1, T y2) noexcept
{
    const T z = f - 0.5f;
    const T e1 = y1 + y0, o1 = y1 - y0;
    const T e2 = y2 + ym1, o2 = y2 - ym1;
    const T c0 = e1 * 0.45868972f + e2 * 0.04131402f;
    const T c1 = o1 * 0.48068026f + o2 * 0.17577925f;
    const T c2 = e1 * -0.246185f + e2 * 0.24614027f;
    const T c3 = o1 * -0.36030924f + o2 * 0.10174986f;
    return ((c3 * z + c2) * z + c1) * z + c0;
}

template <int Quality, class T>
ORVEL_VOICE_INLINE T interpolate(T f, T ym1, T y0, T y1, T y2) noexcept
{
    if constexpr (Quality == 0)
        return linear(f, ym1, y0, y1, y2);
    else if constexpr (Quality == 1)
        return hermite(f, ym1, y0, y1, y2);
    else
        return optimal(f, ym1, y0, y1, y2);
}

// Any quality outside 0..2 interpolates to silence.
inline float interpolate(int quality, float f, float ym1, float y0, float y1, float y2) noexcept
{
    switch (quality)
    {
        case 0: return linear(f, ym1, y0, y1, y2);
        case 1: return hermite(f, ym1, y0, y1, y2);
        case 2: return optimal(f, ym1, y0, y1, y2);
        default: return 0.0f;
    }
}

template <bool Int16>
inline float sampleAt(const void* data, int64_t index) noexcept
{
    if constexpr (Int16)
        return static_cast<const int16_t*>(data)[index] * kInt16Scale;
    else
        return static_cast<const float*>(data)[index];
}

inline float sampleAt(bool int16, const void* data, int64_t index) noexcept
{
    return int16 ? sampleAt<true>(data, index) : sampleAt<false>(data, index);
}

// Stereo frame: left and right from an interleaved store; mono gives one value twice.
struct Frame
{
    float left = 0.0f, right = 0.0f;
};

template <bool Int16, bool Mono>
inline Frame frameAt(const void* data, int64_t frame, int32_t stride) noexcept
{
    const int64_t base = frame * stride;
    const float l = sampleAt<Int16>(data, base);
    return { l, Mono ? l : sampleAt<Int16>(data, base + 1) };
}
} // namespace voicekernel
