#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

// The player's on-screen keyboard: its available key range always fills the
// width, and C keys may carry their note names.
class CPlayerKeyboard : public juce::MidiKeyboardComponent
{
public:
    explicit CPlayerKeyboard(juce::MidiKeyboardState& state);

    void setShowLabels(bool show);
    bool getShowLabels() const { return showLabels; }
    // Sets the available range when it is within 0..127, low <= high and
    // holds a white key; returns false (range unchanged) otherwise.
    bool setKeyRange(int low, int high);

    static bool isBlackKey(int note) { return juce::MidiMessage::isMidiNoteBlack(note); }
    static int whiteKeysIn(int low, int high);

    void resized() override;
    juce::String getWhiteNoteText(int midiNoteNumber) override;

private:
    bool showLabels = true;
};
