#pragma once

#include <juce_core/juce_core.h>

// Version numbers such as "2.10.3": digits separated by at most three points,
// compared part by part as integers ("2.9.0" is older than "2.10.3"; missing
// parts count as 0, so "2.10" equals "2.10.0").
namespace versionnumber
{
inline constexpr int kMaxLength = 32;
inline constexpr int kMaxPoints = 3;

// Exactly a version number: no spaces, letters, empty parts or signs.
bool isValid(const juce::String& text);
// Negative, zero or positive as a is older than, equal to or newer than b.
// Both must be valid.
int compare(const juce::String& a, const juce::String& b);
} // namespace versionnumber
