// The action row: choosing actions and the groups a group action addresses.

#include "PlayerTestSupport.h"

#include "model/MInstrument.h"
#include "player/CActionProperty.h"
#include "player/CKnob.h"
#include "player/RVUMeter.h"
#include "player/BuiltInImages.h"

#include <vector>

namespace
{
// Replaces the group menu while the object lives. The runner set in the constructor records the
// labels of the toggles it is given, switches on those listed in switchOn, counts the run and
// returns result instead of opening a real menu.
struct GroupMenu
{
    // Returned as the menu's result. The confirm item is the default, and tests set 0 or
    // kUserSelectedGroupItem to take the other paths.
    int result = CActionProperty::kConfirmItem;
    // Indices into the toggles the menu is given. at() throws on an index past them, so asking for
    // a toggle the menu does not offer fails the test instead of writing out of range.
    std::vector<int> switchOn; // toggles to switch on before the result
    // Each label ends in "*" when its toggle was already on as the menu opened. These are recorded
    // before switchOn is applied, so they show the stored state.
    juce::StringArray shown;   // the toggles' labels
    int runs = 0;

    GroupMenu()
    {
        CActionProperty::setGroupMenuRunner(
                [this](juce::PopupMenu&, juce::Component&, const std::vector<juce::ToggleButton*>& toggles) {
                    ++runs;
                    shown.clear();
                    for (auto* t : toggles)
                        shown.add(t->getButtonText() + (t->getToggleState() ? "*" : ""));
                    for (int i : switchOn)
                        toggles.at((size_t) i)->setToggleState(true, juce::dontSendNotification);
                    return result;
                });
    }
    // The runner captures this, so it is cleared before the object goes away. Otherwise a later
    // test would call into a destroyed GroupMenu.
    ~GroupMenu() { CActionProperty::setGroupMenuRunner(nullptr); }
};

// The "<absent>" default separates a missing group property from one stored as empty text.
juce::String groups(juce::Component& c)
{
    return c.getProperties().getWithDefault("9", "<absent>").toString();
}
} // namespace

TEST(CActionProperty, GroupActionsAskForTheirGroups)
{
    SKIP_WITHOUT_DISPLAY();
    MInstrument instrument;
    instrument.createGroup("Second");
    instrument.createGroup("Third");
    juce::Slider knob;
    CActionProperty row("action", &knob, &instrument);
    GroupMenu menu;
    int changes = 0;
    row.onChange = [&] { ++changes; };
    EXPECT_EQ(row.getComboBox().getTooltip(), "what does this control do?");
    EXPECT_EQ(row.getComboBox().getItemText(row.getComboBox().indexOfItemId(200)), "MIDI CC#0 Bank Select");

    // "Gain" under "Group", the second and third groups switched on.
    menu.switchOn = { 1, 2 };
    // With toggles 1 and 2 switched on, the stored groups read "6". That matches one bit per
    // toggle index: 2 + 4.
    row.getComboBox().setSelectedId(100, juce::sendNotificationSync);
    EXPECT_EQ(menu.runs, 1);
    EXPECT_EQ(menu.shown, juce::StringArray({ "Default Group", "Second", "Third" }));
    EXPECT_EQ((int) knob.getProperties()["2"], 100);
    EXPECT_EQ(groups(knob), "6");

    // "Gain" under "Instrument" leaves the groups alone.
    row.getComboBox().setSelectedId(2, juce::sendNotificationSync);
    // An instrument-level action opens no menu, so runs stays 1 and the stored groups are kept.
    EXPECT_EQ(menu.runs, 1);
    EXPECT_EQ((int) knob.getProperties()["2"], 2);
    EXPECT_EQ(groups(knob), "6");

    // The menu shows the stored groups; dismissed, the groups stay but the action is stored.
    menu.switchOn = {};
    menu.result = 0;
    row.getComboBox().setSelectedId(101, juce::sendNotificationSync);
    // The menu opens with the second and third groups marked from the stored "6". Dismissing it
    // with result 0 still stores the action.
    EXPECT_EQ(menu.shown, juce::StringArray({ "Default Group", "Second*", "Third*" }));
    EXPECT_EQ((int) knob.getProperties()["2"], 101);
    EXPECT_EQ(groups(knob), "6");

    menu.result = CActionProperty::kUserSelectedGroupItem;
    row.getComboBox().setSelectedId(102, juce::sendNotificationSync);
    // With this result, and nothing switched on by the test, the groups are stored as empty text.
    EXPECT_EQ(groups(knob), "");

    // Typed text is stored as text and shown again on refresh.
    row.getComboBox().setText("abc", juce::sendNotificationSync);
    EXPECT_EQ(knob.getProperties()["2"].toString(), "abc");
    EXPECT_TRUE(knob.getProperties()["2"].isString());
    row.refresh();
    EXPECT_EQ(row.getComboBox().getText(), "abc");
    // Five changes: four selections and one typed text, each firing onChange once, including the
    // dismissed menu.
    EXPECT_EQ(changes, 5);
}

TEST(CActionProperty, ListsFollowTheControlKind)
{
    SKIP_WITHOUT_DISPLAY();
    MInstrument instrument;
    RVUMeter vu(builtinimages::vuStrip());
    vu.getProperties().set("2", 33);
    CActionProperty meterRow("action", &vu, &instrument);
    EXPECT_EQ(meterRow.getComboBox().getNumItems(), 34);
    EXPECT_EQ(meterRow.getComboBox().getText(), "All Output Left");

    juce::Label label;
    CActionProperty labelRow("action", &label, &instrument);
    EXPECT_EQ(labelRow.getComboBox().getNumItems(), 3);
    EXPECT_EQ(labelRow.getComboBox().getText(), "");
    EXPECT_EQ(labelRow.getComboBox().getTextWhenNothingSelected(), "Nothing");

    // With more than 64 groups only the first 64 can be switched.
    for (int i = 0; i < 70; ++i)
        instrument.createGroup("g" + std::to_string(i));
    CKnob knob;
    CActionProperty knobRow("action", &knob, &instrument);
    GroupMenu menu;
    menu.switchOn = { 0, 63 };
    knobRow.getComboBox().setSelectedId(101, juce::sendNotificationSync);
    // 70 added groups plus the default group make 71, but the menu offers only the first 64.
    EXPECT_EQ(menu.shown.size(), 64);
    // Toggles 0 and 63 switched on give 2^63 + 1 = 9223372036854775809. This is written as an
    // unsigned number, so index 63 is the highest bit.
    EXPECT_EQ(groups(knob), "9223372036854775809");
}
