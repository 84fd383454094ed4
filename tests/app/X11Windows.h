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
    unsigned long process = 0; // _NET_WM_PID, 0 when unknown
};

// Children of the root window; false when no display could be opened.
bool topLevelWindows(std::vector<TopLevel>& windows);
// Names of the mapped, named top-level windows this process made.
std::vector<std::string> mappedWindowNames();
// Types a key into a window (keysym, with Control held when ctrl is set),
// through the server's test extension.
bool sendKey(unsigned long window, unsigned long keysym, bool ctrl);
// A bare server has no window manager to create the atoms of the close
// protocol, and the framework only looks them up: create them before the
// program under test starts.
void internWindowManagerAtoms();
// Asks the window to close, as a window manager's close button does.
bool sendCloseRequest(unsigned long window);
} // namespace x11test
