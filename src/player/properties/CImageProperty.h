#pragma once

#include "player/editor/CGUIEditorListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CPlayerGUI;

// Picks the image of a film-strip knob, image button, fader thumb or meter
// and embeds it in the layout. Property 1 holds its id.
class CImageProperty : public juce::ButtonPropertyComponent
{
public:
    CImageProperty(const juce::String& name, juce::Component& control, CPlayerGUI& player,
                   CGUIEditorListener& listener);

    void buttonClicked() override;
    juce::String getButtonText() const override;

    // Embeds the file's image and gives it to the control; false (with a
    // message box) when the file is refused.
    bool chooseFile(const juce::File& file);

    // Gives an embedded image to a control according to its kind.
    static void applyImage(juce::Component& control, const juce::Image& image);

private:
    // The id for the file: its path's hash, or the next free one when another
    // file already holds that hash.
    int idFor(const juce::String& path) const;

    juce::Component& control;
    CPlayerGUI& player;
    CGUIEditorListener& listener;
    juce::String fileName;
};
