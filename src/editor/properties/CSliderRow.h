#pragma once

#include "editor/CUIListener.h"
#include "editor/properties/PropertyTargets.h"

// The common part of the slider rows: the value is written on every change and
// the listener is told once the change is complete, at the end of a drag (the
// framework also ends one after a typed value, a wheel step or a double
// click), or at once for a change made with the arrow keys, which the
// framework does not frame as a drag.
class CSliderRow : public juce::SliderPropertyComponent
{
public:
    CSliderRow(CUIListener& listener, const juce::String& label, const juce::String& tooltip, double minimum,
               double maximum, double interval, double skew = 1.0);

    juce::Slider& getSlider() { return slider; }

protected:
    // Subclasses call this after they wrote a value.
    void valueWritten();
    // The listener operation this row's completed change calls.
    virtual void notifyEdit() = 0;

    CUIListener& listener;

private:
    bool dragging = false;
    bool changedDuringDrag = false;
};
