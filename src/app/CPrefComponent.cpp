#include "app/CPrefComponent.h"

CPrefComponent::CPrefComponent(juce::AudioDeviceManager& manager) : deviceManager(manager)
{
    setButtonSize(70);
    addSettingsPage(kAudioMidiPage, nullptr, nullptr, nullptr);
    setSize(kWidth, kHeight);
}

juce::Component* CPrefComponent::createComponentForPage(const juce::String& pageName)
{
    if (pageName != kAudioMidiPage)
        return new juce::Component();

    // The engine renders a stereo pair per output and reads no audio input.
    auto* selector = new juce::AudioDeviceSelectorComponent(deviceManager, 0, 0, 2, 2,
                                                            true,   // MIDI inputs
                                                            false,  // no MIDI output
                                                            true,   // stereo pairs
                                                            false); // advanced options shown
    selector->setItemHeight(24);
    return selector;
}
