// Stored sample paths: relative to the instrument file, backslash-separated,
// resolved to the native form.

#include "model/file/FileTestSupport.h"
#include "model/file/InstrumentFileBuilder.h"

#include "engine/MSoundFile.h"
#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"
#include "platform/Platform.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace testsupport;

namespace
{
// Turns the backslash form used in the tables into the platform's separator, so one expected value
// serves every platform.
std::string native(std::string s)
{
    std::replace(s.begin(), s.end(), '\\', platform::kSeparator);
    return s;
}
} // namespace

TEST(InstrumentFilePaths, RelativePathTable)
{
    struct Case
    {
        const char* sample;
        const char* instrument;
        const char* stored;
    };
    // Each row gives the sample, the instrument file and the stored result, which always uses
    // backslashes. For C:\a\b\c\x.wav from C:\a\d\e\p.qv2, the folder C:\a\d\e shares only C:\a
    // with the sample. Two levels up followed by b\c\x.wav gives ..\..\b\c\x.wav. A sample on
    // another drive shares nothing and stays absolute, and an empty path stays empty.
    const Case cases[] = {
        { "C:\\proj\\smp\\x.wav", "C:\\proj\\a.qv2", "smp\\x.wav" },
        { "C:\\lib\\x.wav", "C:\\proj\\a.qv2", "..\\lib\\x.wav" },
        { "D:\\x.wav", "C:\\proj\\a.qv2", "D:\\x.wav" },
        { "C:\\proj\\x.wav", "C:\\proj\\a.qv2", "x.wav" },
        // A folder whose name extends the instrument's folder name is not inside it.
        { "C:\\proj2\\x.wav", "C:\\proj\\a.qv2", "..\\proj2\\x.wav" },
        { "C:\\a\\b\\c\\x.wav", "C:\\a\\d\\e\\p.qv2", "..\\..\\b\\c\\x.wav" },
        // Paths of the native form on Linux store backslashes all the same.
        { "/a/b/x.wav", "/a/p.qv2", "b\\x.wav" },
        { "/lib/x.wav", "/proj/a.qv2", "..\\lib\\x.wav" },
        { "/a/x.wav", "/a/p.qv2", "x.wav" },
        { "", "/a/p.qv2", "" },
    };
    // The failure message names both inputs, because the rows carry no label.
    for (const Case& c : cases)
        EXPECT_EQ(MInstrument::relativePath(c.sample, c.instrument), c.stored) << c.sample << " from " << c.instrument;
}

TEST(InstrumentFilePaths, ResolvePathTableGivesNativeForm)
{
    struct Case
    {
        const char* stored;
        const char* instrument;
        const char* resolved; // with backslashes; compared in the native form
    };
    // Stored paths with either separator give the same result. For ..\..\x.wav from /a/b/c/p.qv2,
    // the folder /a/b/c climbs to /a, which gives /a/x.wav. A path that is already absolute, by
    // drive or by leading separator, keeps its place and only changes separator. When the
    // instrument path has no folder, the result stays relative.
    const Case cases[] = {
        { "smp\\x.wav", "C:\\proj\\a.qv2", "C:\\proj\\smp\\x.wav" },
        { "smp/x.wav", "C:\\proj\\a.qv2", "C:\\proj\\smp\\x.wav" },
        { "..\\lib\\x.wav", "C:\\proj\\a.qv2", "C:\\lib\\x.wav" },
        { "../lib/x.wav", "C:\\proj\\a.qv2", "C:\\lib\\x.wav" },
        { "D:\\x.wav", "C:\\proj\\a.qv2", "D:\\x.wav" },
        { "\\abs\\x.wav", "C:\\proj\\a.qv2", "\\abs\\x.wav" },
        { "/abs/x.wav", "/home/u/a.qv2", "\\abs\\x.wav" },
        { "b\\x.wav", "/a/p.qv2", "\\a\\b\\x.wav" },
        { "..\\..\\x.wav", "/a/b/c/p.qv2", "\\a\\x.wav" },
        // More levels up than the instrument's folder has: stops at the top.
        { "..\\..\\..\\x.wav", "/a/p.qv2", "\\x.wav" },
        { "x.wav", "./p.qv2", "x.wav" },
        // An instrument in the current folder: the stored path is relative to it.
        { "smp\\x.wav", "p.qv2", "smp\\x.wav" },
        { "", "/a/p.qv2", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MInstrument::resolvePath(c.stored, c.instrument), native(c.resolved))
            << c.stored << " from " << c.instrument;
}

TEST(InstrumentFilePaths, ProjectBesideItsSamplesStoresBareNamesAndLoadsAfterTheFolderMoved)
{
    TempDir dir;
    const auto before = dir.path() / "before";
    std::filesystem::create_directories(before / "smp");
    writeRampWav((before / "x.wav").string(), 200);
    writeRampWav((before / "smp" / "y.wav").string(), 300);

    {
        MInstrument instrument;
        addSample(instrument, instrument.groupAt(0), (before / "x.wav").string());
        addSample(instrument, instrument.groupAt(0), (before / "smp" / "y.wav").string());
        // The save happens in an inner block, so only the written file carries over to the checks
        // below.
        ASSERT_TRUE(instrument.save((before / "p.qv2").string(), false)) << instrument.fileError;
    }
    const auto bytes = readBytes((before / "p.qv2").string());
    // A NUL on both sides shows that the name is stored as a whole text with no folder in front of
    // it. The second search shows the subfolder stored with a backslash.
    EXPECT_GE(findBytes(bytes, std::string("\0x.wav\0", 7)), 0);
    EXPECT_GE(findBytes(bytes, std::string("\0smp\\y.wav\0", 11)), 0);
    // findBytes gives a negative result when the text is absent, so the folder's full name must
    // appear nowhere in the file.
    EXPECT_LT(findBytes(bytes, before.string()), 0) << "no absolute path is stored";

    const auto after = dir.path() / "moved" / "elsewhere";
    std::filesystem::create_directories(after.parent_path());
    // The rename moves p.qv2 together with both samples, so only paths stored relative to the
    // instrument can still find them.
    std::filesystem::rename(before, after);

    MInstrument loaded;
    ASSERT_TRUE(loaded.load((after / "p.qv2").string())) << loaded.fileError;
    ASSERT_EQ(loaded.groupAt(0)->zoneCount(), 2);
    // The resolved paths must point into the new location, not the old one.
    EXPECT_EQ(loaded.groupAt(0)->zoneAt(0)->samplePath(), (after / "x.wav").string());
    EXPECT_EQ(loaded.groupAt(0)->zoneAt(1)->samplePath(), (after / "smp" / "y.wav").string());
    // A count of 300 frames shows the moved file itself was read, not just that its path was
    // rebuilt.
    EXPECT_EQ(loaded.groupAt(0)->zoneAt(1)->source()->frameCount(), 300);
}

TEST(InstrumentFilePaths, StoredPathsLoadWhateverTheirSeparatorsOrAbsoluteness)
{
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "proj" / "smp");
    std::filesystem::create_directories(dir.path() / "lib");
    writeRampWav(dir.file("proj/smp/a.wav"), 110);
    writeRampWav(dir.file("lib/b.wav"), 120);
    writeRampWav(dir.file("elsewhere.wav"), 130);

    // The file is built with these stored paths as listed, including forward slashes and one
    // absolute path.
    InstrumentFileBuilder file;
    GroupSpec group;
    group.zones = {
        { "smp\\a.wav", zoneParamsFor(110), {} },
        { "smp/a.wav", zoneParamsFor(110), {} },
        { "..\\lib\\b.wav", zoneParamsFor(120), {} },
        { "../lib/b.wav", zoneParamsFor(120), {} },
        { dir.file("elsewhere.wav"), zoneParamsFor(130), {} }, // absolute
    };
    file.groups.push_back(group);
    writeBytes(dir.file("proj/p.qv2"), file.bytes());

    MInstrument instrument;
    ASSERT_TRUE(instrument.load(dir.file("proj/p.qv2"))) << instrument.fileError;
    const SampleGroup* g = instrument.groupAt(0);
    ASSERT_EQ(g->zoneCount(), 5);
    // Each sample has its own frame count, so the count shows which file every zone loaded.
    const int64_t frames[] = { 110, 110, 120, 120, 130 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(g->zoneAt(i)->source()->frameCount(), frames[i]) << i;
    // Once resolved, the separator no longer matters: the backslash and slash forms of the same
    // path give equal sample paths.
    EXPECT_EQ(g->zoneAt(0)->samplePath(), g->zoneAt(1)->samplePath());
    EXPECT_EQ(g->zoneAt(2)->samplePath(), g->zoneAt(3)->samplePath());
}
