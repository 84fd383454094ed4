#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// The pitch of a sample, or none.
struct PitchEstimate
{
    bool pitched = false;
    float frequency = 0.0f;  // Hz; 0 when not pitched
    float confidence = 0.0f; // 0..1: how periodic and how steady the sustained part is
    // Nearest MIDI note and the offset from it in cents (pitched only).
    int midiNote() const;
    float cents() const;
};

// Fundamental frequency of a recorded note by the YIN difference function
// (cumulative-mean-normalised, absolute threshold, parabolic refinement),
// over a few windows of the sustained part after the attack peak. Windows must
// agree for a pitch to be reported, so noise, drums and sweeps answer none.
// Covers 30 Hz to 4.5 kHz. Any thread but the audio thread; one object per thread.
class PitchDetector
{
public:
    static constexpr float kMinFrequency = 30.0f;
    static constexpr float kMaxFrequency = 4500.0f;
    // Seconds of audio a caller needs to read from the start of a sample.
    static constexpr double kSecondsNeeded = 2.0;

    explicit PitchDetector(double sampleRate);

    // mono: `frames` samples from the start of the recording.
    PitchEstimate analyse(const float* mono, int64_t frames);

    // Frames one analysis window reads.
    int windowSpan() const { return window + maxLag; }

private:
    struct FrameResult
    {
        float period;        // samples
        float aperiodicity;  // normalised difference at the period, 0 = perfectly periodic
    };
    std::optional<FrameResult> analyseFrame(const float* x);
    // The difference's minimum within `reach` of `lag`, refined by a parabola
    // fitted over `halfWidth` lags on either side.
    float refineAround(int lag, int reach, int halfWidth) const;

    double rate;
    int minLag, maxLag, window;
    std::vector<float> correlation, difference;
};
