#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class RFader;

// Told when a fader's value changes; `final` on release, click and wheel.
class RFaderListener
{
public:
    virtual ~RFaderListener() = default;
    virtual void faderChanged(RFader* fader, bool final) = 0;
};

// A fader that moves a thumb image along its length (vertical by default);
// the skin draws the track. Value 0..1, 1 at the top or right end.
class RFader : public juce::Component, public juce::SettableTooltipClient
{
public:
    RFader();

    // Takes the image's "2x" property; the fader's size is not changed. An
    // invalid image leaves the fader without a thumb: it paints nothing.
    void setThumbImage(const juce::Image& image);
    void setVertical(bool shouldBeVertical);
    bool isVertical() const { return vertical; }
    void setValue(float v, bool final);
    float getValue() const { return value; }
    void setListener(RFaderListener* l) { listener = l; }
    const juce::Image& getThumbImage() const { return thumb; }

    // The thumb's top (vertical) or left (horizontal) edge in pixels.
    int thumbOffset() const;
    int thumbWidth() const;
    int thumbHeight() const;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint(juce::Graphics& g) override;

private:
    // The value whose thumb edge lies at `offset`; the current value when the
    // fader has no travel.
    float valueAt(float offset) const;
    int travel() const;

    bool doubleRes = false;
    juce::Image thumb;
    float value = 1.0f;
    int dragOrigin = 0;
    bool dragging = false;
    bool vertical = true;
    float defaultValue = 1.0f;
    RFaderListener* listener = nullptr;
};
