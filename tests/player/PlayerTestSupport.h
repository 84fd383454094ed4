#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <string>

// The player tests' window environment, images and mouse events.
namespace playertest
{
bool guiAvailable();
void pump(int milliseconds);
// Screenshots go beside the test program.
void saveScreenshot(juce::Component& component, const std::string& name);

// A vertical film strip of `frames` square frames of `side` pixels, each a
// different shade with a pointer at its angle; encoded as PNG.
juce::MemoryBlock filmStripPng(int side, int frames);
// A plain PNG of the size in one colour.
juce::MemoryBlock solidPng(int width, int height, juce::Colour colour);
std::string imageElement(int id, const juce::MemoryBlock& png, bool doubleRes = false);

// A mouse event at (x, y) of `component`, pressed at (downX, downY).
juce::MouseEvent mouseAt(juce::Component& component, float x, float y, float downX, float downY, int clicks = 1);
} // namespace playertest

#define SKIP_WITHOUT_DISPLAY()                                               \
    do                                                                       \
    {                                                                        \
        if (!playertest::guiAvailable())                                     \
            GTEST_SKIP() << "no display (run the tests under xvfb-run)";     \
    } while (false)
