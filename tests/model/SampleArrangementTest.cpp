/*
 * Checks how imported sample files are laid out over key and velocity slots. slotFor splits an
 * arrangement's ranges among a given number of files, and ordered raises inverted upper bounds.
 * import reads files, adds one zone per readable file to a group, and reports progress and
 * failures. The last test writes real and broken WAV files to a temporary folder and checks the
 * resulting zones, their root notes, the selection and the grid.
 */
#include "engine/MSoundFile.h"
#include "model/MInstrument.h"
#include "model/SampleArrangement.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"
#include "support/TestSupport.h"
#include "support/WavWriter.h"

#include <gtest/gtest.h>

#include <array>

using namespace testsupport;

namespace
{
// Each entry of slots gives the expected ranges for the file at that index.
struct SpreadCase
{
    const char* what;
    SampleArrangement arrangement;
    int count;
    std::vector<std::array<int, 4>> slots; // keyLow, keyHigh, velLow, velHigh
};

// The arguments fill the aggregate's six members in order: low key, high key, low velocity, high
// velocity, then the two spread flags.
SampleArrangement keys(int lo, int hi, bool spreadKeys, int vlo = 0, int vhi = 127, bool spreadVels = false)
{
    return { lo, hi, vlo, vhi, spreadKeys, spreadVels };
}
} // namespace

TEST(SampleArrangement, SpreadsFilesOverKeysAndVelocities)
{
    const std::vector<SpreadCase> cases {
        { "3 files over 36-59 by keys", keys(36, 59, true), 3,
          { { 36, 43, 0, 127 }, { 44, 51, 0, 127 }, { 52, 59, 0, 127 } } },
        { "5 files over all keys: the top keys stay unmapped", keys(0, 127, true), 5,
          { { 0, 24, 0, 127 }, { 25, 49, 0, 127 }, { 50, 74, 0, 127 }, { 75, 99, 0, 127 }, { 100, 124, 0, 127 } } },
        { "5 files over all velocities: the last reaches the top", keys(0, 127, false, 0, 127, true), 5,
          { { 0, 127, 0, 24 }, { 0, 127, 25, 49 }, { 0, 127, 50, 74 }, { 0, 127, 75, 99 }, { 0, 127, 100, 127 } } },
        { "one file is never spread", keys(60, 60, true, 10, 20, true), 1, { { 60, 60, 10, 20 } } },
        { "no spreading: every file gets the whole ranges", keys(30, 40, false, 5, 90, false), 2,
          { { 30, 40, 5, 90 }, { 30, 40, 5, 90 } } },
        { "more velocity layers than velocities", keys(0, 127, false, 0, 1, true), 3,
          { { 0, 127, 0, 0 }, { 0, 127, 0, 0 }, { 0, 127, 0, 1 } } },
    };
    for (const SpreadCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ((int) c.slots.size(), c.count);
        for (int i = 0; i < c.count; ++i)
        {
            const ZoneSlot s = sampleArrangement::slotFor(c.arrangement, i, c.count);
            EXPECT_EQ((std::array<int, 4> { s.keyLow, s.keyHigh, s.velLow, s.velHigh }), c.slots[(size_t) i])
                << "file " << i;
        }
    }
    // The root note is the integer midpoint of the slot: (44 + 51) / 2 = 47.
    EXPECT_EQ(sampleArrangement::slotFor(keys(36, 59, true), 1, 3).rootNote(), 47);
}

// 200 files over 128 keys leave every slot zero keys wide, so every file lands on key 0.
TEST(SampleArrangement, MoreFilesThanKeysAllLieOnTheLowKey)
{
    for (int i : { 0, 1, 100, 199 })
    {
        const ZoneSlot s = sampleArrangement::slotFor(keys(0, 127, true), i, 200);
        EXPECT_EQ(s.keyLow, 0);
        EXPECT_EQ(s.keyHigh, 0);
    }
}

// A high key of 50 below the low of 70 is raised to 70, and a high velocity of 10 below 90 is
// raised to 90.
TEST(SampleArrangement, HighValuesBelowLowAreRaised)
{
    const SampleArrangement a = SampleArrangement { 70, 50, 90, 10, true, false }.ordered();
    EXPECT_EQ(a.highKey, 70);
    EXPECT_EQ(a.highVelocity, 90);
}

// The three paths are given in the order plain, junk, chunk. Progress is reported before each
// file, with 0, 1 and 2 done out of 3, and never after the last. The slots are the ones three
// files would get, so plain takes 36..43 with its midpoint root 39. chunk takes 52..59 but keeps
// 72, the note written into its sampler chunk, as its root.
TEST(SampleArrangement, ImportKeepsTheUnityNoteAndSkipsUnreadableFiles)
{
    TempDir dir;
    WavWriter().format(1, 1, 44100, 16).data(WavWriter::pcm16(rampFrames(100))).write(dir.file("plain.wav"));
    WavWriter().format(1, 1, 44100, 16).data(WavWriter::pcm16(rampFrames(100))).sampler(72).write(dir.file("chunk.wav"));
    writeBytes(dir.file("junk.wav"), { 'n', 'o', 'p', 'e' });

    MInstrument instrument;
    // A new instrument always has a current group, so dereferencing it here is fine.
    SampleGroup& group = *instrument.getCurrentGroup();
    std::vector<std::pair<int, int>> progress;
    const ArrangedZones result = sampleArrangement::import(
        instrument, group, { dir.file("plain.wav"), dir.file("junk.wav"), dir.file("chunk.wav") }, keys(36, 59, true),
        [&](int done, int total) { progress.emplace_back(done, total); });

    EXPECT_EQ(result.failed, std::vector<std::string> { dir.file("junk.wav") });
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>> { { 0, 3 }, { 1, 3 }, { 2, 3 } }));
    ASSERT_EQ(group.zoneCount(), 2);
    // The unreadable file keeps its slot empty: the others stay where three files put them.
    const ZoneParams& plain = group.zoneAt(0)->params;
    EXPECT_EQ(plain.keyLow, 36);
    EXPECT_EQ(plain.keyHigh, 43);
    EXPECT_EQ(plain.rootNote, 39);
    const ZoneParams& chunk = group.zoneAt(1)->params;
    EXPECT_EQ(chunk.keyLow, 52);
    EXPECT_EQ(chunk.keyHigh, 59);
    EXPECT_EQ(chunk.rootNote, 72);
    // The last added zone is the only selected one, and the grid knows both.
    EXPECT_EQ(group.singleSelectionIndex(), 1);
    // Key 40 at velocity 64 lies inside plain's slot.
    EXPECT_FALSE(group.grid().at(40, 64).empty());
}
