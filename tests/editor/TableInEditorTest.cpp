// The table and the sample import inside the real main window.

#include "editor/EditorTestSupport.h"
#include "editor/properties/CRangeSlider.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"
#include "support/WavWriter.h"

using namespace testsupport;

TEST(TableInEditor, ImportedZonesAreEditedInTheTableAndReachTheMapsGrid)
{
    SKIP_WITHOUT_DISPLAY();
    TempDir dir;
    editortest::EditorWindow window;
    CMainComponent& editor = window.editor();
    juce::StringArray files;
    for (const char* name : { "a.wav", "b.wav", "c.wav" })
    {
        files.add(dir.file(name));
        WavWriter().format(1, 1, 44100, 16).data(WavWriter::pcm16(rampFrames(64))).write(dir.file(name));
    }

    // Scripted runs skip the dialog and take the panel's values.
    CSampleMapping& panel = editor.getArrangePanel();
    panel.lowKey.setValue(36);
    panel.highKey.setValue(59);
    // Three files over 36-59 split into 8 keys each, so the third zone starts at 52.
    editor.addSamples(-1, files);
    SampleGroup& group = window.group();
    ASSERT_EQ(group.zoneCount(), 3);
    EXPECT_EQ(group.zoneAt(2)->params.keyLow, 52);
    EXPECT_TRUE(editor.isModified());

    // The map view and the table share one area, so the map is hidden to show the table.
    if (editor.isMapViewVisible())
        editor.toggleMapView();
    juce::TableListBox& table = editor.getTable();
    ASSERT_TRUE(table.isVisible());
    EXPECT_EQ(table.getBounds(), editor.getMapView().getBounds());
    EXPECT_EQ(table.getNumRows(), 3);
    EXPECT_TRUE(table.isRowSelected(2)) << "the last added zone's row";

    auto* keys = dynamic_cast<CRangeSlider*>(table.getCellComponent(CTableModel::keyRangeColumn, 0));
    ASSERT_NE(keys, nullptr);
    auto* textBox = dynamic_cast<juce::Label*>(keys->getChildComponent(0));
    ASSERT_NE(textBox, nullptr);
    // A synchronous notification applies the typed range before pump lets the window catch up.
    textBox->setText("60,72", juce::sendNotificationSync);
    editortest::pump(50);
    EXPECT_EQ(group.zoneAt(0)->params.keyLow, 60);
    EXPECT_EQ(group.zoneAt(0)->params.keyHigh, 72);
    // The grid must now list zone 0 at key 65, inside 60-72, and nothing at 37, which lay in zone
    // 0's old range 36-43.
    const auto zonesAt65 = group.grid().at(65, 100);
    EXPECT_NE(std::find(zonesAt65.begin(), zonesAt65.end(), group.zoneAt(0)), zonesAt65.end());
    EXPECT_TRUE(group.grid().at(37, 100).empty());
    window.screenshot(editor, "table-in-editor");

    // A row clicked selects its zone for the sheets.
    table.selectRow(1);
    // Selecting the row has to reach the group's selection, which the sheets read.
    EXPECT_EQ(group.singleSelectionIndex(), 1);
}
