#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A fixed text in place of a sheet's rows ("No sample selected").
class CLabelProperty : public juce::PropertyComponent
{
public:
    static constexpr int kRowHeight = 25;

    CLabelProperty(const juce::String& label, const juce::String& tooltip, const juce::String& text);

    void refresh() override {}
    void resized() override;
    juce::Label& getLabel() { return label; }

private:
    juce::Label label;
};
