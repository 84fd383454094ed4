#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The audio device's load as the device manager measures it (the callback's
// time against the block's), refreshed on the message thread, so the user
// sees how close the instrument comes to dropping out.
class CCpuLoadLabel : public juce::Label, private juce::Timer
{
public:
    static constexpr int kRefreshMs = 500;
    static constexpr int kWidth = 110;
    static constexpr int kHeight = 20;
    static constexpr int kRightGap = 10;
    // From this share on the figure turns red: little room is left.
    static constexpr double kWarningLoad = 0.8;
    static constexpr juce::uint32 kTextColour = 0xFF303030;
    static constexpr juce::uint32 kWarningColour = 0xFFC00000;

    explicit CCpuLoadLabel(juce::AudioDeviceManager& deviceManager);
    ~CCpuLoadLabel() override;

    // "CPU 12%", or "No audio device" without a running device.
    static juce::String describe(bool deviceRunning, double load);

    // Message thread: reads the device manager now (the timer does it every kRefreshMs).
    void refresh();

private:
    void timerCallback() override { refresh(); }

    juce::AudioDeviceManager& devices;
};
