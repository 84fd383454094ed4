#pragma once

#include "player/editor/CGUIEditorListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A label's typeface: the three generic names, then every installed font.
// Property 6.
class CFontProperty : public juce::ChoicePropertyComponent
{
public:
    CFontProperty(const juce::String& name, juce::Label& label, CGUIEditorListener& listener);

    int getIndex() const override;
    void setIndex(int index) override;

    // The installed fonts' names, collected once per process.
    static const juce::StringArray& fontList();

private:
    juce::Label& label;
    CGUIEditorListener& listener;
};
