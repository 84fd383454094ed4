/*
 * Helpers shared by the test programs: a uniquely named scratch folder that deletes itself, the
 * fixtures folder, UTF-8 path conversion and whole-file byte reads and writes. runProgram starts
 * another program with its standard output and error sent to two files in a scratch folder of its
 * own, then reads both files back once the run returns. Paths cross the platform layer as UTF-8
 * strings throughout.
 */
#include "support/TestSupport.h"

#include "platform/ProgramRun.h"
#include "platform/Utf8Path.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <random>

namespace testsupport
{
TempDir::TempDir()
{
    // The random number keeps the folders of parallel test processes apart, and the counter keeps
    // two folders of one process apart even if the random device repeats a value.
    static std::atomic<int> counter { 0 };
    std::random_device rd;
    dir = std::filesystem::temp_directory_path()
        / ("orvel-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
}

std::string TempDir::file(const std::string& name) const
{
    return platform::utf8FromPath(dir / platform::pathFromUtf8(name));
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing; a folder that cannot be removed
    // is left behind.
    std::filesystem::remove_all(dir, ec);
}

std::filesystem::path fixturesDir()
{
    // Absolute, so that programs started in other folders (on another drive
    // on Windows) find it too.
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(ORVEL_FIXTURES_DIR, ec);
    return !ec && std::filesystem::is_directory(p, ec) ? p : std::filesystem::path();
}

std::string utf8(const std::filesystem::path& path)
{
    return platform::utf8FromPath(path);
}

ProgramOutput runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingDirectory,
                         const std::vector<std::pair<std::string, std::string>>& environment)
{
    const TempDir scratch;
    platform::ProgramRun run;
    // This is resolved against this process's current folder, so a relative program path does not
    // depend on workingDirectory.
    run.arguments.push_back(utf8(std::filesystem::absolute(program)));
    run.arguments.insert(run.arguments.end(), arguments.begin(), arguments.end());
    run.workingDirectory = utf8(workingDirectory);
    run.outputPath = utf8(scratch.path() / "stdout");
    run.errorPath = utf8(scratch.path() / "stderr");
    run.environment = environment;
    ProgramOutput result;
    result.code = platform::runProgram(run);
    // A file that is absent or cannot be opened reads back as an empty string. The same holds for
    // readBytes.
    const auto text = [](const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    result.out = text(scratch.path() / "stdout");
    result.err = text(scratch.path() / "stderr");
    return result;
}

std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(platform::pathFromUtf8(path), std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(platform::pathFromUtf8(path), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize) bytes.size());
}
} // namespace testsupport
