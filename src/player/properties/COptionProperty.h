#pragma once

#include "player/editor/CGUIEditorListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The kind's one switch: a button's toggle, a keyboard's labels, a meter's
// alpha mode, a fader's orientation (on = horizontal). Property 3.
class COptionProperty : public juce::BooleanPropertyComponent
{
public:
    COptionProperty(const juce::String& name, juce::Component& control, CGUIEditorListener& listener);

    bool getState() const override;
    void setState(bool newState) override;

private:
    juce::Component& control;
    CGUIEditorListener& listener;
};
