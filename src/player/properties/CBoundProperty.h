#pragma once

#include "player/editor/CGUIEditorListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A control's "x, y, width, height", or the player's "width, height".
class CBoundProperty : public juce::TextPropertyComponent
{
public:
    CBoundProperty(const juce::String& name, juce::Component& target, CGUIEditorListener& listener, bool sizeMode);

    juce::String getText() const override;
    void setText(const juce::String& text) override;

private:
    juce::Component& target;
    CGUIEditorListener& listener;
    bool sizeMode;
};
