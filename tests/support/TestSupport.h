#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testsupport
{
// A fresh empty folder under the system temp folder, removed by the destructor.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return dir; }
    // The path of a file in it, as UTF-8 (name is UTF-8 too).
    std::string file(const std::string& name) const;

private:
    std::filesystem::path dir;
};

// The shared fixtures folder, or an empty path when it is absent.
std::filesystem::path fixturesDir();

// A path as UTF-8, whatever the system's narrow character set.
std::string utf8(const std::filesystem::path& path);

// What a run of another program left: its exit code (-1 when it did not start
// or end normally) and what it wrote to standard output and error.
struct ProgramOutput
{
    int code = -1;
    std::string out;
    std::string err;
};

// Runs the program directly (no shell) with the arguments, in the folder
// (empty: this process's), with empty standard input and the variables added
// to the environment.
ProgramOutput runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingDirectory = {},
                         const std::vector<std::pair<std::string, std::string>>& environment = {});

std::vector<uint8_t> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);
} // namespace testsupport
