#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform
{
// One run of another program: arguments passed as they are (no shell between,
// so nothing in them is interpreted), standard input empty, standard output
// and error written to files. Paths and arguments are UTF-8.
struct ProgramRun
{
    std::vector<std::string> arguments; // the program's path first
    std::string workingDirectory;       // empty: the caller's
    std::string outputPath;             // empty: discarded
    std::string errorPath;              // empty: discarded
    // Set or replaced in the caller's environment for the program.
    std::vector<std::pair<std::string, std::string>> environment;
};

// Runs the program and waits for it. Returns its exit code, or -1 when it
// could not be started or did not end normally.
int runProgram(const ProgramRun& run);

// The command line Windows programs split back into the same arguments
// (the C runtime's rules: quotes around, backslashes doubled before quotes).
std::string windowsCommandLine(const std::vector<std::string>& arguments);
} // namespace platform
