#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A tool window beside the main window: close button only (Escape too),
// native title bar, resizable from its bottom-right corner, created hidden.
// Closing only hides it; its owner deletes it.
class CDialogWindow : public juce::DialogWindow
{
public:
    // Owns the content. A non-positive size keeps the content's own size.
    CDialogWindow(const juce::String& title, juce::Component* content, int width = 0, int height = 0);

    void closeButtonPressed() override;
    void setVisible(bool shouldBeVisible) override;
};
