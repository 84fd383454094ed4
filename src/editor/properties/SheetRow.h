#pragma once

#include "editor/CUIListener.h"
#include "model/RecordField.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// One row of a property sheet as the sheets declare it: label, tooltip, the
// row class and the record field(s). Ranges, steps and item texts come from
// the model's field table, so the sheets state only what the table cannot.
struct SheetRow
{
    enum class Kind
    {
        note,          // CNoteProperty
        range,         // CRangeProperty over `field` (low) and `highField`
        slider,        // CPropertyUpdate, horizontal slider with text box
        bar,           // CPropertyUpdate, plain bar
        reload,        // CPropertyReload (sample positions)
        floatBar,      // CBarProperty, float variant
        intBar,        // CBarProperty, int variant
        choice,        // CChoiceProperty, single field
        updateChoice,  // CChoiceProperty, single field with the update flag
        zonesChoice,   // CChoiceProperty over every bound record (reloads)
        onOff,         // CBooleanProperty over fields
        custom,        // built by the sheet itself (names, file, status, actions)
    };

    const char* label;
    const char* tooltip;
    Kind kind;
    const char* field = nullptr;
    const char* highField = nullptr;
    const char* suffix = "";
    double skew = 1.0;
    bool groupLevel = false;
};

namespace sheetrows
{
// Builds a declared row bound to `field` of every record in `records` (in
// order). Null for Kind::custom.
juce::PropertyComponent* make(const SheetRow& row, const std::vector<RecordField>& table,
                              const std::vector<void*>& records, CUIListener& listener);
} // namespace sheetrows
