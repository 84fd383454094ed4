#pragma once

#include "player/layout/PlayerLayout.h"

#include <string>

// Reads a layout text into a PlayerLayout: the element and attribute rules,
// defaults and letter-case-blind names of the format, with controls holding
// the properties the preview gives its components. Text from outside is
// checked first (size, UTF-8, declarations, nesting, embedded image counts
// and sizes). Any thread; GUI-free.
namespace layout
{
// Message box titles of the two failures the format names.
constexpr const char* kFormatErrorTitle = "Layout XML Format Error";
constexpr const char* kNoPlayerTitle = "Orvel Sampler Player";
constexpr const char* kNoPlayerMessage = "No Player Node found";

struct LayoutReadResult
{
    bool ok = false;
    juce::String title;   // for the message box when not ok
    juce::String message; // why not ok
};

// On failure `out` is left empty (defaults, no images, no controls).
LayoutReadResult readLayout(const char* text, std::size_t size, PlayerLayout& out);
inline LayoutReadResult readLayout(const std::string& text, PlayerLayout& out)
{
    return readLayout(text.data(), text.size(), out);
}
} // namespace layout
