#pragma once

#include "player/layout/LayoutFormat.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

// The actions a control can be bound to, per list, as the editor offers them
// and the layout stores them (property 2), the items a bound combo box shows,
// and the target groups of group actions (property 9). GUI-free.
namespace layout
{
enum class ActionList
{
    buttons,
    labels,
    knobs, // drawn and film-strip knobs, faders
    combos,
    keyboards,
    meters // level and VU meters
};

struct ActionEntry
{
    int id;
    juce::String text;
    const char* section; // heading above it in the list, "" for none
};

ActionList actionListFor(ControlKind kind);
// In the order the list shows them.
const std::vector<ActionEntry>& actionEntries(ActionList list);
const ActionEntry* findAction(ActionList list, int id);

// Ids 100 to 199 are group actions in every list that has them.
constexpr int kFirstGroupAction = 100;
constexpr int kLastGroupAction = 199;
inline bool isGroupAction(int id)
{
    return id >= kFirstGroupAction && id <= kLastGroupAction;
}

// The items of a combo box bound to `actionId` (ids 1, 2, ... in order); none
// for any other action.
juce::StringArray comboItems(int actionId);

// Group targets: property 9 holds a decimal number whose bit i addresses the
// instrument's group i. Only the first 64 groups can be addressed.
constexpr int kMaxTargetGroups = 64;
// The mask of a property 9 text; none for empty text (the user's selected
// group) or text that is not a number within 64 bits.
std::optional<uint64_t> parseGroupMask(const juce::String& text);
juce::String groupMaskText(uint64_t mask);
} // namespace layout
