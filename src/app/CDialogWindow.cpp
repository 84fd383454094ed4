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

void CDialogWindow::setVisible(bool shouldBeVisible)
{
    // A hidden window is kept off the desktop: on X11 a hidden but present
    // native window was mapped again by the next click into the main window.
    if (shouldBeVisible && !isOnDesktop())
        addToDesktop();
    juce::DialogWindow::setVisible(shouldBeVisible);
    if (!shouldBeVisible && isOnDesktop())
        removeFromDesktop();
}

void CDialogWindow::closeButtonPressed()
{
    setVisible(false);
}
