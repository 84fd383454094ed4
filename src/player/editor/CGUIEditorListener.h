#pragma once

#include "player/editor/DesignEdit.h"

// How the GUI editor's overlay and property rows talk back to the editor.
class CGUIEditorListener
{
public:
    virtual ~CGUIEditorListener() = default;

    // A control's state changed: rows re-read, outlines repaint.
    virtual void controlChanged() = 0;
    // The player's size or skin changed: the editor lays itself out anew.
    virtual void playerChanged() = 0;
    virtual void selectionChanged() = 0;
    // The instrument's layout text changed: read it again.
    virtual void reloadLayout() = 0;
    // Bring the instrument's layout text up to date.
    virtual void storeLayout() = 0;
    // The design was edited: one undo step, or part of the last one (see DesignEdit).
    virtual void designEdited(const DesignEdit& edit) = 0;
};
