/*
 * A slider that paints one frame of a film-strip image, chosen from its current value. `setImage`
 * takes the strip's geometry from `layout::filmStripFor` and sizes the knob to one frame.
 * `setFrames` recomputes that geometry for a given frame count.
 */
#include "player/CKnob.h"

#include <cmath>

CKnob::CKnob()
{
    setSliderStyle(juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    setRange(0.0, 1.0, 0.0);
}

void CKnob::setImage(const juce::Image& image)
{
    if (!image.isValid())
    {
        filmStrip = {};
        strip = {};
        doubleRes = false;
        repaint();
        return;
    }
    doubleRes = (bool) image.getProperties()->getWithDefault("2x", false);
    filmStrip = image;
    // The frame sizes are logical pixels. For a double-resolution image they are half the image's
    // pixel size.
    strip = layout::filmStripFor({ image.getWidth(), image.getHeight() }, doubleRes);
    setSize(strip.frameWidth, strip.frameHeight);
    repaint();
}

void CKnob::setFrames(int n)
{
    if (n < 1 || !filmStrip.isValid())
        return;
    strip = layout::filmStripWithFrames(strip, { filmStrip.getWidth(), filmStrip.getHeight() }, doubleRes, n);
    setSize(strip.frameWidth, strip.frameHeight);
    repaint();
}

int CKnob::frameIndexFor(double proportion, int frameCount)
{
    // Rounding proportion × count and then stepping down one maps p = 0 to frame 0, p = 0.5 of 60
    // frames to frame 29, and p = 1 to frame 59.
    int i = (int) std::lround(proportion * frameCount);
    return i > 0 ? i - 1 : i;
}

void CKnob::paint(juce::Graphics& g)
{
    if (!filmStrip.isValid())
    {
        g.fillAll(juce::Colour(kNoImageColour));
        return;
    }
    const int i = frameIndexFor(valueToProportionOfLength(getValue()), strip.frameCount);
    // The source rectangle is in image pixels, doubled for double resolution, and is drawn into
    // one logical frame.
    const int s = doubleRes ? 2 : 1;
    const int w = s * strip.frameWidth, h = s * strip.frameHeight;
    const int sx = strip.vertical ? 0 : w * i;
    const int sy = strip.vertical ? h * i : 0;
    g.drawImage(filmStrip, 0, 0, strip.frameWidth, strip.frameHeight, sx, sy, w, h);
}
