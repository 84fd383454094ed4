#pragma once

#include "player/editor/CGUIEditorListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A whole-number row with increment and decrement buttons; reads and
// writes through the functions its maker gives (note, frames, font size).
class CNumberSliderProperty : public juce::SliderPropertyComponent
{
public:
    CNumberSliderProperty(const juce::String& name, int minimum, int maximum, std::function<int()> read,
                          std::function<void(int)> write, CGUIEditorListener& listener);

    double getValue() const override;
    void setValue(double value) override;

private:
    std::function<int()> read;
    std::function<void(int)> write;
    CGUIEditorListener& listener;
};
