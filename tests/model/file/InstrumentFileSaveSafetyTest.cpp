// A save that cannot complete reports failure and leaves the previous file.

#include "model/file/FileTestSupport.h"

#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

using namespace testsupport;

namespace
{
// Counts 1 for an entry called name and 100 for any other, so the total is 1 only when that entry
// is alone. For example, p.qv2 with a leftover p.qv2.saving gives 101.
bool onlyFile(const TempDir& dir, const std::string& name)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        count += entry.path().filename() == name ? 1 : 100;
    return count == 1;
}
} // namespace

TEST(InstrumentFileSaveSafety, UnreadableTextsAreRefusedAndThePreviousFileKept)
{
    TempDir dir;
    const std::string path = dir.file("p.qv2");
    // Each edit gives a text the file cannot hold: a 1024-character name or a 2000-character group
    // name, neither of which leaves room for a NUL, or an embedded NUL in the vendor or the
    // layout.
    const std::function<void(MInstrument&)> edits[] = {
        [](MInstrument& i) { i.name = std::string(1024, 'n'); },
        [](MInstrument& i) { i.vendor = std::string("a\0b", 3); },
        [](MInstrument& i) { i.groupAt(0)->name = std::string(2000, 'g'); },
        [](MInstrument& i) { i.layoutXml = std::string("<a>\0</a>", 8); },
    };
    for (size_t k = 0; k < std::size(edits); ++k)
    {
        SCOPED_TRACE(k);
        MInstrument instrument;
        // A good save first places a previous file at the target, to compare against after the
        // failed save.
        ASSERT_TRUE(instrument.save(path, false));
        const auto before = readBytes(path);
        edits[k](instrument);
        EXPECT_FALSE(instrument.save(path, false));
        EXPECT_FALSE(instrument.fileError.empty());
        EXPECT_FALSE(instrument.busy);
        EXPECT_EQ(readBytes(path), before);
        EXPECT_TRUE(onlyFile(dir, "p.qv2")) << "no temporary file is left behind";
    }
}

TEST(InstrumentFileSaveSafety, FileThatCannotBeCreatedFails)
{
    TempDir dir;
    MInstrument instrument;
    EXPECT_FALSE(instrument.save(dir.file("no-such-folder/p.qv2"), false));
    EXPECT_FALSE(instrument.fileError.empty());
    EXPECT_FALSE(instrument.busy);
}

#ifndef _WIN32
// The file size limit makes writes fail part-way, as a full disk does.
TEST(InstrumentFileSaveSafety, WriteFailingPartWayReportsFailureAndKeepsThePreviousFile)
{
    TempDir dir;
    writeRampWav(dir.file("long.wav"), 200000);
    MInstrument instrument;
    addSample(instrument, instrument.groupAt(0), dir.file("long.wav"));
    const std::string path = dir.file("e.qve");
    ASSERT_TRUE(instrument.save(path, false)); // a small previous file at the target
    const auto before = readBytes(path);

    // The file size limit drops to 100000 bytes, which the export of 200000 frames exceeds.
    // SIGXFSZ is ignored so that the oversized write fails with an error instead of ending the
    // process. Both the limit and the handler are restored before any EXPECT runs.
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 100000;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool exported = instrument.save(path, true);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(exported);
    EXPECT_NE(instrument.fileError.find("write failed"), std::string::npos) << instrument.fileError;
    EXPECT_EQ(readBytes(path), before);
    // The temporary file beside the target must be gone after the failure.
    EXPECT_FALSE(std::filesystem::exists(path + ".saving"));
}
#endif
