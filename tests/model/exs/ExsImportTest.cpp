/*
 * Builds EXS files in memory and checks how the importer maps them onto an instrument. This covers
 * both byte orders, group selection types, zone options, sample path lookup, skipped zones, odd
 * object sizes, files cut short, bad headers and path joining. Each test starts from an instrument
 * holding its first group plus an "Existing" group at index 1. New groups must always be appended
 * after that group and must never change it. `importSpec` writes the file to a temporary folder
 * and runs one importer over it; a recording delegate shows which questions the importer asked.
 */
#include "model/ExsImporter.h"
#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"
#include "model/exs/ExsTestFiles.h"
#include "platform/Platform.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace exstest;

namespace
{
class ExsImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // All three WAVs exist on disk with 1000 frames, so samples pointing at them load without
        // a question to the delegate.
        for (const char* name : { "a.wav", "b.wav", "c.wav" })
            writeWav(dir.file(name), 1000);
        instrument.setDelegate(&delegate);
        existing = instrument.createGroup("Existing");
        // Non-default gain and selection values make a change by the importer visible; the saved
        // copy is what `memcmp` later compares against.
        existing->params.gain = -4.0f;
        existing->params.selection = 4;
        existingParams = existing->params;
    }

    // Every call overwrites the same `in.exs`. The report is copied out before the importer goes
    // out of scope.
    bool importSpec(const ExsSpec& shape, ExsImportReport* report = nullptr)
    {
        const std::string path = dir.file("in.exs");
        testsupport::writeBytes(path, buildExs(shape));
        ExsImporter importer(instrument);
        const bool ok = importer.import(path);
        if (report != nullptr)
            *report = importer.report();
        return ok;
    }

    SampleSpec diskSample(const std::string& fileName, bool trailingSeparator = false) const
    {
        // The header name is prefixed with "header-", so a path built from the header name instead
        // of the file name field would point at a missing file.
        return { "header-" + fileName, exsFolder(dir.path()) + (trailingSeparator ? std::string(1, platform::kSeparator) : ""),
                 fileName };
    }

    // A disk sample's path as the importer finds it.
    std::string storedPath(const std::string& fileName) const
    {
        return exsFolder(dir.path() / fileName);
    }

    void expectExistingGroupsUntouched() const
    {
        ASSERT_GE(instrument.groupCount(), 2);
        EXPECT_EQ(instrument.groupAt(1), existing);
        EXPECT_EQ(existing->name, "Existing");
        EXPECT_EQ(existing->zoneCount(), 0);
        // Compares raw bytes of the parameters, so every field is covered, not just the ones
        // named.
        EXPECT_EQ(std::memcmp(&existing->params, &existingParams, sizeof(GroupParams)), 0);
    }

    testsupport::TempDir dir;
    SampleFolderDrive onItsDrive { dir.path() };
    RecordingDelegate delegate;
    MInstrument instrument;
    SampleGroup* existing = nullptr;
    GroupParams existingParams {};
};

class ExsByteOrderTest : public ExsImportTest, public ::testing::WithParamInterface<bool>
{
};
} // namespace

TEST_P(ExsByteOrderTest, AppendsNamedGroupsAndZonesAfterExistingGroups)
{
    ExsSpec shape;
    shape.bigEndian = GetParam();
    shape.name = "Piano";
    GroupSpec g0;
    g0.keyLow = 20;
    // A zero high key and a zero high velocity are read as 127, as the checks below show; the low
    // values 20 and 10 are kept.
    g0.keyHigh = 0;
    g0.velLow = 10;
    g0.velHigh = 0;
    g0.volume = -6;
    g0.releaseTrigger = 0x0100; // only the high byte set: a 16-bit field
    GroupSpec g1;
    g1.selectType = 1;
    g1.selectValue = 36;
    g1.keyLow = 5;
    g1.keyHigh = 90;
    g1.velHigh = 100;
    shape.groups = { g0, g1 };

    ZoneSpec z0;
    z0.group = 0;
    z0.sample = 0;
    z0.rootKey = 48;
    z0.keyLow = 20;
    z0.keyHigh = 40;
    z0.velLow = 5;
    z0.velHigh = 100;
    // The loop switch is also on, and loop wins over one-shot, so this zone ends with loop mode 2
    // and a static pitch.
    z0.options = 0x03; // one-shot and fixed pitch
    z0.loopOn = 1;
    z0.volume = 20;
    z0.pan = -50;
    z0.fineTune = -12;
    z0.sampleStart = 10;
    z0.sampleEnd = 900;
    z0.loopStart = 100;
    z0.loopEnd = 800;
    ZoneSpec z1;
    z1.group = 1;
    z1.sample = 1;
    z1.options = 0x01;
    z1.volume = -3;
    z1.pan = 100;
    shape.zones = { z0, z1 };
    // Sample b's folder ends in a separator, which checks that joining the folder and the name
    // adds no second one.
    shape.samples = { diskSample("a.wav"), diskSample("b.wav", true) };

    ASSERT_TRUE(importSpec(shape));
    ASSERT_EQ(instrument.groupCount(), 4);
    expectExistingGroupsUntouched();

    SampleGroup* first = instrument.groupAt(2);
    SampleGroup* second = instrument.groupAt(3);
    EXPECT_EQ(first->name, "Piano #1");
    EXPECT_EQ(second->name, "Piano #2");
    EXPECT_EQ(first->params.keyLow, 20);
    // Zero high values come back as 127, and the group's volume of -6 is taken as a gain of -6 dB.
    EXPECT_EQ(first->params.keyHigh, 127);
    EXPECT_EQ(first->params.velLow, 10);
    EXPECT_EQ(first->params.velHigh, 127);
    EXPECT_FLOAT_EQ(first->params.gain, -6.0f);
    // 0x0100 is non-zero only in its high byte, yet reads as 1, so both bytes of the field are
    // read.
    EXPECT_EQ(first->params.releaseTrigger, 1);
    EXPECT_EQ(first->params.selection, 0);
    // Selection type 1 becomes selection 2, with the select value 36 as the key switch.
    EXPECT_EQ(second->params.selection, 2);
    EXPECT_EQ(second->params.keySwitch, 36);
    EXPECT_EQ(second->params.keyLow, 5);
    EXPECT_EQ(second->params.keyHigh, 90);
    EXPECT_EQ(second->params.velHigh, 100);
    EXPECT_EQ(second->params.releaseTrigger, 0);
    // Fields the file does not carry keep the defaults of a new group.
    EXPECT_EQ(second->params.ccNumber, 1);
    EXPECT_FLOAT_EQ(second->params.attack, 1.0f);

    ASSERT_EQ(first->zoneCount(), 1);
    ASSERT_EQ(second->zoneCount(), 1);
    const ZoneParams& a = first->zoneAt(0)->params;
    EXPECT_EQ(first->zoneAt(0)->samplePath(), storedPath("a.wav"));
    EXPECT_EQ(a.rootNote, 48);
    EXPECT_EQ(a.keyLow, 20);
    EXPECT_EQ(a.keyHigh, 40);
    EXPECT_EQ(a.velLow, 5);
    EXPECT_EQ(a.velHigh, 100);
    EXPECT_EQ(a.loopMode, 2);
    EXPECT_EQ(a.staticPitch, 1);
    // Volume 20 is capped at 15 dB, and pan is divided by 100, so -50 becomes -0.5 and 100 becomes
    // 1.0 below.
    EXPECT_FLOAT_EQ(a.gain, 15.0f);
    EXPECT_FLOAT_EQ(a.pan, -0.5f);
    EXPECT_FLOAT_EQ(a.tune, -12.0f);
    EXPECT_EQ(a.sampleStart, 10);
    EXPECT_EQ(a.sampleEnd, 900);
    EXPECT_EQ(a.loopStart, 100);
    EXPECT_EQ(a.loopEnd, 800);

    // Each group's grid finds its zone once the import is over.
    ASSERT_EQ(first->grid().at(30, 50).size(), 1u);
    EXPECT_EQ(first->grid().at(30, 50)[0], first->zoneAt(0));
    EXPECT_TRUE(first->grid().at(50, 50).empty());

    const ZoneParams& b = second->zoneAt(0)->params;
    EXPECT_EQ(second->zoneAt(0)->samplePath(), storedPath("b.wav")); // no doubled separator
    EXPECT_EQ(b.loopMode, 1);
    EXPECT_EQ(b.staticPitch, 0);
    EXPECT_FLOAT_EQ(b.gain, -3.0f);
    EXPECT_FLOAT_EQ(b.pan, 1.0f);

    EXPECT_EQ(instrument.groupAt(0), instrument.getSelectedGroups().front());
    EXPECT_EQ(delegate.folderQuestions, 0);
    EXPECT_TRUE(delegate.located.empty());
    // With two zones, the values match the zone index divided by the zone count: 0/2 and 1/2.
    EXPECT_EQ(delegate.progress, (std::vector<float> { 0.0f, 0.5f }));
    EXPECT_GE(delegate.parameterChanges, 1);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, ExsByteOrderTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "BigEndian" : "LittleEndian"; });

TEST_F(ExsImportTest, GroupSelectionTypesMapToSelectionChoices)
{
    struct Case
    {
        uint8_t type, value, ccLow, ccHigh;
        int selection, keySwitch, ccNumber, ccRangeLow, ccRangeHigh, midiChannel;
    };
    // Each row gives a type and select value, then the expected selection, key switch, CC number,
    // CC range and MIDI channel. Type 1 sets the key switch, type 3 the CC number and range, and
    // type 5 the MIDI channel. Types 0 and 4 keep the defaults, such as CC number 1.
    const Case cases[] = {
        { 0, 9, 1, 2, 0, 0, 1, 0, 0, 0 },
        { 1, 36, 1, 2, 2, 36, 1, 0, 0, 0 },
        { 3, 11, 20, 90, 3, 0, 11, 20, 90, 0 },
        { 5, 4, 1, 2, 1, 0, 1, 0, 0, 4 },
        { 4, 7, 1, 2, 0, 0, 1, 0, 0, 0 }, // unknown types leave the group always selected
    };
    ExsSpec shape;
    for (const Case& c : cases)
    {
        GroupSpec g;
        g.selectType = c.type;
        g.selectValue = c.value;
        g.ccLow = c.ccLow;
        g.ccHigh = c.ccHigh;
        shape.groups.push_back(g);
    }
    ASSERT_TRUE(importSpec(shape));
    // One group is added for each case, after group 0 and "Existing".
    ASSERT_EQ(instrument.groupCount(), 2 + (int) std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE("selection type " + std::to_string(cases[i].type));
        const GroupParams& p = instrument.groupAt(2 + (int) i)->params;
        EXPECT_EQ(p.selection, cases[i].selection);
        EXPECT_EQ(p.keySwitch, cases[i].keySwitch);
        EXPECT_EQ(p.ccNumber, cases[i].ccNumber);
        EXPECT_EQ(p.ccRangeLow, cases[i].ccRangeLow);
        EXPECT_EQ(p.ccRangeHigh, cases[i].ccRangeHigh);
        EXPECT_EQ(p.midiChannel, cases[i].midiChannel);
    }
}

TEST_F(ExsImportTest, ZoneOptionsLoopSwitchAndVolume)
{
    struct Case
    {
        uint8_t options;
        uint16_t loopOn;
        int8_t volume;
        int loopMode, staticPitch;
        float gain;
    };
    // Each row gives the options, loop switch and volume, then the expected loop mode, static
    // pitch and gain. Bit 0x01 gives one-shot unless the loop switch is on; bit 0x02 gives a
    // static pitch. Gain is capped at 15 dB above, while -128 is kept.
    const Case cases[] = {
        { 0x00, 0, 0, 0, 0, 0.0f },
        { 0x01, 0, -20, 1, 0, -20.0f },
        { 0x00, 0x0100, 15, 2, 0, 15.0f }, // the loop switch is 16 bits wide
        { 0x01, 1, 20, 2, 0, 15.0f },      // loop wins over one-shot; gain limited to 15 dB
        { 0x02, 0, 127, 0, 1, 15.0f },
        { 0x03, 0, -128, 1, 1, -128.0f },
    };
    ExsSpec shape;
    shape.groups = { GroupSpec {} };
    shape.samples = { diskSample("a.wav") };
    for (const Case& c : cases)
    {
        ZoneSpec z;
        z.options = c.options;
        z.loopOn = c.loopOn;
        z.volume = c.volume;
        shape.zones.push_back(z);
    }
    ASSERT_TRUE(importSpec(shape));
    SampleGroup* group = instrument.groupAt(2);
    ASSERT_EQ(group->zoneCount(), (int) std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE("case " + std::to_string(i));
        const ZoneParams& p = group->zoneAt((int) i)->params;
        EXPECT_EQ(p.loopMode, cases[i].loopMode);
        EXPECT_EQ(p.staticPitch, cases[i].staticPitch);
        EXPECT_FLOAT_EQ(p.gain, cases[i].gain);
    }
}

TEST_F(ExsImportTest, ColonPathsAskOnceForTheSamplesFolder)
{
    for (const bool trailingSeparator : { false, true })
    {
        SCOPED_TRACE(trailingSeparator ? "answer ends in a separator" : "plain answer");
        // A fresh instrument and delegate for each pass, so the folder question count starts at
        // zero.
        MInstrument target;
        RecordingDelegate asked;
        asked.folderAnswer = dir.path().string() + (trailingSeparator ? std::string(1, platform::kSeparator) : "");
        target.setDelegate(&asked);

        ExsSpec shape;
        // Before the first colon path the file name field is read; from it on
        // the header name names the file.
        shape.samples = { { "ignored.wav", "/nowhere", "a.wav" },
                         { "b.wav", "Macintosh HD:Samples:Piano", "wrong.wav" },
                         { "c.wav", "/nowhere/either", "wrong.wav" } };
        for (uint32_t s = 0; s < 3; ++s)
        {
            ZoneSpec z;
            z.sample = s;
            // The zone names no group, so the instrument's first group takes it.
            z.group = 0xFFFFFFFF; // no group: the instrument's first group takes it
            shape.zones.push_back(z);
        }
        const std::string path = dir.file("colon.exs");
        testsupport::writeBytes(path, buildExs(shape));
        ASSERT_TRUE(target.importExs(path));

        // One answer serves all three samples, even the two with plain paths, and no sample is
        // located on its own. The trailing separator in the answer must not end up doubled in the
        // joined paths.
        EXPECT_EQ(asked.folderQuestions, 1);
        EXPECT_TRUE(asked.located.empty());
        SampleGroup* group = target.groupAt(0);
        ASSERT_EQ(group->zoneCount(), 3);
        EXPECT_EQ(group->zoneAt(0)->samplePath(), dir.file("a.wav"));
        EXPECT_EQ(group->zoneAt(1)->samplePath(), dir.file("b.wav"));
        EXPECT_EQ(group->zoneAt(2)->samplePath(), dir.file("c.wav"));
    }
}

TEST_F(ExsImportTest, MissingSamplesAreLocatedOncePerFileOrDropped)
{
    ExsSpec shape;
    shape.groups = { GroupSpec {} };
    // The folder does not exist, so each of the three samples has to be located through the
    // delegate.
    shape.samples = { { "", "/no/such/dir", "a.wav" },
                     { "", "/no/such/dir", "b.wav" },
                     { "", "/no/such/dir", "c.wav" } };
    for (uint32_t s = 0; s < 3; ++s)
    {
        ZoneSpec z;
        z.sample = s;
        shape.zones.push_back(z);
    }
    delegate.replacements["/no/such/dir/a.wav"] = dir.file("a.wav");
    // a is replaced by an existing file. b gets no replacement. c's replacement does not exist
    // either, so both b and c are dropped.
    delegate.replacements["/no/such/dir/c.wav"] = "/also/missing.wav";

    ExsImportReport report;
    ASSERT_TRUE(importSpec(shape, &report));
    EXPECT_EQ(delegate.located,
              (std::vector<std::string> { "/no/such/dir/a.wav", "/no/such/dir/b.wav", "/no/such/dir/c.wav" }));
    EXPECT_EQ(delegate.folderQuestions, 0);
    SampleGroup* group = instrument.groupAt(2);
    ASSERT_EQ(group->zoneCount(), 1);
    EXPECT_EQ(group->zoneAt(0)->samplePath(), dir.file("a.wav"));
    EXPECT_EQ(report.zonesCreated, 1);
    ASSERT_EQ(report.skippedZones.size(), 2u);
    EXPECT_EQ(report.skippedZones[0].index, 1);
    // A skip reason names the path that failed: the stored path for b, and the replacement path
    // for c.
    EXPECT_NE(report.skippedZones[0].reason.find("/no/such/dir/b.wav"), std::string::npos);
    EXPECT_EQ(report.skippedZones[1].index, 2);
    EXPECT_NE(report.skippedZones[1].reason.find("/also/missing.wav"), std::string::npos);
    expectExistingGroupsUntouched();

    // Without a delegate nobody can be asked: the zones are dropped.
    instrument.setDelegate(nullptr);
    // `report` is reused; the second import overwrites it.
    ASSERT_TRUE(importSpec(shape, &report));
    EXPECT_EQ(report.zonesCreated, 0);
    EXPECT_EQ(report.skippedZones.size(), 3u);
}

TEST_F(ExsImportTest, UnusableZonesAndEmptyGroupsAreSkipped)
{
    ExsSpec shape;
    // The full 64-byte name leaves no terminating NUL; it is still read as 64 characters, as the
    // group name below shows.
    shape.name = std::string(64, 'N'); // fills the name field: no NUL
    GroupSpec empty;
    empty.dataSize = 0;
    shape.groups = { empty, GroupSpec {} };
    // The second sample has empty folder and file names.
    shape.samples = { diskSample("a.wav"), { "", "", "" } };
    ZoneSpec inLaterGroup;
    inLaterGroup.group = 1;
    ZoneSpec inEmptyGroup;
    inEmptyGroup.group = 0;
    ZoneSpec noData;
    noData.dataSize = 0;
    ZoneSpec badSample;
    badSample.sample = 7;
    ZoneSpec hugeSample;
    hugeSample.sample = 0xFFFFFFFF;
    ZoneSpec unnamedSample;
    unnamedSample.sample = 1;
    // Zone order: 0 goes to file group 1, which is created. 1 goes to the empty group, which is
    // not created, so it lands in instrument group 0. 2 has no data. 3 names sample 7, but only
    // two samples exist. 4 names sample 0xFFFFFFFF. 5 names the unnamed sample.
    shape.zones = { inLaterGroup, inEmptyGroup, noData, badSample, hugeSample, unnamedSample };

    ExsImportReport report;
    ASSERT_TRUE(importSpec(shape, &report));
    // Group numbers count the file's groups, the empty one included.
    ASSERT_EQ(instrument.groupCount(), 3);
    EXPECT_EQ(instrument.groupAt(2)->name, std::string(64, 'N') + " #2");
    EXPECT_EQ(report.groupsCreated, 1);
    // A zone keeps the group it names; one naming a group that was not created
    // goes to the instrument's first group.
    EXPECT_EQ(instrument.groupAt(2)->zoneCount(), 1);
    EXPECT_EQ(instrument.groupAt(0)->zoneCount(), 1);
    EXPECT_EQ(report.zonesCreated, 2);
    ASSERT_EQ(report.skippedZones.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        // Zones 2 to 5 are skipped, in order, each with a non-empty reason.
        EXPECT_EQ(report.skippedZones[i].index, (int) i + 2);
        EXPECT_FALSE(report.skippedZones[i].reason.empty());
    }
    // None of these zones makes the importer ask the delegate to locate a sample.
    EXPECT_TRUE(delegate.located.empty());
}

TEST_F(ExsImportTest, ObjectSizesOutsideTheRecordRoomKeepTheFilePosition)
{
    ExsSpec shape;
    shape.instrumentDataSize = 88; // a newer header
    GroupSpec bigGroup;
    bigGroup.dataSize = 400; // more than the 348 bytes kept
    bigGroup.velLow = 3;
    GroupSpec next;
    next.velLow = 4;
    shape.groups = { bigGroup, next };
    ZoneSpec bigZone;
    bigZone.dataSize = 500; // more than the 352 bytes kept
    bigZone.rootKey = 50;
    ZoneSpec shortZone;
    shortZone.dataSize = 60; // ends before the group and sample index: both read 0
    shortZone.rootKey = 51;
    ZoneSpec last;
    last.rootKey = 52;
    last.group = 1;
    last.sample = 2;
    shape.zones = { bigZone, shortZone, last };
    SampleSpec bigSample = diskSample("a.wav");
    bigSample.dataSize = 900;
    SampleSpec shortSample { "b.wav", "", "" };
    shortSample.dataSize = 40; // a header name and nothing else
    shape.samples = { bigSample, shortSample, diskSample("c.wav") };

    ExsImportReport report;
    ASSERT_TRUE(importSpec(shape, &report));
    EXPECT_TRUE(report.warnings.empty());
    ASSERT_EQ(instrument.groupCount(), 4);
    EXPECT_EQ(instrument.groupAt(2)->params.velLow, 3);
    // The bytes past the kept room are skipped, so the next group is still read at its own
    // position and its velLow of 4 comes out intact.
    EXPECT_EQ(instrument.groupAt(3)->params.velLow, 4);
    SampleGroup* first = instrument.groupAt(2);
    ASSERT_EQ(first->zoneCount(), 2);
    EXPECT_EQ(first->zoneAt(0)->params.rootNote, 50);
    // The short zone reads group 0 and sample 0, so it lands in the first group with sample a.
    EXPECT_EQ(first->zoneAt(0)->samplePath(), storedPath("a.wav"));
    EXPECT_EQ(first->zoneAt(1)->params.rootNote, 51);
    SampleGroup* second = instrument.groupAt(3);
    ASSERT_EQ(second->zoneCount(), 1);
    // The last zone still reaches group 1 and sample 2 after objects of every odd size, so the
    // position was kept across all of them.
    EXPECT_EQ(second->zoneAt(0)->params.rootNote, 52);
    EXPECT_EQ(second->zoneAt(0)->samplePath(), storedPath("c.wav"));
}

TEST_F(ExsImportTest, FilesThatEndEarlyImportWhatIsThere)
{
    ExsSpec shape;
    shape.groups = { GroupSpec {} };
    shape.samples = { diskSample("a.wav"), diskSample("b.wav") };
    ZoneSpec z0;
    ZoneSpec z1;
    z1.sample = 1;
    shape.zones = { z0, z1 };
    // The zone count is given explicitly, so the header announces both zones even though the file
    // is cut.
    shape.zoneCount = 2;
    std::vector<uint8_t> bytes = buildExs(shape);
    // Cut inside the second sample object.
    const size_t cut = 124 + 2 * 212 + 204 + 676 + 300;
    bytes.resize(cut);
    const std::string path = dir.file("short.exs");
    testsupport::writeBytes(path, bytes);

    ExsImporter importer(instrument);
    // A cut file still counts as a successful import: the first zone comes in, the second is
    // skipped, and one "ends early" warning is recorded.
    ASSERT_TRUE(importer.import(path));
    const ExsImportReport& report = importer.report();
    EXPECT_EQ(report.zonesCreated, 1);
    ASSERT_EQ(report.skippedZones.size(), 1u);
    EXPECT_EQ(report.skippedZones[0].index, 1);
    ASSERT_EQ(report.warnings.size(), 1u);
    EXPECT_NE(report.warnings[0].find("ends early"), std::string::npos);
    expectExistingGroupsUntouched();

    // Counts far beyond what the file holds.
    shape.zoneCount = 0x7FFFFFFF;
    shape.groupCount = 0xFFFFFFFF;
    shape.sampleCount = 1000000;
    ExsImportReport huge;
    ASSERT_TRUE(importSpec(shape, &huge));
    EXPECT_FALSE(huge.warnings.empty());
    expectExistingGroupsUntouched();
}

TEST_F(ExsImportTest, FilesWithoutAByteOrderTagAppendNothing)
{
    std::vector<uint8_t> noTag = buildExs(ExsSpec { .groups = { GroupSpec {} } });
    // Writes "RIFF" over bytes 16..19 so the file no longer carries a byte order tag.
    std::memcpy(&noTag[16], "RIFF", 4);
    std::vector<uint8_t> tooShort = buildExs(ExsSpec {});
    tooShort.resize(20);
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = { { "wrong tag", noTag }, { "shorter than a header", tooShort }, { "empty", {} } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("bad.exs");
        testsupport::writeBytes(path, c.bytes);
        ExsImporter importer(instrument);
        EXPECT_FALSE(importer.import(path));
        EXPECT_FALSE(importer.report().error.empty());
        // Each failure leaves exactly the two groups from the fixture.
        EXPECT_EQ(instrument.groupCount(), 2);
        expectExistingGroupsUntouched();
    }
    EXPECT_FALSE(instrument.importExs(dir.file("does-not-exist.exs")));
    EXPECT_EQ(instrument.groupCount(), 2);
    // None of the failed imports reports a parameter change to the delegate.
    EXPECT_EQ(delegate.parameterChanges, 0);
}

TEST(ExsImportPaths, FolderAndFileNameAreJoinedByOneSeparator)
{
    const struct
    {
        const char* folder;
        const char* name;
        const char* joined;
    } cases[] = {
        { "/samples", "a.wav", "/samples/a.wav" },
        { "/samples/", "a.wav", "/samples/a.wav" },
        { "", "a.wav", "a.wav" },
        // A folder chosen on Windows keeps its own separator.
        { "C:\\Samples", "a.wav", "C:\\Samples\\a.wav" },
        { "C:\\Samples\\", "a.wav", "C:\\Samples\\a.wav" },
        { "Z:\\Mac/Samples", "a.wav", "Z:\\Mac/Samples/a.wav" },
    };
    // The cases show the expected joins. An empty folder leaves the name alone. A trailing
    // separator is not doubled. The folder's own separator is kept: "\\" for the Windows folders,
    // and "/" for the mixed folder, whose last separator is '/'.
    for (const auto& c : cases)
        EXPECT_EQ(ExsImporter::joinPath(c.folder, c.name), c.joined) << c.folder;
}
