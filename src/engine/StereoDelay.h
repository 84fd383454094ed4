#pragma once

#include "engine/BiquadFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// Feedback delay per side with tempo-synchronised times. The wet signal passes
// a low-pass and a high-pass outside the feedback loop, so feedback 1 repeats
// forever. Buffers are allocated once, for 8 s at 192 kHz.
// Construction, setSampleRate: message thread (the chain excludes the audio
// thread meanwhile). The rest: audio thread, allocation free.
class StereoDelay
{
public:
    static constexpr int capacity = 1536000;
    static constexpr float maxTime = 8.0f;
    static constexpr double lowPassHz = 12000.0;
    static constexpr double highPassHz = 150.0;
    static constexpr double filterQ = 0.70710677;

    StereoDelay();

    StereoDelay(const StereoDelay&) = delete;
    StereoDelay& operator=(const StereoDelay&) = delete;

    // Clears both lines, restarts the mix ramp (10 ms) and redesigns the wet filters.
    // Delay lengths stay as they are until the next setTime.
    void setSampleRate(double rate) noexcept;
    // A time above 8 s keeps the side's previous time and length.
    void setTime(int side, float seconds, double rate) noexcept;
    void setFeedback(float amount) noexcept { feedback = amount; }
    void setMixTarget(float mix) noexcept { mixSmoother.setTargetValue(mix); }

    void processSample(float& left, float& right) noexcept;

    float getTime(int side) const noexcept { return sides[side].time; }
    int getLength(int side) const noexcept { return sides[side].length; }

private:
    struct Side
    {
        std::vector<float> buffer;
        int index = 0;
        int length = 0;
        float time = 0.0f;
        BiquadState lowPass, highPass;

        float process(float x, float feedback, const BiquadCoefficients& lp,
                      const BiquadCoefficients& hp, float mix) noexcept;
    };

    Side sides[2];
    float feedback = 0.0f;
    juce::LinearSmoothedValue<float> mixSmoother;
    BiquadCoefficients lowPassCoefficients;
    BiquadCoefficients highPassCoefficients;
};
