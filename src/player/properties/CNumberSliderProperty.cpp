#include "player/properties/CNumberSliderProperty.h"

// An integer row whose value comes from, and goes to, the read and write functions its maker
// supplies. setValue rounds the slider value; only when that differs from read does it write and
// notify the listener.
CNumberSliderProperty::CNumberSliderProperty(const juce::String& name, int minimum, int maximum,
                                             std::function<int()> r, std::function<void(int)> w,
                                             CGUIEditorListener& l)
    : juce::SliderPropertyComponent(name, minimum, maximum, 1.0), read(std::move(r)), write(std::move(w)),
      listener(l)
{
    slider.setSliderStyle(juce::Slider::IncDecButtons);
    // Shows the starting value, which it gets by calling read.
    refresh();
}

double CNumberSliderProperty::getValue() const
{
    return read();
}

void CNumberSliderProperty::setValue(double value)
{
    const int number = juce::roundToInt(value);
    if (number == read())
        return;
    write(number);
    listener.controlChanged();
    listener.designEdited({ getName() });
}
