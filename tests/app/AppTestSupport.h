#pragma once

#include "support/TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace apptest
{
// True when windows can be created (a display is reachable); the framework's
// GUI side is initialised once for the whole program by a test environment.
bool guiAvailable();

// Runs the message loop for the given time.
void pump(int milliseconds);

// Points the settings folder at an empty temporary folder for its lifetime.
class FreshSettings
{
public:
    FreshSettings();
    ~FreshSettings();
    // The folder that holds "appsettings.dat" and "audiosettings.xml".
    juce::File folder() const;
    juce::File appSettingsFile() const;
    juce::File audioSettingsFile() const;

private:
    testsupport::TempDir dir;
    std::string previous;
    bool hadPrevious = false;
};

// Where tests leave artefacts to look at (screenshots): beside the test program.
juce::File outputFolder();

// Counts heap allocations made by the current thread while a watch is alive.
class AllocationWatch
{
public:
    AllocationWatch();
    ~AllocationWatch();
    long count() const;
};
} // namespace apptest

#define SKIP_WITHOUT_DISPLAY()                                      \
    do                                                              \
    {                                                               \
        if (!apptest::guiAvailable())                               \
            GTEST_SKIP() << "no display (run the tests under xvfb-run)"; \
    } while (false)
