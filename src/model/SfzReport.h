#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

// What an SFZ import or export could not carry over, or carried over only in
// part: ignored opcodes and settings, clamped values, missing samples, groups
// that had to be split. Each entry says where (file and line, or the group)
// and what happened; the same entry is listed once.
class SfzReport
{
public:
    struct Entry
    {
        std::string where; // "piano.sfz:12", "group \"Pads\"" or empty for the whole instrument
        std::string text;
    };

    void add(const std::string& where, const std::string& text);
    const std::vector<Entry>& entries() const { return list; }
    // One entry per line, "where: text".
    std::string format() const;

    // Why reading stopped (empty when it did not); what was read before is
    // imported only when partial imports are allowed.
    std::string error;
    // Import without partial imports: the regions read before the stop (none
    // were appended); what a partial import would bring.
    int regionsBeforeStop = 0;
    // Import: groups and zones created. Export: groups and regions written.
    int groupsCreated = 0;
    int zonesCreated = 0;
    int regionsSkipped = 0;
    int missingSamples = 0;
    // Export: files written (the .sfz, copied and extracted samples).
    int samplesWritten = 0;

    // Nothing lost to a stop or a missing sample (skipped regions are listed
    // entries: the format has them, ours cannot play them).
    bool complete() const { return error.empty() && missingSamples == 0; }

private:
    std::vector<Entry> list;
    std::set<std::pair<std::string, std::string>> seen;
};
