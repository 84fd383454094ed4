/*
 * Helpers shared by the service tests. They register the GUI test environment during static
 * initialisation and pump the JUCE message loop until a condition holds or time runs out. They
 * also set environment variables for a scope. BrowserRecorder and FreshSettings build on those
 * scoped variables to point the browser and the editor's settings at temporary folders, undoing
 * the change when they are destroyed.
 */
#include "service/ServiceTestSupport.h"
#include "support/GuiTestEnvironment.h"

#include "app/AppSettings.h"
#include "app/CEditorApp.h"
#include "app/MessageBoxes.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace servicetest
{
namespace
{
// Initialising this constant registers the global environment once, without any test having to
// call it.
[[maybe_unused]] const bool registered = guitest::registerEnvironment();
} // namespace

bool guiAvailable()
{
    return guitest::displayReachable();
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    // The condition is checked before any pumping, so a condition that already holds returns true
    // at once. Each round pumps 10 ms, so the deadline can be overrun by about that much. A
    // condition that is always false turns this into a plain pump of timeoutMs.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}

ScopedEnv::ScopedEnv(const char* n, const juce::String& value) : name(n)
{
    // The old value is remembered so the destructor can restore it. A variable that was unset is
    // unset again rather than left empty.
    if (const char* p = std::getenv(n))
    {
        previous = p;
        hadPrevious = true;
    }
    ::setenv(n, value.toRawUTF8(), 1);
}

ScopedEnv::~ScopedEnv()
{
    if (hadPrevious)
        ::setenv(name.c_str(), previous.c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

BrowserRecorder::BrowserRecorder()
{
    const juce::File folder(dir.path().string());
    log = folder.getChildFile("opened.txt");
    auto script = folder.getChildFile("browser.sh");
    // The script appends only its first argument and a newline, so each address it is given
    // becomes one line of the log.
    script.replaceWithText("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log.getFullPathName() + "'\n", false, false,
                           "\n");
    script.setExecutePermission(true);
    env = std::make_unique<ScopedEnv>("BROWSER", script.getFullPathName());
}

juce::StringArray BrowserRecorder::opened(int waitMs) const
{
    juce::StringArray lines;
    // The browser runs as its own process: give it a moment to write. The
    // file exists from the moment its redirection opens it, before the line
    // is written, so wait for a whole line.
    waitUntil([&] { return log.loadFileAsString().endsWithChar('\n'); }, waitMs);
    lines.addLines(log.loadFileAsString());
    lines.removeEmptyStrings();
    return lines;
}

// The settings override points at the empty temporary folder, and the box history is cleared so a
// test sees only its own boxes.
FreshSettings::FreshSettings() : env(appsettings::kEnvironmentOverride, juce::String(dir.path().string()))
{
    messageboxes::clearHistory();
}

juce::File outputFolder()
{
    auto folder = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                      .getParentDirectory()
                      .getChildFile("test-output");
    folder.createDirectory();
    return folder;
}
} // namespace servicetest
