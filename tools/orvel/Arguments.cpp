/*
 * Parses the arguments of one orvel command into known flags, options with a value and
 * positionals, and records the first problem instead of throwing; a command builds an Arguments,
 * checks ok(), then reads has(), value() and positionals(). The file also holds small helpers the
 * commands share: a MIDI range parser, absolute path normalisation and a case-insensitive suffix
 * test.
 */
#include "Arguments.h"
#include "platform/Utf8Path.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>

namespace orvel
{
Arguments::Arguments(const std::vector<std::string>& args, const std::set<std::string>& flags,
                     const std::set<std::string>& valued)
{
    // After a "--" argument, everything that follows is positional, even text that starts with a
    // dash.
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& a = args[i];
        // A lone "-" and anything not starting with a dash is positional; any other dashed
        // argument must be a known option.
        if (optionsEnded || a.size() < 2 || a[0] != '-')
            rest.push_back(a);
        else if (a == "--")
            optionsEnded = true;
        else if (flags.count(a) != 0)
            flagsSeen.insert(a);
        else if (valued.count(a) != 0)
        {
            // A valued option as the last argument has nothing to take, so parsing stops with a
            // problem.
            if (i + 1 >= args.size())
            {
                problem = a + " needs a value";
                return;
            }
            // The next argument is taken as the value even if it starts with a dash, so "--into
            // --x" stores "--x"; giving the same option twice keeps the later value.
            values[a] = args[++i];
        }
        else
        {
            // Parsing stops at the first unknown option, so the arguments after it are neither
            // checked nor stored.
            problem = "unknown option " + a;
            return;
        }
    }
}

const std::string* Arguments::value(const std::string& option) const
{
    auto it = values.find(option);
    return it == values.end() ? nullptr : &it->second;
}

// Splits at the first dash and parses both sides as whole numbers from 0 to 127: "36-72" gives 36
// and 72, while "-5", "60-" and "1-2-3" fail. A side that parses but is out of range, like
// "200-5", still leaves 200 in low.
bool parseMidiRange(const std::string& text, int& low, int& high)
{
    const size_t dash = text.find('-');
    if (dash == std::string::npos)
        return false;
    auto number = [](const char* first, const char* last, int& v) {
        const auto [end, ec] = std::from_chars(first, last, v);
        return ec == std::errc() && end == last && first != last && v >= 0 && v <= 127;
    };
    return number(text.data(), text.data() + dash, low)
        && number(text.data() + dash + 1, text.data() + text.size(), high);
}

// When the path cannot be made absolute it is returned exactly as given; otherwise "." and ".."
// steps are removed, so "a/../b.sfz" becomes the absolute form of "b.sfz".
std::string absolutePath(const std::string& path)
{
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(platform::pathFromUtf8(path), ec);
    return ec ? path : platform::utf8FromPath(absolute.lexically_normal());
}

// Compares the last bytes of text with suffix one byte at a time after tolower, so ".QVE" matches
// ".qve"; an empty suffix always matches.
bool endsWithIgnoringCase(const std::string& text, const std::string& suffix)
{
    if (text.size() < suffix.size())
        return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - (std::ptrdiff_t) suffix.size(),
                      [](char a, char b) { return std::tolower((unsigned char) a) == std::tolower((unsigned char) b); });
}
} // namespace orvel
