/*
 * Declares the website row, which reads and writes the website through CPlayerGUI and reports each
 * change to the CGUIEditorListener.
 */
#pragma once

#include "player/editor/CGUIEditorListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CPlayerGUI;

// The player's website address.
class CGUITextProperty : public juce::TextPropertyComponent
{
public:
    CGUITextProperty(const juce::String& name, CPlayerGUI& player, CGUIEditorListener& listener);

    juce::String getText() const override;
    void setText(const juce::String& text) override;

private:
    CPlayerGUI& player;
    CGUIEditorListener& listener;
};
