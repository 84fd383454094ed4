/*
 * Builds the property panel's two sections: the player's rows, then the rows for the selected
 * control chosen by its kind. RowMaker holds the editor and one control and collects rows, and its
 * helpers tie each row's change to the editor, mostly through designEdited. Colour rows pass
 * themselves and their edit gesture, so one colour pop-up's changes can make one undo step. The
 * rows are created with new and handed to the panel, and CGUIEditor::rebuildPanel clears the panel
 * and calls addSections on each selection change.
 */
#include "player/editor/GUIPanelSections.h"

#include "model/MInstrument.h"
#include "player/CActionProperty.h"
#include "player/CKnob.h"
#include "player/RVUMeter.h"
#include "player/editor/CGUIEditor.h"
#include "player/properties/CBoundProperty.h"
#include "player/properties/CFileProperty.h"
#include "player/properties/CFontProperty.h"
#include "player/properties/CGUITextProperty.h"
#include "player/properties/CImageProperty.h"
#include "player/properties/CJustificationProperty.h"
#include "player/properties/CNumberSliderProperty.h"
#include "player/properties/COptionProperty.h"
#include "player/properties/CTitleProperty.h"
#include "player/properties/CUIRangeProperty.h"
#include "player/properties/CXMLProperty.h"
#include "player/properties/ColourProperty.h"
#include "player/properties/GUIRowSupport.h"

using namespace layout;

namespace guipanel
{
namespace
{
// Framework colour identifiers of the colour rows.
constexpr int kRotaryOutline = 0x1001312;
constexpr int kRotaryFill = 0x1001311;
constexpr int kButtonColour = 0x1000100;
constexpr int kButtonOnColour = 0x1000101;
constexpr int kLabelText = 0x1000281;
constexpr int kWhiteNote = 0x1005000;
constexpr int kBlackNote = 0x1005001;
constexpr int kKeyHover = 0x1005003;
constexpr int kKeyDown = 0x1005004;
constexpr int kKeyLine = 0x1005002;
constexpr int kComboText = 0x1000a00;
constexpr int kComboOutline = 0x1000c00;
constexpr int kComboButton = 0x1000d00;
constexpr int kComboArrow = 0x1000e00;
constexpr int kComboBackground = 0x1000b00;

// Lower and upper limits of the frames sliders; the setters also drop counts below 2.
constexpr int kKnobFrames[] = { 2, 300 };
constexpr int kVuFrames[] = { 2, 200 };
constexpr int kDbRange[] = { -60, 0 };

struct RowMaker
{
    CGUIEditor& editor;
    juce::Component& control;
    juce::Array<juce::PropertyComponent*> rows;

    // The rows stay raw pointers until addSection takes them over.
    void add(juce::PropertyComponent* row) { rows.add(row); }
    void bounds() { add(new CBoundProperty("bounds", control, editor, false)); }
    void image(const char* name) { add(new CImageProperty(name, control, editor.getPlayer(), editor)); }
    void option(const char* name) { add(new COptionProperty(name, control, editor)); }
    void title() { add(new CTitleProperty("title", control, editor)); }
    void range(int low, int high) { add(new CUIRangeProperty("range", control, low, high, editor)); }
    void colour(const char* name, int id)
    {
        // The callback captures the editor, not the RowMaker, which is gone once controlRows
        // returns; the row passes itself as the source.
        add(new ColourProperty(name, control, id, [&e = editor](const ColourProperty& row) {
            e.designEdited({ row.getName(), &row, row.getEditGesture() });
        }));
    }
    void action()
    {
        auto* row = new CActionProperty("action", &control, editor.getInstrument());
        // The captured row owns this callback, so it outlives it; with no source or gesture, each
        // action change is its own step.
        row->onChange = [&e = editor, row] { e.designEdited({ row->getName() }); };
        add(row);
    }
    void note()
    {
        // The getter and setter capture the control itself rather than the RowMaker, which does
        // not outlive controlRows.
        auto& c = control;
        add(new CNumberSliderProperty(
                "note", 0, 127,
                [&c] {
                    const juce::var* v = guirow::get(c, PropertyId::note);
                    // A control with no stored note shows 0.
                    return v != nullptr ? (int) *v : 0;
                },
                [&c](int n) { guirow::set(c, PropertyId::note, n); }, editor));
        rows.getLast()->setTooltip("if the button action is trigger notes, this will be the MIDI note number it triggers.");
    }
    // Any strip type with setFrames and a const frame-count getter, passed as a member pointer,
    // can have this row.
    template <typename Strip>
    void frames(Strip& strip, int minimum, int maximum, int (Strip::*count)() const)
    {
        add(new CNumberSliderProperty(
                "frames", minimum, maximum, [&strip, count] { return (strip.*count)(); },
                [&strip](int n) {
                    // Counts below 2 are dropped before either the strip or its stored property
                    // changes, matching RVUMeter::setFrames, which ignores them too.
                    if (n < 2)
                        return;
                    strip.setFrames(n);
                    guirow::set(strip, PropertyId::frames, n);
                },
                editor));
    }
};

juce::Array<juce::PropertyComponent*> controlRows(CGUIEditor& editor, juce::Component& control, ControlKind kind)
{
    // Every control gets a bounds row first and an action row last, with its kind's rows between.
    RowMaker m { editor, control, {} };
    m.bounds();
    switch (kind)
    {
    case ControlKind::filmStripKnob:
        m.image("image");
        // The frames row appears only when the control is a CKnob; the image row does not depend
        // on the type.
        if (auto* knob = dynamic_cast<CKnob*>(&control))
            m.frames(*knob, kKnobFrames[0], kKnobFrames[1], &CKnob::getFrameCount);
        break;
    case ControlKind::drawnKnob:
        m.colour("outline color", kRotaryOutline);
        m.colour("fill color", kRotaryFill);
        break;
    case ControlKind::fader:
        m.image("thumb image");
        m.option("horizontal");
        break;
    case ControlKind::textButton:
        m.title();
        m.colour("normal color", kButtonColour);
        m.colour("pressed color", kButtonOnColour);
        m.option("toggle");
        m.note();
        break;
    case ControlKind::imageButton:
        m.image("image");
        m.option("toggle");
        m.note();
        break;
    case ControlKind::label:
        // Without a juce::Label behind it, a label control gets only the bounds and action rows.
        if (auto* label = dynamic_cast<juce::Label*>(&control))
        {
            m.title();
            m.add(new CFontProperty("font", *label, editor));
            m.add(new CNumberSliderProperty(
                    "font size", 1, 100, [label] { return juce::roundToInt(label->getFont().getHeight()); },
                    [label](int n) {
                        label->setFont(label->getFont().withHeight((float) n));
                        guirow::set(*label, PropertyId::fontSize, n);
                    },
                    editor));
            m.add(new CJustificationProperty("alignment", *label, editor));
            m.colour("text color", kLabelText);
        }
        break;
    case ControlKind::keyboard:
        m.range(0, 127);
        m.colour("white color", kWhiteNote);
        m.colour("black color", kBlackNote);
        m.colour("key hover color", kKeyHover);
        m.colour("key down color", kKeyDown);
        m.colour("line color", kKeyLine);
        m.option("show labels");
        break;
    case ControlKind::combo:
        m.colour("text color", kComboText);
        m.colour("outline color", kComboOutline);
        m.colour("button color", kComboButton);
        m.colour("arrow color", kComboArrow);
        m.colour("background color", kComboBackground);
        break;
    case ControlKind::vuMeter:
        m.image("image");
        if (auto* vu = dynamic_cast<RVUMeter*>(&control))
            m.frames(*vu, kVuFrames[0], kVuFrames[1], &RVUMeter::getFrames);
        m.range(kDbRange[0], kDbRange[1]);
        break;
    case ControlKind::levelMeter:
        m.image("image");
        m.option("alpha mode");
        m.range(kDbRange[0], kDbRange[1]);
        break;
    }
    m.action();
    return m.rows;
}

juce::Array<juce::PropertyComponent*> playerRows(CGUIEditor& editor)
{
    CPlayerGUI& player = editor.getPlayer();
    MInstrument* instrument = editor.getInstrument();
    juce::Array<juce::PropertyComponent*> rows;
    // The background row needs the instrument, so without one it is left out.
    if (instrument != nullptr)
        rows.add(new CFileProperty("background", player, *instrument, editor));
    rows.add(new CBoundProperty("size", player, editor, true));
    rows.add(new CXMLProperty("XML", editor));
    // The preview paints with the instrument's theme, so it follows at once.
    rows.add(new ColourProperty("theme color", player, kThemeColourId, [&editor, &player, instrument](const ColourProperty& row) {
        // A file job may be reading the record: the next layout write carries it then.
        if (instrument != nullptr && !instrument->busy.load())
            instrument->params.themeColour = player.findColour(kThemeColourId).getARGB();
        // The preview repaints whether or not the instrument could take the colour.
        player.repaint();
        // The step is named kChangeTheme whatever the row is called; row and gesture join one
        // pop-up's changes.
        editor.designEdited({ designedit::kChangeTheme, &row, row.getEditGesture() });
    }));
    rows.add(new CGUITextProperty("website", player, editor));
    return rows;
}
} // namespace

juce::String selectedSectionTitle(CGUIEditor& editor)
{
    juce::Component* selected = editor.getMask().getSelected();
    if (selected == nullptr)
        return "Selected None";
    // The kind comes from the player's records; a selected component it does not know shows as
    // Unknown.
    const auto kind = editor.getPlayer().kindOf(selected);
    return juce::String("Selected ") + (kind ? kindName(*kind) : "Unknown");
}

void addSections(juce::PropertyPanel& panel, CGUIEditor& editor)
{
    // Both sections are added open; rebuildPanel restores the earlier openness afterwards.
    panel.addSection("Player", playerRows(editor), true);
    juce::Array<juce::PropertyComponent*> rows;
    juce::Component* selected = editor.getMask().getSelected();
    if (selected != nullptr)
        if (const auto kind = editor.getPlayer().kindOf(selected))
            rows = controlRows(editor, *selected, *kind);
    panel.addSection(selectedSectionTitle(editor), rows, true);
}
} // namespace guipanel
