/*
 * A MIDI note slider row over one or more int fields. Each slider change writes the note to every
 * target and reports zonesEdited(false); refresh sets the slider from the first target without
 * notifying, so it does not write back.
 */
#include "editor/properties/CNoteProperty.h"

CNoteProperty::CNoteProperty(CUIListener& l, const juce::String& label, const juce::String& tooltip,
                             IntTargets t)
    : juce::PropertyComponent(label, kRowHeight), listener(l), targets(std::move(t))
{
    setTooltip(tooltip);
    slider.setTooltip(tooltip);
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    // Whole steps from 0 to 127 cover every MIDI note.
    slider.setRange(0.0, 127.0, 1.0);
    slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, kTextBoxWidth, kTextBoxHeight);
    slider.setColour(juce::Slider::thumbColourId, juce::Colour(kThumbColour));
    slider.setPopupDisplayEnabled(true, true, nullptr, kPopupMs);
    propertyrows::makeKeyboardReachable(slider);
    // The listener is removed again in the destructor, before the slider goes away.
    slider.addListener(this);
    addAndMakeVisible(slider);
    refresh();
}

CNoteProperty::~CNoteProperty()
{
    slider.removeListener(this);
}

void CNoteProperty::refresh()
{
    if (!targets.empty())
        slider.setValue(propertyrows::shownValue(*targets.front(), 0.0, 127.0, nullptr), juce::dontSendNotification);
}

void CNoteProperty::sliderValueChanged(juce::Slider*)
{
    // The interval of 1 keeps slider values whole, so truncation loses nothing.
    const auto note = (int32_t) slider.getValue();
    for (int32_t* target : targets)
        *target = note;
    // Each value change is reported, including every step of a drag, not only the end of it.
    listener.zonesEdited(false);
}

void CNoteProperty::resized()
{
    slider.setBounds(getLookAndFeel().getPropertyComponentContentPosition(*this));
}
