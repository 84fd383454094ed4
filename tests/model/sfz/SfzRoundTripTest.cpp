// The writer, and export followed by import: zones and group rules come back,
// group settings are folded into the regions, embedded samples are written out.

#include "engine/MSoundFile.h"
#include "model/ExportedInstrumentReader.h"
#include "model/ExsImporter.h"
#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"
#include "model/SfzImporter.h"
#include "model/SfzReader.h"
#include "model/SfzWriter.h"
#include "model/sfz/SfzTestFiles.h"
#include "platform/Utf8Path.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace sfztest;
namespace fs = std::filesystem;

namespace
{
// Tests SfzWriter on its own and through SfzReader and SfzImporter. An instrument built in source
// is written to an .sfz and imported into back or another MInstrument. Group settings, zone
// parameters and sample files are then compared. The fixture writes two tones before each test.
// addZone and group build the source, and roundTrip writes, imports and requires a complete import
// report. Import places its groups after the new instrument's empty first group, so imported group
// g + 1 matches source group g. reported looks for a fragment in any "where: text" report entry.
bool reported(const SfzReport& report, const std::string& fragment)
{
    for (const auto& e : report.entries())
        if ((e.where + ": " + e.text).find(fragment) != std::string::npos)
            return true;
    return false;
}

class SfzRoundTripTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every zone made by addZone points at one of these two files in samples/.
        writeTone(dir.path() / "samples" / "a.wav", 8000, 441.0);
        writeTone(dir.path() / "samples" / "b.wav", 6000, 661.5);
    }

    SampleZone& addZone(SampleGroup& g, const char* sample, int keyLow, int keyHigh, int velLow = 0, int velHigh = 127)
    {
        // The last argument sets root note 60. The reference is taken before the move so the
        // caller can still edit the zone the group now holds.
        auto zone = source.createZone(dir.file(std::string("samples/") + sample), keyLow, keyHigh, velLow, velHigh, 60);
        EXPECT_NE(zone, nullptr);
        SampleZone& z = *zone;
        g.addZone(std::move(zone));
        return z;
    }

    SampleGroup& group(const std::string& name)
    {
        SampleGroup* g = source.createGroup(name);
        return *g;
    }

    // Writes `source` as out/inst.sfz and imports it into `back`.
    void roundTrip(SfzWriter::Options options = {})
    {
        // Writer and importer are kept as members so a test can read their reports after roundTrip
        // returns. Each call replaces them.
        writer = std::make_unique<SfzWriter>(source);
        ASSERT_TRUE(writer->write(dir.file("out/inst.sfz"), options)) << writer->report().error;
        importer = std::make_unique<SfzImporter>(back);
        ASSERT_TRUE(importer->import(dir.file("out/inst.sfz"))) << importer->report().error;
        ASSERT_TRUE(importer->report().complete()) << importer->report().format();
    }

    testsupport::TempDir dir;
    MInstrument source, back;
    std::unique_ptr<SfzWriter> writer;
    std::unique_ptr<SfzImporter> importer;
};

// Integer fields must match exactly. Floats get tolerances: 1e-4 for gain and pan, 1e-3 for tune,
// 0.01 for envelope times and 0.001 for sustain.
void expectSameZone(const ZoneParams& a, const ZoneParams& b)
{
    EXPECT_EQ(a.rootNote, b.rootNote);
    EXPECT_EQ(a.keyLow, b.keyLow);
    EXPECT_EQ(a.keyHigh, b.keyHigh);
    EXPECT_EQ(a.velLow, b.velLow);
    EXPECT_EQ(a.velHigh, b.velHigh);
    EXPECT_EQ(a.loopMode, b.loopMode);
    EXPECT_EQ(a.sampleStart, b.sampleStart);
    EXPECT_EQ(a.sampleEnd, b.sampleEnd);
    EXPECT_EQ(a.loopStart, b.loopStart);
    EXPECT_EQ(a.loopEnd, b.loopEnd);
    EXPECT_NEAR(a.gain, b.gain, 1e-4);
    EXPECT_NEAR(a.pan, b.pan, 1e-4);
    EXPECT_NEAR(a.tune, b.tune, 1e-3);
    EXPECT_NEAR(a.attack, b.attack, 0.01);
    EXPECT_NEAR(a.decay, b.decay, 0.01);
    EXPECT_NEAR(a.sustain, b.sustain, 0.001);
    EXPECT_NEAR(a.release, b.release, 0.01);
    EXPECT_EQ(a.staticPitch, b.staticPitch);
    EXPECT_EQ(a.staticVel, b.staticVel);
    EXPECT_EQ(a.chokeCluster, b.chokeCluster);
    EXPECT_EQ(a.crossFade, b.crossFade);
}
} // namespace

TEST_F(SfzRoundTripTest, ZonesAndGroupRulesComeBack)
{
    // groupAt(0) is the group the instrument already has, so no group() call is needed for it.
    SampleGroup& keys = *source.groupAt(0);
    keys.name = "Keys";
    SampleZone& plain = addZone(keys, "a.wav", 0, 59);
    plain.params.release = 100;
    SampleZone& rich = addZone(keys, "b.wav", 60, 80, 20, 100);
    ZoneParams& r = rich.params;
    r.rootNote = 67;
    r.loopMode = 2;
    r.sampleStart = 10;
    r.sampleEnd = 5000;
    r.loopStart = 1000;
    r.loopEnd = 4000;
    r.gain = -4.5f;
    r.pan = 0.25f;
    r.tune = -30.0f;
    r.attack = 12.0f;
    r.decay = 250.0f;
    r.sustain = -6.0f;
    r.release = 400.0f;
    r.staticPitch = 1;
    r.staticVel = 1;
    r.chokeCluster = 3;
    r.crossFade = 1;
    rich.validateRegion();
    addZone(keys, "a.wav", 81, 90).params.loopMode = 1;

    SampleGroup& release = group("Release");
    release.params.releaseTrigger = 1;
    addZone(release, "a.wav", 0, 127);
    SampleGroup& switchA = group("Switch A");
    switchA.params.selection = 2;
    switchA.params.keySwitch = 24;
    addZone(switchA, "a.wav", 36, 96);
    // Switch A is marked selected so the export can make it the default key switch, which is
    // checked at the end of the test.
    source.selectGroup(&switchA);
    SampleGroup& switchB = group("Switch B");
    switchB.params.selection = 2;
    switchB.params.keySwitch = 26;
    addZone(switchB, "b.wav", 36, 96);
    SampleGroup& cc = group("Pedal");
    cc.params.selection = 3;
    cc.params.ccNumber = 64;
    cc.params.ccRangeLow = 64;
    cc.params.ccRangeHigh = 127;
    addZone(cc, "a.wav", 0, 127);
    SampleGroup& channel = group("Channel 5");
    channel.params.selection = 1;
    channel.params.midiChannel = 4;
    addZone(channel, "a.wav", 0, 127);
    SampleGroup& robin = group("Robin");
    robin.params.overlap = 1;
    for (const char* s : { "a.wav", "b.wav", "a.wav" })
        addZone(robin, s, 40, 50).params.gain = (float) -robin.zoneCount();
    SampleGroup& random = group("Random");
    random.params.overlap = 3;
    random.params.output = 3;
    addZone(random, "a.wav", 40, 50);
    addZone(random, "b.wav", 40, 50);

    roundTrip();
    // Entries naming a group begin with group "…" (see the next test). Every group here must be
    // expressible without one.
    EXPECT_FALSE(reported(writer->report(), "group \"")) << writer->report().format();

    // The +1 accounts for the empty group that back starts with.
    ASSERT_EQ(back.groupCount(), 1 + source.groupCount());
    for (int g = 0; g < source.groupCount(); ++g)
    {
        const SampleGroup& a = *source.groupAt(g);
        const SampleGroup& b = *back.groupAt(g + 1);
        SCOPED_TRACE(a.name);
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.params.selection, a.params.selection);
        EXPECT_EQ(b.params.keySwitch, a.params.keySwitch);
        EXPECT_EQ(b.params.ccNumber, a.params.ccNumber);
        EXPECT_EQ(b.params.ccRangeLow, a.params.ccRangeLow);
        EXPECT_EQ(b.params.ccRangeHigh, a.params.ccRangeHigh);
        EXPECT_EQ(b.params.midiChannel, a.params.midiChannel);
        EXPECT_EQ(b.params.overlap, a.params.overlap);
        EXPECT_EQ(b.params.releaseTrigger, a.params.releaseTrigger);
        EXPECT_EQ(b.params.output, a.params.output);
        ASSERT_EQ(b.zoneCount(), a.zoneCount());
        for (int z = 0; z < a.zoneCount(); ++z)
        {
            SCOPED_TRACE(z);
            EXPECT_EQ(fs::path(b.zoneAt(z)->samplePath()).filename(), fs::path(a.zoneAt(z)->samplePath()).filename());
            expectSameZone(a.zoneAt(z)->params, b.zoneAt(z)->params);
        }
    }
    // The selected key switch is the default one; the other waits for its key.
    EXPECT_TRUE(back.isGroupSelected(back.groupAt(3)));
    EXPECT_FALSE(back.isGroupSelected(back.groupAt(4)));
}

TEST_F(SfzRoundTripTest, GroupSettingsAreFoldedIntoTheRegions)
{
    SampleGroup& g = *source.groupAt(0);
    g.params.gain = -3.0f;
    g.params.pan = 0.5f;
    g.params.tune = 1.0f;
    g.params.attack = 2.0f;
    g.params.release = 0.5f;
    g.params.sustain = 0.9f; // -3 dB on the zones' sustain
    g.params.keyLow = 50;
    g.params.velLow = 30;
    SampleZone& z = addZone(g, "a.wav", 40, 70);
    z.params.gain = -2.0f;
    z.params.pan = 0.75f;
    z.params.tune = 20.0f;
    z.params.attack = 10.0f;
    z.params.release = 300.0f;
    z.params.sustain = -1.0f;
    source.params.volume = -1.0f;

    roundTrip();
    // The worked sums are as follows. Gain: -2 + -3 + -1 = -6. Pan: 0.75 + 0.5 = 1.25, clamped to
    // 1. The group's tune of 1 moves the root from 60 to 59, while the zone's 20 stays in tune.
    // Attack: 10 × 2 = 20. Release: 300 × 0.5 = 150. Sustain: -1 plus the group's -3 dB gives -4.
    // The group's ranges lift keyLow to 50 and velLow to 30.
    const ZoneParams& b = back.groupAt(1)->zoneAt(0)->params;
    EXPECT_NEAR(b.gain, -6.0f, 1e-4); // zone, group and instrument volume
    EXPECT_NEAR(b.pan, 1.0f, 1e-4);   // clamped like the engine clamps the sum
    EXPECT_EQ(b.rootNote, 59);        // a semitone up
    EXPECT_NEAR(b.tune, 20.0f, 1e-3);
    EXPECT_NEAR(b.attack, 20.0f, 0.01);
    EXPECT_NEAR(b.release, 150.0f, 0.01);
    EXPECT_NEAR(b.sustain, -4.0f, 0.001);
    EXPECT_EQ(b.keyLow, 50);
    EXPECT_EQ(b.velLow, 30);
}

TEST_F(SfzRoundTripTest, WhatSfzCannotExpressIsReported)
{
    SampleGroup& g = *source.groupAt(0);
    addZone(g, "a.wav", 0, 127);
    SampleGroup& program = group("Program");
    program.params.selection = 4;
    addZone(program, "a.wav", 0, 127);
    SampleGroup& off = group("Off");
    off.params.disabled = 1;
    addZone(off, "a.wav", 0, 127);
    SampleGroup& robin = group("Robin");
    robin.params.overlap = 2;
    addZone(robin, "a.wav", 0, 127);
    // These are instrument settings with no SFZ form. They are expected in the report as "effects"
    // and "voice mode".
    source.params.reverbOn = 1;
    source.params.voiceMode = 1;

    SfzWriter w(source);
    ASSERT_TRUE(w.write(dir.file("out/inst.sfz")));
    for (const char* fragment : { "group \"Program\": selection by program change", "group \"Off\": disabled group",
                                  "group \"Robin\": Random Robin", "effects", "voice mode" })
        EXPECT_TRUE(reported(w.report(), fragment)) << fragment << "\n" << w.report().format();
    EXPECT_EQ(w.report().groupsCreated, 3);
}

TEST_F(SfzRoundTripTest, SamplesAreReferencedRelativelyOrCopied)
{
    addZone(*source.groupAt(0), "a.wav", 0, 60);
    addZone(*source.groupAt(0), "a.wav", 61, 127);
    SfzWriter w(source);
    ASSERT_TRUE(w.write(dir.file("out/inst.sfz")));
    SfzReader reader;
    ASSERT_TRUE(reader.read(dir.file("out/inst.sfz")));
    ASSERT_EQ(reader.document().regions.size(), 2u);
    // The reference is relative to out/, where the .sfz lives, so the sample is reached through
    // "../samples/".
    EXPECT_EQ(reader.document().regions[0].find("sample")->value, "../samples/a.wav");

    SfzWriter::Options copy;
    copy.copySamplesDir = dir.file("out/copied");
    SfzWriter c(source);
    ASSERT_TRUE(c.write(dir.file("out/inst.sfz"), copy));
    // Both zones use a.wav, which is copied once and then referenced as copied/a.wav, relative to
    // out/.
    EXPECT_EQ(c.report().samplesWritten, 1); // one file, shared by two regions
    ASSERT_TRUE(reader.read(dir.file("out/inst.sfz")));
    EXPECT_EQ(reader.document().regions[1].find("sample")->value, "copied/a.wav");
    EXPECT_TRUE(fs::exists(dir.path() / "out" / "copied" / "a.wav"));
}

// Libraries name folders and samples in any script; on Windows a path made
// from narrow text would go through the ANSI code page and miss the file.
TEST_F(SfzRoundTripTest, NamesOutsideAsciiAreReferencedCopiedAndFoundAgain)
{
    const std::string folder = "Flügel 音", sample = "C3 ピアノ \xF0\x9F\x8E\xB9.wav";
    // Paths go in through pathFromUtf8 and come out through testsupport::utf8, so the names stay
    // UTF-8 both ways.
    const fs::path sampleFile = dir.path() / platform::pathFromUtf8(folder) / platform::pathFromUtf8(sample);
    const std::string samplePath = testsupport::utf8(sampleFile);
    writeTone(sampleFile, 4000, 441.0);
    auto zone = source.createZone(samplePath, 0, 127, 0, 127, 60);
    ASSERT_NE(zone, nullptr);
    source.groupAt(0)->addZone(std::move(zone));

    const std::string sfz = dir.file("Bibliothèque/inst é.sfz");
    SfzWriter w(source);
    ASSERT_TRUE(w.write(sfz)) << w.report().error;
    SfzReader reader;
    ASSERT_TRUE(reader.read(sfz)) << reader.error();
    ASSERT_EQ(reader.document().regions.size(), 1u);
    // The .sfz sits in Bibliothèque, so the UTF-8 reference climbs one folder with "../" before
    // naming the sample's folder.
    EXPECT_EQ(reader.document().regions[0].find("sample")->value, "../" + folder + "/" + sample);
    SfzImporter importer(back);
    ASSERT_TRUE(importer.import(sfz)) << importer.report().error;
    ASSERT_TRUE(importer.report().complete()) << importer.report().format();
    ASSERT_EQ(back.groupAt(1)->zoneCount(), 1);
    // The importer must resolve the reference back to exactly the UTF-8 path the zone was created
    // with.
    EXPECT_EQ(back.groupAt(1)->zoneAt(0)->samplePath(), samplePath);

    SfzWriter::Options copy;
    copy.copySamplesDir = dir.file("Bibliothèque/Kopien ß");
    SfzWriter c(source);
    ASSERT_TRUE(c.write(sfz, copy)) << c.report().error;
    EXPECT_EQ(c.report().samplesWritten, 1);
    ASSERT_TRUE(reader.read(sfz)) << reader.error();
    EXPECT_EQ(reader.document().regions[0].find("sample")->value, "Kopien ß/" + sample);
}

TEST_F(SfzRoundTripTest, EmbeddedSamplesOfAnExportAreWrittenOutAsWav)
{
    source.params.precision = 1;
    addZone(*source.groupAt(0), "a.wav", 0, 60);
    addZone(*source.groupAt(0), "b.wav", 61, 127);
    ASSERT_TRUE(source.save(dir.file("inst.qve"), true));

    ExportedInstrumentReader exported;
    MInstrument loaded;
    ASSERT_TRUE(exported.load(loaded, dir.file("inst.qve"))) << exported.error();
    SfzWriter w(loaded);
    ASSERT_TRUE(w.write(dir.file("out/inst.sfz"))) << w.report().error;
    // Both samples are written into "inst samples" beside out/inst.sfz, under the names of their
    // original files.
    EXPECT_EQ(w.report().samplesWritten, 2);
    EXPECT_TRUE(fs::exists(dir.path() / "out" / "inst samples" / "a.wav"));

    MInstrument again;
    SfzImporter i(again);
    ASSERT_TRUE(i.import(dir.file("out/inst.sfz")));
    ASSERT_TRUE(i.report().complete()) << i.report().format();
    ASSERT_EQ(again.groupAt(1)->zoneCount(), 2);
    for (int z = 0; z < 2; ++z)
    {
        MSoundFile* a = source.groupAt(0)->zoneAt(z)->source();
        MSoundFile* b = again.groupAt(1)->zoneAt(z)->source();
        ASSERT_EQ(b->frameCount(), a->frameCount());
        std::vector<int16_t> fa((size_t) a->frameCount()), fb((size_t) b->frameCount());
        // Each file is reopened and sought to frame 0 so both reads cover every frame from the
        // start. The 16-bit frames must be identical.
        a->reopen();
        a->seek(0);
        a->read16(fa.data(), a->frameCount());
        b->reopen();
        b->seek(0);
        b->read16(fb.data(), b->frameCount());
        EXPECT_EQ(fa, fb) << "zone " << z;
    }
}

TEST_F(SfzRoundTripTest, AnImportedExsInstrumentExportsAndReadsBackWithTheSameZones)
{
    const fs::path fixtures = testsupport::fixturesDir();
    // The test is skipped when the shared fixtures folder or its EXS file is not present.
    if (fixtures.empty() || !fs::exists(fixtures / "exs" / "romplayer" / "TX LoTine81z.exs"))
        GTEST_SKIP() << "shared fixtures absent";
    // The fixtures store absolute paths of another machine: answer with the file beside them.
    struct Locate : QVEDelegate
    {
        fs::path folder;
        bool loadingSample(float, const char*, const char*) override { return true; }
        void savingSample(float, const char*, const char*) override {}
        void groupSelectionChanged() override {}
        void parametersChanged() override {}
        void locateSample(const char* path, char* replacement) override
        {
            std::string p(path);
            const std::string found = (folder / p.substr(p.find_last_of("/\\") + 1)).string();
            if (p.empty() || !fs::exists(found) || found.size() >= kLocateBufferSize)
                return;
            std::memcpy(replacement, found.c_str(), found.size() + 1);
        }
    };
    const std::pair<const char*, const char*> instruments[] = {
        { "romplayer/TX LoTine81z.exs", "romplayer/samples" },
        { "cookbook/drumSimp.exs", "cookbook" },
        { "cookbook/square.exs", "cookbook" },
    };
    for (const auto& [file, samples] : instruments)
    {
        SCOPED_TRACE(file);
        Locate locate;
        locate.folder = fixtures / "exs" / samples;
        MInstrument exs;
        exs.setDelegate(&locate);
        ExsImporter exsImporter(exs);
        ASSERT_TRUE(exsImporter.import((fixtures / "exs" / file).string()));
        // The delegate is cleared because locate lives only for this iteration.
        exs.setDelegate(nullptr);
        // Removing it lets exs groups line up with the imported groups starting at index 1.
        exs.deleteGroup(exs.groupAt(0)); // the new instrument's empty group
        int zones = 0;
        for (int g = 0; g < exs.groupCount(); ++g)
            zones += exs.groupAt(g)->zoneCount();
        ASSERT_GT(zones, 0);

        SfzWriter w(exs);
        ASSERT_TRUE(w.write(dir.file("exs/inst.sfz"))) << w.report().error;
        MInstrument sfz;
        SfzImporter i(sfz);
        ASSERT_TRUE(i.import(dir.file("exs/inst.sfz")));
        EXPECT_TRUE(i.report().complete()) << i.report().format();

        // Zones come back in order, group by group (empty groups are not written).
        std::vector<const SampleZone*> before, after;
        for (int g = 0; g < exs.groupCount(); ++g)
            for (int z = 0; z < exs.groupAt(g)->zoneCount(); ++z)
                before.push_back(exs.groupAt(g)->zoneAt(z));
        // Index 0 is skipped because it is sfz's own empty group.
        for (int g = 1; g < sfz.groupCount(); ++g)
            for (int z = 0; z < sfz.groupAt(g)->zoneCount(); ++z)
                after.push_back(sfz.groupAt(g)->zoneAt(z));
        ASSERT_EQ(after.size(), before.size());
        for (size_t z = 0; z < before.size(); ++z)
        {
            SCOPED_TRACE(z);
            ZoneParams expected = before[z]->params;
            // Group ranges, gains and pans are folded into the regions.
            const GroupParams& g = before[z]->group()->params;
            expected.keyLow = std::max(expected.keyLow, g.keyLow);
            expected.keyHigh = std::min(expected.keyHigh, g.keyHigh);
            expected.velLow = std::max(expected.velLow, g.velLow);
            expected.velHigh = std::min(expected.velHigh, g.velHigh);
            // Gains are summed and clamped to the range -30 to 12 dB. For example, a zone at -20
            // in a group at -15 gives -35, which comes back as -30.
            expected.gain = std::clamp(expected.gain + g.gain, -30.0f, 12.0f);
            expectSameZone(expected, after[z]->params);
            EXPECT_EQ(fs::path(after[z]->samplePath()).filename(), fs::path(before[z]->samplePath()).filename());
        }
    }
}
