#pragma once

#include "player/layout/PlayerLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Reading and writing a control's numbered layout properties from the rows.
namespace guirow
{
inline const juce::var* get(const juce::Component& control, layout::PropertyId id)
{
    return control.getProperties().getVarPointer(layout::propertyKey(id));
}

inline void set(juce::Component& control, layout::PropertyId id, const juce::var& value)
{
    control.getProperties().set(layout::propertyKey(id), value);
}

// "10, 20" gives {10, 20, 0, 0}: each piece's leading decimal integer,
// missing pieces 0.
inline juce::Array<int> numbers(const juce::String& text, int count)
{
    juce::StringArray pieces;
    pieces.addTokens(text, ",", "");
    juce::Array<int> out;
    for (int i = 0; i < count; ++i)
        out.add(i < pieces.size() ? pieces[i].trim().getIntValue() : 0);
    return out;
}
} // namespace guirow
