#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// An image file the designer picked for a control or the skin: its bytes,
// the decoded image and whether its name marks it as double resolution.
struct PlayerImageFile
{
    juce::MemoryBlock bytes;
    juce::Image image;
    bool doubleRes = false;
    bool isPng = false;
    juce::String error; // why it cannot be used; empty when it can

    // Refuses images over the layout's size limits before decoding them.
    static PlayerImageFile load(const juce::File& file);
};
