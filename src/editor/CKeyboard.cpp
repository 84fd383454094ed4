#include "editor/CKeyboard.h"

#include "editor/CMapping.h"
#include "editor/CUIListener.h"
#include "model/MInstrument.h"

namespace
{
// Computer keys and their offsets from the base octave's C: the lower row
// plays like the white and black keys of one octave, the upper row the next.
constexpr const char* kLowerRow = "zsxdcvgbhnjm";
constexpr const char* kUpperRow = "q2w3er5t6y7ui9o0p";
constexpr int kUpperRowOffset = 12;
} // namespace

CKeyboard::CKeyboard(juce::MidiKeyboardState& state, MInstrument* inst, CUIListener* l)
    : juce::MidiKeyboardComponent(state, horizontalKeyboard), instrument(inst), listener(l)
{
    setScrollButtonsVisible(false);
    setAvailableRange(0, 127);
    setOctaveForMiddleC(3);
    clearKeyMappings();
    for (int i = 0; kLowerRow[i] != 0; ++i)
        setKeyPressForNote(juce::KeyPress(kLowerRow[i]), i);
    for (int i = 0; kUpperRow[i] != 0; ++i)
        setKeyPressForNote(juce::KeyPress(kUpperRow[i]), kUpperRowOffset + i);
    setKeyPressBaseOctave(kBaseOctave);
}

SampleZone* CKeyboard::singleSelectedZone() const
{
    // A file job may be replacing the groups; the key colours wait for it.
    if (instrument == nullptr || instrument->busy.load())
        return nullptr;
    auto* group = instrument->getCurrentGroup();
    return group != nullptr && group->selectionCount() == 1 ? group->selectionAt(0) : nullptr;
}

juce::Range<float> CKeyboard::getKeyPosition(int n, float) const
{
    // 128 equal slots across the whole width; white keys reach under half of
    // each neighbouring black key's slot.
    const float c = (float) getWidth() / 128.0f;
    const float whole = (float) (int) c;
    float start = 0.0f;
    float end = 0.0f;
    switch (n % 12)
    {
    case 0: case 5: // C, F
        start = (float) n * c;
        end = start + whole + c / 2.0f + 1.0f;
        break;
    case 2: case 7: case 9: // D, G, A
        start = (float) n * c - c / 2.0f;
        end = start + whole + c + 1.0f;
        break;
    case 4: case 11: // E, B
        start = (float) n * c - c / 2.0f;
        end = start + whole + c / 2.0f + 1.0f;
        break;
    default: // black keys
        start = (float) n * c + 1.0f;
        end = start + whole + 1.0f;
        break;
    }
    return { start, end };
}

juce::String CKeyboard::getWhiteNoteText(int n)
{
    if (n % 12 != 0)
        return {};
    if (getWidth() <= kShortLabelMaxWidth)
        return juce::String(n / 12 - 2);
    return juce::MidiMessage::getMidiNoteName(n, true, true, 3);
}

std::optional<juce::Colour> CKeyboard::keyBaseColour(int note) const
{
    const auto* zone = singleSelectedZone();
    if (zone == nullptr)
        return std::nullopt;
    const auto cells = CMapping::cellsOf(*zone);
    const bool black = juce::MidiMessage::isMidiNoteBlack(note);
    if (note == zone->params.rootNote)
        return juce::Colour(rootKeyColour);
    if (note >= cells.keyLow && note <= cells.keyHigh)
        return juce::Colour(black ? rangeBlackKeyColour : rangeWhiteKeyColour);
    return std::nullopt;
}

void CKeyboard::drawWhiteNote(int n, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                              juce::Colour lineColour, juce::Colour textColour)
{
    if (auto base = keyBaseColour(n))
    {
        g.setColour(*base);
        g.fillRect(area);
    }
    juce::MidiKeyboardComponent::drawWhiteNote(n, g, area, isDown, isOver, lineColour, textColour);
}

void CKeyboard::drawBlackNote(int n, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                              juce::Colour noteFillColour)
{
    juce::MidiKeyboardComponent::drawBlackNote(n, g, area, isDown, isOver,
                                               keyBaseColour(n).value_or(noteFillColour));
}

bool CKeyboard::mouseDownOnKey(int n, const juce::MouseEvent& e)
{
    if (!e.mods.isPopupMenu())
        return true;
    // The right button sets the single selected zone's root note and plays nothing.
    if (auto* zone = singleSelectedZone(); zone != nullptr && !instrument->busy.load())
    {
        zone->params.rootNote = n;
        listener->zonesEdited(true);
    }
    return false;
}
