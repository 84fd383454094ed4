/*
 * Turns SFZ text into an SfzDocument: comments are stripped, the text is split into lines, #define
 * names are expanded, #include is followed within the limits, and headers and name=value opcodes
 * are parsed. Opcodes gather at the control, global, master and group levels. Opening a region
 * copies the global, master and group opcodes into it, and the region moves into the document at
 * the next header or when reading ends. The first failure's message is kept and every caller
 * returns false from then on, while things merely not carried over become notes. The top file's
 * folder bounds relative includes.
 */
#include "model/SfzReader.h"

#include "engine/MSoundFile.h"
#include "platform/Platform.h"
#include "platform/Utf8Path.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace
{
namespace fs = std::filesystem;
using platform::pathFromUtf8;
using platform::utf8FromPath;

// '$' counts as a name character so that #define names pass the check in define.
bool isNameChar(char c)
{
    return std::isalnum((unsigned char) c) != 0 || c == '_' || c == '$';
}

// Newline is absent because parse has already split the text into lines.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b]))
        ++b;
    while (e > b && isSpace(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// "<name>" at `at`: a header, which ends any value before it.
bool startsHeader(const std::string& line, size_t at)
{
    // Needs at least one letter and then '>': "<region>" qualifies, "<>" and "<a b>" do not, so a
    // stray '<' inside a value does not end it.
    size_t i = at + 1;
    while (i < line.size() && std::isalpha((unsigned char) line[i]) != 0)
        ++i;
    return i > at + 1 && i < line.size() && line[i] == '>';
}

// Removes // and /* */ comments, keeping every newline so that lines stay counted.
std::string stripComments(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
    {
        if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '/')
        {
            while (i < text.size() && text[i] != '\n')
                ++i;
        }
        else if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '*')
        {
            i += 2;
            while (i < text.size() && !(text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/'))
            {
                if (text[i] == '\n')
                    out.push_back('\n');
                ++i;
            }
            i = std::min(text.size(), i + 2);
        }
        else
            out.push_back(text[i++]);
    }
    return out;
}

// Inside the folder or the folder itself, compared on the paths with links
// resolved, so that a link inside the library cannot lead out of it.
bool isInside(const fs::path& file, const fs::path& folder)
{
    // weakly_canonical resolves links in the part that exists. If either call fails, both paths
    // fall back to lexical normalising, so the comparison still runs, only without link
    // resolution.
    std::error_code ec1, ec2;
    fs::path f = fs::weakly_canonical(file, ec1);
    fs::path d = fs::weakly_canonical(folder, ec2);
    if (ec1 || ec2)
    {
        f = file.lexically_normal();
        d = folder.lexically_normal();
    }
    auto fi = f.begin();
    // Compared component by component, not as strings: /a/lib does not contain /a/library/x
    // because "lib" and "library" differ.
    for (auto di = d.begin(); di != d.end(); ++di, ++fi)
    {
        if (di->empty()) // a trailing separator
            continue;
        if (fi == f.end() || *fi != *di)
            return false;
    }
    return true;
}
} // namespace

std::string SfzSource::describe() const
{
    const std::string name = file ? utf8FromPath(pathFromUtf8(*file).filename()) : std::string("(text)");
    return name + ":" + std::to_string(line);
}

const SfzOpcode* SfzRegion::find(const std::string& name) const
{
    auto it = opcodes.find(name);
    return it != opcodes.end() ? &it->second : nullptr;
}

// The whole trimmed text must be one finite number: " 3.5 " gives 3.5, while "12abc", "inf" and
// any text over 64 characters give none.
std::optional<double> SfzReader::parseNumber(const std::string& text)
{
    const std::string t = trim(text);
    if (t.empty() || t.size() > 64)
        return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Numbers must be whole and within ±100000. Note names are a letter, an optional # or b, and an
// octave, with c4 = 60: "c#4" gives 61, "bb3" gives 58 and "c-1" gives 0.
std::optional<int> SfzReader::parseKey(const std::string& text)
{
    const std::string t = trim(text);
    if (t.empty())
        return std::nullopt;
    if (std::isdigit((unsigned char) t[0]) || t[0] == '-' || t[0] == '+')
    {
        const auto v = parseNumber(t);
        // The range first: converting a value beyond it would be undefined.
        if (!v || *v < -100000 || *v > 100000 || *v != std::trunc(*v))
            return std::nullopt;
        return (int) *v;
    }
    static const int semitone[7] = { 9, 11, 0, 2, 4, 5, 7 }; // a b c d e f g
    const char letter = (char) std::tolower((unsigned char) t[0]);
    if (letter < 'a' || letter > 'g')
        return std::nullopt;
    int pitch = semitone[letter - 'a'];
    size_t i = 1;
    // 'b' counts as a flat only when a digit or '-' follows, so "b3" is the note b in octave 3
    // (59) rather than a flat with no octave.
    if (i < t.size() && t[i] == '#')
        ++pitch, ++i;
    else if (i < t.size() && (t[i] == 'b' || t[i] == 'B') && i + 1 < t.size()
             && (std::isdigit((unsigned char) t[i + 1]) || t[i + 1] == '-'))
        --pitch, ++i;
    const std::string octaveText = t.substr(i);
    // At most three characters, as in "-1" or "10", which keeps the int cast below in range.
    if (octaveText.empty() || octaveText.size() > 3)
        return std::nullopt;
    const auto octave = parseNumber(octaveText);
    // A fractional octave such as "c4.5" is rejected here.
    if (!octave || *octave != (double) (int) *octave)
        return std::nullopt;
    return ((int) *octave + 1) * 12 + pitch;
}

// Only the first message is kept; returning false lets callers write return fail(...).
bool SfzReader::fail(const SfzSource& at, const std::string& text)
{
    if (message.empty())
        message = at.describe() + ": " + text;
    return false;
}

bool SfzReader::read(const std::string& path)
{
    std::error_code ec;
    // The error from absolute is not checked; the path is normalised either way. The top file's
    // folder becomes the library root that bounds relative includes.
    const fs::path absolute = fs::absolute(pathFromUtf8(MSoundFile::nativePath(path)), ec).lexically_normal();
    doc = SfzDocument();
    doc.path = utf8FromPath(absolute);
    libraryRoot = utf8FromPath(absolute.parent_path());
    const bool ok = readFile(doc.path, SfzSource(), 0);
    // The region still open is flushed even when reading failed, so a partial document ends with
    // it.
    closeRegion();
    return ok;
}

bool SfzReader::readText(const std::string& text, const std::string& path)
{
    std::error_code ec;
    const fs::path absolute = fs::absolute(pathFromUtf8(MSoundFile::nativePath(path)), ec).lexically_normal();
    doc = SfzDocument();
    doc.path = utf8FromPath(absolute);
    libraryRoot = utf8FromPath(absolute.parent_path());
    // Pushing the path lets an #include of this same file be caught as a cycle.
    includeStack.push_back(doc.path);
    const bool ok = parse(text, std::make_shared<const std::string>(doc.path), libraryRoot, 0);
    includeStack.pop_back();
    closeRegion();
    return ok;
}

bool SfzReader::readFile(const std::string& path, const SfzSource& includedFrom, int depth)
{
    const SfzSource at = includedFrom.file ? includedFrom : SfzSource { std::make_shared<const std::string>(path), 0 };
    FILE* f = platform::openFile(path, "rb");
    if (f == nullptr)
        return fail(at, "cannot open \"" + path + "\"");
    std::string text;
    char buffer[65536];
    bool tooBig = false;
    for (;;)
    {
        const size_t n = std::fread(buffer, 1, sizeof(buffer), f);
        if (n == 0)
            break;
        // Checked before appending, against this file's size and against all text read so far;
        // totalBytes grows only once the file is accepted. The message shows the smaller limit in
        // MiB.
        if (text.size() + n > limits.maxFileBytes || totalBytes + text.size() + n > limits.maxTotalBytes)
        {
            tooBig = true;
            break;
        }
        text.append(buffer, n);
    }
    std::fclose(f);
    if (tooBig)
        return fail(at, "\"" + path + "\" is too large for an SFZ file (more than "
                            + std::to_string(std::min(limits.maxFileBytes, limits.maxTotalBytes) >> 20)
                            + " MiB of text read)");
    totalBytes += text.size();
    // Any NUL byte is taken to mean the file is not text.
    if (text.find('\0') != std::string::npos)
        return fail(at, "\"" + path + "\" is not a text file");
    // A UTF-8 byte order mark at the start is dropped so it does not join the first line.
    if (text.size() >= 3 && (uint8_t) text[0] == 0xEF && (uint8_t) text[1] == 0xBB && (uint8_t) text[2] == 0xBF)
        text.erase(0, 3);

    includeStack.push_back(path);
    // The file's own folder is the base for its relative includes.
    const bool ok = parse(text, std::make_shared<const std::string>(path), utf8FromPath(pathFromUtf8(path).parent_path()),
                          depth);
    includeStack.pop_back();
    return ok;
}

bool SfzReader::parse(const std::string& rawText, const std::shared_ptr<const std::string>& fileName,
                      const std::string& folder, int depth)
{
    const std::string text = stripComments(rawText);
    size_t start = 0;
    int line = 0;
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        ++line;
        // Checked before substitution; parseLine checks the length again afterwards.
        if (end - start > limits.maxLineBytes)
            return fail({ fileName, line }, "the line is too long (" + std::to_string(end - start) + " bytes)");
        if (!parseLine(text.substr(start, end - start), { fileName, line }, folder, depth))
            return false;
        start = end + 1;
    }
    return true;
}

// defines is kept with the longest name first, so with $A=1 and $AB=2 the text "$ABC" becomes
// "2C". Values were expanded when defined, so one pass is enough. Copying stops once the output
// passes maxLineBytes, which callers then reject.
std::string SfzReader::substitute(const std::string& line) const
{
    if (defines.empty() || line.find('$') == std::string::npos)
        return line;
    std::string out;
    for (size_t i = 0; i < line.size();)
    {
        bool replaced = false;
        if (line[i] == '$')
            for (const auto& [name, value] : defines)
                if (line.compare(i, name.size(), name) == 0)
                {
                    out += value;
                    i += name.size();
                    replaced = true;
                    break;
                }
        if (!replaced)
            out.push_back(line[i++]);
        if (out.size() > limits.maxLineBytes)
            break;
    }
    return out;
}

bool SfzReader::define(const std::string& rest, const SfzSource& at)
{
    const std::string t = trim(rest);
    // The name runs to the first space. The value is the rest, expanded with the defines known so
    // far and trimmed, and it may be empty.
    size_t nameEnd = 0;
    while (nameEnd < t.size() && !isSpace(t[nameEnd]))
        ++nameEnd;
    const std::string name = t.substr(0, nameEnd);
    if (name.size() < 2 || name[0] != '$' || !std::all_of(name.begin() + 1, name.end(), isNameChar))
        return fail(at, "#define needs a name that starts with $, got \"" + name + "\"");
    if (defines.size() >= limits.maxDefines)
        return fail(at, "too many #define lines (more than " + std::to_string(limits.maxDefines) + ")");
    // Expanded now, so that later use never recurses.
    const std::string value = trim(substitute(t.substr(nameEnd)));
    if (value.size() > limits.maxLineBytes)
        return fail(at, "the value of " + name + " is too long after substitution");
    // A repeated name updates its value in place, so later lines expand to the new value while
    // earlier lines keep the old one.
    auto it = std::find_if(defines.begin(), defines.end(), [&](const auto& d) { return d.first == name; });
    if (it != defines.end())
        it->second = value;
    else
    {
        defines.emplace_back(name, value);
        // Sorting after each new name keeps the longest first; the stable sort keeps older names
        // first among equal lengths.
        std::stable_sort(defines.begin(), defines.end(),
                         [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    }
    return true;
}

bool SfzReader::include(const std::string& target, const SfzSource& at, const std::string& folder, int depth)
{
    // The included file's depth must not exceed the limit; the top file is depth 0.
    if (depth + 1 > limits.maxIncludeDepth)
        return fail(at, "#include nested too deeply (more than " + std::to_string(limits.maxIncludeDepth)
                            + " levels)");
    // Counts every #include line reached, including ones that fail the checks below.
    if (++includes > limits.maxIncludes)
        return fail(at, "too many #include lines (more than " + std::to_string(limits.maxIncludes) + ")");
    std::string name = target;
    // Backslashes become slashes so that names written with them resolve.
    std::replace(name.begin(), name.end(), '\\', '/');
    const fs::path given = pathFromUtf8(name);
    const bool absolute = given.is_absolute();
    const fs::path resolved = (absolute ? given : pathFromUtf8(folder) / given).lexically_normal();
    // Only relative targets are confined to the library root; an absolute target is read from
    // wherever it points.
    if (!absolute && !isInside(resolved, pathFromUtf8(libraryRoot)))
        return fail(at, "#include \"" + target + "\" leads outside the library's folder; give an absolute path to "
                        "include files from elsewhere");
    const std::string path = utf8FromPath(resolved);
    // A file open anywhere up the include chain is a cycle: a.sfz including b.sfz including a.sfz
    // fails, while the same file included twice one after the other is allowed.
    for (const std::string& open : includeStack)
        if (pathFromUtf8(open).lexically_normal() == resolved)
            return fail(at, "#include \"" + target + "\" includes a file that is already being read (a cycle)");
    return readFile(path, at, depth + 1);
}

bool SfzReader::parseLine(std::string raw, const SfzSource& at, const std::string& folder, int depth)
{
    std::string line = trim(raw);
    if (line.empty())
        return true;
    if (line[0] == '#')
    {
        // "#define" must be followed by a space or the end of the line, so "#defineX" becomes a
        // note.
        if (line.compare(0, 7, "#define") == 0 && (line.size() == 7 || isSpace(line[7])))
            return define(line.substr(7), at);
        if (line.compare(0, 8, "#include") == 0)
        {
            // The text between the first pair of quotes is substituted, so #include "$dir/x.sfz"
            // follows the define.
            const size_t open = line.find('"');
            const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
            if (close == std::string::npos)
                return fail(at, "#include needs a file name in double quotes");
            const std::string target = substitute(line.substr(open + 1, close - open - 1));
            return include(target, at, folder, depth);
        }
        // Other directives are noted with their first 40 characters.
        doc.notes.push_back({ at, "directive not carried over: " + line.substr(0, 40) });
        return true;
    }
    // Directive lines are handled above, before substitution, so a define's value cannot turn a
    // line into a directive.
    line = substitute(line);
    if (line.size() > limits.maxLineBytes)
        return fail(at, "the line is too long after #define substitution");

    size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && isSpace(line[i]))
            ++i;
        if (i >= line.size())
            break;
        if (line[i] == '<')
        {
            // The text between '<' and the first '>' goes whole to header, which decides what it
            // is.
            const size_t close = line.find('>', i);
            if (close == std::string::npos)
                return fail(at, "a header is not closed with '>'");
            if (!header(line.substr(i + 1, close - i - 1), at))
                return false;
            i = close + 1;
            continue;
        }
        size_t nameEnd = i;
        while (nameEnd < line.size() && isNameChar(line[nameEnd]))
            ++nameEnd;
        // With no name, or no '=' right after it, the word up to the next space is skipped with a
        // note, as with "foo" or "=5".
        if (nameEnd == i || nameEnd >= line.size() || line[nameEnd] != '=')
        {
            size_t wordEnd = i;
            while (wordEnd < line.size() && !isSpace(line[wordEnd]))
                ++wordEnd;
            doc.notes.push_back({ at, "text that is no opcode was skipped: \"" + line.substr(i, std::min<size_t>(wordEnd - i, 40)) + "\"" });
            i = wordEnd;
            continue;
        }
        const std::string name = line.substr(i, nameEnd - i);
        // The value runs to the next "name=" or header, so paths may hold spaces.
        size_t valueStart = nameEnd + 1, valueEnd = valueStart, next = line.size();
        // The value ends where whitespace is followed by name= or a header, or directly at a
        // header: "sample=My Piano C4.wav lokey=60" gives "My Piano C4.wav", and
        // "sample=a.wav<region>" gives "a.wav".
        for (size_t j = valueStart; j < line.size(); ++j)
        {
            if (line[j] == '<' && startsHeader(line, j))
            {
                next = j;
                break;
            }
            // Only a position right after a whitespace character can end the value.
            if (!isSpace(line[j]) || j + 1 >= line.size())
                continue;
            size_t k = j + 1;
            while (k < line.size() && isSpace(line[k]))
                ++k;
            size_t e = k;
            while (e < line.size() && isNameChar(line[e]))
                ++e;
            if ((e > k && e < line.size() && line[e] == '=') || (k < line.size() && startsHeader(line, k)))
            {
                next = k;
                break;
            }
        }
        valueEnd = next;
        // The value is trimmed and may be empty, as in "name=".
        opcode(name, trim(line.substr(valueStart, valueEnd - valueStart)), at);
        i = next;
    }
    return true;
}

// Moves the open region into the document; runs at every header and at the end of reading.
void SfzReader::closeRegion()
{
    if (region)
    {
        doc.regions.push_back(std::move(*region));
        region.reset();
    }
}

bool SfzReader::header(const std::string& name, const SfzSource& at)
{
    // Every header ends the open region, whatever its name.
    closeRegion();
    if (name == "region")
    {
        // The limit counts regions already closed.
        if (doc.regions.size() >= limits.maxRegions)
            return fail(at, "too many regions (more than " + std::to_string(limits.maxRegions) + ")");
        level = Level::region;
        region.emplace();
        region->source = at;
        region->headerGroup = headerGroup;
        // Before any group, master or global header, groupSource has no file, and the region's own
        // place is used.
        region->groupSource = groupSource.file ? groupSource : at;
        if (auto it = doc.control.find("default_path"); it != doc.control.end())
            region->defaultPath = it->second.value;
        // The global, then master, then group opcodes are copied in, so a later level wins on the
        // same name; opcodes written in the region itself later overwrite these in opcode.
        for (const auto* level : { &global, &master, &group })
            for (const auto& [k, v] : *level)
                region->opcodes[k] = v;
        return true;
    }
    if (name == "group" || name == "master" || name == "global")
    {
        // Each <group>, <master> or <global> starts a new header group number, shared by the
        // regions under it. <master> also clears master opcodes and <global> clears all three
        // levels, while <group> keeps master and global: "<global> volume=-6 <group> lokey=60
        // <region>" gives the region both.
        ++headerGroup;
        groupSource = at;
        group.clear();
        if (name != "group")
            master.clear();
        if (name == "global")
            global.clear();
        level = name == "group" ? Level::group : name == "master" ? Level::master : Level::global;
        return true;
    }
    if (name == "control")
    {
        level = Level::control;
        return true;
    }
    // An unknown header's opcodes are dropped in opcode and noted once here.
    level = Level::other;
    doc.notes.push_back({ at, "header <" + name + "> not carried over (its opcodes are ignored)" });
    return true;
}

void SfzReader::opcode(const std::string& name, const std::string& value, const SfzSource& at)
{
    // A repeated name at the same level replaces the earlier value and its source.
    SfzOpcode op { value, at };
    switch (level)
    {
        case Level::control: doc.control[name] = std::move(op); break;
        case Level::global: global[name] = std::move(op); break;
        case Level::master: master[name] = std::move(op); break;
        case Level::group: group[name] = std::move(op); break;
        case Level::region: region->opcodes[name] = std::move(op); break;
        case Level::other: break; // reported with its header
        // The level before the first header of any kind.
        case Level::none:
            doc.notes.push_back({ at, "opcode " + name + " before any header not carried over" });
            break;
    }
}
