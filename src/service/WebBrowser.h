#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Every web address the editor shows the user goes through here. The BROWSER
// environment variable (a colon-separated list of commands, "%s" standing for
// the address, else the address added as the last argument) is tried first,
// then the system's default browser. Only http(s) addresses are opened.
namespace webbrowser
{
inline constexpr const char* kBrowserVariable = "BROWSER";

// True when a browser was started (not whether the page loaded).
bool open(const juce::String& address);

// The command lines BROWSER asks for, each split into arguments with the
// address put in; no shell ever sees the address.
std::vector<juce::StringArray> browserCommands(const juce::String& browserVariable, const juce::String& address);
} // namespace webbrowser
