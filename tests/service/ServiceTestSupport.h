#pragma once

#include "service/TestHttpServer.h"
#include "support/TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>

namespace servicetest
{
// True when windows can be shown (a display is reachable). The framework's
// GUI side and its message loop exist either way.
bool guiAvailable();

// Runs the message loop until the condition holds or the time is up.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs);

// Sets an environment variable for its lifetime.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const juce::String& value);
    ~ScopedEnv();

private:
    std::string name, previous;
    bool hadPrevious = false;
};

// Points BROWSER at a script that writes every address it is given to a file.
class BrowserRecorder
{
public:
    BrowserRecorder();
    // What the browser was given, after waiting up to waitMs for it to run.
    juce::StringArray opened(int waitMs = 2000) const;

private:
    testsupport::TempDir dir;
    juce::File log;
    std::unique_ptr<ScopedEnv> env;
};

// An empty settings folder for the editor for its lifetime.
class FreshSettings
{
public:
    FreshSettings();

private:
    testsupport::TempDir dir;
    ScopedEnv env;
};

juce::File outputFolder();
} // namespace servicetest
