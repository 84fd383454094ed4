#pragma once

#include "player/layout/PlayerLayout.h"

#include <string>
#include <utility>
#include <vector>

// Writes a PlayerLayout as layout text: the player's attributes, the images
// element first, then the controls back to front with their properties in the
// format's order; CR LF lines wrapped at 60 columns, two-space indentation.
// Any thread; GUI-free.
namespace layout
{
std::string writeLayout(const PlayerLayout& layout);

// A control's attributes after position and size, named and formatted as the
// writer writes them, in the writer's order.
std::vector<std::pair<juce::String, juce::String>> writtenAttributes(const LayoutControl& control);
} // namespace layout
