// Sample paths as instrument files store them: relative to the instrument
// file's folder where possible, with backslash separators whichever system
// wrote them, so that a project opens on either system.

#include "model/MInstrument.h"

#include "platform/Platform.h"

#include <algorithm>

namespace
{
std::string withBackslashes(std::string s)
{
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

std::string native(std::string s)
{
    for (char& c : s)
        if (c == '/' || c == '\\')
            c = platform::kSeparator;
    return s;
}
} // namespace

std::string MInstrument::relativePath(const std::string& samplePath, const std::string& instrumentPath)
{
    if (samplePath.empty() || instrumentPath.empty() || samplePath[0] != instrumentPath[0])
        return samplePath; // another drive, or an absolute path of another form

    const std::string s = withBackslashes(samplePath);
    const std::string p = withBackslashes(instrumentPath);
    const size_t lastSeparator = p.rfind('\\');
    const std::string folder = lastSeparator == std::string::npos ? std::string() : p.substr(0, lastSeparator + 1);

    // Just after the last separator the two have in common.
    size_t common = 0;
    for (size_t i = 0; i < s.size() && i < folder.size() && s[i] == folder[i]; ++i)
        if (s[i] == '\\')
            common = i + 1;

    const auto levels = std::count(folder.begin() + (std::ptrdiff_t) common, folder.end(), '\\');
    std::string out;
    for (std::ptrdiff_t i = 0; i < levels; ++i)
        out += "..\\";
    return out + s.substr(common);
}

std::string MInstrument::resolvePath(const std::string& storedPath, const std::string& instrumentPath)
{
    if (storedPath.empty())
        return storedPath;
    if (instrumentPath.empty() || instrumentPath[0] == '.')
        return native(storedPath);
    if (storedPath[0] == '\\' || storedPath[0] == '/' || (storedPath.size() > 1 && storedPath[1] == ':'))
        return native(storedPath); // absolute

    const std::string t = withBackslashes(storedPath);
    int up = 0;
    size_t rest = 0;
    for (size_t at = t.find("..\\"); at != std::string::npos; at = t.find("..\\", at + 3))
    {
        ++up;
        rest = at + 3;
    }

    const std::string p = withBackslashes(instrumentPath);
    const size_t lastSeparator = p.rfind('\\');
    if (lastSeparator == std::string::npos)
        return native(storedPath); // the instrument lies in the current folder
    std::string folder = p.substr(0, lastSeparator);
    for (int i = 0; i < up; ++i)
    {
        const size_t cut = folder.rfind('\\');
        if (cut == std::string::npos)
            break;
        folder.resize(cut);
    }
    return native(folder + "\\" + t.substr(rest));
}
