#pragma once

#include "model/RecordField.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdint>
#include <vector>

// The record fields a property row writes: one per bound record, in selection
// order. Rows show the first and write all of them.
using IntTargets = std::vector<int32_t*>;
using FloatTargets = std::vector<float*>;
using PositionTargets = std::vector<int64_t*>;

namespace propertyrows
{
// The value a row shows for a stored one: within lo..hi, and for a value that
// is no number (only damaged files hold one) the field's default, or lo.
inline double shownValue(double stored, double lo, double hi, const RecordField* field)
{
    if (std::isnan(stored))
        stored = field != nullptr ? field->defaultValue : lo;
    return juce::jlimit(lo, juce::jmax(lo, hi), stored);
}

// Rows are reached with the keyboard like any other control.
inline void makeKeyboardReachable(juce::Slider& slider)
{
    slider.setWantsKeyboardFocus(true);
}

// The tooltip window asks the widget under the mouse, not the row: rows give
// their tooltip to their widgets too.
inline void shareTooltip(juce::Component& row, const juce::String& tooltip)
{
    for (auto* child : row.getChildren())
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*>(child))
            client->setTooltip(tooltip);
}

// The framework keeps some rows' widgets private: found among the children.
template <typename Widget>
Widget* childWidget(const juce::Component& row)
{
    for (auto* child : row.getChildren())
        if (auto* widget = dynamic_cast<Widget*>(child))
            return widget;
    return nullptr;
}
} // namespace propertyrows
