#pragma once

#include <string>
#include <vector>

// What the X server shows: the top-level windows as a window manager would
// list them, and key presses sent to a window as if typed.
namespace x11test
{
struct TopLevel
{
    unsigned long id = 0;
    std::string name;
    bool mapped = false;
};

// Children of the root window; false when no display could be opened.
bool topLevelWindows(std::vector<TopLevel>& windows);
// The mapped top-level windows' names.
std::vector<std::string> mappedWindowNames();
// Sends a key press and release (keysym, with Control when ctrl is set).
bool sendKey(unsigned long window, unsigned long keysym, bool ctrl);
// Asks the window to close, as a window manager's close button does.
bool sendCloseRequest(unsigned long window);
} // namespace x11test
