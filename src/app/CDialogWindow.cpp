#include "app/CDialogWindow.h"

#include "app/AppInfo.h"

CDialogWindow::CDialogWindow(const juce::String& title, juce::Component* content, int width, int height)
    : juce::DialogWindow(title, juce::Colour(appinfo::kBackgroundColour), true, true, 1.0f)
{
    setUsingNativeTitleBar(true);
    setContentOwned(content, true);
    if (width > 0 && height > 0)
        centreWithSize(width, height);
    else
        centreWithSize(getWidth(), getHeight());
    setResizable(true, true);
    setVisible(false);
}

void CDialogWindow::closeButtonPressed()
{
    setVisible(false);
}
