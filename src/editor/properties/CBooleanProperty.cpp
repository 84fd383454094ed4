/*
 * A toggle row with two modes. Bound to int targets, it writes 1 or 0 to each target and reports
 * zonesEdited(true). Bound to a group, it shows that group's selected flag and leaves the toggling
 * to the listener.
 */
#include "editor/properties/CBooleanProperty.h"

#include "model/SampleGroup.h"

CBooleanProperty::CBooleanProperty(CUIListener& l, const juce::String& label, const juce::String& tooltip,
                                   IntTargets t)
    : juce::BooleanPropertyComponent(label, "Yes", "No"), listener(l), targets(std::move(t))
{
    setTooltip(tooltip);
    // The button carries the tooltip too, so hovering the toggle itself shows it.
    getButton().setTooltip(tooltip);
    refresh();
}

CBooleanProperty::CBooleanProperty(CUIListener& l, const juce::String& label, const juce::String& tooltip,
                                   SampleGroup* g)
    : juce::BooleanPropertyComponent(label, "Selected", "Not selected"), listener(l), group(g)
{
    setTooltip(tooltip);
    getButton().setTooltip(tooltip);
    refresh();
}

void CBooleanProperty::setState(bool newState)
{
    // In group mode newState is ignored: the listener flips the selection, and getState reads it
    // back from the group.
    if (group != nullptr)
    {
        // The listener's answer rebuilds the sheets: nothing of this row is touched after it.
        listener.toggleGroupSelection(group);
        return;
    }
    for (int32_t* target : targets)
        *target = newState ? 1 : 0;
    // zonesEdited may rebuild the sheet and delete this row, so refresh runs only if the row still
    // exists.
    const juce::Component::SafePointer<CBooleanProperty> self(this);
    listener.zonesEdited(true);
    if (self != nullptr)
        refresh();
}

bool CBooleanProperty::getState() const
{
    if (group != nullptr)
        return group->params.selected != 0;
    // Only the first target is shown: when several records differ, the first decides, and with no
    // targets the row shows "No".
    return !targets.empty() && *targets.front() != 0;
}
