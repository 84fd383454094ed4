#pragma once

#include "editor/UndoStep.h"

#include <string>

// What the "Undo" and "Redo" items call a step: the edit ("Move Zone",
// "Delete Sample") or the property row's label ("Gain") when one field changed.
std::string undoStepName(const UndoStep& step);
