#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Vector icons of the toolbar commands, drawn on a 24 x 24 grid so that they
// scale to any toolbar height.
namespace toolbaricons
{
// Null for an id without an icon.
std::unique_ptr<juce::Drawable> create(int commandId);
} // namespace toolbaricons
