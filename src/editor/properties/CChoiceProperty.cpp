/*
 * A combo box row that writes the picked item index into every bound int field, then tells the
 * listener. Rows bound to several zones call reloadSelection. A single field calls
 * parametersEdited(false) when update is set, and zonesEdited(true) otherwise.
 */
#include "editor/properties/CChoiceProperty.h"

CChoiceProperty::CChoiceProperty(CUIListener& l, const juce::String& label, const juce::String& tooltip,
                                 const juce::StringArray& items, IntTargets t)
    : juce::ChoicePropertyComponent(label), listener(l), targets(std::move(t)), reload(true)
{
    setUp(tooltip, items);
}

CChoiceProperty::CChoiceProperty(CUIListener& l, const juce::String& label, const juce::String& tooltip,
                                 const juce::StringArray& items, int32_t* target, bool u)
    : juce::ChoicePropertyComponent(label), listener(l), targets { target }, update(u)
{
    setUp(tooltip, items);
}

void CChoiceProperty::setUp(const juce::String& tooltip, const juce::StringArray& items)
{
    choices = items;
    setTooltip(tooltip);
    refresh(); // creates the combo box
    getComboBox().setTooltip(tooltip);
}

void CChoiceProperty::setIndex(int newIndex)
{
    // The item index is stored unchanged, so item n is stored as n.
    for (int32_t* target : targets)
        *target = newIndex;
    // Any listener call may rebuild the sheet and delete this row, so refresh runs only if the row
    // survived.
    const juce::Component::SafePointer<CChoiceProperty> self(this);
    // reload is checked before update; only the several-zones constructor sets it.
    if (reload)
        listener.reloadSelection();
    else if (update)
        listener.parametersEdited(false);
    else
        listener.zonesEdited(true);
    if (self != nullptr)
        refresh();
}

int CChoiceProperty::getIndex() const
{
    // With nothing bound or no items, -1 shows no item. A stored 7 with 5 choices shows item 4.
    if (targets.empty() || choices.isEmpty())
        return -1;
    // A damaged file's index outside the list shows the nearest item; it is
    // written only when the user picks one.
    return juce::jlimit(0, choices.size() - 1, (int) *targets.front());
}
