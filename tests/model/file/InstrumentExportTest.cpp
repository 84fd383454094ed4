// Exported instruments: sample blocks inside the file, read back by the
// engine's reader of exported files and refused by the editor's load.

#include "model/file/FileTestSupport.h"
#include "model/file/InstrumentFileBuilder.h"

#include "model/ExportedInstrumentReader.h"
#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace testsupport;

namespace
{
// Assembles a little-endian int32 from the four bytes starting at `at`.
int32_t i32At(const std::vector<uint8_t>& b, long long at)
{
    return (int32_t) ((uint32_t) b[at] | ((uint32_t) b[at + 1] << 8) | ((uint32_t) b[at + 2] << 16)
                      | ((uint32_t) b[at + 3] << 24));
}

int64_t i64At(const std::vector<uint8_t>& b, long long at)
{
    // The low word comes first; both halves are widened as unsigned so the low word's sign bit
    // does not spill into the high word.
    return (int64_t) ((uint64_t) (uint32_t) i32At(b, at) | ((uint64_t) (uint32_t) i32At(b, at + 4) << 32));
}

// Three zones in two groups: a 100-frame mono a.wav is used by `first` in group 0 and by `shared`
// in "Second", and `other` plays the 50-frame stereo b.wav. Tunes that differ, plus one reserved
// byte, let byte comparisons tell the zones' params apart.
struct ExportFixture : ::testing::Test
{
    TempDir dir;
    MInstrument instrument;
    SampleZone* first = nullptr;
    SampleZone* shared = nullptr;
    SampleZone* other = nullptr;

    void SetUp() override
    {
        writeRampWav(dir.file("a.wav"), 100);
        writeRampWav(dir.file("b.wav"), 50, 2);
        first = addSample(instrument, instrument.groupAt(0), dir.file("a.wav"));
        other = addSample(instrument, instrument.groupAt(0), dir.file("b.wav"));
        SampleGroup* second = instrument.createGroup("Second");
        shared = addSample(instrument, second, dir.file("a.wav"));
        first->params.tune = 11.0f;
        shared->params.tune = -22.0f;
        shared->params.reserved[7] = 0x5A;
    }
};
} // namespace

TEST_F(ExportFixture, ZonesSharingASampleShareOneBlockAndTheSecondPathIsFollowedByItsParams)
{
    // Passing true saves an export, which sets the flag byte at offset 8, right after the
    // four-byte magic and the int32 version.
    ASSERT_TRUE(instrument.save(dir.file("e.qve"), true)) << instrument.fileError;
    const auto bytes = readBytes(dir.file("e.qve"));
    EXPECT_EQ(bytes[8], 1) << "export flag";

    // The NUL is part of the needle, so only path texts ending in a.wav match; exactly two must be
    // found, one per zone that uses the file.
    const std::string path("a.wav\0", 6);
    const long long firstAt = findBytes(bytes, path, 0);
    const long long secondAt = findBytes(bytes, path, 1);
    ASSERT_GE(firstAt, 0);
    ASSERT_GE(secondAt, 0);
    EXPECT_LT(findBytes(bytes, path, 2), 0);

    // First zone: block header, 100 int16 frames holding the ramp, then its params.
    const long long block = firstAt + 6;
    // The block header reads format 2, rate, channel count, a zero int32, then the int64 frame
    // count at +16; the frames start at +24.
    EXPECT_EQ(i32At(bytes, block), 2);
    EXPECT_EQ(i32At(bytes, block + 4), 44100);
    EXPECT_EQ(i32At(bytes, block + 8), 1);
    EXPECT_EQ(i32At(bytes, block + 12), 0);
    EXPECT_EQ(i64At(bytes, block + 16), 100);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ((int16_t) (bytes[block + 24 + 2 * i] | (bytes[block + 25 + 2 * i] << 8)), i);
    // The zone's params follow right after the 200 data bytes (100 frames × 2 bytes).
    EXPECT_TRUE(sameBytes(bytes.data() + block + 24 + 200, &first->params, sizeof(ZoneParams)));

    // Second zone with the same path: no block.
    EXPECT_TRUE(sameBytes(bytes.data() + secondAt + 6, &shared->params, sizeof(ZoneParams)));
    // The shared zone is written last, so the file must end exactly where its params end.
    EXPECT_EQ((long long) bytes.size(), secondAt + 6 + (long long) sizeof(ZoneParams));
}

TEST_F(ExportFixture, ThirtyTwoBitPrecisionWritesFloatBlocks)
{
    // Precision 0 makes blocks of format 4, 32-bit floats.
    instrument.params.precision = 0;
    ASSERT_TRUE(instrument.save(dir.file("e.qve"), true)) << instrument.fileError;
    const auto bytes = readBytes(dir.file("e.qve"));

    const long long block = findBytes(bytes, std::string("b.wav\0", 6)) + 6;
    EXPECT_EQ(i32At(bytes, block), 4);
    EXPECT_EQ(i32At(bytes, block + 8), 2);
    EXPECT_EQ(i64At(bytes, block + 16), 50);
    for (int i = 0; i < 50; ++i)
    {
        float left, right;
        std::memcpy(&left, bytes.data() + block + 24 + 8 * i, 4);
        std::memcpy(&right, bytes.data() + block + 28 + 8 * i, 4);
        // The frames are interleaved left then right, 8 bytes per stereo frame, and each 16-bit
        // value i becomes i / 32768 on the left and -i / 32768 on the right.
        ASSERT_FLOAT_EQ(left, (float) i / 32768.0f) << i;
        ASSERT_FLOAT_EQ(right, (float) -i / 32768.0f) << i;
    }
    // 50 frames × 2 channels × 4 bytes of data come before the zone's params.
    EXPECT_TRUE(sameBytes(bytes.data() + block + 24 + 50 * 2 * 4, &other->params, sizeof(ZoneParams)));
}

TEST_F(ExportFixture, ReaderOfExportsPlaysTheBlocksAndLoadRefusesTheExport)
{
    instrument.params.dfd = 0; // the loaded copy holds whole samples in memory
    ASSERT_TRUE(instrument.save(dir.file("e.qve"), true)) << instrument.fileError;
    // The export carries the audio: the sample files are no longer needed.
    std::filesystem::remove(dir.file("a.wav"));
    std::filesystem::remove(dir.file("b.wav"));

    MInstrument editor;
    editor.name = "Unsaved work";
    // The editor's load must refuse the export, name the reason in fileError and leave the name
    // and the single group it had untouched.
    EXPECT_FALSE(editor.load(dir.file("e.qve")));
    EXPECT_NE(editor.fileError.find("export"), std::string::npos) << editor.fileError;
    EXPECT_EQ(editor.name, "Unsaved work");
    EXPECT_EQ(editor.groupCount(), 1);

    ExportedInstrumentReader reader;
    MInstrument player;
    ASSERT_TRUE(reader.load(player, dir.file("e.qve"))) << reader.error();
    ASSERT_EQ(player.groupCount(), 2);
    ASSERT_EQ(player.groupAt(0)->zoneCount(), 2);
    ASSERT_EQ(player.groupAt(1)->zoneCount(), 1);
    const SampleZone* a = player.groupAt(0)->zoneAt(0);
    const SampleZone* b = player.groupAt(0)->zoneAt(1);
    const SampleZone* sharedCopy = player.groupAt(1)->zoneAt(0);
    EXPECT_TRUE(sameBytes(&a->params, &first->params, sizeof(ZoneParams)));
    EXPECT_TRUE(sameBytes(&sharedCopy->params, &shared->params, sizeof(ZoneParams)));
    auto samples = [](const SampleZone* z) { return std::vector<int16_t>(z->data16.begin(), z->data16.end()); };
    EXPECT_EQ(samples(b), rampFrames(50, 2));
    EXPECT_EQ(samples(a), rampFrames(100));
    EXPECT_EQ(samples(sharedCopy), rampFrames(100)) << "the second zone reads the first zone's block";

    ExportedInstrumentReader projectReader;
    ASSERT_TRUE(instrument.save(dir.file("p.qv2"), false)) << instrument.fileError;
    // A project saved with false has no blocks, and the reader refuses it without changing the
    // player it loaded before.
    EXPECT_FALSE(projectReader.load(player, dir.file("p.qv2")));
    EXPECT_EQ(player.groupCount(), 2) << "a refused file leaves the instrument as it was";
}

TEST_F(ExportFixture, SampleUnreadableAtExportGivesAnEmptyBlockAndTheFileStaysReadable)
{
    // Streaming zones reopen their file to write it; this one is gone.
    std::filesystem::remove(dir.file("b.wav"));
    // The save still succeeds although b.wav is gone; the reader then drops the zone whose block
    // is empty, and group 0 keeps only `first`.
    ASSERT_TRUE(instrument.save(dir.file("e.qve"), true)) << instrument.fileError;

    ExportedInstrumentReader reader;
    MInstrument player;
    ASSERT_TRUE(reader.load(player, dir.file("e.qve"))) << reader.error();
    ASSERT_EQ(player.groupAt(0)->zoneCount(), 1) << "the empty sample's zone is dropped";
    EXPECT_TRUE(sameBytes(&player.groupAt(0)->zoneAt(0)->params, &first->params, sizeof(ZoneParams)));
    EXPECT_EQ(player.groupAt(1)->zoneCount(), 1);
}
