#pragma once

#include "editor/CUIListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MInstrument;

// The "Instrument Properties" section: names, restart values, voice, level,
// LFO and filter of the instrument. The caller owns the rows (a panel section).
inline constexpr const char* kInstrumentSheetTitle = "Instrument Properties";
juce::Array<juce::PropertyComponent*> buildInstrumentSheet(MInstrument& instrument, CUIListener& listener);
