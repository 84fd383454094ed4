// Undo and redo of the workspace edits: every listener operation that changed
// records or structure leaves a step in the history.

#include "editor/CMainComponent.h"

#include "app/CommandIds.h"
#include "player/editor/CGUIEditor.h"

void CMainComponent::recordEdit()
{
    // The gesture number is the map's current press or arrow-press run while it is editing zones,
    // and 0 otherwise, so the history can fold the many notices of one drag into one step.
    recordEdit(mapView.dragEditGesture());
}

void CMainComponent::recordEdit(int gesture)
{
    // A false result leaves the modified flag and the command states untouched.
    if (!undoHistory.record(gesture))
        return;
    // Derived from the history rather than set to true, so undoing back to the saved state clears
    // the flag again.
    modified = !undoHistory.isAtSavedState();
    commandsChanged();
}

void CMainComponent::recordDesignEdit(const layout::PlayerDesign& before, const layout::PlayerDesign& after,
                                      const DesignEdit& edit)
{
    if (!undoHistory.recordDesign(before, after, edit.name.toStdString(), edit.source, edit.gesture))
        return;
    modified = !undoHistory.isAtSavedState();
    updateTitle();
    commandsChanged();
}

bool CMainComponent::canUndo() const
{
    // Refused while edits are refused or a job runs, even when the history holds steps;
    // undoCommandName checks only the history.
    return !refusesEdits() && !isJobRunning() && undoHistory.canUndo();
}

bool CMainComponent::canRedo() const
{
    return !refusesEdits() && !isJobRunning() && undoHistory.canRedo();
}

void CMainComponent::undo()
{
    if (!canUndo())
        return;
    // Rows point into records and zones the step may take away.
    propertyPanel.clear();
    undoHistory.undo();
    refreshAfterUndo();
}

void CMainComponent::redo()
{
    if (!canRedo())
        return;
    // Cleared before the step for the same reason as in undo.
    propertyPanel.clear();
    undoHistory.redo();
    refreshAfterUndo();
}

void CMainComponent::refreshAfterUndo()
{
    modified = !undoHistory.isAtSavedState();
    refreshAllViews();
    commandsChanged();
}

juce::String CMainComponent::undoCommandName(int commandId) const
{
    // Other command ids, or an empty side of the history, give an empty name.
    if (commandId == commands::undo && undoHistory.canUndo())
        return "Undo " + juce::String::fromUTF8(undoHistory.undoName().c_str());
    if (commandId == commands::redo && undoHistory.canRedo())
        return "Redo " + juce::String::fromUTF8(undoHistory.redoName().c_str());
    return {};
}
