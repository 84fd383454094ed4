#pragma once

#include "editor/CUIListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SampleGroup;

// The "Sample Properties" section: every row bound to all zones of the
// group's editor selection (the region and loop positions only with exactly
// one selected zone); a label when nothing is selected.
inline constexpr const char* kSampleSheetTitle = "Sample Properties";
juce::Array<juce::PropertyComponent*> buildSampleSheet(SampleGroup& group, CUIListener& listener);
