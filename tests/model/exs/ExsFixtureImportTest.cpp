/*
 * Imports real EXS instruments from a fixtures folder, with one parameterised case per file. Each
 * case checks the group, zone and skip counts in the import report against the instrument and the
 * delegate's records. A search delegate indexes every file under the fixtures' `exs` folder by
 * name, so a sample path stored from another machine still resolves. The suite skips itself when
 * that folder is absent. Three more tests pin field values for the files with no groups, with a
 * loop region and with velocity layers.
 */
#include "engine/MSoundFile.h"
#include "model/ExsImporter.h"
#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"
#include "model/exs/ExsTestFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

namespace fs = std::filesystem;

namespace
{
// Answers every missing sample with the file of the same name found anywhere
// under the fixtures' EXS folder: the files store the absolute paths of the
// machines they were made on.
class FixtureSearchDelegate : public exstest::RecordingDelegate
{
public:
    // Walks the whole tree once at construction. `emplace` does not overwrite, so when two files
    // share a name, the first one the iteration yields is kept.
    explicit FixtureSearchDelegate(const fs::path& root)
    {
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file())
                byName.emplace(entry.path().filename().string(), entry.path().string());
    }

    void locateSample(const char* path, char* replacement) override
    {
        // The base call runs first so the request is recorded even when no file of that name is
        // found; in that case `replacement` keeps whatever the base left in it.
        RecordingDelegate::locateSample(path, replacement);
        std::string name(path);
        // Keeps only the text after the last '/' or '\\'. With no separator, `find_last_of` gives
        // npos, and npos + 1 wraps to 0, so the whole path is used as the name.
        name = name.substr(name.find_last_of("/\\") + 1);
        auto it = byName.find(name);
        // The copy is capped at one byte below the buffer size.
        if (it != byName.end())
            std::strncpy(replacement, it->second.c_str(), kLocateBufferSize - 1);
    }

private:
    std::map<std::string, std::string> byName;
};

// Expected outcome for one fixture: groups created, zones imported and zones skipped.
struct FixtureCase
{
    const char* file;
    int groups, zones, skipped;
};

class ExsFixtureTest : public ::testing::TestWithParam<FixtureCase>
{
protected:
    void SetUp() override
    {
        root = testsupport::fixturesDir();
        // `GTEST_SKIP` inside `SetUp` skips the test body as well, so the fixture-driven tests
        // pass silently on machines without the fixtures.
        if (root.empty() || !fs::is_directory(root / "exs"))
            GTEST_SKIP() << "EXS fixtures not present";
        root /= "exs";
        delegate = std::make_unique<FixtureSearchDelegate>(root);
        // The delegate must be attached before any import, because the importer asks it for each
        // sample it cannot find.
        instrument.setDelegate(delegate.get());
    }

    ExsImportReport importFixture(const char* file)
    {
        ExsImporter importer(instrument);
        // A failed import is reported with the importer's error text, but the report is still
        // returned so the count checks run and show what happened.
        EXPECT_TRUE(importer.import((root / file).string())) << importer.report().error;
        return importer.report();
    }

    fs::path root;
    std::unique_ptr<FixtureSearchDelegate> delegate;
    MInstrument instrument;
};
} // namespace

TEST_P(ExsFixtureTest, ImportsEveryZoneWhoseSampleIsPresent)
{
    const FixtureCase& c = GetParam();
    const ExsImportReport report = importFixture(c.file);
    EXPECT_EQ(report.groupsCreated, c.groups);
    EXPECT_EQ(report.zonesCreated, c.zones);
    EXPECT_EQ((int) report.skippedZones.size(), c.skipped);
    EXPECT_TRUE(report.warnings.empty());
    // The instrument starts with one group, and imported groups are appended after it.
    EXPECT_EQ(instrument.groupCount(), 1 + c.groups);
    // The stored folders do not exist here: every zone's file was asked for once.
    EXPECT_EQ((int) delegate->located.size(), c.zones + c.skipped);
    // Each zone, imported or skipped, also produces one loading notice.
    EXPECT_EQ((int) delegate->loading.size(), c.zones + c.skipped);
    EXPECT_EQ(delegate->folderQuestions, 0);

    int zones = 0;
    for (int g = 0; g < instrument.groupCount(); ++g)
        for (int z = 0; z < instrument.groupAt(g)->zoneCount(); ++z)
        {
            const SampleZone* zone = instrument.groupAt(g)->zoneAt(z);
            EXPECT_TRUE(zone->loaded);
            // Several files store the frame count as the end: the region is clamped.
            ASSERT_NE(zone->source(), nullptr);
            // A zone's end must not pass the last frame, and its loop end must not pass its end.
            EXPECT_LE(zone->params.sampleEnd, zone->source()->frameCount() - 1);
            EXPECT_LE(zone->params.loopEnd, zone->params.sampleEnd);
            ++zones;
        }
    // The zones counted across all groups must equal the number the report claims, so no zone is
    // counted but not stored, or stored but not counted.
    EXPECT_EQ(zones, c.zones);
}

INSTANTIATE_TEST_SUITE_P(
    RealFiles, ExsFixtureTest,
    ::testing::Values(FixtureCase { "cookbook/drumSimp.exs", 0, 5, 0 },
                      FixtureCase { "cookbook/funkyWow.exs", 0, 1, 0 },
                      FixtureCase { "cookbook/nes-syn1.exs", 0, 0, 1 }, // its sample was never published
                      FixtureCase { "cookbook/noisyRez.exs", 0, 2, 0 },
                      FixtureCase { "cookbook/sawPiano1.exs", 0, 1, 0 },
                      FixtureCase { "cookbook/sqrTone1.exs", 0, 1, 0 },
                      FixtureCase { "cookbook/square.exs", 1, 1, 0 },
                      FixtureCase { "romplayer/TX Brass.exs", 1, 7, 0 },
                      FixtureCase { "romplayer/TX LoTine81z.exs", 3, 3, 18 }, // 18 samples left out
                      FixtureCase { "romplayer/TX Metalimba.exs", 1, 7, 0 },
                      FixtureCase { "romplayer/resaved-2018/TX Pluck Bass.exs", 1, 7, 0 },
                      FixtureCase { "romplayer/resaved-2018/TX LoTine81z.exs", 3, 3, 18 },
                      FixtureCase { "scxt-numbers/Numbers.exs", 1, 5, 0 }),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores. "TX LoTine81z" becomes
        // "TX_LoTine81z", and the resaved copy of the same stem becomes "TX_LoTine81zResaved", so
        // the two stay distinct.
        std::string name = fs::path(info.param.file).stem().string();
        if (std::string(info.param.file).find("resaved") != std::string::npos)
            name += "Resaved";
        for (char& ch : name)
            if (!std::isalnum((unsigned char) ch))
                ch = '_';
        return name;
    });

TEST_F(ExsFixtureTest, ZonesWithoutGroupsLandInTheFirstGroupAsOneShots)
{
    // This file has no groups (0 in its case above), so all five zones go into group 0.
    importFixture("cookbook/drumSimp.exs");
    SampleGroup* group = instrument.groupAt(0);
    ASSERT_EQ(group->zoneCount(), 5);
    for (int z = 0; z < 5; ++z)
    {
        const ZoneParams& p = group->zoneAt(z)->params;
        // Every zone here is a one-shot mapped to exactly its root key, and the root keys lie
        // within 36..40.
        EXPECT_EQ(p.loopMode, 1);
        EXPECT_EQ(p.keyLow, p.rootNote);
        EXPECT_EQ(p.keyHigh, p.rootNote);
        EXPECT_GE(p.rootNote, 36);
        EXPECT_LE(p.rootNote, 40);
    }
    // Zone order differs from sample order in this file.
    EXPECT_NE(group->zoneAt(3)->samplePath().find("cheeb-hat.wav"), std::string::npos);
}

TEST_F(ExsFixtureTest, NewerFileKeepsLoopRegionAndVolume)
{
    importFixture("cookbook/square.exs");
    SampleGroup* group = instrument.groupAt(1);
    // The group name is the instrument name followed by " #" and the group's number, so an empty
    // instrument name leaves " #1".
    EXPECT_EQ(group->name, " #1"); // the file's instrument name is empty
    ASSERT_EQ(group->zoneCount(), 1);
    const ZoneParams& p = group->zoneAt(0)->params;
    EXPECT_EQ(p.loopMode, 2);
    EXPECT_EQ(p.sampleStart, 184);
    EXPECT_EQ(p.sampleEnd, 19200);
    EXPECT_EQ(p.loopStart, 184);
    EXPECT_EQ(p.loopEnd, 11926);
    // A volume of 12 becomes a gain of 12 dB unchanged; it stays below the 15 dB cap seen in the
    // other tests.
    EXPECT_FLOAT_EQ(p.gain, 12.0f);
}

TEST_F(ExsFixtureTest, VelocityLayersBecomeGroups)
{
    importFixture("romplayer/TX LoTine81z.exs");
    // The three groups split velocity into contiguous bands, listed from loud to soft: 87..127,
    // 44..86 and 0..43. They share one key range, 82..127, and one root key, 84.
    const int velLow[] = { 87, 44, 0 };
    const int velHigh[] = { 127, 86, 43 };
    for (int g = 0; g < 3; ++g)
    {
        SampleGroup* group = instrument.groupAt(1 + g);
        EXPECT_EQ(group->name, "TX LoTine81z #" + std::to_string(g + 1));
        ASSERT_EQ(group->zoneCount(), 1);
        const ZoneParams& p = group->zoneAt(0)->params;
        EXPECT_EQ(p.velLow, velLow[g]);
        EXPECT_EQ(p.velHigh, velHigh[g]);
        EXPECT_EQ(p.keyLow, 82);
        EXPECT_EQ(p.keyHigh, 127);
        EXPECT_EQ(p.rootNote, 84);
    }
}
