/*
 * Draws a horizontal MIDI keyboard without scroll buttons, whose key width is worked out again on
 * each resize so that the white keys in the available range span the whole width. setKeyRange
 * checks a range before passing it to setAvailableRange and then lays out again. getWhiteNoteText
 * is the base class's hook for key labels, here limited to C notes.
 */
#include "player/CPlayerKeyboard.h"

CPlayerKeyboard::CPlayerKeyboard(juce::MidiKeyboardState& state)
    : juce::MidiKeyboardComponent(state, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    setScrollButtonsVisible(false);
}

void CPlayerKeyboard::setShowLabels(bool show)
{
    showLabels = show;
    repaint();
}

// Counts both ends of the range. For example, 60..72 gives 8 white keys, C through the next C.
int CPlayerKeyboard::whiteKeysIn(int low, int high)
{
    int count = 0;
    for (int note = low; note <= high; ++note)
        count += isBlackKey(note) ? 0 : 1;
    return count;
}

bool CPlayerKeyboard::setKeyRange(int low, int high)
{
    if (low < 0 || high > 127 || low > high || whiteKeysIn(low, high) == 0)
        return false;
    setAvailableRange(low, high);
    // Runs the layout again so the key width fits the new white-key count.
    resized();
    return true;
}

void CPlayerKeyboard::resized()
{
    juce::MidiKeyboardComponent::resized();
    if (getWidth() < 1)
        return;
    const int count = whiteKeysIn(getRangeStart(), getRangeEnd());
    if (count == 0)
        return;
    // For example, a width of 400 over 8 white keys gives 50 px keys. setKeyWidth is called only
    // when the width differs.
    const float keyWidth = (float) getWidth() / (float) count;
    if (keyWidth > 0.0f && keyWidth != getKeyWidth())
        setKeyWidth(keyWidth);
}

juce::String CPlayerKeyboard::getWhiteNoteText(int midiNoteNumber)
{
    // Only notes divisible by 12, the Cs, get a name, and only while labels are on.
    if (!showLabels || midiNoteNumber % 12 != 0)
        return {};
    return juce::MidiMessage::getMidiNoteName(midiNoteNumber, true, true, getOctaveForMiddleC());
}
