#pragma once

#include "player/editor/CGUIEditorListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CPlayerGUI;
class MInstrument;

// The player's background skin: the picked image sizes the player and is
// stored in the instrument with its file name.
class CFileProperty : public juce::ButtonPropertyComponent
{
public:
    CFileProperty(const juce::String& name, CPlayerGUI& player, MInstrument& instrument, CGUIEditorListener& listener);

    void buttonClicked() override;
    juce::String getButtonText() const override;
    // false (with a message box) when the file is refused.
    bool chooseFile(const juce::File& file);

private:
    CPlayerGUI& player;
    MInstrument& instrument;
    CGUIEditorListener& listener;
};
