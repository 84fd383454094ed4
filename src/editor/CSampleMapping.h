#pragma once

#include "model/SampleArrangement.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The arrangement panel of the "Sample Mapping" dialog. One instance lives as
// long as the main component, so its values carry over from one import to the next.
class CSampleMapping : public juce::Component
{
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 100;

    CSampleMapping();

    // Before the dialog: a single file is never spread (the toggles stay off
    // until the user switches them on again); a note presets both keys.
    void prepareFor(int fileCount, int note);
    // After the dialog: high values below their low value are raised to it,
    // on the panel too.
    SampleArrangement takeArrangement();

    juce::Slider lowKey, highKey, lowVelocity, highVelocity;
    juce::ToggleButton distributeKeys { "Equally distribute samples in the key range" };
    juce::ToggleButton distributeVelocities { "Equally distribute samples in the velocity range" };

private:
    void addSlider(juce::Slider& slider, juce::Label& label, const char* text, int x, int y, double value);

    juce::Label lowKeyLabel, highKeyLabel, lowVelocityLabel, highVelocityLabel;
};
