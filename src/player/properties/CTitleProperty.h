/*
 * Declares the caption row, which edits a button or label directly through the component and
 * reports edits to the CGUIEditorListener.
 */
#pragma once

#include "player/editor/CGUIEditorListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A button's caption or a label's text. Property 8.
class CTitleProperty : public juce::TextPropertyComponent
{
public:
    CTitleProperty(const juce::String& name, juce::Component& control, CGUIEditorListener& listener);

    juce::String getText() const override;
    void setText(const juce::String& text) override;

private:
    juce::Component& control;
    CGUIEditorListener& listener;
};
