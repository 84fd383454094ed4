#pragma once

#include <juce_core/juce_core.h>

// Four-character plug-in ids of custom player builds.
namespace pluginid
{
// 69 characters; an id is four of them.
inline constexpr const char* kIdAlphabet =
    "1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ`$()[]_";
inline constexpr int kIdLength = 4;

// The id the names suggest: a 31-based hash of "vendor:player" (or of the
// vendor alone when the player is empty), one alphabet character per byte of
// the hash, highest byte first.
juce::String makePluginId(const juce::String& vendor, const juce::String& player);

// Exactly four alphabet characters.
bool isValid(const juce::String& id);
} // namespace pluginid
