#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

// Small layout texts and image headers for the reader and writer tests.
namespace layouttest
{
// The start of a PNG file claiming the size (enough for the header reader).
inline juce::MemoryBlock pngHeader(uint32_t width, uint32_t height)
{
    const uint8_t bytes[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                              (uint8_t) (width >> 24), (uint8_t) (width >> 16), (uint8_t) (width >> 8),
                              (uint8_t) width, (uint8_t) (height >> 24), (uint8_t) (height >> 16),
                              (uint8_t) (height >> 8), (uint8_t) height, 8, 6, 0, 0, 0, 0, 0, 0, 0 };
    return juce::MemoryBlock(bytes, sizeof(bytes));
}

inline std::string imageElement(const std::string& name, const juce::MemoryBlock& data, bool doubleRes = false)
{
    return "<" + name + " 2x=\"" + (doubleRes ? "1" : "0") + "\">" + data.toBase64Encoding().toStdString() + "</"
           + name + ">";
}

// A layout document with the given images element content and controls.
inline std::string layoutText(const std::string& images, const std::string& controls,
                              const std::string& playerAttributes = "width=\"300\" height=\"200\"")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<player " + playerAttributes + "><images>" + images
           + "</images>" + controls + "</player>";
}
} // namespace layouttest
