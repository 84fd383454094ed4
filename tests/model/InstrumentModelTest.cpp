/*
 * Exercises the instrument model's group bookkeeping: what a new instrument contains, resets
 * through newInstrument and clear, deleting, selecting, looking up and reordering groups, and the
 * delegate notifications these raise. It also covers a group's zone list, its zone selection and
 * its key/velocity grid. A recording delegate counts selection and parameter notifications, so
 * tests can check how many each call raises. Zones are built by a helper and moved into groups,
 * which then own them; tests keep raw pointers for later checks.
 */
#include "model/MInstrument.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Accepts every sample load, ignores saving and locating, and only counts selection and parameter
// notifications.
struct RecordingDelegate : QVEDelegate
{
    int selectionChanges = 0;
    int parameterChanges = 0;
    bool loadingSample(float, const char*, const char*) override { return true; }
    void savingSample(float, const char*, const char*) override {}
    void groupSelectionChanged() override { ++selectionChanges; }
    void locateSample(const char*, char*) override {}
    void parametersChanged() override { ++parameterChanges; }
};

// Gives the zone the full velocity range 0..127, so only the key range decides which grid cells
// hold it.
std::unique_ptr<SampleZone> zoneWithRange(MInstrument& instrument, int keyLow, int keyHigh)
{
    auto zone = std::make_unique<SampleZone>(&instrument);
    zone->params.keyLow = keyLow;
    zone->params.keyHigh = keyHigh;
    zone->params.velLow = 0;
    zone->params.velHigh = 127;
    return zone;
}
} // namespace

// A new instrument's single group is selected in two places, the instrument's selected list and
// the group's own selected field, and it is also the current group. The layout XML is checked only
// by its fixed length and its closing character.
TEST(InstrumentModel, NewInstrumentHasOneSelectedCurrentDefaultGroup)
{
    MInstrument instrument;
    ASSERT_EQ(instrument.groupCount(), 1);
    SampleGroup* group = instrument.groupAt(0);
    EXPECT_EQ(group->name, "Default Group");
    EXPECT_TRUE(instrument.isGroupSelected(group));
    EXPECT_EQ(group->params.selected, 1);
    EXPECT_EQ(instrument.getCurrentGroup(), group);
    EXPECT_EQ(instrument.name, "Untitled");
    EXPECT_EQ(instrument.vendor, "Brackenly");
    EXPECT_EQ(instrument.layoutXml.size(), 1036u);
    EXPECT_EQ(instrument.layoutXml.back(), '>');
    EXPECT_TRUE(instrument.backgroundImage.empty());
}

// newInstrument resets the name, the volume and the group list, which goes back to one group. The
// other fields set here keep their values, and activeMaxVoice stays 32 even though maxVoice is now
// 64.
TEST(InstrumentModel, NewInstrumentKeepsFieldsThatDefaultsDoNotWrite)
{
    MInstrument instrument;
    instrument.params.voiceMode = 2;
    instrument.params.delayOn = 1;
    instrument.params.filterCutoff = 0.5f;
    instrument.params.maxVoice = 64;
    instrument.params.volume = -6.0f;
    instrument.name = "Piano";
    instrument.createGroup("Extra");

    instrument.newInstrument();

    EXPECT_EQ(instrument.params.voiceMode, 2);
    EXPECT_EQ(instrument.params.delayOn, 1);
    EXPECT_EQ(instrument.params.filterCutoff, 0.5f);
    EXPECT_EQ(instrument.params.maxVoice, 64);
    EXPECT_EQ(instrument.params.activeMaxVoice, 32); // restart fields wait for the next load
    EXPECT_EQ(instrument.params.volume, 0.0f);
    EXPECT_EQ(instrument.name, "Untitled");
    EXPECT_EQ(instrument.groupCount(), 1);
}

// Deleting the only group is refused, and deleting nullptr is ignored. Deleting the current,
// selected group moves "current" back to the first group, leaves one selected group and raises
// exactly one selection notification.
TEST(InstrumentModel, DeleteGroupRules)
{
    MInstrument instrument;
    RecordingDelegate delegate;
    instrument.setDelegate(&delegate);
    SampleGroup* first = instrument.groupAt(0);

    instrument.deleteGroup(first); // the only group stays
    EXPECT_EQ(instrument.groupCount(), 1);

    SampleGroup* second = instrument.createGroup("Second");
    // Selecting a group also makes it the current group.
    instrument.selectGroup(second);
    EXPECT_EQ(instrument.getCurrentGroup(), second);
    // The count is taken after the earlier calls, so only the deletion's notification is measured.
    const int changesBefore = delegate.selectionChanges;

    instrument.deleteGroup(second);
    EXPECT_EQ(instrument.groupCount(), 1);
    EXPECT_EQ(instrument.getCurrentGroup(), first);
    EXPECT_EQ(instrument.getSelectedGroups().size(), 1u);
    EXPECT_EQ(delegate.selectionChanges, changesBefore + 1);

    instrument.deleteGroup(nullptr);
    EXPECT_EQ(instrument.groupCount(), 1);
}

// Repeating a select or a deselect raises no further notification, so two selects followed by two
// deselects count 2 in total. The selected list keeps the order of selection, with the default
// group first. Selection still works while no delegate is set.
TEST(InstrumentModel, SelectionIsIdempotentAndReported)
{
    MInstrument instrument;
    RecordingDelegate delegate;
    instrument.setDelegate(&delegate);
    SampleGroup* extra = instrument.createGroup("Extra");

    instrument.selectGroup(extra);
    instrument.selectGroup(extra);
    EXPECT_EQ(delegate.selectionChanges, 1);
    EXPECT_EQ(extra->params.selected, 1);
    ASSERT_EQ(instrument.getSelectedGroups().size(), 2u);
    EXPECT_EQ(instrument.getSelectedGroups()[1], extra); // selection order

    instrument.deselectGroup(extra);
    instrument.deselectGroup(extra);
    EXPECT_EQ(delegate.selectionChanges, 2);
    EXPECT_EQ(extra->params.selected, 0);
    EXPECT_FALSE(instrument.isGroupSelected(extra));

    instrument.setDelegate(nullptr);
    instrument.selectGroup(extra); // no delegate: nothing to call, nothing breaks
    EXPECT_TRUE(instrument.isGroupSelected(extra));
}

// Lookups outside 0..count-1 return nullptr, and a move with either index out of range leaves the
// order a, b, c unchanged. moveGroup(2, 0) inserts c at the front and shifts the others, giving c,
// a, b. An out-of-range current index clears the current group and reports -1.
TEST(InstrumentModel, LookupsAndMovesOutOfRange)
{
    MInstrument instrument;
    SampleGroup* a = instrument.groupAt(0);
    SampleGroup* b = instrument.createGroup("B");
    SampleGroup* c = instrument.createGroup("C");

    EXPECT_EQ(instrument.groupAt(-1), nullptr);
    EXPECT_EQ(instrument.groupAt(3), nullptr);

    for (auto [from, to] : { std::pair { -1, 0 }, { 0, 3 }, { 5, 1 } })
    {
        instrument.moveGroup(from, to);
        EXPECT_EQ(instrument.groupAt(0), a);
        EXPECT_EQ(instrument.groupAt(2), c);
    }
    instrument.moveGroup(2, 0);
    EXPECT_EQ(instrument.groupAt(0), c);
    EXPECT_EQ(instrument.groupAt(1), a);
    EXPECT_EQ(instrument.groupAt(2), b);

    instrument.setCurrentGroup(7);
    EXPECT_EQ(instrument.getCurrentGroup(), nullptr);
    EXPECT_EQ(instrument.currentGroupIndex(), -1);
    instrument.setCurrentGroup(1);
    EXPECT_EQ(instrument.currentGroupIndex(), 1);
}

// Unlike newInstrument, clear leaves no group at all, including no default group, and also drops
// the background file name and image bytes.
TEST(InstrumentModel, ClearEmptiesEverythingItOwns)
{
    MInstrument instrument;
    instrument.backgroundFileName = "skin.png";
    instrument.backgroundImage = { 1, 2, 3 };
    instrument.clear();
    EXPECT_EQ(instrument.groupCount(), 0);
    EXPECT_TRUE(instrument.getSelectedGroups().empty());
    EXPECT_EQ(instrument.getCurrentGroup(), nullptr);
    EXPECT_TRUE(instrument.backgroundFileName.empty());
    EXPECT_TRUE(instrument.backgroundImage.empty());
}

// Without a delegate, the call must simply return. With a delegate, it raises exactly one
// parametersChanged.
TEST(InstrumentModel, ApplyParametersEndsInParametersChanged)
{
    MInstrument instrument;
    instrument.applyParameters(); // without a delegate
    RecordingDelegate delegate;
    instrument.setDelegate(&delegate);
    instrument.applyParameters();
    EXPECT_EQ(delegate.parameterChanges, 1);
}

// addZone rejects nullptr and returns false. Each added zone gets a back pointer to its group and
// becomes the only selected zone. The two key ranges overlap only at key 61, so that cell lists
// both zones in the order they were added. A duplicate addToSelection is ignored, and the
// selection keeps the order z2, z1. Removing a zone the group does not hold changes nothing.
// Removing z1 drops it from the list, the selection and the grid, so index 1 no longer exists.
TEST(GroupZones, AddAndRemoveKeepListsSelectionAndGridInStep)
{
    MInstrument instrument;
    SampleGroup* group = instrument.groupAt(0);
    EXPECT_FALSE(group->addZone(nullptr));

    auto first = zoneWithRange(instrument, 60, 62);
    SampleZone* z1 = first.get();
    ASSERT_TRUE(group->addZone(std::move(first)));
    auto second = zoneWithRange(instrument, 61, 70);
    SampleZone* z2 = second.get();
    ASSERT_TRUE(group->addZone(std::move(second)));

    EXPECT_EQ(z2->group(), group);
    EXPECT_EQ(group->selectionCount(), 1);
    EXPECT_EQ(group->singleSelectionIndex(), 1);
    ASSERT_EQ(group->grid().at(61, 100).size(), 2u);
    EXPECT_EQ(group->grid().at(61, 100)[0], z1);

    group->addToSelection(z1);
    group->addToSelection(z1);
    EXPECT_EQ(group->selectionCount(), 2);
    EXPECT_EQ(group->singleSelectionIndex(), -1);
    EXPECT_EQ(group->selectionAt(1), z1);
    EXPECT_EQ(group->selectionAt(2), nullptr);

    SampleZone foreign(&instrument);
    group->removeZone(&foreign);
    EXPECT_EQ(group->zoneCount(), 2);

    group->removeZone(z1);
    EXPECT_EQ(group->zoneCount(), 1);
    EXPECT_FALSE(group->isSelected(z1));
    EXPECT_EQ(group->grid().at(60, 100).size(), 0u);
    EXPECT_EQ(group->grid().at(61, 100).size(), 1u);
    EXPECT_EQ(group->zoneAt(1), nullptr);
}
