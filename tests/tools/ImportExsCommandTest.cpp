/*
 * Tests the import-exs command of the orvel tool, run as a separate program. Each test builds a
 * small EXS file in its own scratch folder with writeColonExs, runs the tool through runProgram,
 * and checks the exit code, the messages and the project it saved, loaded back through
 * MInstrument. The fixture's TempDir is made for each test and removed with it, so tests share no
 * files.
 */
#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"
#include "model/exs/ExsTestFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace exstest;

namespace
{
struct ToolRun
{
    int exitCode = -1;
    std::string out, err;
};

class ImportExsCommandTest : public ::testing::Test
{
protected:
    ToolRun orvel(const std::vector<std::string>& args)
    {
        // No working directory is given, so the tool runs in this process's folder, and the tests
        // pass it absolute paths from dir.file.
        const testsupport::ProgramOutput r = testsupport::runProgram(ORVEL_TOOL_PATH, args);
        return { r.code, r.out, r.err };
    }

    // Two groups; the samples are stored with classic colon folders, so only
    // --samples can lead to them.
    std::string writeColonExs()
    {
        std::filesystem::create_directories(dir.path() / "samples" / "deeper");
        // Only a.wav sits directly in samples; b.wav is one folder down, so that the search below
        // the --samples folder is exercised.
        writeWav(dir.file("samples/a.wav"), 1000);
        writeWav(dir.file("samples/deeper/b.wav"), 1000);
        ExsSpec shape;
        shape.name = "Keys";
        shape.groups = { GroupSpec {}, GroupSpec {} };
        // Both sample entries carry the same colon-separated folder, which does not exist on disk.
        shape.samples = { { "a.wav", "Disk:Keys:Samples", "" }, { "b.wav", "Disk:Keys:Samples", "" } };
        ZoneSpec z0;
        ZoneSpec z1;
        // z1 moves to the second group and the second sample, so that each group gets one zone.
        z1.group = 1;
        z1.sample = 1;
        shape.zones = { z0, z1 };
        const std::string path = dir.file("keys.exs");
        testsupport::writeBytes(path, buildExs(shape));
        return path;
    }

    testsupport::TempDir dir;
};
} // namespace

TEST_F(ImportExsCommandTest, ImportsIntoANewProjectWithTheSamplesFolder)
{
    const std::string exs = writeColonExs();
    const std::string out = dir.file("out.qv2");
    const ToolRun run = orvel({ "import-exs", exs, out, "--samples", dir.file("samples") });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("2 group(s) and 2 zone(s) created, 0 zone(s) skipped"), std::string::npos) << run.out;

    MInstrument loaded;
    ASSERT_TRUE(loaded.load(out));
    // There are three groups: the project's own default group stays first, followed by one for
    // each EXS group, named after the EXS name with a number.
    ASSERT_EQ(loaded.groupCount(), 3);
    EXPECT_EQ(loaded.groupAt(0)->name, MInstrument::kDefaultGroupName);
    EXPECT_EQ(loaded.groupAt(1)->name, "Keys #1");
    EXPECT_EQ(loaded.groupAt(2)->name, "Keys #2");
    ASSERT_EQ(loaded.groupAt(1)->zoneCount(), 1);
    ASSERT_EQ(loaded.groupAt(2)->zoneCount(), 1);
    EXPECT_EQ(loaded.groupAt(1)->zoneAt(0)->samplePath(), testsupport::utf8(dir.path() / "samples" / "a.wav"));
    // Not in the folder itself: found by searching below it.
    EXPECT_EQ(loaded.groupAt(2)->zoneAt(0)->samplePath(), testsupport::utf8(dir.path() / "samples" / "deeper" / "b.wav"));
}

TEST_F(ImportExsCommandTest, ReportsMissingSamplesAndSkippedZonesButSaves)
{
    const std::string exs = writeColonExs();
    const std::string out = dir.file("out.qv2");
    const ToolRun run = orvel({ "import-exs", exs, out });
    // Exit status 1 comes with a saved project: the missing samples skip their zones, but their
    // groups are still created.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("missing sample: Disk:Keys:Samples/a.wav\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("missing sample: Disk:Keys:Samples/b.wav\n"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("2 group(s) and 0 zone(s) created, 2 zone(s) skipped"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("skipped zone 1"), std::string::npos);
    EXPECT_NE(run.out.find("skipped zone 2"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(out));
}

TEST_F(ImportExsCommandTest, AppendsToAnExistingProject)
{
    const std::string exs = writeColonExs();
    const std::string existing = dir.file("existing.qv2");
    {
        MInstrument project;
        project.name = "Mine";
        project.groupAt(0)->name = "Strings";
        project.createGroup("Brass")->params.gain = -5.0f;
        ASSERT_TRUE(project.save(existing, false));
    }
    const std::string out = dir.file("out.qv2");
    const ToolRun run = orvel({ "import-exs", exs, out, "--into", existing, "--samples", dir.file("samples") });
    ASSERT_EQ(run.exitCode, 0) << run.err;

    MInstrument loaded;
    ASSERT_TRUE(loaded.load(out));
    EXPECT_EQ(loaded.name, "Mine");
    ASSERT_EQ(loaded.groupCount(), 4);
    EXPECT_EQ(loaded.groupAt(0)->name, "Strings");
    EXPECT_EQ(loaded.groupAt(1)->name, "Brass");
    EXPECT_FLOAT_EQ(loaded.groupAt(1)->params.gain, -5.0f);
    EXPECT_EQ(loaded.groupAt(2)->name, "Keys #1");
    EXPECT_EQ(loaded.groupAt(3)->name, "Keys #2");
}

TEST_F(ImportExsCommandTest, RefusesFilesThatAreNotEXS24)
{
    const std::string bad = dir.file("not.exs");
    // 200 bytes of 'A' stand in for a file of the wrong kind.
    testsupport::writeBytes(bad, std::vector<uint8_t>(200, 0x41));
    const std::string out = dir.file("out.qv2");
    const struct
    {
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        { { "import-exs", bad, out }, 2 },
        { { "import-exs", dir.file("absent.exs"), out }, 1 },
        { { "import-exs", bad }, 64 },
        { { "import-exs", bad, out, "--samples", dir.file("absent-folder") }, 64 },
    };
    // Every case expects a message on standard error and no output file. The status tells the
    // cases apart: 2 for a refused input, 1 for an absent one, 64 when the arguments themselves
    // are refused.
    for (const auto& c : cases)
    {
        const ToolRun run = orvel(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_FALSE(run.err.empty());
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}
