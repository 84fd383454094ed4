#pragma once

#include "player/CPlayerGUI.h"
#include "player/editor/CGUIEditorListener.h"
#include "player/editor/CGUIEditorMask.h"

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
    void reloadFromInstrument() { reloadLayout(); }

    // Called after every edit of the design; the owner marks the document modified.
    std::function<void()> onDesignEdited;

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
    void designEdited() override;

    void resized() override;

private:
    MInstrument* instrument;
    juce::PropertyPanel panel;
    CPlayerGUI player;
    CGUIEditorMask mask { player, *this };
};
