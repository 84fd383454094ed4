/*
 * Declares the label alignment row and the three values it stores in property 5. These are passed
 * straight to juce::Justification, so they must stay valid flag values.
 */
#pragma once

#include "player/editor/CGUIEditorListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A label's alignment: "left", "right" or "centred". Property 5.
class CJustificationProperty : public juce::ChoicePropertyComponent
{
public:
    static constexpr int kLeft = 1;
    static constexpr int kRight = 2;
    static constexpr int kCentred = 36;

    CJustificationProperty(const juce::String& name, juce::Label& label, CGUIEditorListener& listener);

    int getIndex() const override;
    void setIndex(int index) override;

private:
    juce::Label& label;
    CGUIEditorListener& listener;
};
