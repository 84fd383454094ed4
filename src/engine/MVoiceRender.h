#pragma once

// The per-sample body of a voice, shared by MVoice::render, the span loops of
// MVoice and MDSVoice, so that all of them produce the same values.
// Include only from the voice implementation files.

#include "engine/MVoice.h"
#include "engine/MVoiceKernels.h"
#include "engine/MVoiceSimd.h"
#include "engine/PitchTables.h"
#include "model/SampleZone.h"

#include <algorithm>
#include <cmath>

// The per-sample pieces must inline into the span loops.
#if defined(_MSC_VER)
#define ORVEL_VOICE_INLINE __forceinline
#else
#define ORVEL_VOICE_INLINE inline __attribute__((always_inline))
#endif

namespace voiceconst
{
// Overshooting targets: an exponential segment reaches 1 (attack) or 0
// (release) after one time constant.
constexpr float kAttackTarget = 1.5873016f;
constexpr float kReleaseTarget = -0.5873016f;
// Fast fade of killed and stolen voices: a few hundred samples.
constexpr float kFastFade = 0.02242f;
constexpr double kGainStep = 0.01;
} // namespace voiceconst

// Zone and voice values that stay fixed while a span renders. Reloaded when the
// voice starts its pending note inside the span.
struct MVoice::SpanConstants
{
    float attackCoef, decayCoef, releaseCoef, sustainGain;
    float targetLeft, targetRight;
    bool loopUntilEnd;
    double loopStart, loopEnd, sampleEnd;
};

inline void MVoice::loadConstants(SpanConstants& k) const noexcept
{
    const SampleZone& z = *currentZone;
    k.attackCoef = z.attackCoef;
    k.decayCoef = z.decayCoef;
    k.releaseCoef = z.releaseCoef;
    k.sustainGain = z.sustainGain;
    k.targetLeft = z.panLeft * z.gainLinear * velocityGain;
    k.targetRight = z.panRight * z.gainLinear * velocityGain;
    k.loopUntilEnd = z.params.loopMode == 2;
    k.loopStart = (double) z.params.loopStart;
    k.loopEnd = (double) z.params.loopEnd;
    k.sampleEnd = (double) z.params.sampleEnd;
}

inline void MVoice::updateIncrement(float bend, float lfo, float lfoDepth, int32_t lfoDest) noexcept
{
    float r = bend * glideRatio;
    if (lfoDest == 1)
        r *= semitonesToRatio(lfo * lfoDepth);
    increment = baseRatio * r;
}

namespace voicedetail
{
inline void smoothGain(double& gain, float target) noexcept
{
    const double distance = (double) target - gain;
    if (std::fabs(distance) < voiceconst::kGainStep)
        gain = target;
    else
        gain += distance > 0.0 ? voiceconst::kGainStep : -voiceconst::kGainStep;
}
} // namespace voicedetail

template <class Reader>
ORVEL_VOICE_INLINE bool MVoice::renderOne(Reader& reader, const SpanConstants& constants, float bend, bool bendIsMoving,
                              float lfo, float lfoDepth, int32_t lfoDest, float& left,
                              float& right) noexcept
{
    using namespace voiceconst;
    if (!active)
        return false;

    const SpanConstants* k = &constants;
    SpanConstants restarted;
    float l = 0.0f, r = 0.0f;
    reader.read(l, r);

    // Envelope (the same steps as stepEnvelope).
    if (releasing)
    {
        if (k->releaseCoef == 0.0f)
            envelope = 0.0f;
        const float c = (pending || killed) ? kFastFade : k->releaseCoef;
        envelope += (kReleaseTarget - envelope) * c;
        if (envelope <= 0.0f)
        {
            finish();
            if (active) // the pending note started at this very sample
            {
                loadConstants(restarted);
                k = &restarted;
            }
        }
    }
    else if (attacking)
    {
        envelope += (kAttackTarget - envelope) * k->attackCoef;
        if (envelope > 1.0f)
        {
            envelope = 1.0f;
            attacking = false;
        }
    }
    else if (k->decayCoef != 0.0f)
    {
        envelope += (k->sustainGain - envelope) * k->decayCoef;
    }
    l *= envelope;
    r *= envelope;

    voicedetail::smoothGain(gainLeft, k->targetLeft);
    voicedetail::smoothGain(gainRight, k->targetRight);
    l = (float) (l * gainLeft);
    r = (float) (r * gainRight);

    if (glideTime > 0.0f)
    {
        if (std::fabs(glideStep) > std::fabs(glideTarget - glideRatio))
            glideRatio = glideTarget;
        else
            glideRatio += glideStep;
        updateIncrement(bend, lfo, lfoDepth, lfoDest);
    }
    else if (bendIsMoving || lfoDepth > 0.0f)
    {
        updateIncrement(bend, lfo, lfoDepth, lfoDest);
    }

    double next = position + increment;
    if (k->loopUntilEnd && next >= k->loopEnd)
        next = k->loopStart + (next - k->loopEnd);
    position = next;
    if (next >= k->sampleEnd)
        finish();

    left = l;
    right = r;
    return active;
}

// The span loop keeps the hot state in locals and computes exactly what
// renderOne computes; the samples that finish the voice, and gliding voices,
// go through renderOne itself.
template <class Reader>
inline int MVoice::renderLoop(Reader& reader, const VoiceSpanInput& in, int count, float* left,
                              float* right) noexcept
{
    using namespace voiceconst;
    if (!active)
        return 0;
    SpanConstants k;
    loadConstants(k);

    if (glideTime > 0.0f)
    {
        const uint32_t finishes = finishSerial;
        for (int s = 0; s < count; ++s)
        {
            float l, r;
            const bool on = renderOne(reader, k, in.bendRatio[s], in.bendMoving[s] != 0.0f, in.lfoValue[s],
                                      in.lfoDepth, in.lfoDest, l, r);
            left[s] = on ? l : 0.0f;
            right[s] = on ? r : 0.0f;
            if (finishSerial != finishes)
                return s + 1;
        }
        return count;
    }

    double pos = position, inc = increment, gl = gainLeft, gr = gainRight;
    float env = envelope;
    bool attack = attacking;
    const bool release = releasing;
    const bool releaseFromZero = k.releaseCoef == 0.0f;
    const float releaseCoef = (pending || killed) ? kFastFade : k.releaseCoef;
    const float glide = glideRatio;
    const double base = baseRatio;
    const float lfoDepth = in.lfoDepth;
    const int32_t lfoDest = in.lfoDest;
    const bool lfoOn = lfoDepth > 0.0f;
    auto writeBack = [&]
    {
        position = pos;
        increment = inc;
        gainLeft = gl;
        gainRight = gr;
        envelope = env;
        attacking = attack;
    };

    for (int s = 0; s < count; ++s)
    {
        float e = env;
        if (release)
        {
            if (releaseFromZero)
                e = 0.0f;
            e += (kReleaseTarget - e) * releaseCoef;
            if (e <= 0.0f)
            {
                // The fade ends here: renderOne finishes the voice and may start its pending note.
                writeBack();
                float l, r;
                const bool on = renderOne(reader, k, in.bendRatio[s], in.bendMoving[s] != 0.0f, in.lfoValue[s],
                                          lfoDepth, lfoDest, l, r);
                left[s] = on ? l : 0.0f;
                right[s] = on ? r : 0.0f;
                return s + 1;
            }
        }
        else if (attack)
        {
            e += (kAttackTarget - e) * k.attackCoef;
            if (e > 1.0f)
            {
                e = 1.0f;
                attack = false;
            }
        }
        else if (k.decayCoef != 0.0f)
        {
            e += (k.sustainGain - e) * k.decayCoef;
        }
        env = e;

        voicesimd::StereoLanes x = reader.readLanes(pos, inc);
        x = x * env;
        voicedetail::smoothGain(gl, k.targetLeft);
        voicedetail::smoothGain(gr, k.targetRight);
        x = voicesimd::scaledByGains(x, gl, gr);

        if (in.bendMoving[s] != 0.0f || lfoOn)
        {
            float ratio = in.bendRatio[s] * glide;
            if (lfoDest == 1)
                ratio *= semitonesToRatio(in.lfoValue[s] * lfoDepth);
            inc = base * ratio;
        }

        double next = pos + inc;
        if (k.loopUntilEnd && next >= k.loopEnd)
            next = k.loopStart + (next - k.loopEnd);
        pos = next;
        if (next >= k.sampleEnd)
        {
            writeBack();
            finish();
            left[s] = active ? x.left() : 0.0f;
            right[s] = active ? x.right() : 0.0f;
            return s + 1;
        }
        left[s] = x.left();
        right[s] = x.right();
    }
    writeBack();
    return count;
}

// Reads through the virtual readInterpolated (used by render and by qualities
// without a specialised loop).
struct VirtualReader
{
    MVoice& v;
    void read(float& l, float& r) noexcept { v.readInterpolated(v.playPosition(), l, r); }
};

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
    void read(float& l, float& r) const noexcept { v.readMemory<Quality, Int16, Mono>(v.position, l, r); }
    // The same values as readMemory, both channels at once away from the ends.
    voicesimd::StereoLanes readLanes(double position, double) const noexcept
    {
        if constexpr (Quality >= 0 && Quality <= 2)
        {
            const int64_t i = (int64_t) position;
            const double fraction = position - (double) i;
            if (i >= 1 && i + 2 <= v.lastFrame && fraction != 0.0)
                return voicesimd::interpolate<Quality>((float) fraction,
                                                       voicesimd::loadNeighbours<Int16, Mono>(v.data, i, v.stride));
        }
        float l, r;
        v.readMemory<Quality, Int16, Mono>(position, l, r);
        return voicesimd::StereoLanes::of(l, r);
    }
};

// Calls fn.template operator()<Quality, Int16, Mono>() for the runtime triple;
// qualities outside 0..2 map to 3 (silent interpolation).
template <class Fn>
inline decltype(auto) dispatchVoiceKind(int quality, bool int16, bool mono, Fn&& fn)
{
    auto withQuality = [&]<bool I16, bool M>() -> decltype(auto)
    {
        switch (quality)
        {
            case 0: return fn.template operator()<0, I16, M>();
            case 1: return fn.template operator()<1, I16, M>();
            case 2: return fn.template operator()<2, I16, M>();
            default: return fn.template operator()<3, I16, M>();
        }
    };
    if (int16)
        return mono ? withQuality.template operator()<true, true>() : withQuality.template operator()<true, false>();
    return mono ? withQuality.template operator()<false, true>() : withQuality.template operator()<false, false>();
}
