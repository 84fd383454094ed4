// The action catalogue and the group targets of group actions.

#include "player/layout/ActionCatalogue.h"

#include <gtest/gtest.h>

using namespace layout;

TEST(ActionCatalogue, ListsPerControlKind)
{
    // Each row gives a control kind, the size of its action list, and one id with the text and
    // section that entry must have.
    struct Case
    {
        ControlKind kind;
        size_t count;
        int id;
        const char* text;
        const char* section;
    };
    // Ids 200 to 327 are MIDI CC#0 to CC#127, which accounts for the 128 in 31 + 128; the CC#3
    // text must match exactly, trailing space included.
    const Case cases[] = {
        { ControlKind::imageButton, 18, 204, "Toggle distortion cab emulation", "Effects" },
        { ControlKind::textButton, 18, 10, "Trigger a note", "" },
        { ControlKind::label, 3, 3, "Selected Groups", "" },
        { ControlKind::fader, 31 + 128, 100, "Gain", "Group" },
        { ControlKind::drawnKnob, 31 + 128, 2, "Gain", "Instrument" },
        { ControlKind::filmStripKnob, 31 + 128, 200, "MIDI CC#0 Bank Select", "MIDI CC" },
        { ControlKind::filmStripKnob, 31 + 128, 327, "MIDI CC#127 Poly Operation", "MIDI CC" },
        { ControlKind::drawnKnob, 31 + 128, 203, "MIDI CC#3 ", "MIDI CC" },
        { ControlKind::combo, 12, 201, "Delay Sync R", "Effect" },
        { ControlKind::keyboard, 16, 16, "MIDI Channel 16", "" },
        { ControlKind::vuMeter, 34, 34, "All Output Right", "" },
        { ControlKind::levelMeter, 34, 32, "Output Channel 32", "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const ActionList list = actionListFor(c.kind);
        EXPECT_EQ(actionEntries(list).size(), c.count);
        const ActionEntry* entry = findAction(list, c.id);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->text, c.text);
        EXPECT_STREQ(entry->section, c.section);
    }
    // Unused ids, and the table order of the knob list.
    for (int unused : { 6, 403, 404 })
        EXPECT_EQ(findAction(ActionList::knobs, unused), nullptr);
    // knobs[31] holding id 200 puts the CC block right after the first 31 entries.
    const auto& knobs = actionEntries(ActionList::knobs);
    EXPECT_EQ(knobs[7].id, 1);
    EXPECT_EQ(knobs[31].id, 200);
}

TEST(ActionCatalogue, ComboItemsFollowTheAction)
{
    EXPECT_EQ(comboItems(2), juce::StringArray({ "Normal", "Weak", "Strong" }));
    const juce::StringArray outputs = comboItems(102);
    ASSERT_EQ(outputs.size(), 16);
    EXPECT_EQ(outputs[0], "1");
    EXPECT_EQ(outputs[15], "16");
    // Actions 200 and 201 share one 14-entry list.
    EXPECT_EQ(comboItems(200), comboItems(201));
    EXPECT_EQ(comboItems(200).size(), 14);
    EXPECT_EQ(comboItems(200)[13], "1/64 Triplet (1/96)");
    EXPECT_EQ(comboItems(100).size(), 6);
    // Ids without a list give an empty array rather than failing.
    EXPECT_TRUE(comboItems(0).isEmpty());
    EXPECT_TRUE(comboItems(8).isEmpty());
}

TEST(ActionCatalogue, GroupMasksUseAllSixtyFourBits)
{
    EXPECT_EQ(parseGroupMask("6"), 6u);
    // 18446744073709551615 is UINT64_MAX; one more overflows and must be refused rather than
    // wrapped.
    EXPECT_EQ(parseGroupMask("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(parseGroupMask("18446744073709551616"), std::nullopt);
    EXPECT_EQ(parseGroupMask(""), std::nullopt);
    EXPECT_EQ(parseGroupMask("-1"), std::nullopt);
    EXPECT_EQ(groupMaskText((uint64_t) 1 << 63), "9223372036854775808");
    // Group actions are 100 to 199; both edges and the ids just outside them are checked.
    EXPECT_TRUE(isGroupAction(100) && isGroupAction(199) && !isGroupAction(200) && !isGroupAction(99));
}
