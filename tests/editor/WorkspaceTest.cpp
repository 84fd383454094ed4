// The main component's workspace: group tabs, the editor keyboard, the
// operations the views call and the view switch, in the real main window.

#include "app/CommandIds.h"
#include "app/MessageBoxes.h"
#include "editor/EditorTestSupport.h"

using editortest::EditorWindow;
using editortest::ZoneSpec;

namespace
{
class Workspace : public ::testing::Test
{
protected:
    void open(const std::vector<ZoneSpec>& zones)
    {
        const auto project = editortest::writeProject(dir, zones);
        ASSERT_FALSE(project.empty());
        ASSERT_TRUE(editor.load(project));
    }
    CMainComponent& main() { return editor.editor(); }
    CTabbar& tabs() { return main().getTabBar(); }
    CKeyboard& keys() { return main().getKeyboard(); }
    juce::StringArray groupNames()
    {
        juce::StringArray names;
        for (int i = 0; i < editor.instrument().groupCount(); ++i)
            names.add(editor.instrument().groupAt(i)->name);
        return names;
    }
    // The centre of a key's own slot, low in the keyboard (white keys) or high (black keys).
    juce::Point<float> keyPoint(int note)
    {
        const float c = (float) keys().getWidth() / 128.0f;
        const bool black = juce::MidiMessage::isMidiNoteBlack(note);
        return { ((float) note + 0.5f) * c, (float) keys().getHeight() * (black ? 0.3f : 0.9f) };
    }

    testsupport::TempDir dir;
    EditorWindow editor;
};
} // namespace

// A fresh editor puts the tab bar 50 pixels down, then the map, and the keyboard under the map.
// The map runs from y 88 with height h - 158, so its bottom edge is h - 70, which is where the
// keyboard's top sits. The keyboard's bottom is h - 10, the same as the panel's (83 + h - 93). Map
// and keyboard share the width w - 370, which leaves room for the 345-pixel panel at w - 350.
TEST_F(Workspace, LayoutAndTitleOfAFreshEditor)
{
    SKIP_WITHOUT_DISPLAY();
    const int w = main().getWidth(), h = main().getHeight();
    EXPECT_EQ(tabs().getBounds(), juce::Rectangle<int>(0, 50, w, 28));
    EXPECT_EQ(main().getPropertyPanel().getBounds(), juce::Rectangle<int>(w - 350, 83, 345, h - 93));
    EXPECT_EQ(keys().getBounds(), juce::Rectangle<int>(10, h - 70, w - 370, 60));
    EXPECT_EQ(main().getMapView().getBounds(), juce::Rectangle<int>(10, 88, w - 370, h - 158));
    EXPECT_TRUE(main().getMapView().isVisible());
    EXPECT_FALSE(main().getTable().isVisible());
    EXPECT_EQ(editor.window().getName(), "Untitled - Orvel Sampler Editor");
    EXPECT_EQ(tabs().getNumTabs(), 1);
    EXPECT_EQ(tabs().getTabNames()[0], "Default Group");
    EXPECT_EQ(main().getPropertyPanel().getSectionNames(),
              juce::StringArray({ "Instrument Properties", "Effects", "Group Properties", "Sample Properties" }));
    EXPECT_FALSE(main().isModified());
    editor.screenshot(editor.window(), "workspace-fresh");
}

TEST_F(Workspace, KeySlotsLineUpWithTheMapColumns)
{
    SKIP_WITHOUT_DISPLAY();
    // The keyboard splits its width into 128 equal columns, one per note, the same columns the map
    // uses. Each key's drawn rectangle must cover its whole column, with one pixel of slack
    // allowed at the start.
    const float c = (float) keys().getWidth() / 128.0f;
    for (int n : { 0, 1, 2, 4, 5, 11, 60, 61, 127 })
    {
        const auto r = keys().getKeyPosition(n, 0.0f);
        EXPECT_LE(r.getStart(), (float) n * c + 1.0f) << n;
        EXPECT_GE(r.getEnd(), (float) (n + 1) * c) << n;
        // A click in the middle of a key's slot reaches that key.
        keys().mouseDown(EditorWindow::mouse(keys(), keyPoint(n), keyPoint(n)));
        EXPECT_TRUE(main().getKeyboardState().isNoteOn(1, n)) << n;
        keys().mouseUp(EditorWindow::mouse(keys(), keyPoint(n), keyPoint(n), {}));
        EXPECT_FALSE(main().getKeyboardState().isNoteOn(1, n)) << n;
    }
    // The label on C depends on the keyboard's width: at 1300 pixels or less it is only the octave
    // number, and wider it is the full name. Note 61 is black, so it has no white-key text.
    EXPECT_EQ(keys().getWhiteNoteText(60), keys().getWidth() <= 1300 ? "3" : "C3");
    EXPECT_EQ(keys().getWhiteNoteText(61), "");
}

TEST_F(Workspace, RightClickOnAKeySetsTheRootNoteOfTheSingleSelectedZone)
{
    SKIP_WITHOUT_DISPLAY();
    // Two zones, the first spanning keys 48 to 59. Only the first zone is selected, with its root
    // set to 52, so the keyboard colours just that zone's range.
    open({ { 48, 59, 0, 127 }, { 70, 80, 0, 127 } });
    auto& group = editor.group();
    auto* zone = group.zoneAt(0);
    group.selectOnly(zone);
    zone->params.rootNote = 52;
    const auto right = juce::ModifierKeys::rightButtonModifier;

    // Inside the selected zone's range, the root key has its own colour and the other keys take
    // the white or black range colour. Key 60 is outside the range, so it has no base colour at
    // all.
    EXPECT_EQ(keys().keyBaseColour(52), juce::Colour(CKeyboard::rootKeyColour));
    EXPECT_EQ(keys().keyBaseColour(50), juce::Colour(CKeyboard::rangeWhiteKeyColour));
    EXPECT_EQ(keys().keyBaseColour(49), juce::Colour(CKeyboard::rangeBlackKeyColour));
    EXPECT_FALSE(keys().keyBaseColour(60).has_value());
    editor.screenshot(keys(), "keyboard-zone-48-59-root-52");

    // A right click on key 64 moves the single selected zone's root note there and marks the
    // document modified, but it does not start a note.
    keys().mouseDown(EditorWindow::mouse(keys(), keyPoint(64), keyPoint(64), right));
    EXPECT_EQ(zone->params.rootNote, 64);
    EXPECT_FALSE(main().getKeyboardState().isNoteOn(1, 64)) << "a right click plays nothing";
    EXPECT_TRUE(main().isModified());
    keys().mouseUp(EditorWindow::mouse(keys(), keyPoint(64), keyPoint(64), {}));

    // With a second zone added to the selection, right clicks are ignored and the keyboard drops
    // all range colouring.
    group.addToSelection(group.zoneAt(1));
    keys().mouseDown(EditorWindow::mouse(keys(), keyPoint(66), keyPoint(66), right));
    EXPECT_EQ(zone->params.rootNote, 64) << "two selected zones: no root note change";
    EXPECT_FALSE(keys().keyBaseColour(64).has_value()) << "two selected zones: no colours";
}

TEST_F(Workspace, TabsFollowGroupsAddedRemovedAndMoved)
{
    SKIP_WITHOUT_DISPLAY();
    // Each addGroup appends a group named "Untitled Group", makes it current in both the tab bar
    // and the instrument, and marks the document modified.
    main().performCommand(commands::addGroup);
    main().performCommand(commands::addGroup);
    ASSERT_EQ(tabs().getNumTabs(), 3);
    EXPECT_EQ(tabs().getTabNames()[2], "Untitled Group");
    EXPECT_EQ(tabs().getCurrentTabIndex(), 2);
    EXPECT_EQ(editor.instrument().currentGroupIndex(), 2);
    EXPECT_TRUE(main().isModified());

    editor.instrument().groupAt(1)->name = "Strings";
    // An empty group name is shown on its tab as "<null>". namesChanged is what pushes the new
    // names to the tabs.
    editor.instrument().groupAt(2)->name = "";
    main().namesChanged();
    EXPECT_EQ(tabs().getTabNames(), juce::StringArray({ "Default Group", "Strings", "<null>" }));

    // Tab menu on tab 0: "Move Backward" swaps groups 0 and 1 and makes the moved tab current.
    tabs().performMenuItem(0, CTabbar::moveBackwardItem);
    // Despite the item's name, "Move Backward" on tab 0 moves the group to index 1, and the
    // current tab follows the moved group.
    EXPECT_EQ(groupNames(), juce::StringArray({ "Strings", "Default Group", "" }));
    EXPECT_EQ(tabs().getCurrentTabIndex(), 1);
    EXPECT_EQ(editor.instrument().getCurrentGroup()->name, "Default Group");

    // "Move Forward" on the first tab moves nothing and keeps the current group.
    tabs().performMenuItem(0, CTabbar::moveForwardItem);
    EXPECT_EQ(groupNames(), juce::StringArray({ "Strings", "Default Group", "" }));
    EXPECT_EQ(editor.instrument().getCurrentGroup()->name, "Default Group");
    EXPECT_EQ(tabs().getCurrentTabIndex(), 1);

    // The group sheet's move works on the current tab and marks the document changed.
    const auto* current = editor.instrument().getCurrentGroup();
    tabs().setCurrentTabIndex(0);
    main().performCommand(commands::addGroup); // leaves the last group current
    tabs().setCurrentTabIndex(1);
    EXPECT_EQ(editor.instrument().getCurrentGroup(), current);
    main().shiftGroup(nullptr, true);
    EXPECT_EQ(editor.instrument().indexOfGroup(current), 2);
    EXPECT_EQ(tabs().getCurrentTabIndex(), 2);
    EXPECT_EQ(editor.instrument().getCurrentGroup(), current);
    main().shiftGroup(nullptr, true);
    main().shiftGroup(nullptr, true);
    EXPECT_EQ(editor.instrument().indexOfGroup(current), 3) << "the last group stays last";

    // Delete the current group after the question: the first group becomes current.
    const int before = editor.instrument().groupCount();
    messageboxes::queueAnswer(1);
    tabs().performMenuItem(3, CTabbar::deleteItem);
    EXPECT_EQ(editor.instrument().groupCount(), before);
    messageboxes::queueAnswer(0);
    tabs().performMenuItem(3, CTabbar::deleteItem);
    EXPECT_EQ(editor.instrument().groupCount(), before - 1);
    EXPECT_EQ(tabs().getNumTabs(), before - 1);
    EXPECT_EQ(editor.instrument().currentGroupIndex(), 0);
    EXPECT_EQ(tabs().getCurrentTabIndex(), 0);
    EXPECT_EQ(messageboxes::history().back().message,
              "Are you sure to delete group Default Group ?\nAll samples in it will be deleted too.");
}

TEST_F(Workspace, TheOnlyGroupCannotBeDeletedAndNothingChanges)
{
    SKIP_WITHOUT_DISPLAY();
    ASSERT_EQ(editor.instrument().groupCount(), 1);
    // A confirming answer is queued so that a delete question, if one is asked, is confirmed. The
    // refusal must still come, as the last box shown, and the document must not be marked
    // modified.
    messageboxes::queueAnswer(0);
    main().removeGroup(editor.instrument().groupAt(0));
    EXPECT_EQ(editor.instrument().groupCount(), 1);
    EXPECT_FALSE(main().isModified());
    ASSERT_GE(messageboxes::history().size(), 2u);
    EXPECT_TRUE(messageboxes::history().back().message.contains("needs at least one group"));
}

TEST_F(Workspace, GroupSelectionRecoloursTabsWithoutMarkingTheDocument)
{
    SKIP_WITHOUT_DISPLAY();
    auto* group = editor.instrument().groupAt(0);
    // A group's selection is its params.selected flag, where any non-zero value means selected.
    // The tab colour and the first tab-menu item follow that flag.
    ASSERT_NE(group->params.selected, 0);
    EXPECT_EQ(tabs().getTabBackgroundColour(0), juce::Colour(CTabbar::selectedTabColour));
    const auto menuTexts = [this] {
        juce::StringArray texts;
        const auto menu = tabs().menuForTab(0);
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            texts.add(it.getItem().text);
        return texts;
    };
    EXPECT_EQ(menuTexts(), juce::StringArray({ "Deselect", "Delete", "Move Forward", "Move Backward" }));

    // Selecting or deselecting a group only changes the tab's look and menu. It is not an edit, so
    // isModified stays false both ways.
    main().toggleGroupSelection(group);
    EXPECT_EQ(group->params.selected, 0);
    EXPECT_EQ(tabs().getTabBackgroundColour(0), juce::Colour(CTabbar::tabColour));
    EXPECT_EQ(menuTexts()[0], "Select");
    EXPECT_FALSE(main().isModified());

    tabs().performMenuItem(0, CTabbar::selectItem);
    EXPECT_NE(group->params.selected, 0);
    EXPECT_EQ(tabs().getTabBackgroundColour(0), juce::Colour(CTabbar::selectedTabColour));
    EXPECT_FALSE(main().isModified());
}

TEST_F(Workspace, TheViewSwitchFlipsMapAndTableAndIsRemembered)
{
    SKIP_WITHOUT_DISPLAY();
    // When the switch flips to the table, the table takes exactly the map's bounds, and the choice
    // is stored under "mapview" in the settings. Each getBoolValue default is set opposite to the
    // expected value, so the check passes only if the key was really written.
    main().performCommand(commands::toggleTableMapView);
    EXPECT_FALSE(main().getMapView().isVisible());
    EXPECT_TRUE(main().getTable().isVisible());
    EXPECT_EQ(main().getTable().getBounds(), main().getMapView().getBounds());
    EXPECT_FALSE(main().getSettings().getBoolValue("mapview", true));
    main().performCommand(commands::toggleTableMapView);
    EXPECT_TRUE(main().getMapView().isVisible());
    EXPECT_TRUE(main().getSettings().getBoolValue("mapview", false));
}

TEST_F(Workspace, SheetsKeepTheSectionsAsTheUserLeftThem)
{
    SKIP_WITHOUT_DISPLAY();
    auto& panel = main().getPropertyPanel();
    // Sections 1 and 3 are closed by hand. groupChanged rebuilds the sheets, but the open or
    // closed state of each section must survive the rebuild.
    panel.setSectionOpen(1, false);
    panel.setSectionOpen(3, false);
    main().groupChanged();
    EXPECT_TRUE(panel.isSectionOpen(0));
    EXPECT_FALSE(panel.isSectionOpen(1));
    EXPECT_FALSE(panel.isSectionOpen(3));

    // Without a current group the group and sample sheets are left out, and
    // come back as they were.
    tabs().setCurrentTabIndex(-1);
    EXPECT_EQ(panel.getSectionNames().size(), 2);
    tabs().setCurrentTabIndex(0);
    ASSERT_EQ(panel.getSectionNames().size(), 4);
    EXPECT_FALSE(panel.isSectionOpen(3));
    EXPECT_FALSE(main().isPanelSectionOpen(1));
}

TEST_F(Workspace, NoCurrentGroupMeansNoZonesAndNoEdits)
{
    SKIP_WITHOUT_DISPLAY();
    open({ { 10, 20, 0, 127 } });
    tabs().setCurrentTabIndex(-1);
    ASSERT_EQ(editor.instrument().getCurrentGroup(), nullptr);
    auto& map = main().getMapView();
    // This point is the centre of key 15's column, which lies inside the one zone's range (10 to
    // 20 in the spec). Even so, with no current group the map finds no zone there.
    const juce::Point<float> p { 15.5f * (float) map.getWidth() / 128.0f, 10.0f };
    EXPECT_EQ(map.zoneAt(p), nullptr);
    // History is cleared so any box raised by the delete key or the double click shows up. None
    // may appear, and the zone must survive both gestures and the parametersEdited call.
    messageboxes::clearHistory();
    map.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
    map.mouseDoubleClick(EditorWindow::mouse(map, p, p, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_TRUE(messageboxes::history().empty());
    main().parametersEdited(false); // instrument values only
    EXPECT_EQ(editor.instrument().groupAt(0)->zoneCount(), 1);
}

TEST_F(Workspace, ALargeInstrumentShowsEveryGroupAndItsZones)
{
    SKIP_WITHOUT_DISPLAY();
    // 128 groups and 10,000 zones (78 or 79 a group) made through the model.
    auto& inst = editor.instrument();
    std::vector<SampleGroup*> groups { inst.groupAt(0) };
    for (int g = 1; g < 128; ++g)
        groups.push_back(inst.createGroup("Group " + std::to_string(g)));
    for (auto* group : groups)
    {
        SampleGroup::ZoneBatch batch(*group);
        // 10000 % 128 is 16, so groups 0 to 15 get 79 zones each and the other 112 groups get 78.
        // That gives 16 × 79 + 112 × 78 = 1264 + 8736 = 10000 zones in all.
        const int zones = inst.indexOfGroup(group) < 10000 % 128 ? 79 : 78;
        for (int i = 0; i < zones; ++i)
        {
            auto zone = std::make_unique<SampleZone>(&inst);
            // Zone i sits on the single key i % 128 with the full velocity range. Zone 5 of every
            // group therefore covers key 5, which the pixel check below relies on.
            zone->params.keyLow = zone->params.keyHigh = i % 128;
            zone->params.velLow = 0;
            zone->params.velHigh = 127;
            group->addZone(std::move(zone));
        }
    }
    // The groups and zones were added through the model behind the views' back. refreshAllViews
    // must build all 128 tabs without counting as an edit.
    main().refreshAllViews();
    ASSERT_EQ(tabs().getNumTabs(), 128);
    EXPECT_FALSE(main().isModified()) << "refreshing the views is no edit";

    auto& map = main().getMapView();
    for (int index : { 127, 64, 0 })
    {
        tabs().setCurrentTabIndex(index);
        ASSERT_EQ(inst.currentGroupIndex(), index);
        // The map is captured after each tab switch. The pixel at the centre of zone 5's rectangle
        // must show zone fill, which proves the current group's zones are drawn.
        const auto image = editor.screenshot(map, "map-large-instrument");
        // Key 5's column holds the group's zone: zone fill, not background.
        const auto p = map.zoneRectangle(*inst.groupAt(index)->zoneAt(5)).getCentre();
        EXPECT_NE(image.getPixelAt(p.x, p.y), juce::Colour(CMapping::backgroundColour)) << index;
    }
    int zones = 0;
    for (int g = 0; g < inst.groupCount(); ++g)
        zones += inst.groupAt(g)->zoneCount();
    EXPECT_EQ(zones, 10000);
}
