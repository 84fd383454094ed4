/*
 * Names an undo step for the Undo and Redo items from what the step changed. Steps that change the
 * group order or zone lists are named from how those lists grew or shrank. Steps in which each
 * zone only shifted its key and velocity ranges, without resizing them, are "Move Zone" or "Move
 * Zones". Any other step compares its records field by field through the record field tables, and
 * the first changed field's row label, or its spelled-out field name, names the step; "Edit" is
 * the fallback.
 */
#include "editor/UndoStepName.h"

#include "model/RecordField.h"

#include <cstring>
#include <map>
#include <algorithm>
#include <cctype>
#include <vector>
#include <string_view>

namespace
{
// The property rows' labels by field; fields without an entry are named from
// their field name.
const std::map<std::string_view, const char*> kZoneLabels {
    { "rootNote", "Root Note" },     { "keyLow", "Key Range" },       { "keyHigh", "Key Range" },
    { "velLow", "Vel. Range" },      { "velHigh", "Vel. Range" },     { "sampleStart", "Sample Start" },
    { "sampleEnd", "Sample End" },   { "loopMode", "Loop Mode" },     { "crossFade", "Cross Fade" },
    { "loopStart", "Loop Start" },   { "loopEnd", "Loop End" },       { "staticPitch", "Static Pitch" },
    { "staticVel", "Static Vel." },  { "chokeCluster", "Choke Cluster" },
};
// The low and high ends of one range share a label, so when both change, add() keeps a single
// name.
const std::map<std::string_view, const char*> kGroupLabels {
    { "keyLow", "Key Range" },        { "keyHigh", "Key Range" },       { "velLow", "Vel. Range" },
    { "velHigh", "Vel. Range" },      { "midiChannel", "MIDI Ch." },    { "keySwitch", "Key Switch" },
    { "ccNumber", "CC#" },            { "ccRangeLow", "CC Range" },     { "ccRangeHigh", "CC Range" },
    { "programNumber", "Program#" },  { "releaseTrigger", "Release Trigger" },
    { "rtDecay", "Release Trigger Decay" },
};
const std::map<std::string_view, const char*> kInstrumentLabels {
    { "maxVoice", "Max Voice" },          { "dfd", "DFD" },                 { "bufferSize", "Buffer Size" },
    { "velCurve", "Vel. Curve" },         { "ampRangeLow", "Amp Range" },   { "ampRangeHigh", "Amp Range" },
    { "midiVelocity", "MIDI Velocity" },  { "lfoType", "LFO Type" },        { "lfoDest", "LFO Dest." },
    { "lfoSource", "LFO Source" },        { "lfoRate", "LFO Rate" },        { "lfoDepth", "LFO Depth" },
    { "distortionOn", "Distortion" },     { "cabOn", "Cab" },               { "delayOn", "Delay" },
    { "delaySyncLeft", "Delay Sync Left" }, { "delaySyncRight", "Delay Sync Right" },
    { "chorusOn", "Chorus" },             { "chorusModDepth", "Chorus Mod Depth" }, { "reverbOn", "Reverb" },
    { "themeColour", "Theme Colour" },
};

// "filterCutoff" -> "Filter Cutoff".
std::string spelledOut(std::string_view field)
{
    // Each capital after the first character gets a space before it, and the first character is
    // uppercased; an empty field gives an empty string.
    std::string words;
    for (size_t i = 0; i < field.size(); ++i)
    {
        const char c = field[i];
        if (i == 0)
            words += (char) std::toupper((unsigned char) c);
        else
        {
            if (std::isupper((unsigned char) c))
                words += ' ';
            words += c;
        }
    }
    return words;
}

// Only the first occurrence is kept, so the order of the list stays the order in which changes
// were found.
void add(std::vector<std::string>& names, std::string name)
{
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(std::move(name));
}

// The comparison width: i64 fields span 8 bytes, and every other type is compared as 4 bytes.
size_t fieldSize(const RecordField& field)
{
    return field.type == RecordField::Type::i64 ? 8 : 4;
}

// Compares raw bytes at each field's offset, so the table must describe the layout of the struct
// behind both pointers.
void addChangedLabels(const void* before, const void* after, const std::vector<RecordField>& table,
                      const std::map<std::string_view, const char*>& labels, std::vector<std::string>& names)
{
    for (const auto& field : table)
    {
        const auto* a = static_cast<const unsigned char*>(before) + field.offset;
        const auto* b = static_cast<const unsigned char*>(after) + field.offset;
        // A change to an "active..." field or to "selected" is skipped, so it never names a step.
        if (std::memcmp(a, b, fieldSize(field)) == 0 || std::string_view(field.name).starts_with("active")
            || std::string_view(field.name) == "selected")
            continue;
        const auto label = labels.find(field.name);
        add(names, label != labels.end() ? std::string(label->second) : spelledOut(field.name));
    }
}

// Every changed zone moved as a whole (the map's drags and arrow keys).
bool zonesOnlyMoved(const UndoStep& step)
{
    // Only steps with zone records and nothing else qualify; any instrument or group change rules
    // out a move.
    if (step.zones.empty() || step.instrumentChanged || !step.groups.empty())
        return false;
    for (const auto& z : step.zones)
    {
        // The after copy takes the before range bounds. If every other byte then matches, only the
        // ranges differed.
        auto moved = z.after;
        moved.keyLow = z.before.keyLow;
        moved.keyHigh = z.before.keyHigh;
        moved.velLow = z.before.velLow;
        moved.velHigh = z.before.velHigh;
        if (std::memcmp(&moved, &z.before, sizeof(ZoneParams)) != 0)
            return false;
        // A move keeps the widths. Key 60–64 to 62–66 keeps width 4 and is a move, while 60–64 to
        // 60–66 changes the width from 4 to 6 and is named from its labels ("Key Range").
        if (z.after.keyHigh - z.after.keyLow != z.before.keyHigh - z.before.keyLow
            || z.after.velHigh - z.after.velLow != z.before.velHigh - z.before.velLow)
            return false;
    }
    return true;
}

std::string structureName(const UndoStep& step)
{
    // Net change in zone count over all the step's zone lists; a zone moved from one list to
    // another adds +1 and −1, giving 0.
    long added = 0;
    for (const auto& list : step.zoneLists)
        added += (long) list.after.size() - (long) list.before.size();
    if (step.groupOrderChanged)
    {
        // Example: a new group holding 3 zones, with no other list change, gives added = 3 and the
        // name "Add Samples"; a new group with no zones gives "Add Group".
        if (step.groupOrderAfter.size() > step.groupOrderBefore.size())
        {
            // A sample import may add a group for its round robins: the step
            // is named after the samples, the group comes with them.
            for (const SampleGroup* group : step.groupOrderAfter)
                if (std::find(step.groupOrderBefore.begin(), step.groupOrderBefore.end(), group)
                    == step.groupOrderBefore.end())
                    added += group->zoneCount();
            return added > 0 ? (added == 1 ? "Add Sample" : "Add Samples") : "Add Group";
        }
        // Fewer groups is named "Delete Group" whatever happened to zones; the same count in a new
        // order is "Move Group".
        if (step.groupOrderAfter.size() < step.groupOrderBefore.size())
            return "Delete Group";
        return "Move Group";
    }
    if (added > 0)
        return added == 1 ? "Add Sample" : "Add Samples";
    if (added < 0)
        return added == -1 ? "Delete Sample" : "Delete Samples";
    // The zone lists changed but their total size did not, for example zones moved between groups.
    return "Arrange Samples";
}
} // namespace

std::string undoStepName(const UndoStep& step)
{
    // Structure is checked first, so a step that both moves zones and changes lists is named by
    // its structure.
    if (step.isStructural())
        return structureName(step);
    if (zonesOnlyMoved(step))
        return step.zones.size() == 1 ? "Move Zone" : "Move Zones";

    // In the order of the records: a field a row changed comes before the
    // fields the change clamped (a sample start moves the loop along).
    std::vector<std::string> names;
    // The instrument comes before groups and groups before zones, so in a mixed step the
    // instrument's change gives the name.
    if (step.instrumentChanged)
    {
        if (step.nameBefore != step.nameAfter)
            add(names, "Rename Instrument");
        if (step.vendorBefore != step.vendorAfter)
            add(names, "Vendor");
        addChangedLabels(&step.instrumentBefore, &step.instrumentAfter, recordfields::instrument(),
                         kInstrumentLabels, names);
    }
    for (const auto& g : step.groups)
    {
        if (g.nameBefore != g.nameAfter)
            add(names, "Rename Group");
        addChangedLabels(&g.before, &g.after, recordfields::group(), kGroupLabels, names);
    }
    for (const auto& z : step.zones)
        addChangedLabels(&z.before, &z.after, recordfields::zone(), kZoneLabels, names);
    // Only the first name is used. If every changed field was skipped (active or selected), the
    // step is "Edit".
    return names.empty() ? std::string("Edit") : names.front();
}
