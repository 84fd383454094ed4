#pragma once

#include "app/CMainWindow.h"
#include "editor/CMainComponent.h"
#include "support/TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace editortest
{
bool guiAvailable();
void pump(int milliseconds);
juce::File outputFolder();

// A zone for `orvel map`: one sample file on a key and velocity range.
struct ZoneSpec
{
    int keyLow, keyHigh, velLow, velHigh;
    std::string group = "Default Group";
};

// Writes a short WAV file per zone and maps each with the orvel tool into
// one project; returns the project path (empty and a test failure on error).
std::string writeProject(const testsupport::TempDir& dir, const std::vector<ZoneSpec>& zones);

// The real main window with fresh settings; loads projects the way a file
// job does and refreshes the workspace after it.
class EditorWindow
{
public:
    EditorWindow();
    ~EditorWindow();

    CMainWindow& window() { return *mainWindow; }
    CMainComponent& editor() { return *mainWindow->getContent(); }
    MInstrument& instrument() { return editor().getInstrument(); }
    SampleGroup& group() { return *instrument().getCurrentGroup(); }

    bool load(const std::string& path);

    // Mouse events straight into a component's handlers (positions in its coordinates).
    static juce::MouseEvent mouse(juce::Component& c, juce::Point<float> pos, juce::Point<float> down,
                                  juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1);
    void click(juce::Component& c, juce::Point<float> pos,
               juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);
    void drag(juce::Component& c, juce::Point<float> from, juce::Point<float> to);

    // A snapshot of the component, also saved as NAME.png in the test output folder.
    juce::Image screenshot(juce::Component& c, const juce::String& name);

private:
    testsupport::TempDir settingsDir;
    std::unique_ptr<CMainWindow> mainWindow;
};
} // namespace editortest

#define SKIP_WITHOUT_DISPLAY()                                           \
    do                                                                   \
    {                                                                    \
        if (!editortest::guiAvailable())                                 \
            GTEST_SKIP() << "no display (run the tests under xvfb-run)"; \
    } while (false)
