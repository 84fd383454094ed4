/*
 * Hosts the player preview, the transparent editing overlay stacked above it and the property
 * panel to its right, and turns notices from the overlay and panel into design snapshots.
 * reloadLayout reads the instrument's layout text into the player and keeps it as readDesign.
 * captureDesign builds a snapshot from the controls, the theme colour and the instrument's
 * background, sharing text and skin with earlier snapshots where they match. designEdited compares
 * a fresh snapshot with lastDesign and, only when they differ, stores it and hands both to
 * onDesignEdited. Import, export and restore do nothing while the instrument is marked busy.
 */
#include "player/editor/CGUIEditor.h"

#include "app/FileChoosers.h"
#include "app/MessageBoxes.h"
#include "model/MInstrument.h"
#include "player/editor/GUIPanelSections.h"
#include "player/layout/LayoutReader.h"

namespace
{
constexpr const char* kEditorTitle = "Orvel Sampler Editor";

void report(const juce::String& text)
{
    messageboxes::showAsync(juce::MessageBoxIconType::WarningIcon, kEditorTitle, text);
}
} // namespace

// Members are built in declaration order (panel, player, mask), so the player exists when the mask
// binds to it; added last, the mask lies above the player and gets the presses.
CGUIEditor::CGUIEditor(MInstrument* inst) : instrument(inst), player(inst)
{
    addAndMakeVisible(panel);
    addAndMakeVisible(player);
    addAndMakeVisible(mask);
    // Reads the layout and sets lastDesign, so the first edit has a design to compare against.
    reloadFromInstrument();
}

CGUIEditor::~CGUIEditor()
{
    // Clears the panel first: its rows refer to the controls and to this editor, and the panel,
    // declared first, is destroyed last.
    panel.clear();
}

juce::File CGUIEditor::askForFile(const juce::String& title, const juce::String& patterns, bool save)
{
    // Layout files start in the user's profile folder.
    const bool layoutFile = patterns == "*.xml";
    return filechoosers::browse(
            { save, title, layoutFile ? juce::File::getSpecialLocation(juce::File::userHomeDirectory) : juce::File(),
              patterns });
}

void CGUIEditor::relayout()
{
    // The overlay must cover the whole preview to catch every press on it; only its size follows
    // the player, and its position is left as it is.
    mask.setBounds(mask.getX(), mask.getY(), player.getWidth(), player.getHeight());
    // The editor is the player's width plus the panel, and never shorter than kMinHeight; for
    // example, a 400 x 200 player gives 650 x 300.
    setSize(player.getWidth() + kPanelWidth, juce::jmax(player.getHeight(), kMinHeight));
}

void CGUIEditor::resized()
{
    // setSize in relayout lands here, and the panel is pinned to the right edge at full height.
    panel.setBounds(getWidth() - kPanelWidth, 0, kPanelWidth, getHeight());
}

void CGUIEditor::rebuildPanel()
{
    // The openness is saved before the clear so collapsed sections stay collapsed after the
    // rebuild; it may be null, and then nothing is restored.
    const auto openness = panel.getOpennessState();
    panel.clear();
    guipanel::addSections(panel, *this);
    if (openness != nullptr)
        panel.restoreOpennessState(*openness);
}

void CGUIEditor::controlChanged()
{
    // The rows re-read their values because a drag, nudge or menu action changed a control under
    // them.
    panel.refreshAll();
    mask.repaint();
}

void CGUIEditor::playerChanged()
{
    player.repaint();
    relayout();
}

void CGUIEditor::selectionChanged()
{
    // The selected section's rows are tied to one control, so they are built anew for each new
    // selection.
    rebuildPanel();
}

void CGUIEditor::reloadLayout()
{
    // The selection is cleared before the controls are reloaded, so the overlay does not keep
    // pointing at a control of the old layout.
    mask.select(nullptr);
    player.loadLayout();
    // readDesign keeps the layout as read, so captureDesign can reuse its text while the controls
    // still match it.
    readDesign = layout::PlayerDesign::fromLayout(player.currentLayout(), &lastDesign);
    if (instrument != nullptr)
        readDesign.readText = std::make_shared<const std::string>(instrument->layoutXml);
    // The preview's controls never take the focus: the arrows belong to the overlay.
    for (auto* control : player.getControls())
        control->setWantsKeyboardFocus(false);
    relayout();
    // relayout may resize the editor; the panel is brought forward without taking focus so it
    // stays above the player and the overlay.
    panel.toFront(false);
    rebuildPanel();
}

void CGUIEditor::storeLayout()
{
    player.writeLayout();
}

void CGUIEditor::reloadFromInstrument()
{
    reloadLayout();
    lastDesign = captureDesign();
}

layout::PlayerDesign CGUIEditor::captureDesign() const
{
    layout::PlayerDesign design = layout::PlayerDesign::fromLayout(player.currentLayout(), &lastDesign);
    // As read, the layout keeps the text it was read from.
    if (design.sameLayout(readDesign))
        design.readText = readDesign.readText;
    design.themeColour = player.findColour(layout::kThemeColourId).getARGB();
    if (instrument != nullptr)
    {
        design.backgroundFileName = instrument->backgroundFileName;
        design.backgroundImage = layout::shareSkin(instrument->backgroundImage, &lastDesign);
    }
    return design;
}

void CGUIEditor::restoreDesign(const layout::PlayerDesign& design)
{
    // A busy instrument may be read by a file job, so nothing is written into it then.
    if (instrument == nullptr || instrument->busy.load())
        return;
    instrument->layoutXml = design.layoutText();
    instrument->params.themeColour = design.themeColour;
    instrument->backgroundFileName = design.backgroundFileName;
    instrument->backgroundImage = *design.backgroundImage;
    reloadLayout();
    // The restored design becomes the start of the next edit, so restoring is not itself reported
    // as an edit.
    lastDesign = captureDesign();
}

void CGUIEditor::designEdited(const DesignEdit& edit)
{
    layout::PlayerDesign now = captureDesign();
    // A notice that changed nothing makes no undo step.
    if (now == lastDesign)
        return;
    // std::exchange stores the new snapshot and returns the old one, so the callback gets both.
    const layout::PlayerDesign before = std::exchange(lastDesign, now);
    if (onDesignEdited)
        onDesignEdited(before, lastDesign, edit);
}

bool CGUIEditor::importLayoutFile(const juce::File& file)
{
    if (instrument == nullptr || instrument->busy.load())
        return false;
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes))
    {
        report("The file " + file.getFullPathName() + " could not be read.");
        return false;
    }
    // The text ends at the first zero byte, as exported files carry one.
    const char* data = static_cast<const char*>(bytes.getData());
    // strnlen never reads past the block's size, so a file with no zero byte is taken whole.
    const std::string text(data, strnlen(data, bytes.getSize()));
    layout::PlayerLayout parsed;
    // Parsed only as a check: the instrument's text is replaced only when the read succeeds, and
    // reloadLayout reads it again.
    const layout::LayoutReadResult result = layout::readLayout(text, parsed);
    if (!result.ok)
    {
        report("The layout was not imported, the design is unchanged: " + result.message);
        return false;
    }
    instrument->layoutXml = text;
    // The imported text is the instrument's layout as it stands; only the
    // document has changed.
    reloadLayout();
    // The comparison against lastDesign then records the import as one undo step.
    designEdited({ designedit::kImportLayout });
    return true;
}

bool CGUIEditor::exportLayoutFile(const juce::File& file)
{
    if (instrument == nullptr || instrument->busy.load())
        return false;
    // Brings layoutXml up to date with the controls before it is written.
    storeLayout();
    // The bytes go to a temporary file beside the target, so a failed write leaves the old file as
    // it was.
    juce::TemporaryFile temp(file);
    bool written = false;
    {
        juce::FileOutputStream out(temp.getFile());
        if (out.openedOk())
        {
            out.write(instrument->layoutXml.data(), instrument->layoutXml.size());
            // The trailing zero byte is where importLayoutFile cuts the text.
            out.writeByte(0);
            out.flush();
            written = !out.getStatus().failed();
        }
    }
    if (!written || !temp.overwriteTargetFileWithTemporary())
    {
        report("The layout could not be written to " + file.getFullPathName() + ".");
        return false;
    }
    return true;
}
