#pragma once

// Reading a voice's sample from memory: the single-sample read and the reader
// the span loop takes for memory voices.
// Include only from the voice implementation files.

#include "engine/MVoiceRender.h"

#include <algorithm>
#include <limits>

template <int Quality, bool Int16, bool Mono>
ORVEL_VOICE_INLINE void MVoice::readMemory(double x, float& left, float& right) const noexcept
{
    using namespace voicekernel;
    const int64_t i = (int64_t) x;
    const double fraction = x - (double) i;
    Frame ym1, y0, y1, y2;
    if (i >= 1 && i + 2 <= lastFrame)
    {
        y0 = frameAt<Int16, Mono>(data, i, stride);
        if (fraction == 0.0)
        {
            left = y0.left;
            right = y0.right;
            return;
        }
        ym1 = frameAt<Int16, Mono>(data, i - 1, stride);
        y1 = frameAt<Int16, Mono>(data, i + 1, stride);
        y2 = frameAt<Int16, Mono>(data, i + 2, stride);
    }
    else
    {
        // Near the ends: frames before 0 are silent, frames past the end repeat the last one.
        if (lastFrame < 0)
        {
            left = right = 0.0f;
            return;
        }
        auto clamped = [this](int64_t n) { return frameAt<Int16, Mono>(data, std::clamp<int64_t>(n, 0, lastFrame), stride); };
        y0 = clamped(i);
        if (fraction == 0.0)
        {
            left = y0.left;
            right = y0.right;
            return;
        }
        if (i - 1 >= 0)
            ym1 = clamped(i - 1);
        y1 = clamped(i + 1);
        y2 = clamped(i + 2);
    }
    const float f = (float) fraction;
    if constexpr (Quality >= 0 && Quality <= 2)
    {
        left = interpolate<Quality>(f, ym1.left, y0.left, y1.left, y2.left);
        right = Mono ? left : interpolate<Quality>(f, ym1.right, y0.right, y1.right, y2.right);
    }
    else
    {
        left = right = 0.0f;
    }
}

template <int Quality, bool Int16, bool Mono>
struct MVoice::MemoryReader
{
    MVoice& v;
    // Copies that the span loop's stores cannot alias, so they stay in registers.
    const void* data = v.data;
    int32_t stride = v.stride;
    int64_t lastFrame = v.lastFrame;

    static constexpr bool kStreams = false;
    static constexpr bool kRuns = Quality >= 0 && Quality <= 2;
    static constexpr int kQuality = Quality;
    static constexpr bool kInt16 = Int16;
    static constexpr bool kMono = Mono;

    void read(float& l, float& r) const noexcept { v.readMemory<Quality, Int16, Mono>(v.position, l, r); }

    voicedetail::RunWindow window() const noexcept
    {
        if (data == nullptr)
            return {};
        return { data, stride, 0.0, 1.0, (double) (lastFrame - 1), std::numeric_limits<double>::infinity() };
    }
    double& cursor() noexcept { return v.position; } // unused: memory reads at the voice position

    // The same values as readMemory; away from the ends the vector kernels.
    ORVEL_VOICE_INLINE voicesimd::Lanes readLanes(double position, double) const noexcept
    {
        if constexpr (Quality >= 0 && Quality <= 2)
        {
            const int64_t i = (int64_t) position;
            const double fraction = position - (double) i;
            if (i >= 1 && i + 2 <= lastFrame && fraction != 0.0)
                return voicesimd::interpolate<Quality>((float) fraction,
                                                       voicesimd::loadTaps<Int16, Mono>(data, i, stride));
        }
        float l, r;
        v.readMemory<Quality, Int16, Mono>(position, l, r);
        return voicesimd::Lanes::of(l, r);
    }

    // Two samples, in lanes 0-1 and 2-3.
    ORVEL_VOICE_INLINE voicesimd::Lanes readTwo(double position0, double, double position1, double) const noexcept
    {
        if constexpr (Quality >= 0 && Quality <= 2)
        {
            const int64_t a = (int64_t) position0, b = (int64_t) position1;
            if ((a >= 1) & (a + 2 <= lastFrame) & (b >= 1) & (b + 2 <= lastFrame))
                return voicesimd::interpolateTwo<Quality>(
                    (float) (position0 - (double) a), voicesimd::loadTaps<Int16, Mono>(data, a, stride),
                    (float) (position1 - (double) b), voicesimd::loadTaps<Int16, Mono>(data, b, stride));
        }
        return voicesimd::lowHalves(readLanes(position0, 0.0), readLanes(position1, 0.0));
    }
};
