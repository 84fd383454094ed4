// The player GUI editor driven through its overlay's mouse and key handlers
// and its property rows, checked on the layout text it writes.

#include "PlayerTestSupport.h"
#include "support/TestSupport.h"

#include "app/FileChoosers.h"
#include "app/MessageBoxes.h"
#include "model/MInstrument.h"
#include "player/CKnob.h"
#include "player/RVUMeter.h"
#include "player/editor/CGUIEditor.h"
#include "player/editor/GUIPanelSections.h"
#include "player/editor/NewPlayerControl.h"
#include "player/layout/LayoutReader.h"
#include "player/properties/CBoundProperty.h"
#include "player/properties/CImageProperty.h"
#include "player/properties/CJustificationProperty.h"
#include "player/properties/CNumberSliderProperty.h"
#include "player/properties/COptionProperty.h"
#include "player/properties/CTitleProperty.h"
#include "player/properties/CUIRangeProperty.h"
#include "player/properties/CXMLProperty.h"
#include "player/properties/ColourProperty.h"

#include <deque>

using namespace layout;
using namespace playertest;

namespace
{
// An empty 400 x 300 player. The move test clamps against its 400 width.
constexpr const char* kEmptyLayout = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                     "<player width=\"400\" height=\"300\"><images/></player>";

// Builds a mouse event on c at (x, y) with the press point (downX, downY). The final flag marks it
// as dragged whenever the two points differ, so click() sends undragged events and drag() sends
// dragged ones. right picks the right button instead of the left.
juce::MouseEvent event(juce::Component& c, int x, int y, int downX, int downY, bool right = false)
{
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::ModifierKeys mods(right ? juce::ModifierKeys::rightButtonModifier
                                        : juce::ModifierKeys::leftButtonModifier);
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), juce::Point<float>((float) x, (float) y),
                            mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                            juce::Point<float>((float) downX, (float) downY), now, 1, x != downX || y != downY);
}

// An editor on the desktop with the menus and file choosers answered by the test.
struct Bench
{
    MInstrument instrument;
    std::unique_ptr<CGUIEditor> editor;
    // Counts the calls to onDesignEdited. Tests compare it with the number of accepted changes.
    int edits = 0;
    // Answers for the menus, used front first, one per menu shown.
    std::deque<int> menuAnswers;
    // Only the texts of the last menu shown; each menu clears the earlier texts.
    juce::StringArray menuTexts; // of the last menu shown

    // The layout text is set before the editor is made, because the editor takes its design from
    // the instrument when it is built.
    explicit Bench(const std::string& text = kEmptyLayout)
    {
        instrument.layoutXml = text;
        editor = std::make_unique<CGUIEditor>(&instrument);
        editor->onDesignEdited = [this](const auto&, const auto&, const DesignEdit&) { ++edits; };
        // Putting the editor on the desktop gives it a peer, so snapshots and keyboard focus
        // behave as in use. The focus check later still accepts an editor that did not end up
        // showing.
        editor->addToDesktop(0);
        editor->setVisible(true);
        // Records the item texts and returns the next queued answer, or 0 when none is queued.
        // JUCE uses 0 for a dismissed menu, so an unanswered menu acts as dismissed.
        CGUIEditorMask::setMenuRunner([this](juce::PopupMenu& menu) {
            menuTexts.clear();
            for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
                menuTexts.add(it.getItem().text);
            const int answer = menuAnswers.empty() ? 0 : menuAnswers.front();
            if (!menuAnswers.empty())
                menuAnswers.pop_front();
            return answer;
        });
        // Cleared so that assertions on message boxes see only what this bench caused.
        messageboxes::clearHistory();
    }
    ~Bench()
    {
        // The runner captures this, so it is reset before the bench is destroyed.
        CGUIEditorMask::setMenuRunner(nullptr);
        editor->removeFromDesktop();
    }

    CGUIEditorMask& mask() { return editor->getMask(); }
    CPlayerGUI& player() { return editor->getPlayer(); }

    void click(int x, int y, bool right = false)
    {
        // Press and release at the same point, so the mask never sees a drag.
        mask().mouseDown(event(mask(), x, y, x, y, right));
        mask().mouseUp(event(mask(), x, y, x, y, right));
    }
    void drag(int fromX, int fromY, int toX, int toY)
    {
        // A drag is one press, two dragged events (the midpoint, then the end) and a release.
        // Every event carries the press point as its down position.
        mask().mouseDown(event(mask(), fromX, fromY, fromX, fromY));
        mask().mouseDrag(event(mask(), (fromX + toX) / 2, (fromY + toY) / 2, fromX, fromY));
        mask().mouseDrag(event(mask(), toX, toY, fromX, fromY));
        mask().mouseUp(event(mask(), toX, toY, fromX, fromY));
    }
    juce::Component* add(newcontrol::MenuId id, int x, int y)
    {
        // The queued id answers the add menu that a right click on empty space opens. The new
        // control is placed at the press point and left selected, which is what this returns.
        menuAnswers.push_back(id);
        click(x, y, true);
        return mask().getSelected();
    }
    // Returns whether the mask used the key. false means the key goes on to the application.
    bool key(int code, juce::ModifierKeys mods = {}) { return mask().keyPressed(juce::KeyPress(code, mods, 0)); }

    // The layout as written into the instrument, read back.
    PlayerLayout written()
    {
        // Writes the editor's design into instrument.layoutXml and parses it again. On a parse
        // failure the text is shown with the failed expectation.
        editor->writeLayoutToInstrument();
        PlayerLayout out;
        EXPECT_TRUE(readLayout(instrument.layoutXml, out).ok) << instrument.layoutXml;
        return out;
    }

    template <typename Row>
    Row* row(const juce::String& name)
    {
        // The panel's rows are its descendants; find the selected section's one by name.
        return findRow<Row>(editor->getPanel(), name);
    }
    template <typename Row>
    static Row* findRow(juce::Component& parent, const juce::String& name)
    {
        for (auto* child : parent.getChildren())
        {
            // Depth-first search: the first descendant of the right type with that name wins.
            // nullptr is returned when none matches.
            if (auto* r = dynamic_cast<Row*>(child); r != nullptr && r->getName() == name)
                return r;
            if (auto* r = findRow<Row>(*child, name))
                return r;
        }
        return nullptr;
    }

    juce::Colour pixel(int x, int y)
    {
        // Snapshots the whole editor. The player sits at the editor's top-left, so these
        // coordinates match the mask's.
        return editor->createComponentSnapshot(editor->getLocalBounds()).getPixelAt(x, y);
    }
};

juce::String prop(const LayoutControl& c, PropertyId id)
{
    // "<absent>" keeps a missing property apart from an empty one.
    return c.properties.getWithDefault(propertyKey(id), "<absent>").toString();
}

juce::File writeFile(const testsupport::TempDir& dir, const std::string& name, const juce::MemoryBlock& data)
{
    // Replaces any earlier file of that name, which the stale-pixel test relies on.
    juce::File file(dir.file(name));
    file.replaceWithData(data.getData(), data.getSize());
    return file;
}
} // namespace

TEST(CGUIEditor, AddsEveryKindFromTheMenuAtThePressPoint)
{
    SKIP_WITHOUT_DISPLAY();
    struct Case
    {
        newcontrol::MenuId id;
        ControlKind kind;
        int width, height;
        const char* section;
    };
    // Each kind's default size. The level meter is 2 x 14, the fader 150 x 34, the VU meter 100 x
    // 100 and the others 40 x 40.
    const Case cases[] = {
        { newcontrol::drawnKnob, ControlKind::drawnKnob, 40, 40, "Selected Knob" },
        { newcontrol::filmStripKnob, ControlKind::filmStripKnob, 40, 40, "Selected Custom Knob" },
        { newcontrol::fader, ControlKind::fader, 150, 34, "Selected Fader" },
        { newcontrol::textButton, ControlKind::textButton, 40, 40, "Selected Button" },
        { newcontrol::imageButton, ControlKind::imageButton, 40, 40, "Selected Image Button" },
        { newcontrol::label, ControlKind::label, 40, 40, "Selected Label" },
        { newcontrol::keyboard, ControlKind::keyboard, 40, 40, "Selected Keyboard" },
        { newcontrol::combo, ControlKind::combo, 40, 40, "Selected Combo Box" },
        { newcontrol::levelMeter, ControlKind::levelMeter, 2, 14, "Selected Level Meter" },
        { newcontrol::vuMeter, ControlKind::vuMeter, 100, 100, "Selected VU Meter" },
    };
    Bench bench("<player width=\"800\" height=\"600\"><images/></player>");
    EXPECT_EQ(guipanel::selectedSectionTitle(*bench.editor), "Selected None");
    // Each add moves 3 right and 55 down. The press then falls below every earlier control, which
    // are at most 40 tall before the final 100-tall VU meter.
    int x = 5, y = 5;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(newcontrol::menuText(c.id));
        bench.mask().select(nullptr);
        juce::Component* added = bench.add(c.id, x, y);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(bench.menuTexts[0], "Add Component");
        EXPECT_EQ(added->getBounds(), juce::Rectangle<int>(x, y, c.width, c.height));
        EXPECT_EQ(bench.player().kindOf(added), c.kind);
        EXPECT_FALSE(added->getWantsKeyboardFocus());
        EXPECT_EQ(guipanel::selectedSectionTitle(*bench.editor), c.section);
        x += 3;
        y += 55;
    }
    // The add menu's full item list, taken from the last add.
    EXPECT_EQ(bench.menuTexts.joinIntoString("|"),
              "Add Component|Knob|Custom Knob|Fader|Button|Image Button|Label|Keyboard|Combo Box|Level Meter|VU Meter");
    // One edit for each of the ten adds.
    EXPECT_EQ(bench.edits, 10);

    const PlayerLayout layout = bench.written();
    ASSERT_EQ(layout.controls.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        // A film-strip knob without its image reads back as a drawn knob: one element holds both.
        EXPECT_STREQ(elementName(layout.controls[i].kind), elementName(cases[i].kind)) << i;
        // Written x positions follow the press points: 5, 8, 11 and so on.
        EXPECT_EQ(layout.controls[i].bounds.x, 5 + 3 * (int) i);
        EXPECT_EQ(layout.controls[i].bounds.width, cases[i].width);
    }
    // What the preview shows reads back: captions, the fader's orientation, the meters' action.
    EXPECT_EQ(prop(layout.controls[3], PropertyId::text), "button");
    EXPECT_EQ(prop(layout.controls[5], PropertyId::text), "label");
    EXPECT_EQ(prop(layout.controls[2], PropertyId::option), "1");
    EXPECT_EQ(prop(layout.controls[4], PropertyId::image), "0");
    EXPECT_EQ(prop(layout.controls[8], PropertyId::action), "1");
    EXPECT_EQ(prop(layout.controls[9], PropertyId::action), "1");
}

TEST(CGUIEditor, SelectsMovesAndOutlines)
{
    SKIP_WITHOUT_DISPLAY();
    Bench bench;
    juce::Component* label = bench.add(newcontrol::label, 50, 50);
    juce::Component* knob = bench.add(newcontrol::drawnKnob, 200, 50);
    // A click on empty space clears the selection.
    bench.click(5, 5); // empty space deselects
    EXPECT_EQ(bench.mask().getSelected(), nullptr);

    // A press on an unselected control only selects it.
    bench.drag(60, 60, 90, 90);
    EXPECT_EQ(bench.mask().getSelected(), label);
    EXPECT_EQ(label->getPosition(), juce::Point<int>(50, 50));
    // A second press inside drags it.
    bench.drag(60, 60, 90, 80);
    // The second drag moves the label from (50, 50) by (30, 20) to (80, 70).
    EXPECT_EQ(label->getPosition(), juce::Point<int>(80, 70));

    // Selected outline yellow, others black.
    EXPECT_EQ(bench.pixel(80, 90).getARGB(), 0xffffff00u);
    EXPECT_EQ(bench.pixel(200, 60).getARGB(), 0xff000000u);

    // 1 pixel outside an edge resizes, 3 pixels outside selects what lies beneath.
    bench.click(80 + 40 + 1, 90);
    EXPECT_EQ(bench.mask().getSelected(), label);
    bench.click(80 + 40 + 3, 90);
    EXPECT_EQ(bench.mask().getSelected(), nullptr);
    bench.click(210, 60);
    EXPECT_EQ(bench.mask().getSelected(), knob);

    // A move far outside keeps part of the control inside the player.
    bench.drag(210, 60, 2000, -2000);
    // x clamps to the 400-wide player minus kKeepInside. y clamps so that 4 pixels of the 40-tall
    // knob stay below the top edge.
    EXPECT_EQ(knob->getBounds(), juce::Rectangle<int>(400 - CGUIEditorMask::kKeepInside, 4 - 40, 40, 40));
    const PlayerLayout layout = bench.written();
    // 396 = 400 - 4, the margin kept inside.
    EXPECT_EQ(layout.controls[1].bounds.x, 396);
}

TEST(CGUIEditor, ResizesFromEachEdge)
{
    SKIP_WITHOUT_DISPLAY();
    struct Case
    {
        const char* name;
        int fromX, fromY, toX, toY;
        juce::Rectangle<int> expected;
    };
    // A 40 x 40 control at (100, 100).
    const Case cases[] = {
        { "left", 100, 120, 90, 125, { 90, 100, 50, 40 } },
        { "left past the right edge", 100, 120, 150, 120, { 150, 100, 10, 40 } },
        { "right", 140, 120, 160, 110, { 100, 100, 60, 40 } },
        { "top", 120, 100, 125, 80, { 100, 80, 40, 60 } },
        { "bottom", 120, 140, 120, 170, { 100, 100, 40, 70 } },
        { "bottom above the top", 120, 140, 120, 90, { 100, 100, 40, 10 } },
        { "corner resizes vertically", 100, 100, 80, 90, { 100, 90, 40, 50 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bench bench;
        juce::Component* control = bench.add(newcontrol::label, 100, 100);
        // Each start point must be in a resize zone, not the move zone, or the case would test a
        // move.
        EXPECT_EQ(bench.mask().dragModeAt(c.fromX, c.fromY) != CGUIEditorMask::moveControl, true);
        bench.drag(c.fromX, c.fromY, c.toX, c.toY);
        EXPECT_EQ(control->getBounds(), c.expected);
        // The mode returns to noDrag after the release.
        EXPECT_EQ(bench.mask().getDragMode(), CGUIEditorMask::noDrag);
        const PlayerLayout layout = bench.written();
        EXPECT_EQ(layout.controls[0].bounds.width, c.expected.getWidth());
        EXPECT_EQ(layout.controls[0].bounds.height, c.expected.getHeight());
    }
}

TEST(CGUIEditor, ZeroSizedControlsStayReachable)
{
    SKIP_WITHOUT_DISPLAY();
    Bench bench;
    juce::Component* label = bench.add(newcontrol::label, 100, 100);
    // Two numbers set only the position, leaving a 0 x 0 control.
    bench.row<CBoundProperty>("bounds")->setText("10, 20");
    EXPECT_EQ(label->getBounds(), juce::Rectangle<int>(10, 20, 0, 0));
    bench.click(300, 200);
    EXPECT_EQ(bench.mask().getSelected(), nullptr);
    // (11, 21) is 1 pixel from the zero-sized control, the same margin as the edge press at 121.
    // The control can still be picked.
    bench.click(11, 21);
    EXPECT_EQ(bench.mask().getSelected(), label);
}

TEST(CGUIEditor, ArrowKeysDeleteAndFocus)
{
    SKIP_WITHOUT_DISPLAY();
    Bench bench;
    EXPECT_FALSE(bench.key(juce::KeyPress::leftKey)) << "nothing selected: the key goes on to the application";
    juce::Component* knob = bench.add(newcontrol::filmStripKnob, 100, 100);
    const int before = bench.edits;
    EXPECT_TRUE(bench.key(juce::KeyPress::leftKey));
    EXPECT_TRUE(bench.key(juce::KeyPress::upKey));
    EXPECT_TRUE(bench.key(juce::KeyPress::downKey));
    EXPECT_TRUE(bench.key(juce::KeyPress::downKey));
    EXPECT_TRUE(bench.key(juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier)); // consumed, not moved
    EXPECT_TRUE(bench.key('a'));
    // Worked: (100, 100), then left to 99, up to 99, down twice to 101. The Shift arrow and the
    // 'a' key are used without moving the control.
    EXPECT_EQ(knob->getPosition(), juce::Point<int>(99, 101));
    // Only the four arrow moves count as edits.
    EXPECT_EQ(bench.edits, before + 4);
    EXPECT_EQ(bench.written().controls[0].bounds.y, 101);

    EXPECT_TRUE(bench.key(juce::KeyPress::deleteKey));
    EXPECT_EQ(bench.mask().getSelected(), nullptr);
    // Delete removes the control from the player and clears the selection.
    EXPECT_TRUE(bench.player().getControls().isEmpty());
    EXPECT_TRUE(bench.written().controls.empty());
}

TEST(CGUIEditor, ActionListRestacksAndDeletes)
{
    SKIP_WITHOUT_DISPLAY();
    Bench bench;
    juce::Component* back = bench.add(newcontrol::label, 100, 100);
    juce::Component* front = bench.add(newcontrol::textButton, 200, 200);
    // Moves the button into the label's 100..140 square, so the two overlap.
    bench.row<CBoundProperty>("bounds")->setText("110, 110, 40, 40");
    bench.click(5, 5);
    // Overlap: the back-most control is hit.
    bench.click(120, 120);
    EXPECT_EQ(bench.mask().getSelected(), back);

    // A right click on the front control selects it and offers the Action List.
    bench.mask().select(nullptr);
    bench.menuAnswers.push_back(CGUIEditorMask::kSendToBack);
    // (145, 145) is outside the label, which ends at 140, so only the button is hit.
    bench.click(145, 145, true);
    EXPECT_EQ(bench.menuTexts.joinIntoString("|"), "Action List|Bring to the front|Send to the back|Delete");
    EXPECT_EQ(bench.mask().getSelected(), front);
    PlayerLayout layout = bench.written();
    // Written order is back to front, so sending the button to the back puts it first.
    EXPECT_EQ(layout.controls[0].kind, ControlKind::textButton);
    bench.click(5, 5);
    bench.click(120, 120);
    // Now the button is the back-most control under (120, 120), so the overlap press selects it.
    EXPECT_EQ(bench.mask().getSelected(), front);

    bench.menuAnswers.push_back(CGUIEditorMask::kBringToFront);
    bench.click(120, 120, true);
    EXPECT_EQ(bench.written().controls[1].kind, ControlKind::textButton);
    // Using the menu leaves keyboard focus on the mask, so arrow keys and Delete keep working.
    EXPECT_TRUE(bench.mask().hasKeyboardFocus(false) || !bench.editor->isShowing());

    bench.menuAnswers.push_back(CGUIEditorMask::kDelete);
    bench.click(120, 120, true);
    EXPECT_EQ(bench.mask().getSelected(), nullptr);
    layout = bench.written();
    ASSERT_EQ(layout.controls.size(), 1u);
    EXPECT_EQ(layout.controls[0].kind, ControlKind::label);
}

TEST(CGUIEditor, RowsOfEachKindWriteTheLayout)
{
    SKIP_WITHOUT_DISPLAY();
    Bench bench;
    bench.add(newcontrol::label, 10, 10);
    bench.row<CTitleProperty>("title")->setText("Cutoff");
    bench.row<CJustificationProperty>("alignment")->setIndex(2);
    bench.row<CNumberSliderProperty>("font size")->setValue(18);
    bench.row<ColourProperty>("text color")->setValue(juce::Colour(0x0a0b0c0du));
    bench.row<CBoundProperty>("bounds")->setText("10,20,100,30");

    bench.add(newcontrol::textButton, 200, 10);
    bench.row<COptionProperty>("toggle")->setState(true);
    bench.row<CNumberSliderProperty>("note")->setValue(64);

    bench.add(newcontrol::keyboard, 10, 100);
    bench.row<CUIRangeProperty>("range")->applyRange(36, 95);
    // The refused range leaves the earlier 36,95 in place.
    bench.row<CUIRangeProperty>("range")->applyRange(37, 37); // a black key alone is refused

    bench.add(newcontrol::vuMeter, 200, 100);
    // The refused frame count leaves the control unchanged until 30 is set.
    bench.row<CNumberSliderProperty>("frames")->setValue(1); // ignored
    bench.row<CNumberSliderProperty>("frames")->setValue(30);

    const PlayerLayout layout = bench.written();
    ASSERT_EQ(layout.controls.size(), 4u);
    const LayoutControl& label = layout.controls[0];
    EXPECT_EQ(prop(label, PropertyId::text), "Cutoff");
    EXPECT_EQ(prop(label, PropertyId::justification), "36");
    EXPECT_EQ(prop(label, PropertyId::fontSize).getDoubleValue(), 18.0);
    // The colour 0x0a0b0c0d is written as hex without its leading zero: "a0b0c0d".
    EXPECT_EQ(label.properties.getWithDefault("16777957", {}).toString(), "a0b0c0d");
    EXPECT_EQ(label.bounds.y, 20);
    EXPECT_EQ(label.bounds.width, 100);
    EXPECT_EQ(prop(layout.controls[1], PropertyId::option), "1");
    EXPECT_EQ(prop(layout.controls[1], PropertyId::note), "64");
    EXPECT_EQ(prop(layout.controls[2], PropertyId::range), "36,95");
    EXPECT_EQ(prop(layout.controls[3], PropertyId::frames), "30");
    // Four adds plus at least the nine accepted row changes. The refused range and frame count may
    // or may not count.
    EXPECT_GE(bench.edits, 4 + 9);

    // Reading the written text back shows the same rows.
    bench.editor->reloadFromInstrument();
    bench.click(15, 25);
    EXPECT_EQ(bench.row<CTitleProperty>("title")->getText(), "Cutoff");
    EXPECT_EQ(bench.row<CJustificationProperty>("alignment")->getIndex(), 2);
}

TEST(CGUIEditor, PlayerSectionSizesTheEditorAndSetsTheWebsite)
{
    SKIP_WITHOUT_DISPLAY();
    Bench bench(MInstrument::defaultLayoutXml());
    EXPECT_EQ(bench.editor->getBounds().getWidth(), 843);
    EXPECT_EQ(bench.editor->getHeight(), 300);
    bench.row<CBoundProperty>("size")->setText("300, 200");
    // With a 300-wide player the editor is 550 wide, 250 more than the player. Its height stays
    // 300 although the player is now 200 tall.
    EXPECT_EQ(bench.editor->getWidth(), 550);
    EXPECT_EQ(bench.editor->getHeight(), 300);
    EXPECT_EQ(bench.mask().getWidth(), 300);
    bench.row<juce::TextPropertyComponent>("website")->setText("https://example.org/x");
    bench.row<ColourProperty>("theme color")->setValue(juce::Colours::red);
    // The theme colour goes straight into the instrument's parameters as ARGB.
    EXPECT_EQ(bench.instrument.params.themeColour, 0xffff0000u);
    EXPECT_EQ(bench.written().website, "https://example.org/x");
    EXPECT_GE(bench.edits, 3);
}

TEST(CGUIEditor, ImageRowsEmbedAndShareImages)
{
    SKIP_WITHOUT_DISPLAY();
    testsupport::TempDir dir;
    const juce::File strip = writeFile(dir, "knob@2x.png", filmStripPng(200, 60));
    Bench bench;
    juce::Component* first = bench.add(newcontrol::filmStripKnob, 10, 10);
    ASSERT_TRUE(bench.row<CImageProperty>("image")->chooseFile(strip));
    EXPECT_EQ(bench.row<CImageProperty>("image")->getButtonText(), "knob@2x.png");
    auto* knob = dynamic_cast<CKnob*>(first);
    ASSERT_NE(knob, nullptr);
    // The @2x file is read as double resolution (doubleRes below). The knob takes the strip's 60
    // frames and comes out 100 wide.
    EXPECT_EQ(knob->getFrameCount(), 60);
    EXPECT_EQ(knob->getWidth(), 100);

    bench.add(newcontrol::filmStripKnob, 200, 10);
    ASSERT_TRUE(bench.row<CImageProperty>("image")->chooseFile(strip));
    PlayerLayout layout = bench.written();
    // Both knobs chose the same file, so the layout holds one image under one id.
    ASSERT_EQ(layout.images.size(), 1u);
    EXPECT_TRUE(layout.images[0].doubleRes);
    // The id comes from the file's full path through imageId.
    const int id = imageId(strip.getFullPathName().toRawUTF8());
    EXPECT_EQ(prop(layout.controls[0], PropertyId::image), juce::String(id));
    EXPECT_EQ(prop(layout.controls[1], PropertyId::image), juce::String(id));

    // Deleting one of the two keeps the image; deleting both removes it.
    EXPECT_TRUE(bench.key(juce::KeyPress::deleteKey));
    EXPECT_EQ(bench.written().images.size(), 1u);
    // (15, 15) falls inside the first knob at (10, 10).
    bench.click(15, 15);
    EXPECT_TRUE(bench.key(juce::KeyPress::deleteKey));
    EXPECT_TRUE(bench.written().images.empty());
}

TEST(CGUIEditor, ImageIdsNeverShowStalePixels)
{
    SKIP_WITHOUT_DISPLAY();
    testsupport::TempDir dir;
    // "Aa" and "BB" hash alike, so do paths that differ only there.
    const juce::File aa = writeFile(dir, "Aa.png", solidPng(30, 20, juce::Colours::red));
    const juce::File bb = writeFile(dir, "BB.png", solidPng(30, 20, juce::Colours::blue));
    // Checks that the two paths really collide, so the test covers a shared hash.
    ASSERT_EQ(imageId(aa.getFullPathName().toRawUTF8()), imageId(bb.getFullPathName().toRawUTF8()));
    Bench bench;
    bench.add(newcontrol::fader, 10, 10);
    ASSERT_TRUE(bench.row<CImageProperty>("thumb image")->chooseFile(aa));
    bench.add(newcontrol::fader, 10, 100);
    ASSERT_TRUE(bench.row<CImageProperty>("thumb image")->chooseFile(bb));
    PlayerLayout layout = bench.written();
    ASSERT_EQ(layout.images.size(), 2u);
    // Different ids despite the equal hash, so each fader keeps its own pixels.
    EXPECT_NE(prop(layout.controls[0], PropertyId::image), prop(layout.controls[1], PropertyId::image));

    // The same path picked again after the file changed replaces the pixels.
    writeFile(dir, "BB.png", solidPng(30, 20, juce::Colours::green));
    ASSERT_TRUE(bench.row<CImageProperty>("thumb image")->chooseFile(bb));
    layout = bench.written();
    ASSERT_EQ(layout.images.size(), 2u);
    const int id = prop(layout.controls[1], PropertyId::image).getIntValue();
    const juce::Image shown = bench.player().findImage(id);
    EXPECT_EQ(shown.getPixelAt(5, 5).getARGB(), juce::Colours::green.getARGB());
}

TEST(CGUIEditor, UndecodableImagesAreReported)
{
    SKIP_WITHOUT_DISPLAY();
    testsupport::TempDir dir;
    // 19 is the text's length without its terminator.
    juce::MemoryBlock junk("not an image at all", 19);
    const juce::File bad = writeFile(dir, "bad.png", junk);
    Bench bench;
    bench.add(newcontrol::filmStripKnob, 10, 10);
    EXPECT_FALSE(bench.row<CImageProperty>("image")->chooseFile(bad));
    ASSERT_FALSE(messageboxes::history().empty());
    EXPECT_EQ(messageboxes::history().back().title, "error");
    EXPECT_EQ(messageboxes::history().back().message, "invalid image file");
    EXPECT_TRUE(bench.written().images.empty());
}

TEST(CGUIEditor, ExportAndImportRoundTripAndHostileFilesKeepTheDesign)
{
    SKIP_WITHOUT_DISPLAY();
    testsupport::TempDir dir;
    Bench bench;
    bench.add(newcontrol::drawnKnob, 30, 40);
    bench.add(newcontrol::label, 100, 40);
    const juce::File exported(dir.file("layout.xml"));
    exported.replaceWithText("old contents");
    // Replaces the old file. The export also writes the design into instrument.layoutXml, which is
    // read just below.
    ASSERT_TRUE(bench.editor->exportLayoutFile(exported));
    const std::string text = bench.instrument.layoutXml;
    juce::MemoryBlock bytes;
    ASSERT_TRUE(exported.loadFileAsData(bytes));
    // The file holds the layout text plus one trailing zero byte.
    ASSERT_EQ(bytes.getSize(), text.size() + 1);
    EXPECT_EQ(static_cast<const char*>(bytes.getData())[text.size()], '\0');

    // Hostile and broken files: refused, the design stays.
    const char* hostile[] = {
        "<!DOCTYPE player [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]><player>&b;</player>",
        "<player width=\"400\"><images><image><image><image><image/></image></image></image></images></player>",
        "not xml",
    };
    for (const char* h : hostile)
    {
        SCOPED_TRACE(h);
        const juce::File bad(dir.file("bad.xml"));
        bad.replaceWithText(h);
        messageboxes::clearHistory();
        // Each is refused with a message. The two controls and the stored text stay as they were.
        EXPECT_FALSE(bench.editor->importLayoutFile(bad));
        EXPECT_FALSE(messageboxes::history().empty());
        EXPECT_EQ(bench.player().getControls().size(), 2);
        EXPECT_EQ(bench.instrument.layoutXml, text);
    }
    EXPECT_FALSE(bench.editor->importLayoutFile(juce::File(dir.file("missing.xml"))));

    // Re-import of the export gives the same text.
    bench.click(35, 45);
    bench.key(juce::KeyPress::deleteKey);
    ASSERT_TRUE(bench.editor->importLayoutFile(exported));
    EXPECT_EQ(bench.player().getControls().size(), 2);
    bench.editor->writeLayoutToInstrument();
    // Written again, the imported design gives exactly the exported text.
    EXPECT_EQ(bench.instrument.layoutXml, text);

    // A target that cannot be written is reported.
    messageboxes::clearHistory();
    EXPECT_FALSE(bench.editor->exportLayoutFile(juce::File(dir.file("no/such/folder/x.xml"))));
    EXPECT_FALSE(messageboxes::history().empty());
}

TEST(CGUIEditor, ScreenshotOfAnEditedDesign)
{
    SKIP_WITHOUT_DISPLAY();
    Bench bench(MInstrument::defaultLayoutXml());
    bench.click(5, 5);
    bench.add(newcontrol::textButton, 300, 20);
    pump(50);
    saveScreenshot(*bench.editor, "gui-editor.png");
}

TEST(CGUIEditor, XmlRowButtonsExportAndImportThroughTheChooser)
{
    SKIP_WITHOUT_DISPLAY();
    testsupport::TempDir dir;
    Bench bench;
    bench.add(newcontrol::combo, 20, 20);
    const juce::File file(dir.file("chosen.xml"));
    // The next file chooser shown gets this file as its answer.
    filechoosers::queueAnswer(file);
    // JUCE's triggerClick posts the click asynchronously, so the message loop is pumped before the
    // file is checked.
    bench.row<CXMLProperty>("XML")->getExportButton().triggerClick();
    pump(100);
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_EQ(filechoosers::history().back().title, "Save GUI XML");
    EXPECT_TRUE(filechoosers::history().back().save);

    // The combo is still selected after its add. Deleting it empties the player, so the one
    // control after import comes from the file.
    bench.key(juce::KeyPress::deleteKey);
    filechoosers::queueAnswer(file);
    bench.row<CXMLProperty>("XML")->getImportButton().triggerClick();
    pump(100);
    EXPECT_EQ(filechoosers::history().back().title, "Load GUI XML");
    ASSERT_EQ(bench.player().getControls().size(), 1);
    EXPECT_EQ(bench.player().kindOf(bench.player().getControls()[0]), ControlKind::combo);
}
