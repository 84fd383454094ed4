/*
 * Test helpers that talk to the X server directly. They list the root window's children with their
 * name, mapped state and owning process, and pick out this process's named, mapped windows. They
 * also type keys into a window through the XTest extension, create the close-protocol atoms in
 * advance, and send a window-manager close request. Each function opens its own display connection
 * and closes it on return through DisplayPtr, so no connection is shared between calls.
 */
#include "app/X11Windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <memory>
#include <unistd.h>

namespace x11test
{
namespace
{
// Deleter that lets unique_ptr close the display on each return path, the early ones included.
struct DisplayCloser
{
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// Reads the UTF-8 _NET_WM_NAME first, asking for up to 1024 32-bit units. When that is missing or
// empty, it falls back to WM_NAME converted to UTF-8. Returns an empty string when neither gives a
// name.
std::string windowName(Display* display, Window window)
{
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data)
            == Success
        && data != nullptr)
    {
        // For an 8-bit UTF8_STRING, count is the byte count, so the copy does not depend on a
        // terminator.
        name.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    XTextProperty property {};
    if (name.empty() && XGetWMName(display, window, &property) && property.value != nullptr)
    {
        char** list = nullptr;
        int items = 0;
        // The conversion returns a negative status on failure and otherwise the number of
        // characters it could not convert. Comparing with Success therefore also accepts a partly
        // converted name.
        if (Xutf8TextPropertyToTextList(display, &property, &list, &items) >= Success && items > 0 && list != nullptr)
            name = list[0];
        if (list != nullptr)
            XFreeStringList(list);
        // The string list and the property value are separate Xlib allocations, each freed with
        // its own call.
        XFree(property.value);
    }
    return name;
}

// The process that made the window (_NET_WM_PID), or 0 when it does not say.
unsigned long windowProcess(Display* display, Window window)
{
    // Asks for one 32-bit CARDINAL. Xlib returns format-32 data as an array of C long, which is
    // why it is read as unsigned long even where long is 64 bits.
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
            == Success
        && data != nullptr)
    {
        // Any other shape of answer leaves the process as 0, meaning unknown.
        if (format == 32 && count == 1)
            pid = *reinterpret_cast<unsigned long*>(data);
        XFree(data);
    }
    return pid;
}
} // namespace

// Appends to windows without clearing it first. Returns false when the display cannot be opened or
// the tree query fails. A child whose attributes cannot be read is skipped. Only direct children
// of the root are listed.
bool topLevelWindows(std::vector<TopLevel>& windows)
{
    DisplayPtr display(XOpenDisplay(nullptr));
    if (display == nullptr)
        return false;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display.get(), DefaultRootWindow(display.get()), &root, &parent, &children, &count))
        return false;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        if (!XGetWindowAttributes(display.get(), children[i], &attributes))
            continue;
        // IsViewable holds only when the window and all its ancestors are mapped.
        windows.push_back({ children[i], windowName(display.get(), children[i]), attributes.map_state == IsViewable,
                            windowProcess(display.get(), children[i]) });
    }
    if (children != nullptr)
        XFree(children);
    return true;
}

std::vector<std::string> mappedWindowNames()
{
    std::vector<TopLevel> windows;
    // The result is ignored: without a display the list stays empty, and so does the returned
    // list.
    topLevelWindows(windows);
    std::vector<std::string> names;
    // Other test programs may share the display: only this process's windows.
    // Unnamed ones are transient (a tooltip under the pointer), never tool windows.
    const auto self = (unsigned long) getpid();
    // Windows that lack _NET_WM_PID report process 0, so they never match this process and are
    // left out.
    for (const auto& w : windows)
        if (w.mapped && w.process == self && !w.name.empty())
            names.push_back(w.name);
    return names;
}

// Returns false without a display or without the XTest extension. Otherwise it focuses the window
// and fakes a press and release, with Control pressed before and released after when ctrl is set.
bool sendKey(unsigned long window, unsigned long keysym, bool ctrl)
{
    DisplayPtr display(XOpenDisplay(nullptr));
    if (display == nullptr)
        return false;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display.get(), &event, &error, &major, &minor))
        return false;
    // Typed for real: the framework reads the modifier keys from the server.
    XSetInputFocus(display.get(), window, RevertToParent, CurrentTime);
    // The sync makes the focus change reach the server before the fake key events do.
    XSync(display.get(), False);
    const auto control = XKeysymToKeycode(display.get(), XK_Control_L);
    const auto key = XKeysymToKeycode(display.get(), (KeySym) keysym);
    if (ctrl)
        XTestFakeKeyEvent(display.get(), control, True, 0);
    // The last argument is a delay in milliseconds before the server handles the event, which
    // spaces the press and release apart.
    XTestFakeKeyEvent(display.get(), key, True, 10);
    XTestFakeKeyEvent(display.get(), key, False, 10);
    if (ctrl)
        XTestFakeKeyEvent(display.get(), control, False, 10);
    // The sync sends the queued fake events and waits for the server before the connection closes.
    XSync(display.get(), False);
    return true;
}

// Interning with only_if_exists set to False creates each atom on the server. Atoms outlive the
// connection that made them, so closing the display afterwards does not remove them.
void internWindowManagerAtoms()
{
    DisplayPtr display(XOpenDisplay(nullptr));
    if (display == nullptr)
        return;
    for (const char* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING" })
        XInternAtom(display.get(), name, False);
    XSync(display.get(), False);
}

// Builds the WM_PROTOCOLS client message that carries WM_DELETE_WINDOW and the current time, as a
// window manager would. It is sent straight to the window with an empty event mask, so it goes to
// the window's owner. Returns false only when no display opens.
bool sendCloseRequest(unsigned long window)
{
    DisplayPtr display(XOpenDisplay(nullptr));
    if (display == nullptr)
        return false;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom(display.get(), "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display.get(), window, False, NoEventMask, &event);
    // The flush sends the event without waiting for any reply.
    XFlush(display.get());
    return true;
}
} // namespace x11test
