#include "player/layout/LayoutTextCheck.h"

#include "player/layout/LayoutFormat.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace layout
{
namespace
{
bool isXmlCharacter(uint32_t code)
{
    return code == 0x9 || code == 0xa || code == 0xd || (code >= 0x20 && code <= 0xd7ff)
           || (code >= 0xe000 && code <= 0xfffd) || (code >= 0x10000 && code <= 0x10ffff);
}

// The offset of the first character reference ("&#...;") to something that
// is no XML character, or npos. The parser would turn such references into
// text that the writer could not write back readably.
std::size_t firstBadReference(std::string_view text)
{
    for (std::size_t i = text.find("&#"); i != std::string_view::npos; i = text.find("&#", i + 2))
    {
        std::size_t j = i + 2;
        const bool hex = j < text.size() && (text[j] == 'x' || text[j] == 'X');
        j += hex ? 1 : 0;
        uint64_t code = 0;
        std::size_t digits = 0;
        for (; j < text.size() && digits < 9; ++j, ++digits)
        {
            const char c = text[j];
            int value;
            if (c >= '0' && c <= '9')
                value = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                value = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                value = c - 'A' + 10;
            else
                break;
            code = code * (hex ? 16 : 10) + (uint64_t) value;
        }
        if (digits == 0 || j >= text.size() || text[j] != ';' || code > 0x10ffff || !isXmlCharacter((uint32_t) code))
            return i;
    }
    return std::string_view::npos;
}

bool startsWithIgnoringCase(std::string_view text, std::size_t at, std::string_view prefix)
{
    if (text.size() - at < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
    {
        char c = text[at + i];
        if (c >= 'a' && c <= 'z')
            c = (char) (c - 'a' + 'A');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// Offset just past `terminator` from `from`, or npos.
std::size_t skipPast(std::string_view text, std::size_t from, std::string_view terminator)
{
    const std::size_t at = text.find(terminator, from);
    return at == std::string_view::npos ? at : at + terminator.size();
}

std::string at(const std::string& what, std::size_t offset)
{
    return std::string(what) + " at byte " + std::to_string(offset);
}
} // namespace

std::size_t firstInvalidUtf8(const char* text, std::size_t size)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    while (i < size)
    {
        const unsigned char c = s[i];
        if (c < 0x80)
        {
            // XML has no place for control characters other than tab and line ends.
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return i;
            ++i;
            continue;
        }
        int extra;
        uint32_t code;
        if (c >= 0xc2 && c <= 0xdf)
            extra = 1, code = c & 0x1fu;
        else if (c >= 0xe0 && c <= 0xef)
            extra = 2, code = c & 0x0fu;
        else if (c >= 0xf0 && c <= 0xf4)
            extra = 3, code = c & 0x07u;
        else
            return i;
        if (size - i <= (std::size_t) extra)
            return i;
        for (int k = 1; k <= extra; ++k)
        {
            if ((s[i + k] & 0xc0) != 0x80)
                return i;
            code = (code << 6) | (s[i + k] & 0x3fu);
        }
        const bool overlong = (extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000);
        if (overlong || !isXmlCharacter(code))
            return i;
        i += (std::size_t) extra + 1;
    }
    return size;
}

std::string checkLayoutText(const char* data, std::size_t size)
{
    if (size > kMaxLayoutBytes)
        return "The layout is " + std::to_string(size) + " bytes long; an instrument holds at most "
               + std::to_string(kMaxLayoutBytes) + " bytes of layout";
    if (std::memchr(data, 0, size) != nullptr)
        return at("The layout holds a zero byte", (std::size_t) ((const char*) std::memchr(data, 0, size) - data));
    const std::size_t bad = firstInvalidUtf8(data, size);
    if (bad != size)
        return at("The layout holds malformed UTF-8 or a character XML does not allow", bad);

    const std::string_view text(data, size);
    const std::size_t reference = firstBadReference(text);
    if (reference != std::string_view::npos)
        return at("The layout refers to a character that XML does not allow", reference);
    // The parser loops for ever on a processing instruction followed by text,
    // wherever it meets one, and a raw "<" is never valid inside a value: so
    // any "<?" but the XML declaration at the very start is refused, whatever
    // the quoting around it looks like.
    {
        const std::size_t declaration
            = text.find_first_not_of(" \t\r\n", text.compare(0, 3, "\xef\xbb\xbf") == 0 ? 3 : 0);
        for (std::size_t p = text.find("<?"); p != std::string_view::npos; p = text.find("<?", p + 2))
            if (p != declaration)
                return at("The layout holds a processing instruction, which layouts never use", p);
    }
    int depth = 0;
    std::size_t i = 0;
    while ((i = text.find('<', i)) != std::string_view::npos)
    {
        const std::size_t start = i;
        if (text.compare(i, 4, "<!--") == 0)
            i = skipPast(text, i + 4, "-->");
        else if (text.compare(i, 9, "<![CDATA[") == 0)
            i = skipPast(text, i + 9, "]]>");
        else if (text.compare(i, 2, "<?") == 0)
        {
            // Only the XML declaration at the very start: the parser loops
            // for ever on a processing instruction followed by text.
            if (text.find_first_not_of(" \t\r\n", text.compare(0, 3, "\xef\xbb\xbf") == 0 ? 3 : 0) != i)
                return at("The layout holds a processing instruction, which layouts never use", start);
            i = skipPast(text, i + 2, "?>");
        }
        else if (startsWithIgnoringCase(text, i, "<!DOCTYPE") || startsWithIgnoringCase(text, i, "<!ENTITY")
                 || text.compare(i, 2, "<!") == 0)
            return at("The layout declares a document type or entities, which layouts never use", start);
        else if (text.compare(i, 2, "</") == 0)
        {
            --depth;
            i = skipPast(text, i + 2, ">");
        }
        else
        {
            // A start tag: find its end outside quoted attribute values. A "<"
            // inside quotes is refused: no value may hold one, and the parser
            // ends a value at a quote that this scan may not take for one, so
            // tags hidden there would escape the depth count.
            char quote = 0;
            std::size_t j = i + 1;
            for (; j < text.size(); ++j)
            {
                const char c = text[j];
                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                    else if (c == '<')
                        return at("The layout holds a \"<\" inside a quoted value", j);
                }
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>' || c == '<')
                    break;
            }
            if (j >= text.size() || text[j] == '<')
                i = j; // malformed; the parser reports it
            else
            {
                if (text[j - 1] != '/' && ++depth > kMaxElementDepth)
                    return at("The layout nests elements " + std::to_string(depth)
                                      + " deep; layouts need at most " + std::to_string(kMaxElementDepth) + " levels",
                              start);
                i = j + 1;
            }
        }
        if (i == std::string_view::npos)
            break; // unterminated; the parser reports it
        if (i == start)
            ++i;
    }
    return {};
}
} // namespace layout
