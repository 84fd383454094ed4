/*
 * Builds pretty-printed JSON text in a string: each begin pushes a flag on hasItems for the new
 * container, and each value consults the top flag to decide whether a comma goes first, then sets
 * it. The stack depth gives the indent of two spaces per level, key sets afterKey so the following
 * value goes on the same line, and closing the outermost container ends the text with a newline.
 * Every end call must match an earlier begin call.
 */
#include "JsonWriter.h"

#include <charconv>
#include <cmath>

namespace orvel
{
namespace
{
// Length of the valid UTF-8 sequence at s[i], or 0.
size_t utf8Length(std::string_view s, size_t i)
{
    // Returns the byte count of a valid UTF-8 sequence: for "é", bytes C3 A9, the lead gives n = 2
    // and the code point E9, which is at least 80 hex, so 2 is returned.
    const auto b = [&](size_t k) { return (unsigned char) s[k]; };
    const unsigned char c = b(i);
    size_t n;
    uint32_t cp;
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0)
        n = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0)
        n = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0)
        n = 4, cp = c & 0x07;
    else
        return 0;
    if (i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k)
    {
        if ((b(i + k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Indexed by sequence length, so a sequence that encodes a code point that would fit in fewer
    // bytes, like C0 80 for zero, is rejected, as are surrogates and values above 10FFFF.
    static const uint32_t minimum[5] = { 0, 0, 0x80, 0x800, 0x10000 };
    if (cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}
} // namespace

void JsonWriter::newline()
{
    out += '\n';
    // Indents by two spaces for each container still open.
    out.append(hasItems.size() * 2, ' ');
}

void JsonWriter::beforeValue()
{
    // A value right after a key gets no comma and no newline, since key has already placed it.
    if (afterKey)
    {
        afterKey = false;
        return;
    }
    if (!hasItems.empty())
    {
        if (hasItems.back())
            out += ',';
        hasItems.back() = true;
        newline();
    }
}

void JsonWriter::open(char bracket)
{
    beforeValue();
    out += bracket;
    hasItems.push_back(false);
}

void JsonWriter::close(char bracket)
{
    const bool any = hasItems.back();
    hasItems.pop_back();
    // A container with no items closes right after its opening bracket, so it prints as "{}" or
    // "[]".
    if (any)
        newline();
    out += bracket;
    if (hasItems.empty())
        out += '\n';
}

JsonWriter& JsonWriter::beginObject()
{
    open('{');
    return *this;
}

JsonWriter& JsonWriter::endObject()
{
    close('}');
    return *this;
}

JsonWriter& JsonWriter::beginArray()
{
    open('[');
    return *this;
}

JsonWriter& JsonWriter::endArray()
{
    close(']');
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name)
{
    // Keys go through value, so they get the same escaping and the same comma and newline
    // placement as string values.
    value(name);
    out += ": ";
    afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view s)
{
    beforeValue();
    out += '"';
    for (size_t i = 0; i < s.size();)
    {
        const unsigned char c = (unsigned char) s[i];
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += (char) c;
        }
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20)
        {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
        else
        {
            const size_t n = utf8Length(s, i);
            if (n == 0)
            {
                // Each byte that starts no valid UTF-8 sequence is replaced by its own U+FFFD
                // escape, so the output is always valid UTF-8.
                out += "\\ufffd";
                ++i;
                continue;
            }
            out.append(s.substr(i, n));
            i += n;
            continue;
        }
        ++i;
    }
    out += '"';
    return *this;
}

JsonWriter& JsonWriter::value(int64_t number)
{
    beforeValue();
    out += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::value(float number)
{
    beforeValue();
    // JSON has no literal for infinity or NaN, so those floats are written as null.
    if (!std::isfinite(number))
    {
        out += "null";
        return *this;
    }
    char buffer[32];
    // to_chars without a format writes the shortest text that reads back as the same float.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, end);
    return *this;
}

JsonWriter& JsonWriter::value(bool flag)
{
    beforeValue();
    out += flag ? "true" : "false";
    return *this;
}
} // namespace orvel
