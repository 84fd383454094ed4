#pragma once

#include "editor/CUIListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class SampleZone;

// The sample files of the selected zones; a click replaces them, file i for
// zone i, when as many files are picked as zones are bound.
class CSampleProperty : public juce::ButtonPropertyComponent
{
public:
    static constexpr const char* kChooserTitle = "replace sample file";

    CSampleProperty(CUIListener& listener, const juce::String& tooltip, std::vector<SampleZone*> zones);

    void buttonClicked() override;
    juce::String getButtonText() const override;

    // Asks for the files (a native chooser by default); tests answer instead.
    using FilePicker = std::function<juce::Array<juce::File>(const juce::File& start, const juce::String& patterns)>;
    static void setFilePickerForTesting(FilePicker picker);

    // Every sample format the editor reads, as chooser patterns.
    static juce::String samplePatterns();

    // Loads file i into zone i. A file that cannot be read leaves its zone as
    // it was; the paths of those are returned.
    static juce::StringArray replaceSamples(const std::vector<SampleZone*>& zones, const juce::Array<juce::File>& files);

private:
    CUIListener& listener;
    std::vector<SampleZone*> zones;
};
