#pragma once

// The span loop of a voice: runs of samples handed to the vector kernels,
// everything else through renderOne, so that it gives renderOne's values.
// Include only from the voice implementation files.

#include "engine/MVoiceRender.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The span loop keeps the hot state in locals and computes exactly what
// renderOne computes, two samples per vector where it can (see MVoiceSimd.h);
// the sample at which a fade ends, and gliding voices, go through renderOne itself.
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

    // The hot state, in locals.
    struct Hot
    {
        double pos, inc, gl, gr;
        float env;
        bool attack, gainsMoving;
    };
    // What the control step of one sample gives its read and output.
    struct Control
    {
        double readPos, readInc, gl, gr;
        float env;
        bool fadeEnds, finishes, gainsSettled;
    };
    // Settled gains stay settled (their targets are fixed for the span); the
    // step that would leave them unchanged is skipped.
    Hot h { position, increment, gainLeft, gainRight, envelope, attacking,
            gainLeft != (double) k.targetLeft || gainRight != (double) k.targetRight };
    const bool release = releasing;
    const bool releaseFromZero = k.releaseCoef == 0.0f;
    const float releaseCoef = (pending || killed) ? kFastFade : k.releaseCoef;
    const float glide = glideRatio;
    const double base = baseRatio;
    const float* const bendRatio = in.bendRatio;
    const float* const bendMoving = in.bendMoving;
    const float* const lfoValue = in.lfoValue;
    const float lfoDepth = in.lfoDepth;
    const int32_t lfoDest = in.lfoDest;
    const bool lfoOn = lfoDepth > 0.0f;
    // Settled gains equal their float targets: the exact double product of two
    // floats rounds to the float product, so one float multiply gives the same.
    const voicesimd::Lanes targets = voicesimd::Lanes::of(k.targetLeft, k.targetRight);
    const voicesimd::Lanes targetsTwice = voicesimd::lowHalves(targets, targets);
    Reader frames = reader; // a local copy: the stores below cannot alias its fields
    auto writeBack = [&]
    {
        position = h.pos;
        increment = h.inc;
        gainLeft = h.gl;
        gainRight = h.gr;
        envelope = h.env;
        attacking = h.attack;
    };

    // Envelope, gains, pitch and position of sample s, in renderOne's order
    // (the read, which comes between, depends only on readPos and readInc).
    // Leaves `t` untouched when the fade ends at s.
    auto step = [&](Hot& t, int s) ORVEL_VOICE_INLINE_LAMBDA -> Control
    {
        Control c;
        float e = t.env;
        if (release)
        {
            if (releaseFromZero)
                e = 0.0f;
            e += (kReleaseTarget - e) * releaseCoef;
            if (e <= 0.0f)
            {
                c.fadeEnds = true;
                return c;
            }
        }
        else if (t.attack)
        {
            e += (kAttackTarget - e) * k.attackCoef;
            if (e > 1.0f)
            {
                e = 1.0f;
                t.attack = false;
            }
        }
        else if (k.decayCoef != 0.0f)
        {
            e += (k.sustainGain - e) * k.decayCoef;
        }
        t.env = c.env = e;
        c.fadeEnds = false;
        c.readPos = t.pos;
        c.readInc = t.inc;

        if (t.gainsMoving)
        {
            voicedetail::smoothGain(t.gl, k.targetLeft);
            voicedetail::smoothGain(t.gr, k.targetRight);
            t.gainsMoving = t.gl != (double) k.targetLeft || t.gr != (double) k.targetRight;
        }
        c.gl = t.gl;
        c.gr = t.gr;
        c.gainsSettled = !t.gainsMoving;

        if (bendMoving[s] != 0.0f || lfoOn)
        {
            float ratio = bendRatio[s] * glide;
            if (lfoDest == 1)
                ratio *= semitonesToRatio(lfoValue[s] * lfoDepth);
            t.inc = base * ratio;
        }

        double next = t.pos + t.inc;
        if (k.loopUntilEnd && next >= k.loopEnd)
            next = k.loopStart + (next - k.loopEnd);
        t.pos = next;
        c.finishes = next >= k.sampleEnd;
        return c;
    };

    // A run of plain samples (no fade end, end of sample, loop wrap or change of
    // block, gains settled): the control values of the whole run first, each in
    // a short loop of its own, then the kernel over the run. Exactly the values
    // of `step` and the reads below; returns how many samples it rendered.
    const double endBefore = k.loopUntilEnd ? std::min(k.loopEnd, k.sampleEnd) : k.sampleEnd;
    // Only qualities with runs have a kernel.
    const VoiceRunKernel runKernel =
        Reader::kRuns ? voicerun::kernel(Reader::kQuality, Reader::kInt16, Reader::kMono) : nullptr;
    const bool pitchSteady = in.bendSteady && !lfoOn;
    auto plainChunk = [&](int s, int available) ORVEL_VOICE_INLINE_LAMBDA -> int
    {
        const voicedetail::RunWindow w = frames.window();
        if (w.data == nullptr)
            return 0;
        // A settled envelope (sustain, or a decay at its goal) keeps its value
        // for the whole run: the kernel takes it as one value.
        float e = h.env;
        bool attack = h.attack;
        const bool settled = !release && !attack
                          && (k.decayCoef == 0.0f || e + (k.sustainGain - e) * k.decayCoef == e);
        // Runs that fill the arrays below are at most a chunk long; a run whose
        // kernel needs none of them goes as far as it can.
        int most = pitchSteady && settled ? available : std::min(available, voicedetail::kRunChunk);
        // Per sample: frame and fraction of the read, envelope; and what a cut
        // run rolls back to (position, increment, stream position).
        alignas(32) int64_t frame[voicedetail::kRunChunk];
        alignas(32) float fraction[voicedetail::kRunChunk];
        alignas(32) float env[voicedetail::kRunChunk];
        double posAt[voicedetail::kRunChunk], incAt[voicedetail::kRunChunk], cursorAt[voicedetail::kRunChunk];
        // The frame and fraction of a read (the conversions sit beside the
        // position's chain of additions, where they cost no time).
        auto split = [&](int at, double x) ORVEL_VOICE_INLINE_LAMBDA
        {
            const int64_t i = (int64_t) x;
            frame[at] = i;
            fraction[at] = (float) (x - (double) i);
        };

        // Pitch and position; the read position is the one before the advance.
        double pos = h.pos, inc = h.inc;
        double cursor = 0.0;
        if constexpr (Reader::kStreams)
            cursor = frames.cursor();
        const double readFrom = w.readFrom, readBelow = w.readBelow, origin = w.origin;
        const double advanceBelow = w.advanceBelow, end = endBefore;
        int n = 0;
        // With a steady pitch the positions of the run have a closed form (see
        // EvenSteps.h): the limits give the run's length directly and no sample
        // waits for the previous one's position.
        bool stepped = false, inKernel = false;
        evensteps::Steps posSteps, cursorSteps;
        if (pitchSteady)
        {
            posSteps = evensteps::of(pos, inc, most);
            cursorSteps = posSteps;
            if constexpr (Reader::kStreams)
                cursorSteps = evensteps::of(cursor, inc, most);
            const evensteps::Steps& readSteps = Reader::kStreams ? cursorSteps : posSteps;
            stepped = posSteps.reach > 0 && cursorSteps.reach > 0;
            if (stepped)
            {
                n = readSteps.start >= readFrom ? std::min(posSteps.reach, cursorSteps.reach) : 0;
                n = evensteps::leadingBelow(readSteps, readBelow, 0, n);
                n = evensteps::leadingBelow(posSteps, end, 1, n);
                if constexpr (Reader::kStreams)
                    n = evensteps::leadingBelow(cursorSteps, advanceBelow, 1, n);
                // The kernel splits reads below 2^31 frames itself.
                inKernel = n > 0 && readSteps.at(n - 1) - origin < 2147483647.0;
                if (!inKernel)
                {
                    n = std::min(n, voicedetail::kRunChunk);
                    voicedetail::splitSteps(readSteps, origin, n, frame, fraction);
                }
                pos = posSteps.at(n);
                cursor = cursorSteps.at(n);
            }
        }
        most = std::min(most, voicedetail::kRunChunk);
        if (!stepped)
        {
            // With a steady pitch mostly a position about to enter the next
            // binade: a few steps take it there, and the next run has its
            // closed form again.
            if (pitchSteady && pos >= 1.0 && (!Reader::kStreams || cursor >= 1.0))
                most = std::min(most, 4);
            for (; n < most; ++n)
            {
                const double readAt = Reader::kStreams ? cursor : pos;
                if (!(readAt >= readFrom) || !(readAt < readBelow))
                    break;
                double nextInc = inc;
                if (!pitchSteady && (bendMoving[s + n] != 0.0f || lfoOn))
                {
                    float ratio = bendRatio[s + n] * glide;
                    if (lfoDest == 1)
                        ratio *= semitonesToRatio(lfoValue[s + n] * lfoDepth);
                    nextInc = base * ratio;
                }
                const double next = pos + nextInc;
                if (!(next < end))
                    break;
                if constexpr (Reader::kStreams)
                {
                    // The stream advances by the increment of the read.
                    const double advanced = cursor + inc;
                    if (!(advanced < advanceBelow))
                        break;
                    cursorAt[n] = cursor;
                    cursor = advanced;
                }
                split(n, readAt - origin);
                posAt[n] = pos;
                incAt[n] = inc;
                pos = next;
                inc = nextInc;
            }
        }

        // Envelope; a fade that ends cuts the run before that sample.
        int plain = n;
        if (settled)
        {
        }
        else if (release)
        {
            plain = 0;
            if (!releaseFromZero)
                for (; plain < n; ++plain)
                {
                    e += (kReleaseTarget - e) * releaseCoef;
                    if (e <= 0.0f)
                        break;
                    env[plain] = e;
                }
        }
        else
        {
            int m = 0;
            for (; m < n && attack; ++m)
            {
                e += (kAttackTarget - e) * k.attackCoef;
                if (e > 1.0f)
                {
                    e = 1.0f;
                    attack = false;
                }
                env[m] = e;
            }
            if (k.decayCoef != 0.0f)
                for (; m < n; ++m)
                {
                    const float next = e + (k.sustainGain - e) * k.decayCoef;
                    env[m] = next;
                    if (next == e)
                    {
                        ++m; // settled: every further step gives the same value
                        break;
                    }
                    e = next;
                }
            voicedetail::fill(env + m, n - m, e);
        }
        if (plain == 0)
            return 0;
        if (plain < n && stepped)
        {
            pos = posSteps.at(plain);
            cursor = cursorSteps.at(plain);
        }
        else if (plain < n)
        {
            pos = posAt[plain];
            inc = incAt[plain];
            cursor = cursorAt[plain];
        }
        h.pos = pos;
        h.inc = inc;
        h.env = settled ? e : env[plain - 1];
        h.attack = attack;
        if constexpr (Reader::kStreams)
            frames.cursor() = cursor;

        const evensteps::Steps& readSteps = Reader::kStreams ? cursorSteps : posSteps;
        const VoiceRun run { w.data,
                             w.stride,
                             inKernel ? nullptr : frame,
                             fraction,
                             readSteps.start,
                             readSteps.step,
                             origin,
                             0,
                             settled ? nullptr : env,
                             e,
                             k.targetLeft,
                             k.targetRight,
                             plain,
                             left + s,
                             right + s };
        runKernel(run);
        return plain;
    };

    int s = 0;
    while (s < count)
    {
        if constexpr (Reader::kRuns)
        {
            if (!h.gainsMoving)
            {
                // Runs until one cannot start: a run may also end early where its
                // positions' closed form ends, and the next run goes on from there.
                while (s < count)
                {
                    const int done = plainChunk(s, count - s);
                    if (done == 0)
                        break;
                    s += done;
                }
                if (s >= count)
                    break;
            }
        }

        // Two samples at once unless the fade ends or the voice finishes at the first.
        if (s + 1 < count)
        {
            Hot t = h;
            const Control c0 = step(t, s);
            if (!c0.fadeEnds && !c0.finishes)
            {
                const Control c1 = step(t, s + 1);
                if (!c1.fadeEnds)
                {
                    h = t;
                    voicesimd::Lanes x = frames.readTwo(c0.readPos, c0.readInc, c1.readPos, c1.readInc);
                    x = x * voicesimd::Lanes::twice(c0.env, c1.env);
                    x = c0.gainsSettled ? x * targetsTwice : voicesimd::scaledByGains(x, c0.gl, c0.gr, c1.gl, c1.gr);
                    voicesimd::storeTwo(x, left + s, right + s);
                    s += 2;
                    if (c1.finishes)
                    {
                        writeBack();
                        finish();
                        if (!active)
                            left[s - 1] = right[s - 1] = 0.0f;
                        return s;
                    }
                    continue;
                }
            }
        }

        const Control c = step(h, s);
        if (c.fadeEnds)
        {
            // The fade ends here: renderOne finishes the voice and may start its pending note.
            writeBack();
            float l, r;
            const bool on = renderOne(frames, k, bendRatio[s], bendMoving[s] != 0.0f, lfoValue[s], lfoDepth,
                                      lfoDest, l, r);
            left[s] = on ? l : 0.0f;
            right[s] = on ? r : 0.0f;
            return s + 1;
        }
        voicesimd::Lanes x = frames.readLanes(c.readPos, c.readInc);
        x = x * voicesimd::Lanes::all(c.env);
        x = c.gainsSettled ? x * targets : voicesimd::scaledByGains(x, c.gl, c.gr);
        if (c.finishes)
        {
            writeBack();
            finish();
            left[s] = active ? x.left() : 0.0f;
            right[s] = active ? x.right() : 0.0f;
            return s + 1;
        }
        left[s] = x.left();
        right[s] = x.right();
        ++s;
    }
    writeBack();
    return count;
}
