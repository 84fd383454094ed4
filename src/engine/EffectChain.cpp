#include "engine/EffectChain.h"

#include "engine/CabinetImpulse.h"
#include "model/InstrumentParams.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace
{
constexpr int kSyncDivisors[14] = { 0, 1, 2, 4, 8, 16, 32, 64, 3, 6, 12, 24, 48, 96 };
constexpr auto relaxed = std::memory_order_relaxed;

void publish(std::atomic<uint32_t>& version) noexcept
{
    version.fetch_add(1, std::memory_order_release);
}
} // namespace

EffectChain::EffectChain()
{
    setSampleRate(48000.0);
}

EffectChain::~EffectChain() = default;

void EffectChain::setSampleRate(double rate)
{
    if (!(rate > 0.0))
        rate = 44100.0;
    // Every rate-dependent part of the chain is prepared here: the cabinet's
    // response (computed before the audio thread is held off), the reverb,
    // the chorus and delay lines, the drive filters, and below, the values
    // derived from the published settings at the new rate.
    std::vector<float> response;
    if (rate != cabinetRate)
        response = cabinetImpulseAt(rate);
    // The audio thread only try-locks and skips the chain for a sample when it
    // fails; this side waits for the end of the sample in progress.
    while (inUse.exchange(true, std::memory_order_acquire))
        std::this_thread::yield();

    sampleRate.store(rate, relaxed);
    reverb.setSampleRate(rate);
    reverb.reset();
    chorus.setSampleRate(rate);
    for (auto& unit : distortion)
        unit.setSampleRate(rate);
    for (auto& unit : cabinet)
    {
        unit.setSampleRate(rate);
        if (!response.empty())
            unit.setCabinetImpulse(response);
    }
    cabinetRate = rate;
    delay.setSampleRate(rate);
    // Delay lengths, the chorus rate and the drive filter follow the new rate
    // at the next sample: the last published settings are published again.
    for (Published* change : { &distortionChange, &delayChange, &chorusChange })
        if (change->version.load(relaxed) != 0)
            publish(change->version);

    inUse.store(false, std::memory_order_release);
}

void EffectChain::setTempo(float bpm, int bars) noexcept
{
    tempo.store(bpm, relaxed);
    beatsPerBar.store(bars, relaxed);
}

float EffectChain::syncTime(int index, float bpm, int bars) noexcept
{
    if (index < 1 || index > 13 || !(bpm > 0.0f))
        return 0.0f;
    return (float) bars * 60.0f / bpm / (float) kSyncDivisors[index];
}

namespace
{
// Mixes, feedback and reverb settings that are no finite number come only from
// damaged files; they would make an effect's state not-a-number for good.
float finiteOrZero(float v) noexcept
{
    return std::isfinite(v) ? v : 0.0f;
}
} // namespace

void EffectChain::updateParameters(InstrumentParams& p) noexcept
{
    uint32_t flags = 0;
    if (p.distortionOn != 0)
        flags |= Distortion;
    if (p.cabOn != 0)
        flags |= Cabinet;
    if (p.delayOn != 0)
        flags |= Delay;
    if (p.chorusOn != 0)
        flags |= Chorus;
    if (p.reverbOn != 0)
        flags |= Reverb;
    else if (p.reverbSend > 0.0f)
    {
        // Controller 91 brings its own reverb.
        flags |= Reverb;
        p.reverbSize = 0.6f;
        p.reverbDamping = 1.0f;
        p.reverbWidth = 0.7f;
        p.reverbMix = p.reverbSend;
    }

    if ((flags & Distortion) != 0)
    {
        drive.store(p.drive, relaxed);
        distortionGain.store(p.distortionGain, relaxed);
        distortionMix.store(finiteOrZero(p.distortionMix), relaxed);
        publish(distortionChange.version);
    }
    if ((flags & Delay) != 0)
    {
        const float bpm = tempo.load(relaxed);
        const int bars = beatsPerBar.load(relaxed);
        const float left = syncTime(p.delaySyncLeft, bpm, bars);
        const float right = syncTime(p.delaySyncRight, bpm, bars);
        delayTimeLeft.store(left > 0.0f ? left : p.delayTime, relaxed);
        delayTimeRight.store(right > 0.0f ? right : p.delayTime, relaxed);
        delayFeedback.store(finiteOrZero(p.delayFeedback), relaxed);
        delayMix.store(finiteOrZero(p.delayMix), relaxed);
        publish(delayChange.version);
    }
    if ((flags & Chorus) != 0)
    {
        chorusFrequency.store(p.chorusFrequency, relaxed);
        chorusDepth.store(p.chorusModDepth, relaxed);
        chorusMix.store(finiteOrZero(p.chorusMix), relaxed);
        publish(chorusChange.version);
    }
    if ((flags & Reverb) != 0)
    {
        reverbSize.store(finiteOrZero(p.reverbSize), relaxed);
        reverbDamping.store(finiteOrZero(p.reverbDamping), relaxed);
        reverbWidth.store(finiteOrZero(p.reverbWidth), relaxed);
        reverbMix.store(finiteOrZero(p.reverbMix), relaxed);
        publish(reverbChange.version);
    }
    enabled.store(flags, std::memory_order_release);
}

// A value pair written by two threads at once may be read half old, half new;
// the later publication makes the next sample read it again.
void EffectChain::applyPublished() noexcept
{
    const double rate = sampleRate.load(relaxed);

    uint32_t v = distortionChange.version.load(std::memory_order_acquire);
    if (v != distortionChange.applied)
    {
        distortionChange.applied = v;
        for (auto& unit : distortion)
        {
            unit.setDrive(drive.load(relaxed), rate);
            unit.setGainTarget(distortionGain.load(relaxed));
            unit.setMixTarget(distortionMix.load(relaxed));
        }
    }

    v = delayChange.version.load(std::memory_order_acquire);
    if (v != delayChange.applied)
    {
        delayChange.applied = v;
        delay.setTime(0, delayTimeLeft.load(relaxed), rate);
        delay.setTime(1, delayTimeRight.load(relaxed), rate);
        delay.setFeedback(delayFeedback.load(relaxed));
        delay.setMixTarget(delayMix.load(relaxed));
    }

    v = chorusChange.version.load(std::memory_order_acquire);
    if (v != chorusChange.applied)
    {
        chorusChange.applied = v;
        chorus.setFrequency(chorusFrequency.load(relaxed), rate);
        // Within 0…1 the modulated delay stays inside the line; NaN becomes 0.
        const float depth = chorusDepth.load(relaxed);
        chorus.setDepthTarget(depth >= 0.0f ? std::min(depth, 1.0f) : 0.0f);
        chorus.setMixTarget(chorusMix.load(relaxed));
    }

    v = reverbChange.version.load(std::memory_order_acquire);
    if (v != reverbChange.applied)
    {
        reverbChange.applied = v;
        juce::Reverb::Parameters parameters;
        parameters.roomSize = reverbSize.load(relaxed);
        parameters.damping = reverbDamping.load(relaxed);
        parameters.wetLevel = reverbMix.load(relaxed);
        parameters.dryLevel = 1.0f - parameters.wetLevel;
        parameters.width = reverbWidth.load(relaxed);
        parameters.freezeMode = 0.0f;
        reverb.setParameters(parameters);
    }
}

void EffectChain::processSample(float& left, float& right) noexcept
{
    if (inUse.exchange(true, std::memory_order_acquire))
        return; // setSampleRate is rebuilding the lines
    applyPublished();
    const uint32_t flags = enabled.load(std::memory_order_acquire);

    if ((flags & Distortion) != 0)
    {
        left = distortion[0].processSample(left);
        right = distortion[1].processSample(right);
    }
    if ((flags & Cabinet) != 0)
    {
        left = cabinet[0].processCabinet(left);
        right = cabinet[1].processCabinet(right);
    }
    if ((flags & Delay) != 0)
        delay.processSample(left, right);
    if ((flags & Chorus) != 0)
        chorus.processSample(left, right);
    if ((flags & Reverb) != 0)
        reverb.processStereo(&left, &right, 1);

    inUse.store(false, std::memory_order_release);
}
