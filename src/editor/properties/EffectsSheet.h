#pragma once

#include "editor/CUIListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MInstrument;

// The "Effects" section: distortion with cabinet, delay, chorus and reverb.
inline constexpr const char* kEffectsSheetTitle = "Effects";
juce::Array<juce::PropertyComponent*> buildEffectsSheet(MInstrument& instrument, CUIListener& listener);
