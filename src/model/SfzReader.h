#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Where a piece of SFZ text came from, for messages.
struct SfzSource
{
    std::shared_ptr<const std::string> file; // shared by everything read from one file
    int line = 0;
    std::string describe() const;            // "name.sfz:12"
};

struct SfzOpcode
{
    std::string value;
    SfzSource source;
};

// One <region> with everything it inherits from <global>, <master> and
// <group> already merged in: the region's own opcodes override the levels above.
struct SfzRegion
{
    std::map<std::string, SfzOpcode> opcodes;
    SfzSource source;       // the <region> header
    int headerGroup = 0;    // counts <global>, <master> and <group> headers: regions under one header share it
    SfzSource groupSource;  // the header that started headerGroup (the region itself when none)
    std::string defaultPath; // the <control> default_path in force at the region

    const SfzOpcode* find(const std::string& name) const;
};

// A parsed SFZ file with its includes.
struct SfzDocument
{
    std::string path;                            // the top file, absolute
    std::map<std::string, SfzOpcode> control;    // <control> opcodes (default_path, octave_offset, set_ccN...)
    std::vector<SfzRegion> regions;
    // Things the reader met but does not carry into regions: unknown headers,
    // opcodes outside any header, text it could not read.
    struct Note
    {
        SfzSource source;
        std::string text;
    };
    std::vector<Note> notes;
};

// Reads SFZ text: headers and their inheritance, #define and #include, comments,
// values that run to the next opcode (so sample paths may hold spaces). Input is
// untrusted: sizes, include depth, cycles, line lengths and counts are bounded,
// and reading stops with a message naming the file and line. Any thread.
class SfzReader
{
public:
    struct Limits
    {
        size_t maxFileBytes = 32u << 20;   // one file
        size_t maxTotalBytes = 128u << 20; // all files read, includes counted each time
        int maxIncludeDepth = 16;
        int maxIncludes = 4096;
        size_t maxRegions = 200000;
        size_t maxLineBytes = 1u << 16;    // after #define substitution
        size_t maxDefines = 10000;
    };

    SfzReader() = default;
    explicit SfzReader(Limits l) : limits(l) {}

    // False when reading stopped: error() says why and where; document() holds
    // what was read up to there.
    bool read(const std::string& path);
    // Reads text as if it were the file `path` (whose folder anchors includes).
    bool readText(const std::string& text, const std::string& path);

    const SfzDocument& document() const { return doc; }
    SfzDocument takeDocument() { return std::move(doc); }
    const std::string& error() const { return message; }

    // A key as a number or a note name (c4, C#4, db4, f#-1; c4 = 60 before
    // octave_offset). Nothing for anything else; the result may lie outside 0..127.
    static std::optional<int> parseKey(const std::string& text);
    // A whole number or a decimal; nothing when the text is not entirely one.
    static std::optional<double> parseNumber(const std::string& text);

private:
    enum class Level
    {
        none,
        control,
        global,
        master,
        group,
        region,
        other
    };

    bool readFile(const std::string& path, const SfzSource& includedFrom, int depth);
    bool parse(const std::string& text, const std::shared_ptr<const std::string>& fileName,
               const std::string& folder, int depth);
    bool parseLine(std::string line, const SfzSource& at, const std::string& folder, int depth);
    bool include(const std::string& target, const SfzSource& at, const std::string& folder, int depth);
    bool define(const std::string& rest, const SfzSource& at);
    std::string substitute(const std::string& line) const;
    bool header(const std::string& name, const SfzSource& at);
    void opcode(const std::string& name, const std::string& value, const SfzSource& at);
    void closeRegion();
    bool fail(const SfzSource& at, const std::string& text);

    Limits limits;
    SfzDocument doc;
    std::string message;
    std::string libraryRoot; // includes stay inside unless they give an absolute path
    std::vector<std::string> includeStack;
    size_t totalBytes = 0;
    int includes = 0;

    std::vector<std::pair<std::string, std::string>> defines; // longest name first
    Level level = Level::none;
    std::map<std::string, SfzOpcode> global, master, group;
    std::optional<SfzRegion> region;
    int headerGroup = 0;
    SfzSource groupSource;
};
