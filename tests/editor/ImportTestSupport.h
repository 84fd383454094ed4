#pragma once

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// GUI set-up for the import and locate tests: the framework's GUI side for the
// whole program, suppressed message boxes, and a way to answer modal dialogs.
namespace importtest
{
bool displayAvailable();
void pump(int milliseconds);

// When an alert window with this title becomes modal: runs answer on it, then
// presses the key (Return: its default button). Answers as long as the handle lives.
std::unique_ptr<juce::Timer> answerDialog(const juce::String& title, std::function<void(juce::AlertWindow&)> answer,
                                          juce::KeyPress key = juce::KeyPress(juce::KeyPress::returnKey));

// Saves a snapshot of the component as NAME.png beside the test program, to look at the layout.
void saveSnapshot(juce::Component& component, const juce::String& name);

// A test with a display, an empty message-box history and its own settings file.
class ImportFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    testsupport::TempDir dir;
    std::unique_ptr<juce::PropertiesFile> settings;
};
} // namespace importtest

#define SKIP_WITHOUT_X_DISPLAY()                                         \
    do                                                                   \
    {                                                                    \
        if (!importtest::displayAvailable())                             \
            GTEST_SKIP() << "no display (run the tests under xvfb-run)"; \
    } while (false)
