#pragma once

#include "engine/convolution/Buffer.h"
#include "engine/convolution/ImprovConv.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// One channel of the distortion: 8x oversampled drive filter into a diode
// clipper curve, then decimation. Each unit also carries a guitar-cabinet
// convolver; the effect chain uses a unit either for its overdrive or for its
// cabinet.
// Construction, setSampleRate: message thread (the chain excludes the audio
// thread meanwhile). The rest: audio thread, allocation free.
class Overdrive
{
public:
    static constexpr int oversampling = 8;
    static constexpr int headBlockSize = 128;
    static constexpr int tailBlockSize = 4096;
    static constexpr float outputScale = 6.2215986f;
    static constexpr int smoothingSteps = 441;

    Overdrive();

    Overdrive(const Overdrive&) = delete;
    Overdrive& operator=(const Overdrive&) = delete;

    void setSampleRate(double rate) noexcept;
    // Replaces the cabinet's response (CabinetImpulse gives it for a rate) and
    // clears the convolver. Allocates: only while the audio thread is held off.
    void setCabinetImpulse(const std::vector<float>& response);
    void setDrive(float drive, double rate) noexcept;
    void setGainTarget(float gain) noexcept { gainSmoother.setTargetValue(gain); }
    void setMixTarget(float mix) noexcept { mixSmoother.setTargetValue(mix); }

    float processSample(float x) noexcept;
    float processCabinet(float x) noexcept;

    // The transfer curve read at y (clamped to the table), as processSample does.
    static float shape(float y) noexcept;

private:
    void designPreFilter(float drive, double rate) noexcept;
    void designDecimationFilter(double rate) noexcept;

    float previousInput = 0.0f;

    // Drive pre-filter, normalised by d0: (c0, c1, c2) input side, (d1, d2) output side.
    float c0 = 1.0f, c1 = 0.0f, c2 = 0.0f, d1 = 0.0f, d2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;

    // One-pole decimation low-pass.
    float decimationB = 1.0f, decimationA1 = 0.0f;
    float decimationIn = 0.0f, decimationOut = 0.0f;

    juce::LinearSmoothedValue<float> driveSmoother;
    float lastDrive = -1.0f;
    juce::LinearSmoothedValue<float> gainSmoother;
    juce::LinearSmoothedValue<float> mixSmoother;
    double driveRate = 44100.0;
    float subSamples[oversampling] {};

    fftconvolver::SampleBuffer impulse;
    fftconvolver::ImprovConv cabinet;
};
