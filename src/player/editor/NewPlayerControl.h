#pragma once

#include "player/layout/LayoutFormat.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The controls the GUI editor's "Add Component" menu creates, by menu id.
namespace newcontrol
{
enum MenuId
{
    drawnKnob = 1,
    filmStripKnob = 2,
    label = 3,
    imageButton = 4,
    textButton = 5,
    keyboard = 6,
    combo = 7,
    fader = 8,
    levelMeter = 9,
    vuMeter = 10
};

// The menu's items in the order shown.
constexpr MenuId kMenuOrder[] = { drawnKnob, filmStripKnob, fader, textButton, imageButton,
                                  label,     keyboard,      combo, levelMeter, vuMeter };
const char* menuText(MenuId id);
layout::ControlKind kindFor(MenuId id);

constexpr int kDefaultSide = 40;
constexpr int kFaderWidth = 150;
constexpr int kFaderHeight = 34;

// A new control in its initial state, sized, at (0, 0); null for an unknown id.
// `keyboardState` is the player's.
std::unique_ptr<juce::Component> create(MenuId id, juce::MidiKeyboardState& keyboardState);

// An image button's normal and pressed images from a strip's halves.
void setButtonStrip(juce::ImageButton& button, const juce::Image& strip);
} // namespace newcontrol
