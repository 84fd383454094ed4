// Mapping SFZ regions into groups and zones: each mapped opcode, the group
// rules that split one SFZ group into several of ours, the report, and what
// happens to an incomplete import.

#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"
#include "model/SfzImporter.h"
#include "model/sfz/SfzTestFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace sfztest;

namespace
{
// An empty where accepts an entry from any location; otherwise the location must equal where
// exactly, such as "lib.sfz:1".
bool reported(const SfzReport& report, const std::string& where, const std::string& fragment)
{
    for (const auto& e : report.entries())
        if ((where.empty() || e.where == where) && e.text.find(fragment) != std::string::npos)
            return true;
    return false;
}

class SfzImportTest : public ::testing::Test
{
protected:
    // The tone has 4410 frames. The root 64 and the loop 200-3000 are what pitch_keycenter=sample
    // and the case without opcodes read back from it.
    void SetUp() override { writeTone(dir.path() / "lib" / "s.wav", 4410, 441.0, 0.5, 64, { 200, 3000 }); }

    // Imports the text as lib/lib.sfz into a fresh instrument.
    bool import(const std::string& text, SfzImporter::Options options = {})
    {
        writeText(dir.path() / "lib" / "lib.sfz", text);
        // A new importer on every call, so report() covers only this import.
        importer = std::make_unique<SfzImporter>(instrument);
        return importer->import(dir.file("lib/lib.sfz"), options);
    }
    SampleGroup& imported(int i) { return *instrument.groupAt(1 + i); } // after the new instrument's own group
    const SfzReport& report() { return importer->report(); }

    testsupport::TempDir dir;
    MInstrument instrument;
    std::unique_ptr<SfzImporter> importer;
};
} // namespace

TEST_F(SfzImportTest, EachMappedOpcode)
{
    // where is "lib.sfz:1" unless a case gives its own; the single case that gives "" accepts its
    // message at any location.
    struct Case
    {
        const char* opcodes;
        std::function<void(const SampleGroup&, const ZoneParams&, const MInstrument&)> check;
        const char* reportFragment; // expected on line 1 of lib.sfz, or null for a clean import
        const char* where = "lib.sfz:1";
    };
    // A tolerance for decibel values such as 20 log10(0.5) ≈ -6.02.
    const auto near = [](double a, double b) { return std::abs(a - b) < 0.01; };
    // Note names put d4 at 62, so c3 is 48. loop_end=1099 is stored as 1100. Envelope times in
    // seconds become milliseconds, and 50 percent for sustain or amplitude becomes about -6.02 dB.
    // tune=-150 becomes root 61 with tune -50: one whole semitone moves into the root note and the
    // rest stays in cents. transpose=2 lowers the root to 58. lochan=3 gives midiChannel 2.
    // cutoff=1000 gives (1000 - 20) / (20000 - 20).
    const Case cases[] = {
        { "lokey=c3 hikey=62", [](auto&, auto& z, auto&) { EXPECT_EQ(z.keyLow, 48); EXPECT_EQ(z.keyHigh, 62); EXPECT_EQ(z.rootNote, 60); }, nullptr },
        { "key=d4", [](auto&, auto& z, auto&) { EXPECT_EQ(z.keyLow, 62); EXPECT_EQ(z.keyHigh, 62); EXPECT_EQ(z.rootNote, 62); }, nullptr },
        { "pitch_keycenter=a3", [](auto&, auto& z, auto&) { EXPECT_EQ(z.rootNote, 57); }, nullptr },
        { "pitch_keycenter=sample", [](auto&, auto& z, auto&) { EXPECT_EQ(z.rootNote, 64); }, nullptr },
        { "lovel=10 hivel=90", [](auto&, auto& z, auto&) { EXPECT_EQ(z.velLow, 10); EXPECT_EQ(z.velHigh, 90); }, nullptr },
        { "offset=100 end=999", [](auto&, auto& z, auto&) { EXPECT_EQ(z.sampleStart, 100); EXPECT_EQ(z.sampleEnd, 999); }, nullptr },
        { "", [](auto&, auto& z, auto&) { // the file's own loop when the region names none
              // sampleEnd 4409 is the last frame of the 4410-frame tone.
              EXPECT_EQ(z.loopMode, 2); EXPECT_EQ(z.loopStart, 200); EXPECT_EQ(z.loopEnd, 3000); EXPECT_EQ(z.sampleEnd, 4409); }, nullptr },
        { "loop_mode=loop_continuous loop_start=100 loop_end=1099",
          [](auto&, auto& z, auto&) { EXPECT_EQ(z.loopMode, 2); EXPECT_EQ(z.loopStart, 100); EXPECT_EQ(z.loopEnd, 1100); }, nullptr },
        { "loop_mode=no_loop", [](auto&, auto& z, auto&) { EXPECT_EQ(z.loopMode, 0); }, nullptr },
        { "loop_mode=one_shot", [](auto&, auto& z, auto&) { EXPECT_EQ(z.loopMode, 1); }, nullptr },
        { "loop_mode=loop_sustain", [](auto&, auto& z, auto&) { EXPECT_EQ(z.loopMode, 2); }, "loops on through the release" },
        { "loop_crossfade=0.2", [](auto&, auto& z, auto&) { EXPECT_EQ(z.crossFade, 2); }, nullptr },
        { "ampeg_attack=0.5 ampeg_decay=1 ampeg_sustain=50 ampeg_release=2",
          [&](auto&, auto& z, auto&) { EXPECT_FLOAT_EQ(z.attack, 500); EXPECT_FLOAT_EQ(z.decay, 1000);
                                       EXPECT_TRUE(near(z.sustain, -6.02)); EXPECT_FLOAT_EQ(z.release, 2000); }, nullptr },
        { "ampeg_sustain=0", [](auto&, auto& z, auto&) { EXPECT_FLOAT_EQ(z.sustain, -30); }, "lowest sustain level" },
        { "ampeg_attack=20", [](auto&, auto& z, auto&) { EXPECT_FLOAT_EQ(z.attack, 10000); }, "clamped to 10000 ms" },
        { "volume=-6", [](auto&, auto& z, auto&) { EXPECT_FLOAT_EQ(z.gain, -6); }, nullptr },
        { "volume=20", [](auto&, auto& z, auto&) { EXPECT_FLOAT_EQ(z.gain, 12); }, "clamped" },
        { "amplitude=50", [&](auto&, auto& z, auto&) { EXPECT_TRUE(near(z.gain, -6.02)); }, nullptr },
        { "pan=-50", [](auto&, auto& z, auto&) { EXPECT_FLOAT_EQ(z.pan, -0.5f); }, nullptr },
        { "tune=25", [](auto&, auto& z, auto&) { EXPECT_FLOAT_EQ(z.tune, 25); EXPECT_EQ(z.rootNote, 60); }, nullptr },
        { "transpose=2", [](auto&, auto& z, auto&) { EXPECT_FLOAT_EQ(z.tune, 0); EXPECT_EQ(z.rootNote, 58); }, nullptr },
        { "tune=-150", [](auto&, auto& z, auto&) { EXPECT_FLOAT_EQ(z.tune, -50); EXPECT_EQ(z.rootNote, 61); }, nullptr },
        { "pitch_keytrack=0", [](auto&, auto& z, auto&) { EXPECT_EQ(z.staticPitch, 1); }, nullptr },
        { "pitch_keytrack=50", [](auto&, auto& z, auto&) { EXPECT_EQ(z.staticPitch, 0); }, "only 0 and 100" },
        { "amp_veltrack=0", [](auto&, auto& z, auto&) { EXPECT_EQ(z.staticVel, 1); }, nullptr },
        { "group=4 off_by=4", [](auto&, auto& z, auto&) { EXPECT_EQ(z.chokeCluster, 4); }, nullptr },
        { "group=4", [](auto&, auto& z, auto&) { EXPECT_EQ(z.chokeCluster, 0); }, nullptr },
        { "trigger=release", [](auto& g, auto&, auto&) { EXPECT_EQ(g.params.releaseTrigger, 1); }, nullptr },
        { "trigger=legato", [](auto& g, auto&, auto&) { EXPECT_EQ(g.params.releaseTrigger, 0); }, "every note-on" },
        { "sw_lokey=c1 sw_hikey=e1 sw_last=d1 lokey=40",
          [](auto& g, auto&, auto&) { EXPECT_EQ(g.params.selection, 2); EXPECT_EQ(g.params.keySwitch, 26); }, nullptr },
        { "sw_lokey=c1 sw_hikey=e1 sw_last=d1", [](auto&, auto&, auto&) {}, "key switches 24-28 also play", "" },
        { "locc64=64 hicc64=127",
          [](auto& g, auto&, auto&) { EXPECT_EQ(g.params.selection, 3); EXPECT_EQ(g.params.ccNumber, 64);
                                      EXPECT_EQ(g.params.ccRangeLow, 64); EXPECT_EQ(g.params.ccRangeHigh, 127); }, nullptr },
        { "sw_last=24 locc1=10", [](auto& g, auto&, auto&) { EXPECT_EQ(g.params.selection, 2); }, "one key switch or one controller" },
        { "lochan=3 hichan=3", [](auto& g, auto&, auto&) { EXPECT_EQ(g.params.selection, 1); EXPECT_EQ(g.params.midiChannel, 2); }, nullptr },
        { "lochan=3 hichan=5", [](auto& g, auto&, auto&) { EXPECT_EQ(g.params.selection, 0); }, "channel range 3-5" },
        { "lochan=2 hichan=1e30", [](auto& g, auto&, auto&) { EXPECT_EQ(g.params.selection, 0); }, "channel range 2-2147483647" },
        { "lorand=0 hirand=0.5", [](auto& g, auto&, auto&) { EXPECT_EQ(g.params.overlap, 3); }, nullptr },
        { "seq_length=2 seq_position=1", [](auto& g, auto&, auto&) { EXPECT_EQ(g.params.overlap, 1); }, nullptr },
        { "output=2", [](auto& g, auto&, auto&) { EXPECT_EQ(g.params.output, 2); }, nullptr },
        { "fil_type=hpf_2p cutoff=1000",
          [](auto&, auto&, auto& inst) { EXPECT_EQ(inst.params.filterType, 2);
                                          EXPECT_NEAR(inst.params.filterCutoff, 980.0 / 19980.0, 1e-6); }, nullptr },
        { "fil_type=bpf_2p cutoff=1000", [](auto&, auto&, auto& inst) { EXPECT_EQ(inst.params.filterType, 0); }, "filter not carried over" },
        { "ampeg_hold=0.2", [](auto&, auto&, auto&) {}, "ampeg_hold=0.2 not carried over" },
        { "ampeg_hold=0 resonance=0", [](auto&, auto&, auto&) {}, nullptr }, // defaults change nothing
        { "lokey=x1", [](auto&, auto& z, auto&) { EXPECT_EQ(z.keyLow, 0); }, "not a key" },
    };
    // Each case imports into its own fresh instrument and importer, so no zones or report entries
    // carry over from the case before it.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.opcodes);
        MInstrument fresh;
        writeText(dir.path() / "lib" / "lib.sfz", std::string("<region> sample=s.wav ") + c.opcodes + "\n");
        SfzImporter one(fresh);
        ASSERT_TRUE(one.import(dir.file("lib/lib.sfz")));
        // Two groups: the instrument's own, plus the one the region made.
        ASSERT_EQ(fresh.groupCount(), 2);
        ASSERT_EQ(fresh.groupAt(1)->zoneCount(), 1);
        c.check(*fresh.groupAt(1), fresh.groupAt(1)->zoneAt(0)->params, fresh);
        // Without an expected fragment the report must be empty, so an unexpected warning fails
        // the case too.
        if (c.reportFragment != nullptr)
            EXPECT_TRUE(reported(one.report(), c.where, c.reportFragment)) << one.report().format();
        else
            EXPECT_TRUE(one.report().entries().empty()) << one.report().format();
    }
}

TEST_F(SfzImportTest, OneSfzGroupBecomesSeveralOfOursWhenItsRegionsFollowDifferentRules)
{
    ASSERT_TRUE(import("<group> group_label=Piano\n"
                       "<region> sample=s.wav key=60\n"
                       "<region> sample=s.wav key=61 trigger=release\n"
                       "<region> sample=s.wav key=62\n"
                       "<group>\n"
                       "<region> sample=s.wav key=70 sw_last=24\n"
                       "<region> sample=s.wav key=70 sw_last=25\n"));
    ASSERT_EQ(instrument.groupCount(), 1 + 4);
    EXPECT_EQ(imported(0).name, "Piano");
    EXPECT_EQ(imported(0).zoneCount(), 2);
    EXPECT_EQ(imported(1).name, "Piano release");
    EXPECT_EQ(imported(1).params.releaseTrigger, 1);
    EXPECT_EQ(imported(2).name, "lib #2 switch 24");
    EXPECT_EQ(imported(3).name, "lib #2 switch 25");
    EXPECT_TRUE(reported(report(), "lib.sfz:1", "needs 2 of our groups"));
    EXPECT_TRUE(reported(report(), "lib.sfz:5", "needs 2 of our groups"));
    // 4 groups and 5 zones: every region became a zone.
    EXPECT_EQ(report().groupsCreated, 4);
    EXPECT_EQ(report().zonesCreated, 5);
}

TEST_F(SfzImportTest, RoundRobinPositionOneSoundsFirst)
{
    // The engine plays the zone after the last one picked, starting after index 0.
    ASSERT_TRUE(import("<group> seq_length=3\n"
                       "<region> sample=s.wav key=60 seq_position=2 volume=-2\n"
                       "<region> sample=s.wav key=60 seq_position=3 volume=-3\n"
                       "<region> sample=s.wav key=60 seq_position=1 volume=-1\n"));
    // The gains mark the positions. The order -3, -1, -2 puts position 3 at index 0 and position 1
    // at index 1.
    const SampleGroup& g = imported(0);
    ASSERT_EQ(g.zoneCount(), 3);
    EXPECT_EQ(g.params.overlap, 1);
    EXPECT_FLOAT_EQ(g.zoneAt(0)->params.gain, -3); // the last position first
    EXPECT_FLOAT_EQ(g.zoneAt(1)->params.gain, -1);
    EXPECT_FLOAT_EQ(g.zoneAt(2)->params.gain, -2);
}

TEST_F(SfzImportTest, ControlSettingsAndInitialSelection)
{
    ASSERT_TRUE(import("<control> default_path=sub/ octave_offset=1 set_cc64=100 label_cc1=Mod\n"
                       "<region> sample=t.wav key=c3\n"
                       "<group> sw_default=24\n"
                       "<region> sample=t.wav sw_last=24 key=c4\n"
                       "<group> sw_default=24\n"
                       "<region> sample=t.wav sw_last=26 key=c4\n"
                       "<region> sample=t.wav locc64=64 hicc64=127 key=c5\n"
                       "<region> sample=t.wav locc64=0 hicc64=63 key=c5\n"));
    // default_path was missing: every sample is reported missing.
    EXPECT_EQ(report().missingSamples, 5);
    // With t.wav written where default_path points, the same text imports again into a fresh
    // instrument.
    writeTone(dir.path() / "lib" / "sub" / "t.wav", 1000, 441.0);
    MInstrument fresh;
    SfzImporter again(fresh);
    ASSERT_TRUE(again.import(dir.file("lib/lib.sfz")));
    // Five groups of ours: the ungrouped region, one for each of sw_last 24 and 26, and one for
    // each of the two controller ranges.
    ASSERT_EQ(fresh.groupCount(), 1 + 5);
    // key=c3 is 48 without the offset; one octave up makes it 60.
    EXPECT_EQ(fresh.groupAt(1)->zoneAt(0)->params.keyLow, 60); // octave_offset=1 moves note names and numbers
    EXPECT_TRUE(fresh.isGroupSelected(fresh.groupAt(1)));
    EXPECT_TRUE(fresh.isGroupSelected(fresh.groupAt(2)));  // sw_default
    EXPECT_FALSE(fresh.isGroupSelected(fresh.groupAt(3)));
    EXPECT_TRUE(fresh.isGroupSelected(fresh.groupAt(4)));  // set_cc64=100 lies in 64-127
    EXPECT_FALSE(fresh.isGroupSelected(fresh.groupAt(5)));
    EXPECT_TRUE(reported(again.report(), "lib.sfz:1", "label_cc1=Mod not carried over"));
}

TEST_F(SfzImportTest, ExclusiveGroupsLinkedByOffByShareAChokeCluster)
{
    ASSERT_TRUE(import("<region> sample=s.wav key=42 group=2\n"           // closed hi-hat
                       "<region> sample=s.wav key=46 group=3 off_by=2\n"  // open, stopped by closed
                       "<region> sample=s.wav key=50 group=7 off_by=7\n"  // self-choking
                       "<region> sample=s.wav key=52 group=9\n"));        // no choke at all
    const SampleGroup& g = imported(0);
    ASSERT_EQ(g.zoneCount(), 4);
    // group=3 has off_by=2, so exclusive groups 2 and 3 share cluster 2. Group 7 stops itself, and
    // group 9, which no off_by names, gets no cluster.
    EXPECT_EQ(g.zoneAt(0)->params.chokeCluster, 2);
    EXPECT_EQ(g.zoneAt(1)->params.chokeCluster, 2);
    EXPECT_EQ(g.zoneAt(2)->params.chokeCluster, 7);
    EXPECT_EQ(g.zoneAt(3)->params.chokeCluster, 0);
    EXPECT_TRUE(reported(report(), "", "exclusive groups 2, 3 became choke cluster 2"));
}

TEST_F(SfzImportTest, FiltersThatDifferBetweenRegionsAreReportedNotApplied)
{
    // The two regions ask for different cutoffs, and the filter is a single instrument setting, so
    // neither cutoff is applied.
    ASSERT_TRUE(import("<region> sample=s.wav key=60 cutoff=500\n<region> sample=s.wav key=61 cutoff=800\n"));
    EXPECT_EQ(instrument.params.filterType, 0);
    EXPECT_TRUE(reported(report(), "", "filters differ"));
}

TEST_F(SfzImportTest, SkippedRegionsAreListedWithTheirLine)
{
    // Four regions are skipped, each for a different reason: a built-in generator, no sample,
    // end=0, and lokey above hikey. Only the last region makes a zone.
    ASSERT_TRUE(import("<region> sample=*sine key=60\n"
                       "<region> key=61\n"
                       "<region> sample=s.wav end=0\n"
                       "<region> sample=s.wav lokey=70 hikey=60\n"
                       "<region> sample=s.wav key=62\n"));
    EXPECT_EQ(report().regionsSkipped, 4);
    EXPECT_EQ(report().zonesCreated, 1);
    EXPECT_TRUE(reported(report(), "lib.sfz:1", "built-in generators"));
    EXPECT_TRUE(reported(report(), "lib.sfz:2", "without a sample"));
    EXPECT_TRUE(reported(report(), "lib.sfz:3", "silent"));
    EXPECT_TRUE(reported(report(), "lib.sfz:4", "empty range"));
    EXPECT_TRUE(report().complete()); // skipped by design, not lost
}

TEST_F(SfzImportTest, AStoppedReadAppendsNothingUnlessPartialIsAllowed)
{
    const std::string text = "<region> sample=s.wav key=60\n#include \"lib.sfz\"\n";
    EXPECT_FALSE(import(text));
    // Without allowPartial nothing is appended, and only the instrument's own group remains.
    EXPECT_EQ(instrument.groupCount(), 1);
    EXPECT_NE(report().error.find("lib.sfz:2"), std::string::npos) << report().error;
    EXPECT_FALSE(report().complete());

    SfzImporter::Options partial;
    partial.allowPartial = true;
    // With allowPartial the region read before the stop is kept, but the report still marks the
    // import as incomplete.
    EXPECT_TRUE(import(text, partial));
    ASSERT_EQ(instrument.groupCount(), 2);
    EXPECT_EQ(instrument.groupAt(1)->zoneCount(), 1);
    EXPECT_FALSE(report().complete());
    EXPECT_TRUE(reported(report(), "", "reading stopped"));
}

TEST_F(SfzImportTest, MissingSamplesAreCountedAndListed)
{
    // gone.wav does not exist, so its region is dropped, and the s.wav region becomes the only
    // zone.
    ASSERT_TRUE(import("<region> sample=gone.wav key=60\n<region> sample=s.wav key=61\n"));
    EXPECT_EQ(report().missingSamples, 1);
    EXPECT_FALSE(report().complete());
    EXPECT_TRUE(reported(report(), "lib.sfz:1", "sample not found"));
    ASSERT_EQ(instrument.groupCount(), 2);
    EXPECT_EQ(instrument.groupAt(1)->zoneCount(), 1);
}

TEST_F(SfzImportTest, NumbersFarBeyondAnyRangeAreClampedBeforeConversion)
{
    // Beyond the integer types: converting such a value unclamped is undefined
    // (the sanitizer build reports it); the region maps as with large values.
    ASSERT_TRUE(import("<region> sample=s.wav key=60 offset=1e30 end=1e30 loop_start=1e30 loop_end=1e31 "
                       "tune=-1e30 group=1e30 off_by=-1e30\n"
                       "<region> sample=s.wav key=61 end=2e25 transpose=9e40\n"));
    // Starting at 1 skips the instrument's own group. Every imported zone must start at or after 0
    // and before its end, end within the 4410-frame tone, and keep its root note in 0..127.
    for (int g = 1; g < instrument.groupCount(); ++g)
        for (int z = 0; z < instrument.groupAt(g)->zoneCount(); ++z)
        {
            const SampleZone& zone = *instrument.groupAt(g)->zoneAt(z);
            EXPECT_GE(zone.params.sampleStart, 0);
            EXPECT_LT(zone.params.sampleStart, zone.params.sampleEnd);
            EXPECT_LE(zone.params.sampleEnd, 4409);
            EXPECT_GE(zone.params.rootNote, 0);
            EXPECT_LE(zone.params.rootNote, 127);
        }
    // Only one zone is required, not one per region.
    EXPECT_GE(report().zonesCreated, 1);
}
