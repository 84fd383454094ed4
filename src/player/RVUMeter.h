#pragma once

#include "player/RLevelMeter.h"

// A VU meter drawn from a film strip of square frames stacked vertically:
// the lowest level shows the first frame, 0 dB the last.
class RVUMeter : public RLevelMeter
{
public:
    explicit RVUMeter(const juce::Image& image);

    // n frames in the strip (at most one per pixel row); ignored when n < 2.
    // Resizes the meter to one frame, keeping its position.
    void setFrames(int n);
    int getFrames() const { return frames; }
    // The frame shown at the current level.
    int frameIndex() const;

    void paint(juce::Graphics& g) override;

private:
    int frames = 1;
};
