#pragma once

#include "player/layout/LayoutFormat.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// The layout kind of a player control, from its class; none for anything
// that is no player control.
std::optional<layout::ControlKind> playerControlKind(const juce::Component& control);
