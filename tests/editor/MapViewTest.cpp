// The key x velocity map in the real main window, with projects written by
// the orvel tool: where zones are drawn, and what clicks, drags, keys and
// drops do to the records.

#include "app/MessageBoxes.h"
#include "editor/EditorTestSupport.h"

using editortest::EditorWindow;
using editortest::ZoneSpec;

namespace
{
struct Ranges
{
    int keyLow, keyHigh, velLow, velHigh;
    bool operator==(const Ranges&) const = default;
};

// The four ranges from a zone's params, so tests can compare them with one expectation.
Ranges rangesOf(const SampleZone& z)
{
    return { z.params.keyLow, z.params.keyHigh, z.params.velLow, z.params.velHigh };
}

std::ostream& operator<<(std::ostream& os, const Ranges& r)
{
    return os << "keys " << r.keyLow << "-" << r.keyHigh << " vels " << r.velLow << "-" << r.velHigh;
}

// The centre of a cell (key, velocity) in map pixels.
juce::Point<float> cellCentre(const CMapping& map, int key, int velocity)
{
    // Each key is one column of width/128 and each velocity is one row of height/128. Velocity 127
    // is the top row, so y grows as velocity falls. With a width of 1280, key 15 has its centre at
    // x = 155.
    const float kw = (float) map.getWidth() / 128.0f;
    const float vh = (float) map.getHeight() / 128.0f;
    return { ((float) key + 0.5f) * kw, (127.0f - (float) velocity + 0.5f) * vh };
}

class MapView : public ::testing::Test
{
protected:
    void open(const std::vector<ZoneSpec>& zones)
    {
        const auto project = editortest::writeProject(dir, zones);
        ASSERT_FALSE(project.empty());
        ASSERT_TRUE(editor.load(project));
        ASSERT_EQ(editor.group().zoneCount(), (int) zones.size());
    }
    CMapping& map() { return editor.editor().getMapView(); }
    SampleZone& zone(int i) { return *editor.group().zoneAt(i); }

    testsupport::TempDir dir;
    // Declared after dir, so the window is destroyed before the temporary folder and its files are
    // removed.
    EditorWindow editor;
};
} // namespace

TEST_F(MapView, DrawsEveryZoneWhereItsRangesPutIt)
{
    SKIP_WITHOUT_DISPLAY();
    open({ { 10, 20, 0, 63 }, { 60, 80, 64, 127 } });
    // Zone 1 is selected so the test can check the selected fill next to the normal one.
    editor.group().selectOnly(&zone(1));
    map().repaint();
    // The map's columns have to line up with the keyboard's keys, in width and in x position.
    ASSERT_EQ(map().getWidth(), editor.editor().getKeyboard().getWidth());
    ASSERT_EQ(map().getX(), editor.editor().getKeyboard().getX());

    const auto image = editor.screenshot(map(), "map-two-zones");
    editor.screenshot(editor.editor(), "workspace-two-zones");

    const auto background = juce::Colour(CMapping::backgroundColour);
    // Zone fills are drawn over the background, so the expected colour is the fill composited onto
    // the background. A tolerance of 40 per channel allows for grid lines and shading.
    const auto expectFill = [&](juce::Point<float> p, juce::uint32 fill, const char* what) {
        const auto expected = background.overlaidWith(juce::Colour(fill));
        const auto seen = image.getPixelAt((int) p.x, (int) p.y);
        EXPECT_NEAR(seen.getRed(), expected.getRed(), 40) << what;
        EXPECT_NEAR(seen.getGreen(), expected.getGreen(), 40) << what;
        EXPECT_NEAR(seen.getBlue(), expected.getBlue(), 40) << what;
    };
    // White-key cells (the label may cover the middle of a zone: probe its edge).
    expectFill(cellCentre(map(), 11, 2), CMapping::zoneFill, "zone 0 near its low key");
    expectFill(cellCentre(map(), 79, 66), CMapping::selectedZoneFill, "selected zone 1 near its high key");
    // The probe is one pixel right of the cell centre. Key 40 and velocity 100 lie outside both
    // zones.
    const auto empty = image.getPixelAt((int) cellCentre(map(), 40, 100).x + 1, (int) cellCentre(map(), 40, 100).y);
    EXPECT_EQ(empty.getRed(), background.getRed()) << "no zone at key 40";

    // Rectangles by the map's formula.
    const float kw = (float) map().getWidth() / 128.0f;
    const float vh = (float) map().getHeight() / 128.0f;
    const auto r = map().zoneRectangle(zone(0));
    // A worked example: with kw = 10, keys 10 to 20 give x = 101 and a width of 111 (11 keys plus
    // 1 pixel). Velocities 0 to 63 give the lower 64 rows, starting 64 rows from the top.
    EXPECT_EQ(r, juce::Rectangle<int>((int) (10 * kw + 1), (int) (64 * vh), (int) (11 * kw + 1), (int) (64 * vh)));
}

TEST_F(MapView, ClicksSelectTheFirstZoneAndShiftTogglesAndTheBandCollects)
{
    SKIP_WITHOUT_DISPLAY();
    // Zones 0 and 1 overlap at key 30; zone 2 lies apart.
    open({ { 20, 40, 0, 127 }, { 30, 50, 0, 127 }, { 90, 100, 0, 60 } });
    auto& group = editor.group();

    // Key 35 lies inside both zone 0 (20 to 40) and zone 1 (30 to 50).
    editor.click(map(), cellCentre(map(), 35, 64));
    ASSERT_EQ(group.selectionCount(), 1);
    EXPECT_EQ(group.selectionAt(0), &zone(0)) << "the first zone in list order wins";
    EXPECT_TRUE(editor.editor().isModified()) << "selecting zones counts as a change";

    editor.click(map(), cellCentre(map(), 95, 10), juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    EXPECT_EQ(group.selectionCount(), 2);
    // Shift-clicking the spot again removes zone 0 from the selection, which leaves only zone 2.
    editor.click(map(), cellCentre(map(), 35, 64), juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    ASSERT_EQ(group.selectionCount(), 1);
    EXPECT_EQ(group.selectionAt(0), &zone(2));

    // An empty spot clears; a band collects every zone its rectangle touches,
    // even without covering the zone's cells.
    editor.drag(map(), cellCentre(map(), 52, 126), cellCentre(map(), 45, 120));
    ASSERT_EQ(group.selectionCount(), 1);
    EXPECT_EQ(group.selectionAt(0), &zone(1));
    // Keys 52 to 95 and velocities 30 to 126 reach zone 2 (90 to 100, 0 to 60) but not zone 1,
    // which ends at key 50.
    editor.drag(map(), cellCentre(map(), 52, 126), cellCentre(map(), 95, 30));
    ASSERT_EQ(group.selectionCount(), 1);
    EXPECT_EQ(group.selectionAt(0), &zone(2));
    // Dragged right to left, the band covers keys 45 to 95 and velocities 30 to 126, so it touches
    // zones 1 and 2 but not zone 0, which ends at key 40.
    editor.drag(map(), cellCentre(map(), 95, 126), cellCentre(map(), 45, 30));
    EXPECT_EQ(group.selectionCount(), 2);
    EXPECT_TRUE(group.isSelected(&zone(1)) && group.isSelected(&zone(2)));
}

TEST_F(MapView, DragsMoveAndResizeTheSingleSelectedZoneWithinTheGrid)
{
    SKIP_WITHOUT_DISPLAY();
    struct Case
    {
        const char* what;
        Ranges start;
        // Press and release, as cells; the press lands in the zone or on an edge.
        int fromKey, fromVel, toKey, toVel;
        bool onLeftEdge;
        Ranges expected;
    };
    // Moves keep the zone's size and stop at the grid's border. For example, dragging 75 keys left
    // stops at key 0, so keys 10 to 20 become 0 to 10. Dragging the low edge past the high key
    // leaves a zone one key wide at 50.
    const Case cases[] = {
        { "move far left", { 10, 20, 0, 63 }, 15, 30, -60, 30, false, { 0, 10, 0, 63 } },
        { "move far right", { 10, 20, 0, 63 }, 15, 30, 200, 30, false, { 117, 127, 0, 63 } },
        { "move far up", { 10, 20, 0, 63 }, 15, 30, 15, 300, false, { 10, 20, 64, 127 } },
        { "move by cells", { 10, 20, 0, 63 }, 15, 30, 25, 40, false, { 20, 30, 10, 73 } },
        { "left edge past the high key", { 40, 50, 0, 127 }, 40, 64, 60, 64, true, { 50, 50, 0, 127 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case writes its project and WAV into a fresh folder, so it loads a new file that
        // holds only its own zone.
        testsupport::TempDir caseDir;
        const auto project = editortest::writeProject(caseDir, { { c.start.keyLow, c.start.keyHigh, c.start.velLow, c.start.velHigh } });
        ASSERT_TRUE(editor.load(project));
        auto& z = zone(0);
        editor.group().selectOnly(&z);
        auto from = cellCentre(map(), c.fromKey, c.fromVel);
        if (c.onLeftEdge)
            from.x = (float) map().zoneRectangle(z).getX();
        // The release point is offset in pixels from the press, so an edge press keeps its exact
        // x. With a width of 1280, going from key 15 to key -60 puts x at 155 - 750 = -595, well
        // outside the map.
        const auto to = cellCentre(map(), 0, c.toVel).withX(from.x + (float) (c.toKey - c.fromKey) * map().getWidth() / 128.0f);
        // The press has to hit the zone or one of its edges, otherwise the drag would draw a band
        // instead of moving the zone.
        ASSERT_NE(map().edgeTest(from), CMapping::none);
        editor.drag(map(), from, to);
        EXPECT_EQ(rangesOf(z), c.expected);
        // The engine's grid follows at once: the zone answers at its new place.
        const auto& grid = editor.group().grid();
        EXPECT_FALSE(grid.at(c.expected.keyLow, c.expected.velLow).empty());
    }
}

TEST_F(MapView, ArrowKeysNudgeTheSelectionAndStopAtTheBorder)
{
    SKIP_WITHOUT_DISPLAY();
    open({ { 120, 127, 10, 20 }, { 0, 5, 120, 127 } });
    auto& group = editor.group();
    group.selectOnly(&zone(0));
    group.addToSelection(&zone(1));
    const juce::KeyPress right(juce::KeyPress::rightKey), up(juce::KeyPress::upKey);

    // Zone 0 already reaches key 127, so its low key moves up while its high key stays. Zone 1
    // moves one key with its size unchanged.
    EXPECT_TRUE(map().keyPressed(right));
    EXPECT_EQ(rangesOf(zone(0)), (Ranges { 121, 127, 10, 20 })) << "the zone narrows at the top key";
    EXPECT_EQ(rangesOf(zone(1)), (Ranges { 1, 6, 120, 127 }));
    for (int i = 0; i < 10; ++i)
        map().keyPressed(right);
    EXPECT_EQ(rangesOf(zone(0)), (Ranges { 127, 127, 10, 20 }));
    EXPECT_TRUE(map().keyPressed(up));
    // Zone 1 had moved ten keys to 11 to 16. Up raises its velocities, and at the top it narrows
    // from 120 to 127 down to 121 to 127.
    EXPECT_EQ(rangesOf(zone(1)), (Ranges { 11, 16, 121, 127 }));
    EXPECT_FALSE(map().keyPressed(juce::KeyPress('a')));

    // With two zones selected no edge can be dragged.
    EXPECT_EQ(map().edgeTest(cellCentre(map(), 127, 15)), CMapping::none);
}

TEST_F(MapView, DeleteAsksAndRemovesTheSelectedZones)
{
    SKIP_WITHOUT_DISPLAY();
    open({ { 10, 20, 0, 127 }, { 30, 40, 0, 127 }, { 50, 60, 0, 127 } });
    auto& group = editor.group();
    group.selectOnly(&zone(0));
    group.addToSelection(&zone(2));
    SampleZone* kept = &zone(1);
    const juce::KeyPress del(juce::KeyPress::deleteKey);

    // Answer 1 is Cancel, so all three zones remain, although the key is still reported as
    // handled.
    messageboxes::queueAnswer(1); // Cancel
    EXPECT_TRUE(map().keyPressed(del));
    EXPECT_EQ(group.zoneCount(), 3);
    ASSERT_FALSE(messageboxes::history().empty());
    EXPECT_EQ(messageboxes::history().back().message, "Are you sure to remove the selected samples?");
    EXPECT_EQ(messageboxes::history().back().title, "Orvel Sampler Editor");

    messageboxes::queueAnswer(0); // OK
    // Backspace deletes as Delete does. The zone that was not selected survives as the same
    // object, and the grid no longer holds a zone at key 15.
    EXPECT_TRUE(map().keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey)));
    ASSERT_EQ(group.zoneCount(), 1);
    EXPECT_EQ(group.zoneAt(0), kept);
    EXPECT_EQ(group.selectionCount(), 0);
    EXPECT_TRUE(group.grid().at(15, 64).empty());
    // After the deletion, the property sheet shows 4 sections once its deferred rebuild has run.
    editortest::pump(20); // the deferred sheet rebuild runs
    EXPECT_EQ(editor.editor().getPropertyPanel().getSectionNames().size(), 4);

    // The question comes even with nothing selected; OK then deletes nothing.
    const auto asked = messageboxes::history().size();
    messageboxes::queueAnswer(0);
    map().keyPressed(del);
    EXPECT_EQ(messageboxes::history().size(), asked + 1);
    EXPECT_EQ(group.zoneCount(), 1);
}

TEST_F(MapView, DoubleClickDeletesAZoneAfterItsQuestion)
{
    SKIP_WITHOUT_DISPLAY();
    open({ { 10, 20, 0, 127 } });
    const auto p = cellCentre(map(), 15, 64);
    messageboxes::queueAnswer(0);
    // The event is built with a click count of 2. The question names the zone's sample file, which
    // writeProject called zone0.wav.
    map().mouseDoubleClick(EditorWindow::mouse(map(), p, p, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ(editor.group().zoneCount(), 0);
    ASSERT_FALSE(messageboxes::history().empty());
    EXPECT_EQ(messageboxes::history().back().message, "Are you sure to delete sample zone0.wav ?");
}

TEST_F(MapView, DroppedFilesAreAddedAfterTheDropOnTheKeyUnderIt)
{
    SKIP_WITHOUT_DISPLAY();
    open({ { 0, 0, 0, 127 } });
    // Rewrites zone0.wav in the same folder so there is a file on disk to drop.
    const auto project = editortest::writeProject(dir, { { 1, 1, 0, 127 } }); // writes zone0.wav again
    ASSERT_FALSE(project.empty());
    const juce::StringArray files { juce::String(dir.file("zone0.wav")) };
    const int middle = map().getWidth() / 2;

    // Half the map's width is column 64, so that key becomes the drop key while the drag hovers.
    // The drop resets it to -1.
    map().fileDragEnter(files, middle, 10);
    EXPECT_EQ(map().getDropKey(), 64);
    map().filesDropped(files, middle, 10);
    EXPECT_EQ(map().getDropKey(), -1);
    EXPECT_EQ(editor.group().zoneCount(), 1) << "nothing is added inside the drop callback";
    // The zone is added later from the message loop, with its range set to the single key under
    // the drop.
    editortest::pump(50);
    ASSERT_EQ(editor.group().zoneCount(), 2);
    EXPECT_EQ(editor.group().zoneAt(1)->params.keyLow, 64);
    EXPECT_EQ(editor.group().zoneAt(1)->params.keyHigh, 64);
}

TEST_F(MapView, DamagedRangesAreClampedForDrawingAndHitTests)
{
    SKIP_WITHOUT_DISPLAY();
    open({ { 10, 20, 0, 127 } });
    auto& p = zone(0).params;
    // Each range is set out of bounds or inverted, so that both drawing and hit tests have to
    // clamp it.
    p.keyLow = -2000000000;
    p.keyHigh = 2000000000;
    p.velLow = 500;
    p.velHigh = -7;
    const auto r = map().zoneRectangle(zone(0));
    // The rectangle stays within the map bounds plus a 2-pixel margin instead of overflowing, and
    // the zone can still be hit at the top row of key 64.
    EXPECT_TRUE(map().getLocalBounds().expanded(2).contains(r)) << r.toString();
    EXPECT_EQ(map().zoneAt(cellCentre(map(), 64, 127)), &zone(0));
    editor.screenshot(map(), "map-damaged-ranges"); // paints without hanging
}

TEST_F(MapView, EditsAreRefusedWhileAFileJobRuns)
{
    SKIP_WITHOUT_DISPLAY();
    open({ { 10, 20, 0, 127 } });
    editor.group().selectOnly(&zone(0));
    // While busy is set, the arrow key, the drag and the delete all leave the zone untouched.
    editor.instrument().busy = true;
    map().keyPressed(juce::KeyPress(juce::KeyPress::rightKey));
    editor.drag(map(), cellCentre(map(), 15, 64), cellCentre(map(), 60, 64));
    editor.editor().deleteSample(&zone(0), false);
    editor.instrument().busy = false;
    EXPECT_EQ(rangesOf(zone(0)), (Ranges { 10, 20, 0, 127 }));
    EXPECT_EQ(editor.group().zoneCount(), 1);
}

TEST_F(MapView, ADraggedZoneIsWhatTheProjectStores)
{
    SKIP_WITHOUT_DISPLAY();
    open({ { 10, 20, 0, 63 } });
    editor.group().selectOnly(&zone(0));
    // Dragging 30 keys right moves keys 10 to 20 to 40 to 50, with velocities unchanged.
    editor.drag(map(), cellCentre(map(), 15, 30), cellCentre(map(), 45, 30));
    ASSERT_EQ(rangesOf(zone(0)), (Ranges { 40, 50, 0, 63 }));

    const auto saved = dir.file("moved.qv2");
    auto& inst = editor.instrument();
    // The save and the reload each run with busy set, as a file job would.
    inst.busy = true;
    ASSERT_TRUE(inst.save(saved, false)) << inst.fileError;
    inst.busy = false;
    MInstrument reread;
    reread.busy = true;
    ASSERT_TRUE(reread.load(saved)) << reread.fileError;
    ASSERT_EQ(reread.groupAt(0)->zoneCount(), 1);
    EXPECT_EQ(rangesOf(*reread.groupAt(0)->zoneAt(0)), (Ranges { 40, 50, 0, 63 }));
}
