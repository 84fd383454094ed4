#pragma once

#include "model/AutoMapping.h"
#include "model/SampleArrangement.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The arrangement panel of the "Sample Mapping" dialog. One instance lives as
// long as the main component, so its values carry over from one import to the next.
class CSampleMapping : public juce::Component
{
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 175;

    CSampleMapping();

    // Before the dialog: a single file is never spread (the toggles stay off
    // until the user switches them on again); a note presets both keys.
    void prepareFor(int fileCount, int note);
    // After the dialog: high values below their low value are raised to it,
    // on the panel too.
    SampleArrangement takeArrangement();

    // "Map by file name" is on: the files are placed by their names, sampler
    // chunks or pitch, within the manual ranges; those nothing places get the
    // manual arrangement.
    bool mapsByName() const { return mapByName.getToggleState(); }
    // The name-mapping options over the manual ranges.
    AutoMapOptions autoMapOptions(const SampleArrangement& arrangement) const;

    juce::Slider lowKey, highKey, lowVelocity, highVelocity;
    juce::ToggleButton distributeKeys { "Equally distribute samples in the key range" };
    juce::ToggleButton distributeVelocities { "Equally distribute samples in the velocity range" };

    juce::ToggleButton mapByName { "Map by file name" };
    juce::ComboBox middleCOctave; // item ids: kMiddleCIsC3, kMiddleCIsC4
    juce::ToggleButton eachNoteAlone { "Each note alone" };
    juce::ToggleButton detectPitch { "Detect pitch" };
    static constexpr int kMiddleCIsC3 = 1;
    static constexpr int kMiddleCIsC4 = 2;

private:
    void addSlider(juce::Slider& slider, juce::Label& label, const char* text, int x, int y, double value);
    void addNameMappingControls();
    // The options only matter while mapping by name.
    void enableNameOptions();

    juce::Label lowKeyLabel, highKeyLabel, lowVelocityLabel, highVelocityLabel;
    juce::Label middleCLabel;
};
