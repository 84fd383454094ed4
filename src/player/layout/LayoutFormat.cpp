/*
 * Defines the layout's colour table, the per-kind names and predicates that reader, writer and
 * editor share, and the path hash that turns an image path into its id. The element names merge
 * the two button variants and the two knob variants, so the element name alone does not give the
 * kind. The kind names are the same texts the editor's menu shows.
 */
#include "player/layout/LayoutFormat.h"

#include <juce_core/juce_core.h>

namespace layout
{
// Order matters because reader and writer walk this array by index; reordering changes which row
// each attribute belongs to. Labels such as "text color" and "outline color" repeat because they
// belong to different control kinds.
const LayoutColour kColours[kColourCount] = {
    { 0x1001312, "16782198", "outline color" },    // Slider::rotarySliderOutlineColourId
    { 0x1001311, "16782197", "fill color" },       // Slider::rotarySliderFillColourId
    { 0x1000100, "16777572", "normal color" },     // TextButton::buttonColourId
    { 0x1000101, "16777573", "pressed color" },    // TextButton::buttonOnColourId
    { 0x1000281, "16777957", "text color" },       // Label::textColourId
    { 0x1005000, "16797796", "white color" },      // MidiKeyboardComponent::whiteNoteColourId
    { 0x1005001, "16797797", "black color" },      // MidiKeyboardComponent::blackNoteColourId
    { 0x1005003, "16797799", "key hover color" },  // MidiKeyboardComponent::mouseOverKeyOverlayColourId
    { 0x1005004, "16797800", "key down color" },   // MidiKeyboardComponent::keyDownOverlayColourId
    { 0x1005002, "16797798", "line color" },       // MidiKeyboardComponent::keySeparatorLineColourId
    { 0x1000a00, "16779876", "text color" },       // ComboBox::textColourId
    { 0x1000c00, "16780388", "outline color" },    // ComboBox::outlineColourId
    { 0x1000d00, "16780644", "button color" },     // ComboBox::buttonColourId
    { 0x1000e00, "16780900", "arrow color" },      // ComboBox::arrowColourId
    { 0x1000b00, "16780132", "background color" }, // ComboBox::backgroundColourId
};

const char* elementName(ControlKind kind)
{
    switch (kind)
    {
    case ControlKind::label: return "label";
    case ControlKind::textButton:
    case ControlKind::imageButton: return "button";
    case ControlKind::drawnKnob:
    case ControlKind::filmStripKnob: return "knob";
    case ControlKind::combo: return "combo";
    case ControlKind::keyboard: return "keyboard";
    case ControlKind::fader: return "fader";
    case ControlKind::levelMeter: return "meter";
    case ControlKind::vuMeter: return "vu";
    }
    // Only reached for a value outside the enum.
    return "";
}

const char* kindName(ControlKind kind)
{
    switch (kind)
    {
    case ControlKind::label: return "Label";
    case ControlKind::textButton: return "Button";
    case ControlKind::imageButton: return "Image Button";
    case ControlKind::drawnKnob: return "Knob";
    case ControlKind::filmStripKnob: return "Custom Knob";
    case ControlKind::combo: return "Combo Box";
    case ControlKind::keyboard: return "Keyboard";
    case ControlKind::fader: return "Fader";
    case ControlKind::levelMeter: return "Level Meter";
    case ControlKind::vuMeter: return "VU Meter";
    }
    // Likewise only reached for a value outside the enum.
    return "Unknown";
}

bool isButton(ControlKind kind)
{
    return kind == ControlKind::textButton || kind == ControlKind::imageButton;
}

bool isKnob(ControlKind kind)
{
    return kind == ControlKind::drawnKnob || kind == ControlKind::filmStripKnob;
}

bool isMeter(ControlKind kind)
{
    return kind == ControlKind::levelMeter || kind == ControlKind::vuMeter;
}

bool drawsImage(ControlKind kind)
{
    // Labels, combo boxes and keyboards are the only kinds that never take an image.
    return isButton(kind) || isKnob(kind) || isMeter(kind) || kind == ControlKind::fader;
}

int32_t imageId(const char* utf8Path)
{
    uint32_t hash = 0;
    // getAndAdvance decodes one UTF-8 sequence, so a multi-byte character adds its code point, not
    // its bytes; e.g. "ab" gives 97 * 31 + 98 = 3105. Unsigned arithmetic wraps modulo 2^32
    // without undefined behaviour.
    for (auto t = juce::CharPointer_UTF8(utf8Path); !t.isEmpty();)
        hash = hash * 31u + (uint32_t) t.getAndAdvance();
    // Reinterpreted as signed, so hashes of 2^31 and above come out negative.
    return (int32_t) hash;
}
} // namespace layout
