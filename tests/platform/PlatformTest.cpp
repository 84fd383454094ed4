// The platform layer against the real system; the Windows build runs these
// too, so its own branch is exercised rather than assumed.

#include "platform/Platform.h"
#include "platform/ThreadUsage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

using namespace testsupport;
namespace fs = std::filesystem;

namespace
{
// Names from sound libraries: accents, Japanese, a character outside the
// Basic Multilingual Plane (two UTF-16 units), spaces.
const char* const kNonAsciiNames[] = { "Flügel Café.wav", "ピアノ 音.qv2", "Kick \xF0\x9F\xA5\x81.wav", "Grüße ß.qve" };

fs::path fromUtf8(const std::string& s)
{
    return fs::path(std::u8string(s.begin(), s.end()));
}

bool writeText(const std::string& utf8Path, const std::string& text)
{
    FILE* f = platform::openFile(utf8Path, "wb");
    if (f == nullptr)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && written;
}

std::string readRest(FILE* f)
{
    std::string text;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        text.append(buffer, n);
    return text;
}

std::string readText(const std::string& utf8Path)
{
    FILE* f = platform::openFile(utf8Path, "rb");
    if (f == nullptr)
        return "(cannot open)";
    std::string text = readRest(f);
    std::fclose(f);
    return text;
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(utf8(entry.path().filename()));
    return names;
}
} // namespace

// A narrow-character open on Windows reads UTF-8 as the ANSI code page: the
// file would be created under a mangled name, or not at all.
TEST(PlatformFiles, NonAsciiNamesKeepTheirNameThroughWriteReadReplaceAndRemove)
{
    for (const char* name : kNonAsciiNames)
    {
        SCOPED_TRACE(name);
        TempDir dir;
        const fs::path folder = dir.path() / fromUtf8("Bibliothèque 音");
        fs::create_directories(folder);
        const std::string target = utf8(folder / fromUtf8(name));
        const std::string temporary = target + ".tmp";

        ASSERT_TRUE(writeText(target, "first"));
        EXPECT_EQ(namesIn(folder), std::vector<std::string> { name });
        EXPECT_TRUE(fs::exists(fromUtf8(target)));
        EXPECT_EQ(readText(target), "first");

        ASSERT_TRUE(writeText(temporary, "second"));
        ASSERT_TRUE(platform::replaceFile(temporary, target));
        EXPECT_EQ(namesIn(folder), std::vector<std::string> { name });
        EXPECT_EQ(readText(target), "second");

        EXPECT_TRUE(platform::removeFile(target));
        EXPECT_TRUE(fs::is_empty(folder));
        EXPECT_FALSE(platform::removeFile(target));
        EXPECT_EQ(platform::openFile(target, "rb"), nullptr);
    }
}

// A save replaces a file that the engine may be streaming from (a sample, or
// an export played from its own blocks); the reader keeps what it had.
TEST(PlatformFiles, ReplacesATargetThatIsOpenForReading)
{
    TempDir dir;
    const std::string target = dir.file("played.qve");
    const std::string temporary = dir.file("played.qve.tmp");
    ASSERT_TRUE(writeText(target, "old contents"));
    FILE* reader = platform::openFile(target, "rb");
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(std::fgetc(reader), 'o');

    ASSERT_TRUE(writeText(temporary, "new"));
    EXPECT_TRUE(platform::replaceFile(temporary, target));
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(readText(target), "new");

    EXPECT_EQ(readRest(reader), "ld contents");
    EXPECT_EQ(platform::fileSize(reader), 12);
    std::fclose(reader);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string> { "played.qve" }) << "nothing left behind";
}

TEST(PlatformFiles, OpenModesAndFailures)
{
    TempDir dir;
    const std::string path = dir.file("modes.bin");
    EXPECT_EQ(platform::openFile(path, "rb"), nullptr) << "reading a missing file";
    EXPECT_EQ(platform::openFile("", "wb"), nullptr);
    EXPECT_EQ(platform::openFile(dir.file("no such folder/x.bin"), "wb"), nullptr);

    // Binary: no line-end translation on any system.
    ASSERT_TRUE(writeText(path, "a\nb\r\n"));
    EXPECT_EQ(readText(path), "a\nb\r\n");

    FILE* append = platform::openFile(path, "ab");
    ASSERT_NE(append, nullptr);
    std::fputs("c", append);
    std::fclose(append);
    EXPECT_EQ(readText(path), "a\nb\r\nc");

    FILE* update = platform::openFile(path, "r+b");
    ASSERT_NE(update, nullptr);
    std::fputc('A', update);
    std::fclose(update);
    EXPECT_EQ(readText(path), "A\nb\r\nc");
}

// Samples and exports pass 4 GiB; a 32-bit seek would wrap.
TEST(PlatformFiles, SeeksAndTellsPastFourGibibytes)
{
    TempDir dir;
    const std::string path = dir.file("big.bin");
    ASSERT_TRUE(writeText(path, "x"));
    FILE* f = platform::openFile(path, "rb");
    ASSERT_NE(f, nullptr);
    const int64_t far = (int64_t(5) << 30) + 3;
    EXPECT_TRUE(platform::seek(f, far));
    EXPECT_EQ(platform::tell(f), far);
    EXPECT_TRUE(platform::seek(f, 0));
    EXPECT_EQ(std::fgetc(f), 'x');
    std::fclose(f);
}

// The editor raises the limit to 2,048 at start so that a large instrument
// can stream from every sample at once; the C runtime on Windows allows 512
// streams until asked.
TEST(PlatformLimits, TwoThousandFilesOpenAtOnceAfterRaisingTheLimit)
{
    ASSERT_TRUE(platform::raiseOpenFileLimit(2048));
    TempDir dir;
    const std::string path = dir.file("sample.wav");
    ASSERT_TRUE(writeText(path, "RIFF"));
    std::vector<std::unique_ptr<FILE, int (*)(FILE*)>> open;
    for (int i = 0; i < 2000; ++i)
    {
        FILE* f = platform::openFile(path, "rb", 4096);
        ASSERT_NE(f, nullptr) << "after " << i << " open files";
        open.emplace_back(f, &std::fclose);
    }
    EXPECT_EQ(std::fgetc(open.back().get()), 'R');
}

TEST(PlatformClock, MonotonicWithSubMillisecondSteps)
{
    const double start = platform::millisecondClock();
    double previous = start, smallestStep = 1.0e9;
    for (int i = 0; i < 200000 && smallestStep >= 1.0; ++i)
    {
        const double now = platform::millisecondClock();
        ASSERT_GE(now, previous);
        if (now > previous)
            smallestStep = std::min(smallestStep, now - previous);
        previous = now;
    }
    EXPECT_LT(smallestStep, 1.0);

    // It counts real milliseconds: a sleep of 20 ms shows as at least that.
    const double beforeSleep = platform::millisecondClock();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(platform::millisecondClock() - beforeSleep, 19.9);
}

TEST(PlatformClock, ThreadProcessorTimeGrowsWithWork)
{
    const platform::ThreadUsage before = platform::currentThreadUsage();
    ASSERT_GE(before.cpuMilliseconds, 0.0);
    // Busy until the figure moves (Windows counts in scheduler ticks).
    const double start = platform::millisecondClock();
    volatile double sink = 0.0;
    double now = before.cpuMilliseconds;
    while (now <= before.cpuMilliseconds && platform::millisecondClock() - start < 5000.0)
    {
        for (int i = 0; i < 100000; ++i)
            sink = sink + i * 0.5;
        now = platform::currentThreadUsage().cpuMilliseconds;
    }
    EXPECT_GT(now, before.cpuMilliseconds);
}
