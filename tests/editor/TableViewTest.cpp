/*
 * Tests CTableModel on a bare TableListBox, with RecordingListener standing in for the main
 * component and logging each report as a string. SetUp imports three files spread over keys 36-59,
 * giving rows with zones 36-43, 44-51 and 52-59. It then attaches the model, puts the table on the
 * desktop and rereads the rows. Cell editors write straight into zone params and report through
 * the listener. Clicks are built by mouse() and sent to the row components, and the context menu
 * is replaced through model->showMenu, so no modal menu opens.
 */
#include "editor/CTableModel.h"
#include "editor/CUIListener.h"
#include "editor/ImportTestSupport.h"
#include "editor/properties/CRangeSlider.h"
#include "engine/MSoundFile.h"
#include "model/MInstrument.h"
#include "model/SampleArrangement.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"
#include "support/TestSupport.h"
#include "support/WavWriter.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
// Records what the table reports, the way the main component would receive it.
class RecordingListener : public CUIListener
{
public:
    // Only the note and the file count are logged, which is enough to tell a drop from a request
    // for the chooser.
    void addSamples(int note, const juce::StringArray& files) override
    {
        calls.add("addSamples " + juce::String(note) + " " + juce::String(files.size()));
    }
    void deleteSample(SampleZone* zone, bool confirm) override
    {
        // The zone's low key identifies which row was deleted in the logged text.
        calls.add("deleteSample " + juce::String(zone->params.keyLow) + (confirm ? " confirm" : ""));
    }
    void removeGroup(SampleGroup*) override { calls.add("removeGroup"); }
    void shiftGroup(SampleGroup*, bool) override { calls.add("shiftGroup"); }
    void toggleGroupSelection(SampleGroup*) override { calls.add("toggleGroupSelection"); }
    void namesChanged() override { calls.add("namesChanged"); }
    void groupChanged() override { calls.add("groupChanged"); }
    // The flag marks selections that came from the table, so echoes from the map can be told
    // apart.
    void selectionChanged(bool fromTable) override { calls.add(fromTable ? "selectionChanged table" : "selectionChanged"); }
    void zonesEdited(bool rangesChanged) override { calls.add(rangesChanged ? "zonesEdited ranges" : "zonesEdited"); }
    void parametersEdited(bool) override { calls.add("parametersEdited"); }
    void reloadSelection() override { calls.add("reloadSelection"); }

    juce::StringArray calls;
};

// The same component is both source and originator, and down and current positions match, as for a
// press that has not moved. clicks sets the count for double clicks.
juce::MouseEvent mouse(juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, pos, now,
                            clicks, false);
}

class TableViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_X_DISPLAY();
        std::vector<std::string> paths;
        for (const char* name : { "low.wav", "mid.wav", "high.wav" })
        {
            paths.push_back(dir.file(name));
            WavWriter().format(1, 1, 44100, 16).data(WavWriter::pcm16(rampFrames(64))).write(paths.back());
        }
        // With keys spreading, the rows hold 36-43, 44-51 and 52-59, with roots 39, 47 and 55.
        sampleArrangement::import(instrument, group(), paths, { 36, 59, 0, 127, true, false });
        model = std::make_unique<CTableModel>(&instrument, &listener);
        model->attach(table);
        table.setBounds(0, 0, 900, 300);
        table.addToDesktop(0);
        table.setVisible(true);
        model->reread();
        importtest::pump(20);
    }
    void TearDown() override
    {
        // model is declared after table and so destroyed first. The table must drop its pointer to
        // the model before that happens.
        table.setModel(nullptr);
        importtest::pump(10);
    }

    SampleGroup& group() { return *instrument.getCurrentGroup(); }
    // Only rows that currently have a component can be used here. The pointer is not checked.
    juce::Component& row(int r) { return *table.getComponentForRowNumber(r); }
    float columnX(int column)
    {
        // The x centre of the column among the visible columns, so the click lands inside that
        // cell.
        return (float) table.getHeader().getColumnPosition(table.getHeader().getIndexOfColumnId(column, true)).getCentreX();
    }
    void click(int r, int column, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        const juce::Point<float> at { columnX(column), 10.0f };
        row(r).mouseDown(mouse(row(r), at, mods));
        // The release carries no buttons, as a real mouse-up does.
        row(r).mouseUp(mouse(row(r), at, mods.withoutMouseButtons()));
    }

    TempDir dir;
    MInstrument instrument;
    RecordingListener listener;
    juce::TableListBox table;
    std::unique_ptr<CTableModel> model;
};
} // namespace

TEST_F(TableViewTest, ColumnsRowsAndTooltip)
{
    EXPECT_EQ(table.getNumRows(), 3);
    EXPECT_EQ(table.getRowHeight(), CTableModel::kRowHeight);
    juce::StringArray titles;
    for (int i = 0; i < table.getHeader().getNumColumns(true); ++i)
        titles.add(table.getHeader().getColumnName(table.getHeader().getColumnIdOfIndex(i, true)));
    EXPECT_EQ(titles, juce::StringArray({ "ID", "Sample Name", "Root Note", "Key Range", "Velocity Range" }));

    auto* note = dynamic_cast<juce::Slider*>(table.getCellComponent(CTableModel::rootNoteColumn, 1));
    auto* keys = dynamic_cast<CRangeSlider*>(table.getCellComponent(CTableModel::keyRangeColumn, 2));
    auto* vels = dynamic_cast<CRangeSlider*>(table.getCellComponent(CTableModel::velocityRangeColumn, 0));
    ASSERT_NE(note, nullptr);
    ASSERT_NE(keys, nullptr);
    ASSERT_NE(vels, nullptr);
    // The middle row's root is 47, the floored middle of 44-51.
    EXPECT_EQ(note->getValue(), 47.0);
    EXPECT_EQ(keys->getTextFromValue(0), "52,59");
    EXPECT_EQ(vels->getTextFromValue(0), "0,127");
    table.selectRow(1);
    importtest::saveSnapshot(table, "table_view");

    // The name cell's tooltip is the full sample path. Other columns have none.
    EXPECT_EQ(model->getCellTooltip(1, CTableModel::nameColumn), juce::String(dir.file("mid.wav")));
    EXPECT_TRUE(model->getCellTooltip(1, CTableModel::keyRangeColumn).isEmpty());

    // Without a current group, a reread leaves no rows.
    instrument.setCurrentGroup(-1);
    model->reread();
    EXPECT_EQ(table.getNumRows(), 0);
}

TEST_F(TableViewTest, TypedRangesAndRootNotesReachTheRecords)
{
    auto* keys = dynamic_cast<CRangeSlider*>(table.getCellComponent(CTableModel::keyRangeColumn, 1));
    ASSERT_NE(keys, nullptr);
    auto* textBox = dynamic_cast<juce::Label*>(keys->getChildComponent(0));
    ASSERT_NE(textBox, nullptr);
    textBox->setText("40,52", juce::sendNotificationSync);
    importtest::pump(30);
    EXPECT_EQ(group().zoneAt(1)->params.keyLow, 40);
    EXPECT_EQ(group().zoneAt(1)->params.keyHigh, 52);
    // One typed range gives exactly one report, and it is flagged as a range change.
    EXPECT_EQ(listener.calls, juce::StringArray({ "zonesEdited ranges" }));

    auto* vels = dynamic_cast<CRangeSlider*>(table.getCellComponent(CTableModel::velocityRangeColumn, 2));
    vels->setMinAndMaxValues(20, 90, juce::sendNotificationSync);
    EXPECT_EQ(group().zoneAt(2)->params.velLow, 20);
    EXPECT_EQ(group().zoneAt(2)->params.velHigh, 90);

    auto* note = dynamic_cast<juce::Slider*>(table.getCellComponent(CTableModel::rootNoteColumn, 0));
    note->setValue(61, juce::sendNotificationSync);
    EXPECT_EQ(group().zoneAt(0)->params.rootNote, 61);
    // Three edits made three reports, one per edit.
    EXPECT_EQ(listener.calls.size(), 3);
}

TEST_F(TableViewTest, AReusedRangeEditorShowsItsNewRowEvenBelowTheOldOne)
{
    // Row 0 now holds 100-120, above row 1's 44-51, so a reused editor has to take the lower range
    // instead of keeping its old bounds.
    group().zoneAt(0)->params.keyLow = 100;
    group().zoneAt(0)->params.keyHigh = 120;
    auto* editor = model->refreshComponentForCell(0, CTableModel::keyRangeColumn, false, nullptr);
    // The component passed in is refreshed in place and given back.
    ASSERT_EQ(model->refreshComponentForCell(1, CTableModel::keyRangeColumn, false, editor), editor);
    EXPECT_EQ(static_cast<CRangeSlider*>(editor)->getTextFromValue(0), "44,51");
    // The stored row number moves with the editor, so its edits reach row 1.
    EXPECT_EQ((int) editor->getProperties()[CTableModel::kRowProperty], 1);
    // This editor was never handed to the table, so the test deletes it itself.
    delete editor;
}

TEST_F(TableViewTest, SelectingRowsSelectsZonesOncePerRow)
{
    click(1, CTableModel::nameColumn);
    EXPECT_EQ(group().singleSelectionIndex(), 1);
    EXPECT_EQ(listener.calls, juce::StringArray({ "selectionChanged table" }));

    // The same row again after the rows were re-read (a group switch) is handled.
    group().selectOnly(2);
    model->reread();
    table.deselectAllRows();
    listener.calls.clear();
    click(1, CTableModel::nameColumn);
    EXPECT_EQ(group().singleSelectionIndex(), 1);
    EXPECT_EQ(listener.calls, juce::StringArray({ "selectionChanged table" }));

    // The map's selection shown in the table is not reported back.
    listener.calls.clear();
    group().selectOnly(0);
    // A single selected zone is shown as its row. Once two zones are selected the table shows
    // none, and neither change is reported back.
    model->showZoneSelection();
    EXPECT_TRUE(table.isRowSelected(0));
    group().addToSelection(group().zoneAt(2));
    model->showZoneSelection();
    EXPECT_EQ(table.getNumSelectedRows(), 0);
    EXPECT_TRUE(listener.calls.isEmpty());
}

TEST_F(TableViewTest, MenuDoubleClicksAndDeleteKey)
{
    int menuItems = 0;
    // The menu is counted instead of shown, and returning 1 picks the delete item.
    model->showMenu = [&](juce::PopupMenu& menu) {
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (it.getItem().text == "Delete this sample" && it.getItem().itemID == 1)
                ++menuItems;
        return 1;
    };
    click(2, CTableModel::idColumn, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(menuItems, 1);
    // Row 2's zone starts at key 52.
    EXPECT_TRUE(listener.calls.contains("deleteSample 52 confirm"));

    listener.calls.clear();
    // Returning 0 stands for a dismissed menu, so nothing is deleted.
    model->showMenu = [](juce::PopupMenu&) { return 0; };
    click(0, CTableModel::idColumn, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE(listener.calls.joinIntoString(",").contains("deleteSample"));

    listener.calls.clear();
    row(0).mouseDoubleClick(mouse(row(0), { columnX(CTableModel::nameColumn), 10.0f },
                                  juce::ModifierKeys::leftButtonModifier, 2));
    // A double click on a row asks to delete that row's zone, 36, with confirmation.
    EXPECT_EQ(listener.calls, juce::StringArray({ "deleteSample 36 confirm" }));

    listener.calls.clear();
    table.selectRow(1);
    static_cast<juce::Component&>(table).keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
    // The delete key acts on the selected row 1, whose zone starts at 44.
    EXPECT_TRUE(listener.calls.contains("deleteSample 44 confirm"));

    // A double click below the last row asks for samples to add.
    listener.calls.clear();
    // This point lies below the last of the three rows, inside the 300-pixel table.
    const juce::Point<float> below { 300.0f, 280.0f };
    table.mouseUp(mouse(table, below, juce::ModifierKeys(), 1));
    EXPECT_TRUE(listener.calls.isEmpty());
    table.mouseUp(mouse(table, below, juce::ModifierKeys(), 2));
    // Only the double click asks for samples, with note -1 and no files.
    EXPECT_EQ(listener.calls, juce::StringArray({ "addSamples -1 0" }));
}
