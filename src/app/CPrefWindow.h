#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

class CPrefComponent;

// The non-modal "Preference" window, created hidden with the editor and
// shown or hidden by the Preferences command; closing only hides it.
class CPrefWindow : public juce::DialogWindow
{
public:
    explicit CPrefWindow(juce::AudioDeviceManager& deviceManager);

    void closeButtonPressed() override;
    // Hidden, the window leaves the desktop (see CDialogWindow::setVisible).
    void setVisible(bool shouldBeVisible) override;
    CPrefComponent* getPrefComponent() const;
};
