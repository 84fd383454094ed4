#pragma once

#include <cstddef>
#include <string>

// Checks a layout text from outside before the XML parser sees it: within the
// size limit, well-formed UTF-8, no document type or entity declarations (the
// parser would expand entities and could be pointed at other files), and no
// element nesting deeper than the format needs (the parser recurses per
// level). Returns an empty text when the text may be parsed, otherwise why not.
namespace layout
{
std::string checkLayoutText(const char* text, std::size_t size);

// The offset of the first byte that breaks UTF-8 (overlong forms, surrogates
// and code points above U+10FFFF included) or starts a character XML does not
// allow (control characters other than tab and line ends, U+FFFE, U+FFFF),
// or size when there is none.
std::size_t firstInvalidUtf8(const char* text, std::size_t size);
} // namespace layout
