/*
 * Holds the fixed action lists the editor offers per control kind, the items of combo boxes bound
 * to actions, and the decimal text form of group-target masks. actionListFor maps a kind to a list
 * and actionEntries returns that list, built once on first use. findAction looks up an entry by id
 * within one list. Ids are only unique within a list, and the same number names different actions
 * in different lists, so every lookup needs the list as well as the id.
 */
#include "player/layout/ActionCatalogue.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace layout
{
namespace
{
std::vector<ActionEntry> buttonActions()
{
    // Listed in display order, not id order: 204 sits beside distortion rather than after 203.
    return {
        { 1, "Instrument list", "" },
        { 2, "Group list", "" },
        { 3, "Load instrument from file", "" },
        { 4, "Load previous Instrument from the list", "" },
        { 5, "Load next Instrument from the list", "" },
        { 6, "Select previous group from the list", "" },
        { 7, "Select next group from the list", "" },
        { 9, "Panic: stop all notes", "" },
        { 10, "Trigger a note", "" },
        { 11, "Visit vendor website", "" },
        { 100, "Toggle release trigger state", "Group" },
        { 101, "Toggle group disable state", "Group" },
        { 102, "Toggle group selection", "Group" },
        { 200, "Toggle distortion enable", "Effects" },
        { 204, "Toggle distortion cab emulation", "Effects" },
        { 201, "Toggle delay enable", "Effects" },
        { 202, "Toggle chorus enable", "Effects" },
        { 203, "Toggle reverb enable", "Effects" },
    };
}

std::vector<ActionEntry> labelActions()
{
    return { { 1, "Instrument List", "" }, { 2, "Group List", "" }, { 3, "Selected Groups", "" } };
}

std::vector<ActionEntry> knobActions()
{
    // Display order, not id order: glide time (id 1) follows pitch bend (id 9).
    std::vector<ActionEntry> list = {
        { 2, "Gain", "Instrument" },
        { 3, "Pan", "Instrument" },
        { 4, "LFO rate", "Instrument" },
        { 5, "LFO depth", "Instrument" },
        { 7, "Amplitude range low", "Instrument" },
        { 8, "Amplitude range high", "Instrument" },
        { 9, "Pitch Bend", "Instrument" },
        { 1, "Glide time", "Instrument" },
        { 10, "Filter cutoff frequency", "Instrument" },
        { 11, "MIDI note velocity override", "Instrument" },
        { 100, "Gain", "Group" },
        { 106, "Pan", "Group" },
        { 107, "Tune", "Group" },
        { 101, "Attack", "Group" },
        { 102, "Decay", "Group" },
        { 103, "Sustain", "Group" },
        { 104, "Release", "Group" },
        { 105, "Release trigger decay", "Group" },
        { 400, "Distortion Drive", "Effect" },
        { 401, "Distortion Gain", "Effect" },
        { 402, "Distortion Mix", "Effect" },
        { 405, "Delay Time", "Effect" },
        { 406, "Delay Feedback", "Effect" },
        { 407, "Delay Mix", "Effect" },
        { 408, "Chorus Frequency", "Effect" },
        { 409, "Chorus Mod Depth", "Effect" },
        { 410, "Chorus Mix", "Effect" },
        { 411, "Reverb Size", "Effect" },
        { 412, "Reverb Damping", "Effect" },
        { 413, "Reverb Width", "Effect" },
        { 414, "Reverb Mix", "Effect" },
    };
    // Appends ids 200 to 327, one per MIDI controller number; e.g. controller 7 becomes id 207,
    // with the framework's name for it when it has one.
    for (int n = 0; n < 128; ++n)
    {
        const char* name = juce::MidiMessage::getControllerName(n);
        // For a controller without a name only the number and a trailing space remain.
        list.push_back({ 200 + n, "MIDI CC#" + juce::String(n) + " " + (name != nullptr ? name : ""), "MIDI CC" });
    }
    return list;
}

std::vector<ActionEntry> comboActions()
{
    return {
        { 1, "Resample quality", "Instrument" },
        { 2, "Velocity curve", "Instrument" },
        { 3, "Voice mode", "Instrument" },
        { 4, "LFO waveform", "Instrument" },
        { 5, "LFO destination", "Instrument" },
        { 6, "LFO source", "Instrument" },
        { 7, "Filter type", "Instrument" },
        { 100, "Group selection type", "Group" },
        { 101, "Group overlap trigger type", "Group" },
        { 102, "Group output stereo channel", "Group" },
        { 200, "Delay Sync L", "Effect" },
        { 201, "Delay Sync R", "Effect" },
    };
}

// Ids 1 to count with texts prefix + id; e.g. numbered("Output Channel ", 2) gives "Output Channel
// 1" and "Output Channel 2". A count of 0 or less gives an empty list.
std::vector<ActionEntry> numbered(const char* prefix, int count)
{
    std::vector<ActionEntry> list;
    for (int i = 1; i <= count; ++i)
        list.push_back({ i, prefix + juce::String(i), "" });
    return list;
}

std::vector<ActionEntry> meterActions()
{
    // 32 channel entries plus the two summed outputs, 34 in all.
    auto list = numbered("Output Channel ", 32);
    list.push_back({ 33, "All Output Left", "" });
    list.push_back({ 34, "All Output Right", "" });
    return list;
}

juce::StringArray delaySyncItems()
{
    return { "Use time", "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64", "1/2 Triplet (1/3)",
             "1/4 Triplet (1/6)", "1/8 Triplet (1/12)", "1/16 Triplet (1/24)", "1/32 Triplet (1/48)",
             "1/64 Triplet (1/96)" };
}
} // namespace

ActionList actionListFor(ControlKind kind)
{
    switch (kind)
    {
    case ControlKind::label: return ActionList::labels;
    case ControlKind::textButton:
    case ControlKind::imageButton: return ActionList::buttons;
    case ControlKind::drawnKnob:
    case ControlKind::filmStripKnob:
    case ControlKind::fader: return ActionList::knobs;
    case ControlKind::combo: return ActionList::combos;
    case ControlKind::keyboard: return ActionList::keyboards;
    case ControlKind::levelMeter:
    case ControlKind::vuMeter: return ActionList::meters;
    }
    // Only reached for a value outside the enum.
    return ActionList::buttons;
}

const std::vector<ActionEntry>& actionEntries(ActionList list)
{
    // Function-local statics are built once, on the first call, and live until exit. The
    // references handed out therefore stay valid, and findAction relies on this when it returns a
    // pointer into them.
    static const std::vector<ActionEntry> buttons = buttonActions(), labels = labelActions(), knobs = knobActions(),
                                          combos = comboActions(), keyboards = numbered("MIDI Channel ", 16),
                                          meters = meterActions();
    switch (list)
    {
    case ActionList::buttons: return buttons;
    case ActionList::labels: return labels;
    case ActionList::knobs: return knobs;
    case ActionList::combos: return combos;
    case ActionList::keyboards: return keyboards;
    case ActionList::meters: return meters;
    }
    // Only reached for a value outside the enum.
    return buttons;
}

const ActionEntry* findAction(ActionList list, int id)
{
    for (const auto& entry : actionEntries(list))
        if (entry.id == id)
            return &entry;
    // Null when the id is not in this list, even if another list has it.
    return nullptr;
}

juce::StringArray comboItems(int actionId)
{
    // Keyed by action id alone, using the ids of the combo list; e.g. a combo bound to id 1 shows
    // "Low", "Mid", "High".
    switch (actionId)
    {
    case 1: return { "Low", "Mid", "High" };
    case 2: return { "Normal", "Weak", "Strong" };
    case 3: return { "Poly", "Mono", "Legato" };
    case 4: return { "Triangle", "Sin", "Saw", "Square", "Exponent" };
    case 5: return { "None", "Pitch", "Expression", "Pan" };
    case 6: return { "None", "Mod Wheel", "After Touch", "Velocity" };
    case 7: return { "None", "Low Pass", "High Pass" };
    case 100: return { "Always", "Channel", "Note", "Controller", "Program", "Manual" };
    case 101: return { "Stack", "Round Robin", "Random Robin", "Total Random" };
    case 102:
    {
        // Items "1" to "16".
        juce::StringArray channels;
        for (int i = 1; i <= 16; ++i)
            channels.add(juce::String(i));
        return channels;
    }
    case 200:
    case 201: return delaySyncItems();
    default: return {};
    }
}

std::optional<uint64_t> parseGroupMask(const juce::String& text)
{
    const juce::String t = text.trim();
    // Twenty digits is the length of the largest 64-bit value, so longer text cannot fit. Leading
    // zeros count toward the twenty. Shorter text may still overflow and is caught in the loop.
    if (t.isEmpty() || !t.containsOnly("0123456789") || t.length() > 20)
        return std::nullopt;
    uint64_t mask = 0;
    for (auto p = t.getCharPointer(); !p.isEmpty(); ++p)
    {
        const uint64_t digit = (uint64_t) (*p - '0');
        // Refuses before the multiply-add would wrap. With mask 1844674407370955161, digit 5
        // passes because (UINT64_MAX - 5) / 10 equals the mask. Digit 6 is refused because
        // (UINT64_MAX - 6) / 10 is 1844674407370955160.
        if (mask > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        mask = mask * 10 + digit;
    }
    return mask;
}

juce::String groupMaskText(uint64_t mask)
{
    // Plain decimal without leading zeros, which parseGroupMask reads back to the same mask.
    return juce::String((juce::uint64) mask);
}
} // namespace layout
