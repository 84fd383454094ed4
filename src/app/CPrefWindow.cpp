/*
 * Wraps the preferences component in a reusable dialog: closing only hides it, and setVisible puts
 * the window on the desktop before showing it and takes it off after hiding it.
 */
#include "app/CPrefWindow.h"

#include "app/AppInfo.h"
#include "app/CPrefComponent.h"

CPrefWindow::CPrefWindow(juce::AudioDeviceManager& deviceManager)
    : juce::DialogWindow("Preference", juce::Colour(appinfo::kBackgroundColour), true, true, 1.0f)
{
    setUsingNativeTitleBar(true);
    setContentOwned(new CPrefComponent(deviceManager), true);
    // The size here is the content's, since setContentOwned with resizing on has already fitted
    // the window to it.
    centreWithSize(getWidth(), getHeight());
    setResizable(false, false);
    setVisible(false);
}

void CPrefWindow::closeButtonPressed()
{
    setVisible(false);
}

void CPrefWindow::setVisible(bool shouldBeVisible)
{
    if (shouldBeVisible && !isOnDesktop())
        addToDesktop();
    juce::DialogWindow::setVisible(shouldBeVisible);
    if (!shouldBeVisible && isOnDesktop())
        removeFromDesktop();
}

CPrefComponent* CPrefWindow::getPrefComponent() const
{
    return dynamic_cast<CPrefComponent*>(getContentComponent());
}
