#pragma once

#include "player/CPlayerGUI.h"
#include "player/editor/CGUIEditorListener.h"
#include "player/editor/CGUIEditorMask.h"
#include "player/layout/PlayerDesign.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class MInstrument;

// The player GUI editor: the player at its real size under the editing
// overlay, and the property panel of the player and the selected control at
// the right. Edits the controls in place; the instrument's layout text is
// brought up to date by writeLayoutToInstrument. Message thread.
class CGUIEditor : public juce::Component, public CGUIEditorListener
{
public:
    static constexpr int kPanelWidth = 250;
    static constexpr int kMinHeight = 300;

    explicit CGUIEditor(MInstrument* instrument);
    ~CGUIEditor() override;

    // The document's hooks: before every save or export, and after every
    // open or new (message thread, no file job running).
    void writeLayoutToInstrument() { storeLayout(); }
    // Also takes the design as it is then as the start of the next edit.
    void reloadFromInstrument();

    // Called after every edit that changed the design, with the design before
    // and after it; the owner keeps both for undo and marks the document modified.
    std::function<void(const layout::PlayerDesign& before, const layout::PlayerDesign& after, const DesignEdit& edit)>
            onDesignEdited;

    // The design as the controls, the player and the instrument hold it now.
    layout::PlayerDesign captureDesign() const;
    // Puts a captured design back: into the instrument, then read as after an
    // open (the selection is cleared). Message thread, no file job running.
    void restoreDesign(const layout::PlayerDesign& design);

    void relayout();
    void rebuildPanel();

    // Layout files: import keeps the current design when the file is refused
    // and export replaces the target only once the new file is complete.
    // Both report failures in message boxes; they return success.
    bool importLayoutFile(const juce::File& file);
    bool exportLayoutFile(const juce::File& file);

    // A modal file chooser; an empty file when cancelled.
    static juce::File askForFile(const juce::String& title, const juce::String& patterns, bool save);

    CPlayerGUI& getPlayer() { return player; }
    CGUIEditorMask& getMask() { return mask; }
    juce::PropertyPanel& getPanel() { return panel; }
    MInstrument* getInstrument() const { return instrument; }

    void controlChanged() override;
    void playerChanged() override;
    void selectionChanged() override;
    void reloadLayout() override;
    void storeLayout() override;
    void designEdited(const DesignEdit& edit) override;

    void resized() override;

private:
    MInstrument* instrument;
    juce::PropertyPanel panel;
    CPlayerGUI player;
    CGUIEditorMask mask { player, *this };
    // The design after the last edit, open or undo: what the next edit changes.
    layout::PlayerDesign lastDesign;
    // The layout as last read from the instrument, with the text it was read from.
    layout::PlayerDesign readDesign;
};
