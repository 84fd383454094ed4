/*
 * Decodes the framework's "count.characters" base-64 form into a memory block, but first validates
 * the count. The count must be a non-negative decimal within the layout limit and need no more
 * bits than the decodable characters after the first "." carry. The allocation is therefore
 * bounded by the text itself. Decoding then ORs six bits per character into the zero-filled block,
 * lowest bits first; encoding is left to the framework.
 */
#include "player/layout/Base64Block.h"

#include "player/layout/LayoutFormat.h"

namespace layout
{
namespace
{
// Indexed by character - 43 ('+'), as the framework decodes; characters in
// range but outside the alphabet decode as 0 there too.
constexpr int kTableSize = 80;
constexpr int8_t kDecode[kTableSize] = {
    63, 0, 0, 0, 0, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 0, 0, 0, 0, 0, 0, 0,
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
    0, 0, 0, 0, 0, 0, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52
};

bool decodes(juce::juce_wchar c)
{
    // True for characters 43 through 122, the range the table covers.
    return c >= 43 && c < 43 + kTableSize;
}
} // namespace

bool decodeBase64Block(juce::StringRef text, juce::MemoryBlock& out, std::string& error)
{
    auto p = text.text;
    while (p.isWhitespace())
        ++p;
    if (*p == '-')
    {
        error = "its byte count is negative";
        return false;
    }
    if (*p == '+')
        ++p;
    uint64_t count = 0;
    for (; p.isDigit(); ++p)
    {
        count = count * 10 + (uint64_t) (*p - '0');
        // Checked after every digit, so count never exceeds the limit and count * 8 below cannot
        // overflow.
        if (count > kMaxLayoutBytes)
        {
            error = "its byte count is larger than a layout can hold";
            return false;
        }
    }
    // The dot is searched from the start of the text, not from where the digits ended.
    auto dot = text.text;
    while (!dot.isEmpty() && *dot != '.')
        ++dot;
    if (dot.isEmpty())
    {
        error = "it is not base-64 text (no \".\" after the byte count)";
        return false;
    }
    ++dot;
    uint64_t characters = 0;
    for (auto c = dot; !c.isEmpty(); ++c)
        characters += decodes(*c) ? 1u : 0u;
    // Each counted character carries 6 bits; e.g. count 3 needs 24 bits, so at least 4 characters.
    if (count * 8 > characters * 6)
    {
        error = "its byte count " + std::to_string(count) + " is larger than its " + std::to_string(characters)
                + " characters hold";
        return false;
    }

    // Zero-filled, since the loop only ORs bits in.
    out.setSize((size_t) count, true);
    auto* bytes = static_cast<uint8_t*>(out.getData());
    uint64_t bit = 0;
    const uint64_t bits = count * 8;
    for (auto c = dot; !c.isEmpty() && bit < bits; ++c)
    {
        const juce::juce_wchar ch = *c;
        if (!decodes(ch))
            continue;
        // Six bits, lowest first, spread over at most two bytes.
        const uint32_t value = (uint32_t) kDecode[ch - 43];
        const uint64_t byte = bit >> 3;
        const uint32_t shift = (uint32_t) (bit & 7);
        bytes[byte] = (uint8_t) (bytes[byte] | (value << shift));
        // E.g. bit 6 lands at shift 6: the value's low 2 bits go into the top of byte 0 (the cast
        // drops the rest) and its high 4 bits into byte 1. Shifts 0 and 2 fit in one byte. The
        // byte + 1 test drops the last character's spare bits instead of writing past the block.
        if (shift > 2 && byte + 1 < count)
            bytes[byte + 1] = (uint8_t) (bytes[byte + 1] | (value >> (8 - shift)));
        bit += 6;
    }
    return true;
}

juce::String encodeBase64Block(const juce::MemoryBlock& data)
{
    return data.toBase64Encoding();
}
} // namespace layout
