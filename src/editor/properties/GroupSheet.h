#pragma once

#include "editor/CUIListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SampleGroup;

// The "Group Properties" section of the current group.
inline constexpr const char* kGroupSheetTitle = "Group Properties";
juce::Array<juce::PropertyComponent*> buildGroupSheet(SampleGroup& group, CUIListener& listener);
