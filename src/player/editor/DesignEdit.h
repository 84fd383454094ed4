#pragma once

#include <juce_core/juce_core.h>

// What a player design edit was, for its undo step: the name the "Undo" item
// shows, and what lets a run of notices make one step. Notices with the same
// non-null source and the same non-zero gesture, with nothing else in
// between, are one edit (one colour pop-up, one run of arrow presses).
struct DesignEdit
{
    juce::String name;
    const void* source = nullptr;
    int gesture = 0;
};

// A gesture number no other design edit of this run of the program has used.
namespace designedit
{
inline int newGesture()
{
    static int last = 0;
    return ++last;
}
} // namespace designedit

// Step names of the overlay's and the player section's edits.
namespace designedit
{
inline constexpr const char* kAddControl = "Add Control";
inline constexpr const char* kMoveControl = "Move Control";
inline constexpr const char* kResizeControl = "Resize Control";
inline constexpr const char* kDeleteControl = "Delete Control";
// The restack items of the overlay's "Action List".
inline constexpr const char* kBringToFront = "Bring to the front";
inline constexpr const char* kSendToBack = "Send to the back";
inline constexpr const char* kChangeSkin = "Change Skin";
inline constexpr const char* kChangeTheme = "Change Theme";
inline constexpr const char* kChangeSize = "Change Size";
inline constexpr const char* kImportLayout = "Import Layout";
} // namespace designedit
