#include "support/TestSupport.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <random>

namespace testsupport
{
TempDir::TempDir()
{
    static std::atomic<int> counter { 0 };
    std::random_device rd;
    dir = std::filesystem::temp_directory_path()
        / ("orvel-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

std::filesystem::path fixturesDir()
{
    std::filesystem::path p(ORVEL_FIXTURES_DIR);
    std::error_code ec;
    return std::filesystem::is_directory(p, ec) ? p : std::filesystem::path();
}

std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize) bytes.size());
}
} // namespace testsupport
