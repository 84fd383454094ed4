// Undo and redo of the player design in the real main window: each kind of
// edit through the GUI editor's overlay and rows comes back byte for byte in
// the layout text, theme and skin; runs of arrow presses and colour drags are
// one step; design and workspace steps share one order and `modified`.

#include "app/CDialogWindow.h"
#include "app/CommandIds.h"
#include "app/MessageBoxes.h"
#include "editor/EditorTestSupport.h"
#include "player/editor/CGUIEditor.h"
#include "player/editor/NewPlayerControl.h"
#include "player/layout/LayoutWriter.h"
#include "player/properties/CBoundProperty.h"
#include "player/properties/CFileProperty.h"
#include "player/properties/CTitleProperty.h"
#include "player/properties/ColourProperty.h"

#include <deque>
#include <functional>

using editortest::EditorWindow;
using layout::ControlKind;
using layout::PlayerDesign;

namespace
{
// A knob at (100, 100) partly covered by a label at (120, 120), in front.
std::string startLayout()
{
    // Built from layout types and written with writeLayout, so the text is exactly what the writer
    // produces. Later writes are compared to it byte for byte.
    layout::PlayerLayout l;
    l.width = 400;
    l.height = 300;
    layout::LayoutControl knob;
    knob.kind = ControlKind::drawnKnob;
    // Spans x and y from 100 to 140, so a click at (110, 110) hits only the knob.
    knob.bounds = { 100, 100, 40, 40 };
    layout::LayoutControl label;
    label.kind = ControlKind::label;
    // Spans x from 120 to 180 and y from 120 to 150. A click at (160, 140) or (150, 135) hits only
    // the label. The overlap from 120 to 140 is where front and back order matters.
    label.bounds = { 120, 120, 60, 30 };
    label.properties.set(layout::propertyKey(layout::PropertyId::text), "Cutoff");
    l.controls = { knob, label };
    return layout::writeLayout(l);
}

// Writes a 320 x 200 solid PNG as a replacement skin. The stream flushes when it is destroyed on
// return, before the caller uses the file.
juce::File writeSkin(const testsupport::TempDir& dir)
{
    juce::Image image(juce::Image::RGB, 320, 200, true);
    juce::Graphics(image).fillAll(juce::Colours::darkcyan);
    const juce::File file(dir.file("skin.png"));
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
    return file;
}

// Fixture around a real editor window and a two-zone project written per test. The context menu is
// scripted from menuAnswers. open() resets the document to the start design and can be called more
// than once in a test.
class DesignUndo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a GUI, setup stops here; the tests' own display check then skips them.
        if (!editortest::guiAvailable())
            return;
        main().getDeviceManager().closeAudioDevice();
        project = editortest::writeProject(dir, { { 10, 20, 0, 127 }, { 30, 40, 0, 127 } });
        ASSERT_FALSE(project.empty());
        // Each context menu takes the next queued answer. With none queued it returns 0, the value
        // a dismissed JUCE menu gives, so an unscripted menu chooses nothing.
        CGUIEditorMask::setMenuRunner([this](juce::PopupMenu&) {
            const int answer = menuAnswers.empty() ? 0 : menuAnswers.front();
            if (!menuAnswers.empty())
                menuAnswers.pop_front();
            return answer;
        });
    }
    // Resets the static runner so that code after the test gets the normal menu.
    void TearDown() override { CGUIEditorMask::setMenuRunner(nullptr); }

    // The project as opened, with the start layout as its stored design.
    void open()
    {
        ASSERT_TRUE(editor.load(project));
        // The stored design is replaced after loading and before the finish is reported, so the
        // editor reads the start layout, not the project's own.
        inst().layoutXml = startLayout();
        // What a finished open does.
        FileJob::Outcome opened;
        opened.kind = FileJob::Kind::openProject;
        opened.path = project;
        opened.result = true;
        // Reporting a successful open job makes main take the instrument as the new document. The
        // checks below confirm two controls, no changes and nothing to undo.
        main().jobFinished(opened);
        ASSERT_EQ(gui().getPlayer().getControls().size(), 2);
        ASSERT_FALSE(main().isModified());
        ASSERT_FALSE(main().canUndo());
    }

    CMainComponent& main() { return editor.editor(); }
    MInstrument& inst() { return editor.instrument(); }
    CGUIEditor& gui() { return main().getGuiEditor(); }
    CGUIEditorMask& mask() { return gui().getMask(); }
    // Indexes the player's control order: in the start layout, 0 is the knob and 1 is the label.
    juce::Component* control(int index) { return gui().getPlayer().getControls()[index]; }

    // Sends a press and release at a point on the overlay; right chooses the right button, which
    // opens the context menu.
    void click(int x, int y, bool right = false)
    {
        editor.click(mask(), { (float) x, (float) y },
                     right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier);
    }
    // Sends a press at from, then ten moves to evenly spaced points ending at to, then a release,
    // each carrying from as the drag start. For (110, 110) to (40, 30), the third move is at (110
    // - 21, 110 - 24) = (89, 86).
    void drag(int fromX, int fromY, int toX, int toY)
    {
        const juce::Point<float> from { (float) fromX, (float) fromY };
        mask().mouseDown(EditorWindow::mouse(mask(), from, from));
        for (int i = 1; i <= 10; ++i)
        {
            const juce::Point<float> at { fromX + (toX - fromX) * i / 10.0f, fromY + (toY - fromY) * i / 10.0f };
            mask().mouseDrag(EditorWindow::mouse(mask(), at, from));
        }
        mask().mouseUp(EditorWindow::mouse(mask(), { (float) toX, (float) toY }, from, {}));
    }
    // Sends the key straight to the overlay, as if the overlay had focus.
    void key(int code) { mask().keyPressed(juce::KeyPress(code)); }

    // Returns the first Row-typed component with the given name under the panel, depth first. A
    // miss is recorded as a non-fatal failure naming the row, and the function returns null.
    template <typename Row>
    Row* row(const juce::String& name)
    {
        std::function<Row*(juce::Component&)> find = [&](juce::Component& parent) -> Row* {
            for (auto* child : parent.getChildren())
            {
                if (auto* r = dynamic_cast<Row*>(child); r != nullptr && r->getName() == name)
                    return r;
                if (auto* found = find(*child))
                    return found;
            }
            return nullptr;
        };
        Row* found = find(gui().getPanel());
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The command's short name is its menu text, such as "Undo Move Control", which names the step
    // it would undo.
    juce::String commandName(int id)
    {
        juce::ApplicationCommandInfo info(id);
        editor.window().getCommandInfo(id, info);
        return info.shortName;
    }

    // Reports a finished save job without writing any file; the tests then check that the current
    // state reads as unmodified.
    void saved()
    {
        FileJob::Outcome outcome;
        outcome.kind = FileJob::Kind::saveProject;
        outcome.path = dir.file("saved.qv2");
        outcome.result = true;
        main().jobFinished(outcome);
    }

    testsupport::TempDir dir;
    EditorWindow editor;
    std::string project;
    std::deque<int> menuAnswers;
};

// The design as a save would store it, byte for byte.
bool sameDesign(const PlayerDesign& a, const PlayerDesign& b)
{
    return a.layoutText() == b.layoutText() && a.themeColour == b.themeColour && a.sameSkin(b);
}

// Text for failure messages. It dereferences backgroundImage, so the design must have an image.
std::string describe(const PlayerDesign& d)
{
    return d.layoutText() + " theme " + std::to_string(d.themeColour) + " skin " + d.backgroundFileName + " "
           + std::to_string(d.backgroundImage->size());
}
} // namespace

TEST_F(DesignUndo, EveryKindOfDesignEditComesBackAndGoesAgain)
{
    SKIP_WITHOUT_DISPLAY();
    const juce::File skin = writeSkin(dir);
    const juce::File imported(dir.file("imported.xml"));
    {
        layout::PlayerLayout l;
        l.width = 500;
        l.height = 260;
        l.controls.resize(1);
        l.controls[0].kind = ControlKind::keyboard;
        ASSERT_TRUE(imported.replaceWithText(juce::String::fromUTF8(layout::writeLayout(l).c_str())));
    }
    struct Case
    {
        const char* step;
        std::function<void()> edit;
    };
    const std::vector<Case> cases {
        { "Add Control", [&] {
              // The queued choice goes to the next menu, opened by the right click at (20, 200),
              // which is outside both controls.
              menuAnswers.push_back(newcontrol::fader);
              click(20, 200, true);
          } },
        { "Move Control", [&] {
              click(110, 110);
              drag(110, 110, 40, 30);
          } },
        { "Resize Control", [&] {
              click(110, 110);
              // Grabs the knob's left edge at x 100 and pulls it to 60.
              drag(100, 110, 60, 110); // the left edge
          } },
        { "Delete Control", [&] {
              // (160, 140) lies only on the label, so Delete removes the label.
              click(160, 140);
              key(juce::KeyPress::deleteKey);
          } },
        { "Bring to the front", [&] {
              menuAnswers.push_back(CGUIEditorMask::kBringToFront);
              // The knob starts behind the label, so bringing it forward changes the order.
              click(110, 110, true);
          } },
        { "Send to the back", [&] {
              menuAnswers.push_back(CGUIEditorMask::kSendToBack);
              // The label starts in front, so sending it back changes the order.
              click(160, 140, true);
          } },
        { "title", [&] {
              click(160, 140);
              // A property row names its step after the row, so the expected menu text is "Undo
              // title".
              row<CTitleProperty>("title")->setText("Resonance");
          } },
        { "outline color", [&] {
              click(110, 110);
              row<ColourProperty>("outline color")->setValue(juce::Colour(0xff102030));
          } },
        { "Change Skin", [&] { ASSERT_TRUE(row<CFileProperty>("background")->chooseFile(skin)); } },
        { "Change Theme", [&] { row<ColourProperty>("theme color")->setValue(juce::Colour(0xff804020)); } },
        { "Change Size", [&] { row<CBoundProperty>("size")->setText("350, 250"); } },
        { "Import Layout", [&] { ASSERT_TRUE(gui().importLayoutFile(imported)); } },
    };
    // Each case starts from a freshly opened start design, so no case builds on an earlier one and
    // each expects exactly one step.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.step);
        open();
        const PlayerDesign before = gui().captureDesign();
        const auto playerBefore = gui().getPlayer().getBounds();

        c.edit();
        // Lets queued messages run before the edited design is captured.
        editortest::pump(10);
        const PlayerDesign after = gui().captureDesign();
        // A fatal check: a case that changed nothing would make every undo check below pass
        // without testing anything.
        ASSERT_FALSE(sameDesign(after, before)) << "the edit changed nothing";
        EXPECT_TRUE(main().isModified());
        EXPECT_EQ(main().getUndoHistory().stepCount(), 1u) << "one edit, one step";
        EXPECT_EQ(commandName(commands::undo), juce::String("Undo ") + c.step);

        main().performCommand(commands::undo);
        editortest::pump(10);
        EXPECT_TRUE(sameDesign(gui().captureDesign(), before)) << describe(gui().captureDesign()) << "\nvs\n" << describe(before);
        EXPECT_EQ(gui().getPlayer().getBounds(), playerBefore);
        EXPECT_EQ(gui().getMask().getBounds().getWidth(), playerBefore.getWidth()) << "the editor is laid out again";
        EXPECT_FALSE(main().isModified()) << "back at the opened state";
        // What a save would store is the text as opened, byte for byte.
        gui().writeLayoutToInstrument();
        EXPECT_EQ(inst().layoutXml, startLayout());
        EXPECT_EQ(commandName(commands::redo), juce::String("Redo ") + c.step);

        main().performCommand(commands::redo);
        editortest::pump(10);
        EXPECT_TRUE(sameDesign(gui().captureDesign(), after)) << describe(gui().captureDesign()) << "\nvs\n" << describe(after);
        EXPECT_TRUE(main().isModified());
        EXPECT_EQ(gui().getPanel().getSectionNames()[0], "Player") << "the panel is rebuilt";
    }
}

TEST_F(DesignUndo, ArrowRunsDragsAndColourPopupsAreOneStepEach)
{
    SKIP_WITHOUT_DISPLAY();
    open();
    const PlayerDesign start = gui().captureDesign();
    auto& history = main().getUndoHistory();
    click(110, 110);
    for (int i = 0; i < 5; ++i)
        key(juce::KeyPress::rightKey);
    key(juce::KeyPress::downKey);
    EXPECT_EQ(history.stepCount(), 1u);
    // The knob starts at (100, 100). Five right presses and one down press are one run on one
    // control, so they make one step and end at (105, 101).
    EXPECT_EQ(control(0)->getPosition(), juce::Point<int>(105, 101));

    // Another control starts a new run; so does a press, even on the same one.
    click(160, 140);
    key(juce::KeyPress::leftKey);
    key(juce::KeyPress::leftKey);
    EXPECT_EQ(history.stepCount(), 2u);
    // Clicking the same label again ends the run, so the next press makes a third step.
    click(160, 140);
    key(juce::KeyPress::leftKey);
    EXPECT_EQ(history.stepCount(), 3u);

    // Never across a save or an undo.
    saved();
    // A press after the save starts a fourth step, even though the label is still selected.
    key(juce::KeyPress::leftKey);
    EXPECT_EQ(history.stepCount(), 4u);
    main().undo();
    EXPECT_FALSE(main().isModified());
    // Undoing that press returns to the saved state. The design is read again, which clears the
    // selection.
    EXPECT_EQ(mask().getSelected(), nullptr) << "the design was read again";
    click(160, 140);
    key(juce::KeyPress::leftKey);
    key(juce::KeyPress::leftKey);
    EXPECT_EQ(history.stepCount(), 4u) << "the undone press went, the new run is one step";
    // The label's x went from 120 to 118, then 117, then 116 after the save. The undo took it back
    // to 117, and the new run took it to 115.
    EXPECT_EQ(control(1)->getX(), 115);

    // A run that ends where it began leaves no step.
    key(juce::KeyPress::upKey);
    main().undo();
    main().redo();
    const size_t steps = history.stepCount();
    // The click at (150, 135) hits the label. Up then down leaves it where the run began, so no
    // step is added.
    click(150, 135);
    key(juce::KeyPress::upKey);
    key(juce::KeyPress::downKey);
    EXPECT_EQ(history.stepCount(), steps);

    // One colour pop-up is one step, however often the colour changes in it.
    auto* colour = row<ColourProperty>("text color");
    ASSERT_NE(colour, nullptr);
    // Starts one pop-up session. Each value set before the next gesture folds into the same step.
    colour->startEditGesture();
    for (juce::uint32 c : { 0xff000010u, 0xff000020u, 0xff000030u })
        colour->setValue(juce::Colour(c));
    EXPECT_EQ(history.stepCount(), steps + 1);
    colour->startEditGesture();
    colour->setValue(juce::Colour(0xff000040u));
    EXPECT_EQ(history.stepCount(), steps + 2);

    // One drag over many positions is one step.
    drag(150, 130, 200, 200);
    EXPECT_EQ(history.stepCount(), steps + 3);

    // Undoing every step returns to the design captured right after the open.
    while (main().canUndo())
        main().undo();
    EXPECT_TRUE(sameDesign(gui().captureDesign(), start));
}

TEST_F(DesignUndo, DesignAndWorkspaceStepsShareOneOrder)
{
    SKIP_WITHOUT_DISPLAY();
    open();
    auto& group = *inst().getCurrentGroup();
    // Reads the low key of the group's first zone, a workspace value that lies outside the design.
    const auto zoneKey = [&] { return group.zoneAt(0)->params.keyLow; };
    const int key0 = zoneKey();
    const PlayerDesign design0 = gui().captureDesign();

    click(110, 110);
    key(juce::KeyPress::rightKey);
    const PlayerDesign design1 = gui().captureDesign();
    group.selectOnly(0);
    main().selectionChanged(false);
    // Selecting zone 0 and telling main that the selection changed lets the map view's right arrow
    // move that zone, raising its low key by one.
    main().getMapView().keyPressed(juce::KeyPress(juce::KeyPress::rightKey));
    EXPECT_EQ(zoneKey(), key0 + 1);
    row<ColourProperty>("theme color")->setValue(juce::Colour(0xff00ff00));
    // The three steps, in order, are the knob move, the zone move and the theme change.
    EXPECT_EQ(main().getUndoHistory().stepCount(), 3u);

    EXPECT_EQ(commandName(commands::undo), "Undo Change Theme");
    main().undo();
    EXPECT_TRUE(sameDesign(gui().captureDesign(), design1));
    EXPECT_EQ(zoneKey(), key0 + 1);
    EXPECT_EQ(commandName(commands::undo), "Undo Move Zone");
    main().undo();
    EXPECT_EQ(zoneKey(), key0);
    EXPECT_TRUE(sameDesign(gui().captureDesign(), design1)) << "a workspace undo leaves the design";
    main().undo();
    EXPECT_TRUE(sameDesign(gui().captureDesign(), design0));
    EXPECT_FALSE(main().isModified());

    // The theme colour is the design's: a workspace undo or redo never takes it back.
    main().redo();
    main().redo();
    main().redo();
    // After three redos, the theme stands again in the instrument's parameters.
    EXPECT_EQ(inst().params.themeColour, 0xff00ff00u);
    inst().params.filterCutoff = 0.25f;
    // Reporting the edited cutoff to main records a fourth, workspace step.
    main().parametersEdited(false);
    EXPECT_EQ(main().getUndoHistory().stepCount(), 4u);
    main().undo();
    EXPECT_EQ(inst().params.themeColour, 0xff00ff00u);
    // The first undo took back only the cutoff. This one undoes the theme step and restores the
    // opening theme.
    main().undo();
    EXPECT_EQ(inst().params.themeColour, design0.themeColour);
    main().redo();
    main().redo();
    EXPECT_EQ(inst().params.themeColour, 0xff00ff00u);
    EXPECT_EQ(inst().params.filterCutoff, 0.25f);
}

TEST_F(DesignUndo, SavingAfterADesignEditAndUndoingReadsAsSaved)
{
    SKIP_WITHOUT_DISPLAY();
    open();
    click(160, 140);
    row<CTitleProperty>("title")->setText("Drive");
    // Written into the instrument before the save is reported, so the saved text includes the new
    // title.
    gui().writeLayoutToInstrument();
    saved();
    EXPECT_FALSE(main().isModified());
    const std::string savedText = inst().layoutXml;

    // The label is still selected after the title edit, so Delete removes it.
    key(juce::KeyPress::deleteKey);
    EXPECT_TRUE(main().isModified());
    main().undo();
    EXPECT_FALSE(main().isModified()) << "undone back to what was saved";
    gui().writeLayoutToInstrument();
    EXPECT_EQ(inst().layoutXml, savedText);
    // A further undo goes back before the saved point, to the state before the title edit.
    main().undo();
    EXPECT_TRUE(main().isModified()) << "before the save";
    main().redo();
    EXPECT_FALSE(main().isModified());
}

TEST_F(DesignUndo, DesignSnapshotsCountAgainstTheByteLimit)
{
    SKIP_WITHOUT_DISPLAY();
    MInstrument instrument;
    // A history for a bare instrument, with no window. The restorer records, by theme colour,
    // which design an undo or redo applies.
    UndoHistory history(instrument);
    int restored = -1;
    history.setDesignRestorer([&](const PlayerDesign& d) { restored = (int) d.themeColour; });
    // Skins of 16 MB each; consecutive steps share one.
    constexpr size_t skinBytes = size_t { 16 } << 20;
    PlayerDesign previous;
    for (uint32_t i = 1; i <= 18; ++i)
    {
        PlayerDesign next = previous;
        next.themeColour = i;
        // A new 16 MB skin, filled with its step index, for each step. Step i's after-design and
        // step i+1's before-design share the same pointer.
        next.backgroundImage = std::make_shared<const PlayerDesign::Bytes>(skinBytes, (uint8_t) i);
        ASSERT_TRUE(history.recordDesign(previous, next, "Change Skin"));
        // After every record the kept bytes stay within kMaxSampleBytes, because the oldest steps
        // are dropped.
        EXPECT_LE(history.keptSampleBytes(), UndoHistory::kMaxSampleBytes);
        previous = next;
    }
    // At least 12 skins, 12 x 16 = 192 MB, are still held.
    EXPECT_GE(history.keptSampleBytes(), 12 * skinBytes);
    EXPECT_LT(history.stepCount(), 18u) << "the oldest skins went";
    EXPECT_GE(history.stepCount(), 12u) << "a skin two steps share counts once";
    history.undo();
    // Undo applies the design before the last step, with theme 17; redo applies the last, with
    // theme 18.
    EXPECT_EQ(restored, 17);
    history.redo();
    EXPECT_EQ(restored, 18);

    // Theme changes share the skin: the step limit, not the bytes, bounds them,
    // and once the skin changes are gone one skin is left to count.
    for (uint32_t i = 0; i < UndoHistory::kMaxSteps; ++i)
    {
        // Copying previous keeps its skin pointer, so a theme step adds no image bytes.
        PlayerDesign themed = previous;
        themed.themeColour = 100 + i;
        ASSERT_TRUE(history.recordDesign(previous, themed, "Change Theme"));
        previous = themed;
    }
    // kMaxSteps theme steps push every earlier skin step out of the history.
    EXPECT_EQ(history.stepCount(), UndoHistory::kMaxSteps);
    EXPECT_GE(history.keptSampleBytes(), skinBytes);
    // Beyond the one remaining skin, less than 1 MB is counted.
    EXPECT_LT(history.keptSampleBytes(), skinBytes + (size_t { 1 } << 20));
}

TEST_F(DesignUndo, UndoKeysWorkInTheGuiEditorWindow)
{
    SKIP_WITHOUT_DISPLAY();
    open();
    click(110, 110);
    key(juce::KeyPress::rightKey);
    ASSERT_TRUE(main().canUndo());
    // Command plus z. The overlay returns false for it even with a control selected, so the key
    // can reach the window's shortcuts.
    const juce::KeyPress undoKey('z', juce::ModifierKeys(juce::ModifierKeys::commandModifier), 0);
    EXPECT_FALSE(mask().keyPressed(undoKey)) << "the overlay lets shortcuts through, even with a selection";

    auto& window = main().getGuiEditorWindow();
    window.setVisible(true);
    // Pumping after the window is shown gives it a peer to deliver the key through.
    editortest::pump(50);
    auto* peer = window.getPeer();
    ASSERT_NE(peer, nullptr);
    mask().grabKeyboardFocus();
    // Delivered through the peer like a real key press, so the window's key mapping runs the undo
    // command.
    peer->handleKeyPress(undoKey);
    editortest::pump(20);
    EXPECT_FALSE(main().canUndo());
    // The knob is back at x 100, where it was before the right arrow press.
    EXPECT_EQ(control(0)->getX(), 100);
    window.setVisible(false);
}
