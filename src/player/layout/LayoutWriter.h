#pragma once

#include "player/layout/PlayerLayout.h"

#include <string>

// Writes a PlayerLayout as layout text: the player's attributes, the images
// element first, then the controls back to front with their properties in the
// format's order; CR LF lines wrapped at 60 columns, two-space indentation.
// Any thread; GUI-free.
namespace layout
{
std::string writeLayout(const PlayerLayout& layout);
} // namespace layout
