/*
 * Supports the editor GUI tests: it registers the suite's GUI environment with an application,
 * builds project files by running the orvel tool once per zone, and wraps a real main window that
 * reads its settings from a temporary folder. EditorWindow points the settings override at its own
 * folder before it creates the window, and it destroys the window before it removes the override.
 * The mouse helpers build events and call a component's handlers directly. pump runs the message
 * loop so that posted work, such as deferred view rebuilds, happens before a test checks anything.
 * Screenshots are written as PNG files into a test-output folder next to the executable.
 */
#include "editor/EditorTestSupport.h"
#include "support/GuiTestEnvironment.h"

#include "app/AppSettings.h"
#include "app/CEditorApp.h"
#include "app/MessageBoxes.h"
#include "support/WavWriter.h"

#include <cstdlib>
#include <sys/wait.h>

namespace editortest
{
namespace
{
// The registration runs during static initialisation, and only its side effect matters. The flag
// itself is never read.
[[maybe_unused]] const bool registered = guitest::registerEnvironment({ .createApplication = true });

std::string quote(const std::string& s)
{
    // Wraps each path and group name in single quotes so the shell passes names with spaces, such
    // as "Default Group", as one argument.
    return "'" + s + "'";
}
} // namespace

bool guiAvailable()
{
    return guitest::displayReachable();
}

void pump(int milliseconds)
{
    // Runs the dispatch loop for up to this many milliseconds, so queued async callbacks and
    // repaints run before the caller checks state.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

juce::File outputFolder()
{
    // The folder sits beside the test executable, is created if it is missing, and is reused
    // across runs.
    auto folder = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                      .getParentDirectory()
                      .getChildFile("test-output");
    folder.createDirectory();
    return folder;
}

// Zones are mapped in list order into one project file, so a project's zone order matches the
// vector's order.
std::string writeProject(const testsupport::TempDir& dir, const std::vector<ZoneSpec>& zones)
{
    const std::string project = dir.file("project.qv2");
    for (size_t i = 0; i < zones.size(); ++i)
    {
        const auto& z = zones[i];
        // Each zone gets its own file, named by its index: zone0.wav, zone1.wav and so on. Tests
        // that expect a message naming "zone0.wav" rely on this.
        const std::string wav = dir.file("zone" + std::to_string(i) + ".wav");
        // Writes a short 44100 Hz, 16-bit file of 2000 ramp frames. Its content only has to be a
        // loadable sample.
        testsupport::WavWriter()
            .format(1, 1, 44100, 16)
            .data(testsupport::WavWriter::pcm16(testsupport::rampFrames(2000)))
            .write(wav);
        // For a ZoneSpec of {10, 20, 0, 63}, the command ends with "--keys 10-20 --vels 0-63
        // --group 'Default Group'". The tool's output is thrown away.
        const std::string command = quote(ORVEL_TOOL_PATH) + " map " + quote(project) + " " + quote(wav)
                                    + " --keys " + std::to_string(z.keyLow) + "-" + std::to_string(z.keyHigh)
                                    + " --vels " + std::to_string(z.velLow) + "-" + std::to_string(z.velHigh)
                                    + " --group " + quote(z.group) + " >/dev/null 2>&1";
        // std::system returns a wait status. The tool counts as failed if it did not exit normally
        // or if its exit code is not zero.
        const int status = std::system(command.c_str());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            // The failure is non-fatal, so the function returns normally. The empty path is the
            // signal that callers check with ASSERT_FALSE(project.empty()).
            ADD_FAILURE() << "orvel map failed: " << command;
            return {};
        }
    }
    return project;
}

// settingsDir is declared before mainWindow, so it already exists when the override points at it.
// The window is created only after that, so it reads fresh settings. pump(50) lets the window's
// start-up messages run.
EditorWindow::EditorWindow()
{
    ::setenv(appsettings::kEnvironmentOverride, settingsDir.path().string().c_str(), 1);
    // Boxes left in the history by an earlier test would otherwise show up in this window's
    // checks.
    messageboxes::clearHistory();
    mainWindow = std::make_unique<CMainWindow>();
    pump(50);
}

EditorWindow::~EditorWindow()
{
    // The window goes first, while the override and settingsDir still exist. Members are destroyed
    // only after this body has run.
    mainWindow.reset();
    messageboxes::clearHistory();
    ::unsetenv(appsettings::kEnvironmentOverride);
}

// Marks the instrument busy for the whole load, as a file job does, then rebuilds every view from
// the loaded data. Views are refreshed even if the load fails, and the load's own result is
// returned.
bool EditorWindow::load(const std::string& path)
{
    auto& inst = instrument();
    inst.busy = true;
    const bool ok = inst.load(path);
    inst.busy = false;
    editor().refreshAllViews();
    pump(20);
    return ok;
}

// The event time and the mouse-down time are both "now". The component is both the event component
// and the originator. The last argument reports a drag whenever pos differs from down. Pressure
// takes JUCE's default, and orientation, rotation and tilt are zero.
juce::MouseEvent EditorWindow::mouse(juce::Component& c, juce::Point<float> pos, juce::Point<float> down,
                                     juce::ModifierKeys mods, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down, now,
                            clicks, pos != down);
}

void EditorWindow::click(juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods)
{
    c.mouseDown(mouse(c, pos, pos, mods));
    // The release carries the same modifiers without the button flags, as a real mouse-up does.
    c.mouseUp(mouse(c, pos, pos, mods.withoutMouseButtons()));
}

// Sends a press at from, four evenly spaced drag events and a release at to. Every event keeps
// from as its down position.
void EditorWindow::drag(juce::Component& c, juce::Point<float> from, juce::Point<float> to)
{
    c.mouseDown(mouse(c, from, from));
    // For example, from (0,0) to (40,8) gives a step of (10,2), so the drags land at (10,2),
    // (20,4), (30,6) and (40,8), and the last one already reaches to.
    const auto step = (to - from) / 4.0f;
    for (int i = 1; i <= 4; ++i)
        c.mouseDrag(mouse(c, from + step * (float) i, from));
    c.mouseUp(mouse(c, to, from, {}));
}

juce::Image EditorWindow::screenshot(juce::Component& c, const juce::String& name)
{
    // Includes child components and renders at scale 1, so the image's pixels match component
    // coordinates one to one. Tests sample single pixels from it.
    auto image = c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
    auto file = outputFolder().getChildFile(name + ".png");
    // A JUCE FileOutputStream on an existing file writes from the file's end. Deleting the file
    // first makes the PNG replace the older one instead of being appended to it.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
    return image;
}
} // namespace editortest
