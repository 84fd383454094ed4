#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// Two modulated delay lines (100 ms) with cross-coupled feedback, each swept
// by its own sine oscillator; the right one runs 1.2 times faster.
// Construction, setSampleRate: message thread (the chain excludes the audio
// thread meanwhile). The rest: audio thread, allocation free.
class StereoChorus
{
public:
    static constexpr float baseDelay = 0.5f;
    static constexpr float crossFeedback = 0.45f;
    static constexpr int smoothingSteps = 441;

    StereoChorus();

    StereoChorus(const StereoChorus&) = delete;
    StereoChorus& operator=(const StereoChorus&) = delete;

    // Lines of trunc(0.1 rate) samples, cleared; oscillators at 0.7 and 0.9 Hz
    // until the next setFrequency.
    void setSampleRate(double rate);
    void setFrequency(float hz, double rate) noexcept;
    void setDepthTarget(float depth) noexcept { depthSmoother.setTargetValue(depth); }
    void setMixTarget(float mix) noexcept { mixSmoother.setTargetValue(mix); }

    void processSample(float& left, float& right) noexcept;

    int getLineLength() const noexcept { return (int) lines[0].size(); }

private:
    struct Oscillator
    {
        double phase = 0.0;
        double frequency = 0.0;
        double increment = 0.0;

        void set(double hz, double rate) noexcept;
        float next() noexcept;
    };

    float read(int side, float delay) const noexcept;

    std::vector<float> lines[2];
    int writeIndex[2] {};
    Oscillator oscillators[2];
    juce::LinearSmoothedValue<float> depthSmoother;
    juce::LinearSmoothedValue<float> mixSmoother;
};
