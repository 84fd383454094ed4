// Placing files by their names and sounds: roots, key and velocity ranges,
// round-robin order, and what decided each root.

#include "model/AutoMapping.h"
#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"
#include "support/TestSupport.h"
#include "support/ToneMaker.h"
#include "support/WavWriter.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
// Builds a row as if its name had given the root; a negative root marks no root source. The path
// is only a label such as n60, and velocity and robin stand for name tokens.
AutoMapRow named(int root, std::optional<int> velocity = std::nullopt, std::optional<int> robin = std::nullopt)
{
    AutoMapRow row;
    row.path = "n" + std::to_string(root);
    row.rootNote = root;
    row.rootFrom = root >= 0 ? RootSource::name : RootSource::none;
    row.name.velocityValue = velocity;
    row.name.roundRobin = robin;
    return row;
}

// One planned row's key and velocity bounds, compared whole so a failure prints every value
// through the printer below.
struct Range
{
    int keyLow, keyHigh, velLow, velHigh;
    bool operator==(const Range&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Range& r)
{
    return o << "keys " << r.keyLow << "-" << r.keyHigh << " vels " << r.velLow << "-" << r.velHigh;
}

// Kept in plan.rows order, which follows the input rows rather than pitch.
std::vector<Range> ranges(const AutoMapPlan& plan)
{
    std::vector<Range> out;
    for (const auto& r : plan.rows)
        out.push_back({ r.keyLow, r.keyHigh, r.velLow, r.velHigh });
    return out;
}
} // namespace

TEST(AutoMapping, RootsReachHalfwayToTheirNeighboursAndOutToTheBounds)
{
    AutoMapOptions options;
    const std::vector<AutoMapRow> rows { named(64), named(48), named(72), named(60) };
    // Sorted, the roots are 48, 60, 64, 72; each pair splits at its floored midpoint, which the
    // lower root keeps: (48+60)/2 = 54 gives 0-54 and 55-62, (60+64)/2 = 62, (64+72)/2 = 68.
    EXPECT_EQ(ranges(AutoMapping::placeRows(rows, options)),
              std::vector<Range>({ { 63, 68, 0, 127 }, { 0, 54, 0, 127 }, { 69, 127, 0, 127 }, { 55, 62, 0, 127 } }));

    // Narrower bounds; a root outside them still lies in its own range.
    options.lowKey = 50, options.highKey = 70;
    // With bounds 50-70, 48 still starts at its root and 76 ends at its root; 60 and 76 split at
    // 68.
    EXPECT_EQ(ranges(AutoMapping::placeRows({ named(48), named(60), named(76) }, options)),
              std::vector<Range>({ { 48, 54, 0, 127 }, { 55, 68, 0, 127 }, { 69, 76, 0, 127 } }));

    // Neighbours a key apart, and each note alone by choice.
    options = {};
    // (60+61)/2 floors to 60, so the lower note ends on its own root.
    EXPECT_EQ(ranges(AutoMapping::placeRows({ named(60), named(61) }, options)),
              std::vector<Range>({ { 0, 60, 0, 127 }, { 61, 127, 0, 127 } }));
    options.halfwayRanges = false;
    // Without halfway ranges each root covers only its own key.
    EXPECT_EQ(ranges(AutoMapping::placeRows({ named(60), named(64) }, options)),
              std::vector<Range>({ { 60, 60, 0, 127 }, { 64, 64, 0, 127 } }));
}

TEST(AutoMapping, VelocityLayersSplitTheRangeInOrderAndEachLayerSpansTheKeys)
{
    AutoMapOptions options;
    // Layer values as the names gave them (80 < 100 < 127): order is what counts.
    // The loud layer has only C3 and C4, the soft ones all three notes.
    const std::vector<AutoMapRow> rows { named(60, 127), named(72, 127), named(60, 80), named(66, 80), named(72, 80),
                                         named(60, 100), named(66, 100), named(72, 100) };
    // Three distinct values make three layers, and 0-127 is cut into 0-41, 42-83 and 84-127, the
    // loudest taking the extra values. Keys split within each layer: the loud layer's 60 and 72
    // meet at 66, the other layers' 60, 66 and 72 at 63 and 69.
    const AutoMapPlan plan = AutoMapping::placeRows(rows, options);
    EXPECT_EQ(plan.velocityLayers, 3);
    EXPECT_EQ(ranges(plan), std::vector<Range>({ { 0, 66, 84, 127 }, { 67, 127, 84, 127 }, { 0, 63, 0, 41 }, { 64, 69, 0, 41 },
                                                  { 70, 127, 0, 41 }, { 0, 63, 42, 83 }, { 64, 69, 42, 83 },
                                                  { 70, 127, 42, 83 } }));
    // Layers count from zero at the softest, so the value 127 is layer 2.
    EXPECT_EQ(plan.rows[0].velocityLayer, 2);

    // Inside the manual velocity range; a file without a velocity token spans it.
    options.lowVelocity = 20, options.highVelocity = 99;
    // The 80 values from 20 to 99 split into 20-59 and 60-99; each of these rows is alone in its
    // layer, so each spans every key.
    const AutoMapPlan bounded = AutoMapping::placeRows({ named(60, 1), named(60, 2), named(62) }, options);
    EXPECT_EQ(ranges(bounded), std::vector<Range>({ { 0, 127, 20, 59 }, { 0, 127, 60, 99 }, { 0, 127, 20, 99 } }));
}

TEST(AutoMapping, RoundRobinsFollowEachOtherInTheirCellAndUnplacedFilesComeLast)
{
    AutoMapOptions options;
    options.lowKey = 36, options.highKey = 84, options.lowVelocity = 10, options.highVelocity = 100;
    std::vector<AutoMapRow> rows { named(62, std::nullopt, 2), named(-1), named(60, std::nullopt, 3),
                                   named(60, std::nullopt, 1), named(62, std::nullopt, 1), named(60, std::nullopt, 2) };
    // Key 60 holds robins 3, 1, 2 at rows 2, 3, 5; key 62 holds robins 2, 1 at rows 0, 4; row 1
    // has no root.
    const AutoMapPlan plan = AutoMapping::placeRows(rows, options);
    EXPECT_TRUE(plan.roundRobin);
    EXPECT_EQ(plan.roundRobinPositions, 3);
    // Zones run cell by cell in robin order: key 60's rows 3, 5, 2, then key 62's rows 4, 0, with
    // the unplaced row 1 at the end.
    EXPECT_EQ(plan.zoneOrder, std::vector<int>({ 3, 5, 2, 4, 0, 1 }));
    // Positions count from zero, so robin 3 is position 2, and the fullest cell gives the three
    // positions.
    EXPECT_EQ(plan.rows[2].roundRobin, 2);
    EXPECT_FALSE(plan.rows[1].placed);
    EXPECT_EQ(ranges(plan)[1], (Range { 36, 84, 10, 100 })) << "the manual values";
    EXPECT_EQ(plan.rows[1].rootNote, 60);

    // One position only is no round robin.
    EXPECT_FALSE(AutoMapping::placeRows({ named(60, std::nullopt, 1), named(62, std::nullopt, 1) }, options).roundRobin);
}

TEST(AutoMapping, RootsFromNameSamplerChunkOrPitchAndCancellable)
{
    TempDir dir;
    Tone tone;
    tone.frequency = 110.0; // A1 = 45
    tone.partials = { 1.0, 0.5, 0.25 };
    tone.write(dir.file("mystery.wav"));
    // A 1000-frame ramp whose sampler chunk names unity note 67.
    WavWriter().format(1, 1, 44100, 16).data(WavWriter::pcm16(rampFrames(1000))).sampler(67).write(dir.file("chunk.wav"));
    const auto noise = whiteNoise(44100);
    std::vector<int16_t> pcm;
    for (float f : noise)
        pcm.push_back((int16_t) (f * 30000.0f));
    WavWriter().format(1, 1, 44100, 16).data(WavWriter::pcm16(pcm)).write(dir.file("noise.wav"));
    // Two bytes, which no reader can take as a WAV.
    writeBytes(dir.file("junk.wav"), { 'n', 'o' });

    // The named file does not exist: its name gives the note, but it is not placed.
    const std::vector<std::string> paths { dir.file("Cello_D3.wav"), dir.file("mystery.wav"), dir.file("chunk.wav"),
                                           dir.file("noise.wav"), dir.file("junk.wav") };
    // Under this convention middle C (60) is C3, so Cello_D3 reads as 62.
    std::vector<AutoMapRow> rows = AutoMapping::readNames(paths, OctaveConvention::middleCIsC3);
    AutoMapOptions options;
    std::vector<std::pair<int, int>> calls;
    ASSERT_TRUE(AutoMapping::findRoots(rows, options, [&](int done, int total) {
        calls.emplace_back(done, total);
        return true;
    }));
    // Progress comes once per row as (done, total).
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>> { { 1, 5 }, { 2, 5 }, { 3, 5 }, { 4, 5 }, { 5, 5 } }));
    EXPECT_EQ(rows[0].rootFrom, RootSource::name);
    EXPECT_EQ(rows[0].rootNote, 62);
    EXPECT_FALSE(rows[0].readable);
    EXPECT_EQ(rows[1].rootFrom, RootSource::pitch);
    EXPECT_EQ(rows[1].rootNote, 45);
    EXPECT_NEAR(rows[1].frequency, 110.0f, 0.5f);
    EXPECT_GT(rows[1].confidence, 0.8f);
    EXPECT_EQ(rows[2].rootFrom, RootSource::samplerChunk);
    EXPECT_EQ(rows[2].rootNote, 67);
    EXPECT_EQ(rows[3].rootFrom, RootSource::none) << "noise keeps the manual range";
    EXPECT_TRUE(rows[3].readable);
    EXPECT_FALSE(rows[4].readable);

    const AutoMapPlan plan = AutoMapping::placeRows(rows, options);
    // Unplaced are the missing Cello file, the noise with no root and the junk file.
    EXPECT_EQ(std::count_if(plan.rows.begin(), plan.rows.end(), [](const AutoMapRow& r) { return !r.placed; }), 3);
    // Only 45 and 67 are placed, so they split at (45+67)/2 = 56 and the chunk's row starts at 57.
    EXPECT_EQ(plan.rows[2].keyLow, 57) << "the unreadable D3 takes no keys from its neighbours";
    EXPECT_STREQ(AutoMapping::describe(plan.rows[3].rootFrom), "manual");

    // Without pitch detection the tone stays unplaced; cancelling stops at once.
    rows = AutoMapping::readNames(paths, OctaveConvention::middleCIsC3);
    options.detectPitch = false;
    AutoMapping::findRoots(rows, options);
    EXPECT_EQ(rows[1].rootFrom, RootSource::none);
    rows = AutoMapping::readNames(paths, OctaveConvention::middleCIsC3);
    options.detectPitch = true;
    int seen = 0;
    // The callback returns true on its first call and false on its second, which comes after row
    // 1, so two rows are done when findRoots gives up.
    EXPECT_FALSE(AutoMapping::findRoots(rows, options, [&](int, int) { return ++seen < 2; }));
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(rows[1].rootFrom, RootSource::pitch) << "done before the cancel";
    EXPECT_EQ(rows[2].rootFrom, RootSource::none);
}

TEST(AutoMapping, NamesAreReadFolderByFolder)
{
    // In one folder "2" varies (a note by number); in the other it is shared by all.
    const auto rows = AutoMapping::readNames({ "/a/Tom 2.wav", "/b/Kit 2 Tom.wav", "/a/Tom 5.wav", "/b/Kit 2 Snare.wav" },
                                             OctaveConvention::middleCIsC3);
    // In /a the number differs between Tom 2 and Tom 5 and is read as a note; in /b both names
    // carry 2.
    EXPECT_EQ(rows[0].name.note, 2);
    EXPECT_EQ(rows[2].name.note, 5);
    EXPECT_FALSE(rows[1].name.note);
    EXPECT_FALSE(rows[3].name.note);
}

TEST(AutoMapping, AddsTheZonesInOrderWithTheNamesRootOverTheSamplerChunk)
{
    TempDir dir;
    // A 200-frame ramp, with a sampler chunk only when a unity note is given.
    auto write = [&](const std::string& name, std::optional<uint32_t> unity) {
        WavWriter w;
        w.format(1, 1, 44100, 16).data(WavWriter::pcm16(rampFrames(200)));
        if (unity)
            w.sampler(*unity);
        w.write(dir.file(name));
    };
    write("Gtr_E2_rr2.wav", 40u); // the chunk says 40, the name 52
    write("Gtr_E2_rr1.wav", std::nullopt);
    write("Gtr_A2_rr1.wav", std::nullopt);
    write("unnamed.wav", 70u);
    // One byte: the name parses but the file cannot be read.
    writeBytes(dir.file("Gtr_D3_rr1.wav"), { 'x' });

    AutoMapOptions options;
    std::vector<AutoMapRow> rows = AutoMapping::readNames(
        { dir.file("Gtr_E2_rr2.wav"), dir.file("Gtr_E2_rr1.wav"), dir.file("Gtr_A2_rr1.wav"), dir.file("unnamed.wav"),
          dir.file("Gtr_D3_rr1.wav") },
        options.octaves);
    ASSERT_TRUE(AutoMapping::findRoots(rows, options));
    const AutoMapPlan plan = AutoMapping::placeRows(rows, options);

    MInstrument instrument;
    SampleGroup& group = *instrument.groupAt(0);
    const auto added = AutoMapping::addZones(instrument, group, plan);
    // The unreadable file is reported by path instead of added.
    EXPECT_EQ(added.failed, std::vector<std::string>({ dir.file("Gtr_D3_rr1.wav") }));

    // The file without a round robin would take turns with those under the
    // round-robin rule: the round robins get a group of their own.
    ASSERT_EQ(instrument.groupCount(), 2);
    SampleGroup& robins = *instrument.groupAt(1);
    EXPECT_TRUE(added.createdGroup);
    EXPECT_EQ(added.roundRobinGroup, &robins);
    EXPECT_EQ(robins.name, "Default Group Round Robin");
    EXPECT_EQ(robins.params.overlap, 1) << "Round Robin Trigger";
    EXPECT_EQ(group.params.overlap, 0) << "Stack Trigger, as it was";
    EXPECT_EQ(instrument.getCurrentGroup(), &group);

    // By name E2 is 52 and A2 57; 52 and 57 split at 54, 57 and 70 at 63, so the chunk-rooted
    // unnamed file takes 64-127.
    const struct
    {
        const SampleGroup* group;
        int index;
        const char* file;
        int root, keyLow, keyHigh;
    } expected[] = { { &robins, 0, "Gtr_E2_rr1.wav", 52, 0, 54 }, { &robins, 1, "Gtr_E2_rr2.wav", 52, 0, 54 },
                     { &robins, 2, "Gtr_A2_rr1.wav", 57, 55, 63 },
                     { &group, 0, "unnamed.wav", 70, 64, 127 } }; // the unreadable D3 takes no keys
    ASSERT_EQ(robins.zoneCount(), 3);
    ASSERT_EQ(group.zoneCount(), 1);
    for (const auto& e : expected)
    {
        const SampleZone& zone = *e.group->zoneAt(e.index);
        EXPECT_EQ(zone.samplePath(), dir.file(e.file));
        EXPECT_EQ(zone.params.rootNote, e.root) << e.file;
        EXPECT_EQ(zone.params.keyLow, e.keyLow) << e.file;
        EXPECT_EQ(zone.params.keyHigh, e.keyHigh) << e.file;
    }
    // The grid answers the round robins of E2 in order.
    const auto cell = robins.grid().at(52, 100);
    // Key 52 at velocity 100 answers both E2 robins, rr1 first as zone 0.
    ASSERT_EQ(cell.size(), 2u);
    EXPECT_EQ(cell[0], robins.zoneAt(0));

    // Round robins alone in an empty group stay there, under the round-robin rule.
    MInstrument second;
    // rows[0] and rows[1] are the two E2 robins, with roots already found above.
    const AutoMapPlan robinsOnly = AutoMapping::placeRows({ rows[0], rows[1] }, options);
    const auto alone = AutoMapping::addZones(second, *second.groupAt(0), robinsOnly);
    EXPECT_FALSE(alone.createdGroup);
    EXPECT_EQ(second.groupCount(), 1);
    // The existing group is switched to round robin (overlap 1) instead of a new group being made.
    EXPECT_EQ(second.groupAt(0)->params.overlap, 1);
    EXPECT_EQ(second.groupAt(0)->zoneCount(), 2);
}
