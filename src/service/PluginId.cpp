/*
 * Hashes the vendor and player names into a four-character plug-in id and checks ids. Both
 * functions share only the alphabet and length constants from the header.
 */
#include "service/PluginId.h"

#include <cstdint>
#include <cstring>

namespace pluginid
{
juce::String makePluginId(const juce::String& vendor, const juce::String& player)
{
    const auto s = player.isEmpty() ? vendor : vendor + ":" + player;
    std::uint32_t h = 0;
    for (auto p = s.getCharPointer(); !p.isEmpty(); ++p)
        h = h * 31u + (std::uint32_t) *p;

    const auto alphabetSize = (std::uint32_t) std::strlen(kIdAlphabet);
    juce::String id;
    for (int shift = 24; shift >= 0; shift -= 8)
        id << juce::String::charToString((juce::juce_wchar) kIdAlphabet[((h >> shift) & 255u) % alphabetSize]);
    return id;
}

bool isValid(const juce::String& id)
{
    return id.length() == kIdLength && id.containsOnly(kIdAlphabet);
}
} // namespace pluginid
