#pragma once

#include "editor/CUIListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SampleGroup;

// "More actions" of the group sheet: a menu to remove the group or move it.
class CDeleteButtonProperty : public juce::ButtonPropertyComponent
{
public:
    enum MenuItem
    {
        remove = 1,
        moveForward = 2,
        moveBackward = 3,
    };

    CDeleteButtonProperty(CUIListener& listener, const juce::String& label, const juce::String& tooltip,
                          SampleGroup* group);

    void buttonClicked() override;
    juce::String getButtonText() const override { return "More actions"; }

    static juce::PopupMenu makeMenu();
    // Carries out a menu answer (0: dismissed). The listener rebuilds the
    // panel, which deletes this row: it is touched no more once called.
    void perform(int itemId);

private:
    CUIListener& listener;
    SampleGroup* group;
};
