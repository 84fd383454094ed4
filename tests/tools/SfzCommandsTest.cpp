// orvel import-sfz and export-sfz, run as a user would run them.

#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"
#include "model/sfz/SfzTestFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace sfztest;
namespace fs = std::filesystem;

namespace
{
// Result of one tool run; exitCode stays -1 unless the run sets it, and out and err hold what the
// tool printed to standard output and standard error.
struct ToolRun
{
    int exitCode = -1;
    std::string out, err;
};

class SfzCommandsTest : public ::testing::Test
{
protected:
    // Runs the built tool at ORVEL_TOOL_PATH with these arguments, the way a shell would, and
    // copies back its exit code and both output streams.
    ToolRun orvel(const std::vector<std::string>& args)
    {
        const testsupport::ProgramOutput r = testsupport::runProgram(ORVEL_TOOL_PATH, args);
        return { r.code, r.out, r.err };
    }

    // A two-layer piano with a key switch, as a sound designer would write it.
    std::string writePiano(const std::string& extra = "")
    {
        // Both WAV names contain a space, so the region lines also check that a sample name with a
        // space is read whole.
        writeTone(dir.path() / "piano" / "samples" / "C4 p.wav", 4410, 261.63, 0.3);
        writeTone(dir.path() / "piano" / "samples" / "C4 f.wav", 4410, 261.63, 0.8);
        writeText(dir.path() / "piano" / "piano.sfz", "<control> default_path=samples/\n"
                                                      "<group> group_label=Soft lovel=1 hivel=63 ampeg_hold=0.1\n"
                                                      "<region> sample=C4 p.wav lokey=c3 hikey=b5 pitch_keycenter=c4\n"
                                                      "<group> group_label=Loud lovel=64 hivel=127\n"
                                                      "<region> sample=C4 f.wav lokey=c3 hikey=b5 pitch_keycenter=c4\n"
                                                          + extra);
        return dir.file("piano/piano.sfz");
    }

    // Each test gets a new fixture, so each test writes into its own TempDir.
    testsupport::TempDir dir;
};

// Flattens the zone parameters group by group, then zone by zone, so the round trips below pair
// zones by position and a change in group order makes them fail.
std::vector<ZoneParams> zonesOf(const MInstrument& inst)
{
    std::vector<ZoneParams> zones;
    for (int g = 0; g < inst.groupCount(); ++g)
        for (int z = 0; z < inst.groupAt(g)->zoneCount(); ++z)
            zones.push_back(inst.groupAt(g)->zoneAt(z)->params);
    return zones;
}
} // namespace

// The piano gives two groups with one region each; ampeg_hold is the only opcode the import drops,
// and it is reported against its line, piano.sfz:2.
TEST_F(SfzCommandsTest, ImportsAMultiVelocityInstrumentAndListsWhatDidNotCarryOver)
{
    const std::string out = dir.file("piano.qv2");
    const ToolRun run = orvel({ "import-sfz", writePiano(), out });
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_NE(run.out.find("2 group(s) and 2 zone(s) created"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("piano.sfz:2: ampeg_hold=0.1 not carried over"), std::string::npos) << run.out;

    MInstrument loaded;
    ASSERT_TRUE(loaded.load(out));
    EXPECT_EQ(loaded.name, "piano");
    ASSERT_EQ(loaded.groupCount(), 2); // the new instrument's empty group gave way
    EXPECT_EQ(loaded.groupAt(0)->name, "Soft");
    EXPECT_EQ(loaded.groupAt(1)->name, "Loud");
    const ZoneParams& loud = loaded.groupAt(1)->zoneAt(0)->params;
    // Note names map as c3 = 48, b5 = 83 and c4 = 60, so the loud zone spans keys 48 to 83 with
    // root 60.
    EXPECT_EQ(loud.keyLow, 48);
    EXPECT_EQ(loud.keyHigh, 83);
    EXPECT_EQ(loud.velLow, 64);
    EXPECT_EQ(loud.rootNote, 60);
}

TEST_F(SfzCommandsTest, AnIncompleteImportIsSavedOnlyWhenAsked)
{
    const std::string sfz = writePiano("<region> sample=gone.wav key=90\n");
    const std::string out = dir.file("piano.qv2");
    ToolRun run = orvel({ "import-sfz", sfz, out });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("piano.sfz:6: sample not found"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("nothing was written"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out));

    run = orvel({ "import-sfz", sfz, out, "--allow-partial" });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(fs::exists(out));

    // A file that cannot be read whole: nothing written, the message names file and line.
    writeText(dir.path() / "piano" / "loop.sfz", "<region> sample=x.wav\n#include \"loop.sfz\"\n");
    run = orvel({ "import-sfz", dir.file("piano/loop.sfz"), dir.file("loop.qv2") });
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("loop.sfz:2: #include \"loop.sfz\" includes a file that is already being read"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(dir.file("loop.qv2")));
}

// With --into, the existing project's one group, renamed Strings, is kept and the two SFZ groups
// follow it, giving three groups with Loud last.
TEST_F(SfzCommandsTest, AppendsIntoAnExistingProject)
{
    const std::string existing = dir.file("existing.qv2");
    {
        MInstrument project;
        project.groupAt(0)->name = "Strings";
        ASSERT_TRUE(project.save(existing, false));
    }
    const std::string out = dir.file("out.qv2");
    const ToolRun run = orvel({ "import-sfz", writePiano(), out, "--into", existing });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    MInstrument loaded;
    ASSERT_TRUE(loaded.load(out));
    ASSERT_EQ(loaded.groupCount(), 3);
    EXPECT_EQ(loaded.groupAt(0)->name, "Strings");
    EXPECT_EQ(loaded.groupAt(2)->name, "Loud");
}

// Goes SFZ to project, project to exported instrument with the save command, then exported
// instrument back to SFZ; the samples inside the export are written as WAV files into "piano
// samples" beside the new SFZ file.
TEST_F(SfzCommandsTest, ExportsAnExportedInstrumentWithItsSamplesAsWav)
{
    const std::string project = dir.file("piano.qv2");
    ASSERT_EQ(orvel({ "import-sfz", writePiano(), project }).exitCode, 0);
    ASSERT_EQ(orvel({ "save", project, dir.file("piano.qve") }).exitCode, 0);
    const ToolRun run = orvel({ "export-sfz", dir.file("piano.qve"), dir.file("out/piano.sfz") });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("2 group(s), 2 region(s), 2 sample file(s) written"), std::string::npos) << run.out;
    EXPECT_TRUE(fs::exists(dir.path() / "out" / "piano samples" / "C4 p.wav"));
    EXPECT_TRUE(fs::exists(dir.path() / "out" / "piano samples" / "C4 f.wav"));

    // And back: the same zones.
    ASSERT_EQ(orvel({ "import-sfz", dir.file("out/piano.sfz"), dir.file("back.qv2") }).exitCode, 0);
    MInstrument before, after;
    ASSERT_TRUE(before.load(project));
    ASSERT_TRUE(after.load(dir.file("back.qv2")));
    const auto a = zonesOf(before), b = zonesOf(after);
    ASSERT_EQ(a.size(), b.size());
    // The zones read back from the exported SFZ must match the first import in key, velocity, root
    // note and sample end.
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ(a[i].keyLow, b[i].keyLow);
        EXPECT_EQ(a[i].velLow, b[i].velLow);
        EXPECT_EQ(a[i].rootNote, b[i].rootNote);
        EXPECT_EQ(a[i].sampleEnd, b[i].sampleEnd);
    }
}

TEST_F(SfzCommandsTest, AnImportedExsInstrumentExportsToSfzThatReadsBackWithTheSameZones)
{
    const fs::path fixtures = testsupport::fixturesDir();
    // The test needs the shared EXS fixtures and is skipped, not failed, when they are not there.
    if (fixtures.empty() || !fs::exists(fixtures / "exs" / "romplayer" / "TX Brass.exs"))
        GTEST_SKIP() << "shared fixtures absent";
    const std::string exsProject = dir.file("brass.qv2");
    ToolRun run = orvel({ "import-exs", (fixtures / "exs" / "romplayer" / "TX Brass.exs").string(), exsProject,
                          "--samples", (fixtures / "exs" / "romplayer" / "samples").string() });
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    run = orvel({ "export-sfz", exsProject, dir.file("sfz/brass.sfz"), "--copy-samples", dir.file("sfz/samples") });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Only the end of the summary line is matched, so the group count of the brass instrument is
    // not checked here.
    EXPECT_NE(run.out.find("7 region(s), 7 sample file(s) written"), std::string::npos) << run.out;
    run = orvel({ "import-sfz", dir.file("sfz/brass.sfz"), dir.file("back.qv2") });
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;

    MInstrument exs, sfz;
    ASSERT_TRUE(exs.load(exsProject));
    ASSERT_TRUE(sfz.load(dir.file("back.qv2")));
    const auto a = zonesOf(exs), b = zonesOf(sfz);
    ASSERT_EQ(a.size(), 7u);
    ASSERT_EQ(b.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        // Labels each failure with the zone index, since all seven zones are checked in one loop.
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].keyLow, b[i].keyLow);
        EXPECT_EQ(a[i].keyHigh, b[i].keyHigh);
        EXPECT_EQ(a[i].rootNote, b[i].rootNote);
        EXPECT_EQ(a[i].loopMode, b[i].loopMode);
        EXPECT_EQ(a[i].loopStart, b[i].loopStart);
        EXPECT_EQ(a[i].loopEnd, b[i].loopEnd);
        EXPECT_EQ(a[i].sampleStart, b[i].sampleStart);
        EXPECT_EQ(a[i].sampleEnd, b[i].sampleEnd);
        // Gain and tune are compared with a tolerance, since they are floats written out as text
        // in the SFZ file and read back.
        EXPECT_NEAR(a[i].gain, b[i].gain, 1e-4);
        EXPECT_NEAR(a[i].tune, b[i].tune, 1e-3);
    }
}
