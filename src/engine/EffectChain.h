#pragma once

#include "engine/Overdrive.h"
#include "engine/StereoChorus.h"
#include "engine/StereoDelay.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

struct InstrumentParams;

// The main pair's effects, per sample and in this order: distortion, cabinet,
// delay, chorus, reverb, each only while switched on. A switched-off effect
// keeps its state and resumes from it.
//
// Threads: updateParameters and setTempo may run on any thread (the message
// thread, or the audio thread through controller handling); they only publish
// values, which the audio thread takes over at its next sample, so neither side
// locks or allocates. setSampleRate runs on the message thread; it reallocates
// and clears lines while the audio thread passes samples through untouched.
class EffectChain
{
public:
    enum Effect : uint32_t
    {
        Distortion = 1u << 0,
        Cabinet = 1u << 1,
        Delay = 1u << 2,
        Chorus = 1u << 3,
        Reverb = 1u << 4
    };

    // Allocates every line (about 13 MB). Message thread.
    EffectChain();
    ~EffectChain();

    EffectChain(const EffectChain&) = delete;
    EffectChain& operator=(const EffectChain&) = delete;

    // Prepares every rate-dependent part for the device's rate (the cabinet's
    // response resampled, lines cleared, delay lengths and filters recomputed
    // from the current settings). Rates that are not positive mean 44100.
    void setSampleRate(double rate);
    // Also writes the reverb fields of `params` when controller 91's send
    // switches a reverb on that the instrument has off.
    void updateParameters(InstrumentParams& params) noexcept;
    void setTempo(float bpm, int beatsPerBar) noexcept;

    void processSample(float& left, float& right) noexcept;

    // Seconds of sync choice 1 … 13 at the given tempo; 0 for "Use time", other
    // indexes or a tempo <= 0.
    static float syncTime(int index, float bpm, int beatsPerBar) noexcept;

    double getSampleRate() const noexcept { return sampleRate.load(std::memory_order_relaxed); }
    // The switches as published by the last updateParameters.
    bool isEnabled(Effect effect) const noexcept
    {
        return (enabled.load(std::memory_order_relaxed) & effect) != 0;
    }
    // Audio-thread state, for inspection while no audio runs.
    const StereoDelay& getDelay() const noexcept { return delay; }

private:
    struct Published
    {
        std::atomic<uint32_t> version { 0 };
        uint32_t applied = 0; // audio thread
    };

    void applyPublished() noexcept;

    std::atomic<double> sampleRate { 48000.0 };
    std::atomic<float> tempo { 120.0f };
    std::atomic<int> beatsPerBar { 4 };
    std::atomic<uint32_t> enabled { 0 };
    // Held by the audio thread for one sample and by setSampleRate while it works.
    std::atomic<bool> inUse { false };

    Published distortionChange;
    std::atomic<float> drive { 1.0f }, distortionGain { 0.0f }, distortionMix { 0.0f };
    Published delayChange;
    std::atomic<float> delayTimeLeft { 0.0f }, delayTimeRight { 0.0f };
    std::atomic<float> delayFeedback { 0.0f }, delayMix { 0.0f };
    Published chorusChange;
    std::atomic<float> chorusFrequency { 0.0f }, chorusDepth { 0.0f }, chorusMix { 0.0f };
    Published reverbChange;
    std::atomic<float> reverbSize { 0.0f }, reverbDamping { 0.0f }, reverbWidth { 0.0f }, reverbMix { 0.0f };

    Overdrive distortion[2];
    Overdrive cabinet[2];
    double cabinetRate = 44100.0; // the rate the cabinet units' response is for (message thread)
    StereoDelay delay;
    StereoChorus chorus;
    juce::Reverb reverb;
};
