#pragma once

#include "player/layout/ControlGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A rotary knob drawn from a film strip: one frame per position band, the
// frames stacked vertically or side by side, optionally at double resolution.
class CKnob : public juce::Slider
{
public:
    CKnob();

    // Takes the image's "2x" property; square frames along the strip, and the
    // knob resized to one frame (keeping its position). An invalid image
    // leaves the knob without one: it keeps its size and paints grey.
    void setImage(const juce::Image& image);
    // n frames along the strip; ignored when n < 1 and without an image.
    void setFrames(int n);

    int getFrameCount() const { return strip.frameCount; }
    int getFrameWidth() const { return strip.frameWidth; }
    int getFrameHeight() const { return strip.frameHeight; }
    bool isDoubleRes() const { return doubleRes; }
    const juce::Image& getImage() const { return filmStrip; }
    // The frame shown at proportion p (0..1) of the range.
    static int frameIndexFor(double proportion, int frameCount);

    void paint(juce::Graphics& g) override;

    static constexpr juce::uint32 kNoImageColour = 0xffd3d3d3;

private:
    juce::Image filmStrip;
    layout::FilmStrip strip;
    bool doubleRes = false;
};
