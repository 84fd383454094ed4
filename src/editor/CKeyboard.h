#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

class CUIListener;
class MInstrument;
class SampleZone;

// The editor keyboard: all 128 notes on equal slots that line up with the
// map's key columns. Plays into the shared keyboard state (so MIDI input lights
// its keys), shows the single selected zone's key range and root note, and
// sets that root note on a right click.
class CKeyboard : public juce::MidiKeyboardComponent
{
public:
    static constexpr juce::uint32 rootKeyColour = 0xFFFF0000;
    static constexpr juce::uint32 rangeWhiteKeyColour = 0xFF87CEEB;
    static constexpr juce::uint32 rangeBlackKeyColour = 0xFF808080;
    // Up to this width the C keys show the octave number only.
    static constexpr int kShortLabelMaxWidth = 1300;
    static constexpr int kBaseOctave = 4;

    CKeyboard(juce::MidiKeyboardState& state, MInstrument* instrument, CUIListener* listener);

    // The colour a key is drawn on before the framework's overlays, or none
    // for the framework's default.
    std::optional<juce::Colour> keyBaseColour(int note) const;

    juce::Range<float> getKeyPosition(int midiNoteNumber, float keyWidth) const override;
    juce::String getWhiteNoteText(int midiNoteNumber) override;

protected:
    bool mouseDownOnKey(int midiNoteNumber, const juce::MouseEvent& e) override;
    void drawWhiteNote(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                       juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                       juce::Colour noteFillColour) override;

private:
    SampleZone* singleSelectedZone() const;

    MInstrument* instrument;
    CUIListener* listener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CKeyboard)
};
