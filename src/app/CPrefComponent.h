#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

// The preferences: one page with the audio output device, rate, buffer size
// and the MIDI inputs.
class CPrefComponent : public juce::PreferencesPanel
{
public:
    static constexpr const char* kAudioMidiPage = "Audio&MIDI";
    static constexpr int kWidth = 500;
    static constexpr int kHeight = 400;

    explicit CPrefComponent(juce::AudioDeviceManager& deviceManager);

    juce::Component* createComponentForPage(const juce::String& pageName) override;

private:
    juce::AudioDeviceManager& deviceManager;
};
