/*
 * A timer-driven label: every kRefreshMs, refresh reads the device manager's CPU usage, picks the
 * warning colour at kWarningLoad and above, and sets the text from describe.
 */
#include "editor/CCpuLoadLabel.h"

CCpuLoadLabel::CCpuLoadLabel(juce::AudioDeviceManager& deviceManager) : devices(deviceManager)
{
    setJustificationType(juce::Justification::centredRight);
    setFont(juce::Font(13.0f));
    setTooltip("Share of each audio block the sound engine needs");
    refresh();
    startTimer(kRefreshMs);
}

CCpuLoadLabel::~CCpuLoadLabel()
{
    stopTimer();
}

juce::String CCpuLoadLabel::describe(bool deviceRunning, double load)
{
    if (!deviceRunning)
        return "No audio device";
    // The load is clamped to 0..9.99, so the text runs from 0 % to 999 %; 0.123 gives "CPU 12%".
    return "CPU " + juce::String(juce::roundToInt(juce::jlimit(0.0, 9.99, load) * 100.0)) + "%";
}

void CCpuLoadLabel::refresh()
{
    auto* device = devices.getCurrentAudioDevice();
    const bool running = device != nullptr && device->isPlaying();
    const double load = running ? devices.getCpuUsage() : 0.0;
    setColour(juce::Label::textColourId,
              juce::Colour(running && load >= kWarningLoad ? kWarningColour : kTextColour));
    setText(describe(running, load), juce::dontSendNotification);
}
