/*
 * A voice that plays one zone from memory. start copies the zone's format, gains and pitch into
 * the voice, binds its stored frames and sets up glide. render (one sample) and renderSpan (many)
 * then read interpolated frames through readers specialised on quality, sample type and channel
 * layout. stepEnvelope runs attack, decay toward sustain and release until finish. A stolen voice
 * keeps the new note as pending, fades quickly, and finish starts that note.
 */
#include "engine/MVoice.h"

#include "engine/MSoundFile.h"
#include "engine/MVoiceMemoryReader.h"
#include "engine/MVoiceRender.h"
#include "engine/MVoiceRenderLoop.h"
#include "engine/VelocityCurves.h"
#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"

#include <algorithm>
#include <cmath>

namespace
{
// Rate of a zone whose sample has no source (zones built in memory).
constexpr int kDefaultSourceRate = 44100;

// From the zone's copy of the source format: the source itself may be
// re-parsing on the streaming thread.
int sourceRate(const SampleZone* z) noexcept
{
    // A zero or negative rate, as in zones with no source, falls back to 44100.
    return z->sourceRate > 0 ? z->sourceRate : kDefaultSourceRate;
}

int sourceStride(const SampleZone* z) noexcept
{
    // Mono zones store one value per frame. Any other zone uses at least two, even if
    // sourceChannels reports fewer.
    if (z->mono)
        return 1;
    return std::max(2, (int) z->sourceChannels);
}
} // namespace

MVoice::MVoice(MInstrument* owner) : instrument(owner)
{
    voicerun::activePath(); // detects the processor here rather than on the audio thread
}

MVoice::~MVoice() = default;

void MVoice::bindZoneData(const SampleZone* z, int64_t maxFrames) noexcept
{
    stride = sourceStride(z);
    int16Data = z->int16Data;
    const size_t values = int16Data ? z->data16.size() : z->dataFloat.size();
    data = int16Data ? (const void*) z->data16.data() : (const void*) z->dataFloat.data();
    // Frames are limited by both storedFrames and the values actually held. For example, 1000
    // values at stride 2 allow at most 500 frames.
    int64_t frames = std::min<int64_t>(z->storedFrames, (int64_t) (values / (size_t) stride));
    // A positive maxFrames caps reading at the streamed buffer length.
    if (maxFrames > 0)
        frames = std::min(frames, maxFrames);
    // An empty store gives -1, which the readers turn into silence.
    lastFrame = frames - 1;
}

bool MVoice::start(SampleZone* z, int n, int velocity, int c) noexcept
{
    if (z == nullptr)
        return false;
    // While a stolen voice is fading, the new note is only recorded; finish starts it.
    if (pending)
    {
        pendingZone = z;
        pendingNote = (uint8_t) n;
        pendingVelocity = (uint8_t) velocity;
        pendingChannel = (uint8_t) c;
        return false;
    }

    const InstrumentParams& ip = instrument->params;
    const float outputRate = instrument->getSampleRate();
    previousLeft = previousRight = 0.0f;

    // An active voice is retriggered legato: zone, position and gains stay, and only the glide
    // target moves.
    const bool retrigger = active;
    if (!retrigger)
    {
        currentZone = z;
        mono = z->mono;
        streamed = ip.activeDfd != 0;
        bufferFrames = ip.activeBufferSize;
        quality = ip.resample;
        bindZoneData(z, streamed ? bufferFrames : 0);

        position = (double) z->params.sampleStart;
        envelope = 0.0f;
        killed = false;
        increment = 1.0;
        currentNote = firstNote = (uint8_t) n;
        glideRatio = 1.0f;

        // Example: a 48000 Hz source at 44100 output plays at about 1.088 source frames per output
        // sample.
        const double rate = (double) sourceRate(z) / outputRate;

        const float k = velocityCurve(ip.velCurve, velocity);
        // Summed as floats: damaged files may hold ranges whose integer sum overflows.
        const float db = (float) ip.ampRangeLow + k * std::fabs((float) ip.ampRangeLow + (float) ip.ampRangeHigh);
        velocityGain = z->params.staticVel != 0 ? 1.0f : dbToGain(db);
        gainLeft = z->panLeft * z->gainLinear * velocityGain;
        gainRight = z->panRight * z->gainLinear * velocityGain;

        const float groupTune = z->group() != nullptr ? z->group()->params.tune : 0.0f;
        // Group tune is in semitones and zone tune in hundredths of one. For example, group 2 and
        // zone 50 give 2.5 semitones.
        float semitones = (groupTune * 100.0f + z->params.tune) / 100.0f;
        if (z->params.staticPitch == 0)
            semitones += (float) n - (float) z->params.rootNote; // a damaged root would overflow an int difference
        baseRatio = semitonesToRatio(semitones) * rate;
    }

    glideTime = ip.voiceMode != 0 ? ip.glideTime : 0.0f;
    if (retrigger)
    {
        // The target is relative to the note the voice started on. For example, first note 60 and
        // new note 62 give a ratio of 2 semitones.
        glideTarget = semitonesToRatio((float) (n - firstNote));
        currentNote = (uint8_t) n;
    }
    else
    {
        // A fresh start begins at the last played note's pitch and glides to its own. For example,
        // last 60 and new 64 start at a ratio of -4 semitones.
        glideRatio = semitonesToRatio((float) (instrument->lastNote - n));
        glideTarget = 1.0f;
    }
    if (glideTime > 0.0f)
        glideStep = (glideTarget - glideRatio) / (glideTime * outputRate / 1000.0f);
    else
        glideRatio = glideTarget;
    if (ip.voiceMode == 0)
        glideRatio = glideTarget = 1.0f;

    updateIncrement();
    currentChannel = (uint8_t) c;
    active = true;
    releasing = false;
    attacking = true;
    sustained = false;
    return true;
}

void MVoice::updateIncrement() noexcept
{
    updateIncrement(instrument->bendRatio, instrument->lfoValue, instrument->params.lfoDepth,
                    instrument->params.lfoDest);
}

bool MVoice::render(float& left, float& right) noexcept
{
    if (!active)
        return false;
    SpanConstants k;
    loadConstants(k);
    VirtualReader reader { *this };
    return renderOne(reader, k, instrument->bendRatio, instrument->bendMoving, instrument->lfoValue,
                     instrument->params.lfoDepth, instrument->params.lfoDest, left, right);
}

int MVoice::renderSpan(const VoiceSpanInput& in, int count, float* left, float* right) noexcept
{
    if (!active)
        return 0;
    // Picks the template instance matching quality, int16Data and mono at run time, so the span
    // loop is compiled for each combination.
    return dispatchVoiceKind(quality, int16Data, mono, [&]<int Q, bool I16, bool M>()
    {
        MemoryReader<Q, I16, M> reader { *this };
        return renderLoop(reader, in, count, left, right);
    });
}

void MVoice::release() noexcept
{
    if (active)
        releasing = true;
}

void MVoice::kill() noexcept
{
    if (active)
        killed = releasing = true;
}

void MVoice::finish() noexcept
{
    active = false;
    killed = false;
    // Span loops compare this serial to notice that the voice finished mid-span.
    ++finishSerial;
    stopStream();
    if (pending)
    {
        pending = false;
        // active is already false here, so start takes the fresh-start path rather than
        // retriggering.
        start(pendingZone, pendingNote, pendingVelocity, pendingChannel);
    }
}

void MVoice::steal() noexcept
{
    if (pending)
    {
        // Stolen again before its fade ended: the newer note supersedes the
        // waiting one, and the voice is cut so that it starts at once.
        cancelPending();
        finish();
        return;
    }
    // First steal: the voice is marked pending and released, so stepEnvelope fades it with
    // kFastFade.
    pending = true;
    release();
}

void MVoice::cancelPending() noexcept
{
    pending = false;
    pendingZone = nullptr;
}

bool MVoice::matchesPending(int n, int c) const noexcept
{
    // A pending channel of 0 matches any channel.
    return pending && n == pendingNote && (pendingChannel == c || pendingChannel == 0);
}

void MVoice::stepEnvelope() noexcept
{
    using namespace voiceconst;
    if (currentZone == nullptr)
        return;
    const SampleZone& z = *currentZone;
    if (releasing)
    {
        // With a zero release coefficient the envelope is zeroed, so unless the fast fade applies,
        // the voice finishes on this step.
        if (z.releaseCoef == 0.0f)
            envelope = 0.0f;
        const float c = (pending || killed) ? kFastFade : z.releaseCoef;
        envelope += (kReleaseTarget - envelope) * c;
        if (envelope <= 0.0f)
            finish();
    }
    else if (attacking)
    {
        envelope += (kAttackTarget - envelope) * z.attackCoef;
        // Attack approaches kAttackTarget exponentially; once past 1 it is clamped and attack
        // ends.
        if (envelope > 1.0f)
        {
            envelope = 1.0f;
            attacking = false;
        }
    }
    else if (z.decayCoef != 0.0f)
    {
        // Decay moves exponentially toward sustainGain; a zero coefficient holds the level reached
        // by the attack.
        envelope += (z.sustainGain - envelope) * z.decayCoef;
    }
}

void MVoice::readInterpolated(double x, float& left, float& right) noexcept
{
    dispatchVoiceKind(quality, int16Data, mono, [&]<int Q, bool I16, bool M>()
    {
        readMemory<Q, I16, M>(x, left, right);
    });
}

void MVoice::readZoneFrame(int64_t frame, float& left, float& right) const noexcept
{
    if (lastFrame < 0)
    {
        left = right = 0.0f;
        return;
    }
    // Frames outside the store are clamped to its first or last frame.
    const int64_t index = std::clamp<int64_t>(frame, 0, lastFrame) * stride;
    left = voicekernel::sampleAt(int16Data, data, index);
    right = mono ? left : voicekernel::sampleAt(int16Data, data, index + 1);
}

// Memory voices have one store, so the buffer flag is ignored.
void MVoice::readFrame(int64_t frame, float& left, float& right, bool) noexcept
{
    readZoneFrame(frame, left, right);
}
