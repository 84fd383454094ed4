/*
 * Builds the Group Properties section for one group from a table of rows. Ordinary entries become
 * property rows through sheetrows::make against the group's parameter record. Custom entries need
 * the group itself: the name entry becomes a text row on group.name, "selected" a boolean row, and
 * the entry without a field the delete-button row. Rows are returned in table order.
 */
#include "editor/properties/GroupSheet.h"

#include "editor/properties/CBooleanProperty.h"
#include "editor/properties/CDeleteButtonProperty.h"
#include "editor/properties/CTextProperty.h"
#include "editor/properties/SheetRow.h"
#include "model/SampleGroup.h"

namespace
{
using K = SheetRow::Kind;

// Gain, pan and the four envelope rows carry a trailing true, marking them group-level; Tune and
// the rest lack it.
const SheetRow kRows[] = {
    { "Name", "Name of the group", K::custom, "name" },
    { "Key Range", "Note range", K::range, "keyLow", "keyHigh" },
    { "Vel. Range", "Velocity range", K::range, "velLow", "velHigh" },
    { "Gain", "Group Gain", K::slider, "gain", nullptr, " dB", 1.0, true },
    { "Pan", "left or right?", K::slider, "pan", nullptr, "", 1.0, true },
    { "Output", "Route to aux output in addition to main", K::choice, "output" },
    { "Attack", "Group Attack Factor", K::bar, "attack", nullptr, "", 1.0, true },
    { "Decay", "Group Decay Factor", K::bar, "decay", nullptr, "", 1.0, true },
    { "Sustain", "Group Sustain Factor", K::bar, "sustain", nullptr, "", 1.0, true },
    { "Release", "Group Release Factor", K::bar, "release", nullptr, "", 1.0, true },
    // Voices read the group's tuning when they start: no need to recompute the whole group.
    { "Tune", "Group pitch offset", K::slider, "tune", nullptr, " semitone" },
    { "Overlap", "How should overlapped samples in this group being triggered", K::choice, "overlap" },
    { "Selection", "How should this group being selected", K::choice, "selection" },
    { "- MIDI Ch.", "MIDI Channel to select this group", K::choice, "midiChannel" },
    { "- Key Switch", "MIDI Note to select this group", K::note, "keySwitch" },
    { "- CC#", "Controller# to select this group if Selection is set to controller", K::choice, "ccNumber" },
    { "- CC Range", "Controller range to select this group", K::range, "ccRangeLow", "ccRangeHigh" },
    { "- Program#", "Program# to select this group if Selection is set to program", K::intBar, "programNumber" },
    { "Release Trigger", "This group should be triggered upon note off messages", K::onOff, "releaseTrigger" },
    { "RT Decay", "The note duration (ms) that should decay release trigger velocity to 0", K::floatBar,
      "rtDecay" },
    { "Disabled", "This group will never be selected", K::onOff, "disabled" },
    { "Status", "Indicate if this group is currently selected (same as right click on the tab)", K::custom,
      "selected" },
    { "Actions", "delete group or move it", K::custom, nullptr },
};
} // namespace

juce::Array<juce::PropertyComponent*> buildGroupSheet(SampleGroup& group, CUIListener& listener)
{
    juce::Array<juce::PropertyComponent*> rows;
    // The group's parameters are the only record, so each ordinary row shows and writes this one
    // group.
    const std::vector<void*> records { &group.params };
    for (const SheetRow& row : kRows)
    {
        // The null field is tested first, because turning a null pointer into a string_view is
        // undefined. Any other custom field than "name", here only "selected", gets the boolean
        // row.
        if (row.kind != SheetRow::Kind::custom)
            rows.add(sheetrows::make(row, recordfields::group(), records, listener));
        else if (row.field == nullptr)
            rows.add(new CDeleteButtonProperty(listener, row.label, row.tooltip, &group));
        else if (row.field == std::string_view("name"))
            rows.add(new CTextProperty(listener, row.label, row.tooltip, &group.name));
        else
            rows.add(new CBooleanProperty(listener, row.label, row.tooltip, &group));
    }
    return rows;
}
