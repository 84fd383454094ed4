#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace orvel
{
// Splits a command's arguments into the options it knows and positionals.
// Anything else that starts with "--" is an error.
class Arguments
{
public:
    // flags: options without value; valued: options followed by one value.
    Arguments(const std::vector<std::string>& args, const std::set<std::string>& flags,
              const std::set<std::string>& valued);

    bool ok() const { return problem.empty(); }
    const std::string& error() const { return problem; }

    bool has(const std::string& flag) const { return flagsSeen.count(flag) != 0; }
    const std::string* value(const std::string& option) const;
    const std::vector<std::string>& positionals() const { return rest; }

private:
    std::set<std::string> flagsSeen;
    std::map<std::string, std::string> values;
    std::vector<std::string> rest;
    std::string problem;
};

// A range "LO-HI" of MIDI values 0 to 127; false when malformed.
bool parseMidiRange(const std::string& text, int& low, int& high);

// An absolute, normalised form of a path given on the command line.
std::string absolutePath(const std::string& path);

bool endsWithIgnoringCase(const std::string& text, const std::string& suffix);
} // namespace orvel
