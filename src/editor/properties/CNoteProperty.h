#pragma once

#include "editor/CUIListener.h"
#include "editor/properties/PropertyTargets.h"

// A MIDI note (0 to 127) of one or more records, as a horizontal slider with
// an editable text box. Every change is written at once and reported as a
// zone edit without range change.
class CNoteProperty : public juce::PropertyComponent, private juce::Slider::Listener
{
public:
    static constexpr int kRowHeight = 25;
    static constexpr int kTextBoxWidth = 30;
    static constexpr int kTextBoxHeight = 20;
    static constexpr juce::uint32 kThumbColour = 0xFFFF0000;
    static constexpr int kPopupMs = 2000;

    CNoteProperty(CUIListener& listener, const juce::String& label, const juce::String& tooltip, IntTargets targets);
    ~CNoteProperty() override;

    void refresh() override;
    void resized() override;
    juce::Slider& getSlider() { return slider; }

private:
    void sliderValueChanged(juce::Slider*) override;

    CUIListener& listener;
    IntTargets targets;
    juce::Slider slider;
};
