#pragma once

// Changes a property row's value the way a user does, through its widget.

#include "editor/properties/CBarProperty.h"
#include "editor/properties/CBooleanProperty.h"
#include "editor/properties/CChoiceProperty.h"
#include "editor/properties/CDeleteButtonProperty.h"
#include "editor/properties/CLabelProperty.h"
#include "editor/properties/CNoteProperty.h"
#include "editor/properties/CPropertyReload.h"
#include "editor/properties/CPropertyUpdate.h"
#include "editor/properties/CRangeProperty.h"
#include "editor/properties/CSampleProperty.h"
#include "editor/properties/CTextProperty.h"

namespace rowtest
{
// Types into an editable label (the text rows' and slider text boxes') and
// confirms with Return.
void typeInto(juce::Label& label, const juce::String& text);

// A slider change framed as the framework frames typed values and wheel steps.
void dragTo(juce::Slider& slider, double value);

// What a generic change wrote: one value, or low and high for a range row.
struct Change
{
    double value = 0.0;
    double high = 0.0;
    juce::String text;
};

// Changes the row to another value in its range (every kind of row); for
// buttons that open something (file, actions) the caller drives them itself.
Change changeRow(juce::PropertyComponent& row);
} // namespace rowtest
