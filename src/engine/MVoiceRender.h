#pragma once

// The per-sample body of a voice, shared by MVoice::render, the span loops of
// MVoice and MDSVoice, so that all of them produce the same values.
// Include only from the voice implementation files.

#include "engine/EvenSteps.h"
#include "engine/MVoice.h"
#include "engine/MVoiceKernels.h"
#include "engine/MVoiceSimd.h"
#include "engine/PitchTables.h"
#include "engine/VoiceRunKernel.h"
#include "model/SampleZone.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
// Where a reader can serve a run of samples from one block of frames: reader
// positions in [readFrom, readBelow) have all four frames inside `data`, at
// frame (position - origin). A streaming reader also stays in that block while
// its position is below advanceBelow. No `data`: no run can start here.
struct RunWindow
{
    const void* data = nullptr;
    int32_t stride = 2;
    double origin = 0.0;
    double readFrom = 0.0, readBelow = 0.0;
    double advanceBelow = 0.0;
};

// Samples per pass of the run loops: their per-sample values stay in the cache.
constexpr int kRunChunk = 64;

inline void fill(float* to, int count, float value) noexcept
{
    int i = 0;
#if ORVEL_VOICE_SSE2
    const __m128 four = _mm_set1_ps(value);
    for (; i + 3 < count; i += 4)
        _mm_storeu_ps(to + i, four);
#endif
    for (; i < count; ++i)
        to[i] = value;
}

// Frame and fraction of the reads at s.at(k) - origin for k < count (each at
// least 0), rounded as a single read rounds them.
inline void splitSteps(const evensteps::Steps& s, double origin, int count, int64_t* frame, float* fraction) noexcept
{
    int k = 0;
#if ORVEL_VOICE_SSE2
    // Below 2^31 frames two at a time, through 32-bit integers.
    if (count > 1 && s.at(count - 1) - origin < 2147483647.0)
    {
        const __m128d start = _mm_set1_pd(s.start), step = _mm_set1_pd(s.step), from = _mm_set1_pd(origin);
        const __m128d two = _mm_set1_pd(2.0);
        __m128d index = _mm_setr_pd(0.0, 1.0);
        for (; k + 1 < count; k += 2)
        {
            const __m128d x = _mm_sub_pd(_mm_add_pd(start, _mm_mul_pd(index, step)), from);
            const __m128i whole = _mm_cvttpd_epi32(x);
            const __m128 f = _mm_cvtpd_ps(_mm_sub_pd(x, _mm_cvtepi32_pd(whole)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(frame + k), _mm_unpacklo_epi32(whole, _mm_setzero_si128()));
            _mm_storel_pi(reinterpret_cast<__m64*>(fraction + k), f);
            index = _mm_add_pd(index, two);
        }
    }
#endif
    for (; k < count; ++k)
    {
        const double x = s.at(k) - origin;
        const int64_t i = (int64_t) x;
        frame[k] = i;
        fraction[k] = (float) (x - (double) i);
    }
}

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

// Reads through the virtual readInterpolated (used by render and by qualities
// without a specialised loop).
struct VirtualReader
{
    MVoice& v;
    void read(float& l, float& r) noexcept { v.readInterpolated(v.playPosition(), l, r); }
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
