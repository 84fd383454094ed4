#pragma once

#include "editor/CUIListener.h"
#include "editor/properties/CRangeSlider.h"
#include "editor/properties/PropertyTargets.h"

// A low-high range of one or more records (key, velocity, controller or
// amplitude range). Every change writes the high targets, then the low ones,
// and is reported as a zone edit with range change.
class CRangeProperty : public juce::PropertyComponent, private juce::Slider::Listener
{
public:
    static constexpr int kRowHeight = 35;
    static constexpr int kPopupMs = 2000;

    CRangeProperty(CUIListener& listener, const juce::String& label, const juce::String& tooltip, int minimum,
                   int maximum, IntTargets lowTargets, IntTargets highTargets);
    ~CRangeProperty() override;

    void refresh() override;
    void resized() override;
    CRangeSlider& getSlider() { return slider; }

private:
    void sliderValueChanged(juce::Slider*) override;

    CUIListener& listener;
    IntTargets lowTargets;
    IntTargets highTargets;
    CRangeSlider slider;
};
