// Damaged files are refused with a message naming what and where, and the
// instrument that was open stays as it was.

#include "model/file/FileTestSupport.h"
#include "model/file/InstrumentFileBuilder.h"

#include "model/ExportedInstrumentReader.h"
#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace testsupport;

namespace
{
// One damaged variant of a valid file. edit changes the builder before it serializes, and damage
// changes the bytes afterwards; either may be null. exported selects both the builder's export
// flag and the reader that loads the result.
struct Case
{
    const char* label;
    bool exported;
    std::function<void(InstrumentFileBuilder&)> edit;
    std::function<void(std::vector<uint8_t>&)> damage; // applied to the built bytes
    const char* expected;                              // part of the error message
};

// Builds a file with one group holding one zone that names a.wav, with the params for 100 frames.
// The exported form also embeds a block of 100 frames, so an unedited file of either kind matches
// the 100-frame a.wav that the tests write.
InstrumentFileBuilder validFile(bool exported)
{
    InstrumentFileBuilder f;
    f.exportFlag = exported ? 1 : 0;
    ZoneSpec zone { "a.wav", zoneParamsFor(100), {} };
    if (exported)
        zone.block = BlockSpec { 2, 44100, 1, 100, WavWriter::pcm16(rampFrames(100)) };
    GroupSpec group;
    group.zones.push_back(zone);
    f.groups.push_back(group);
    return f;
}

// n must not exceed the size, because the subtraction is unsigned.
void truncateBy(std::vector<uint8_t>& b, size_t n)
{
    b.resize(b.size() - n);
}

// Cuts the bytes so that keep bytes remain, counted from the first occurrence of marker. The cases
// pass texts that appear in the built bytes, so the cut lands inside or just past the field that
// holds them.
void truncateAt(std::vector<uint8_t>& b, const std::string& marker, size_t keep)
{
    b.resize((size_t) findBytes(b, marker) + keep);
}

// Most checks are met from both sides: each end of the magic, a version just below 200 and a
// negative one, and negative and absurd counts. The over-long name and path cases leave no room
// for the terminating NUL; the limits test below shows that one character less loads. The last
// case announces 1000 frames with 2000 data bytes. The cut then keeps 6 bytes for "a.wav" and its
// NUL, 24 more and 1000 after, so the data ends before the frame count is covered.
const Case kCases[] = {
    { "last magic byte differs", false, [](auto& f) { f.magic = "QVE!"; }, nullptr, "magic" },
    { "first magic byte differs", false, [](auto& f) { f.magic = "qVE "; }, nullptr, "magic" },
    { "magic cut short", false, nullptr, [](auto& b) { b.resize(3); }, "magic" },
    { "empty file", false, nullptr, [](auto& b) { b.clear(); }, "magic" },
    { "version below 200", false, [](auto& f) { f.version = 199; }, nullptr, "version" },
    { "negative version", false, [](auto& f) { f.version = -21003; }, nullptr, "version" },
    { "export flag neither 0 nor 1", false, [](auto& f) { f.exportFlag = 2; }, nullptr, "export flag" },
    { "name without NUL within its limit", false, [](auto& f) { f.name = std::string(1024, 'n'); }, nullptr, "name" },
    { "vendor cut short", false, nullptr, [](auto& b) { truncateAt(b, "Tests", 3); }, "vendor" },
    { "instrument parameters cut short", false, nullptr, [](auto& b) { truncateAt(b, "Tests", 100); },
      "instrument parameters" },
    { "negative image size", false, [](auto& f) { f.imageSize = -1; }, nullptr, "image size" },
    { "image size beyond the end of the file", false, [](auto& f) { f.imageSize = 1 << 30; }, nullptr,
      "image size" },
    { "layout cut short", false, nullptr, [](auto& b) { truncateAt(b, "<layout/>", 5); },
      "layout" },
    { "negative reserved count", false, [](auto& f) { f.reservedCount = -5; }, nullptr, "reserved" },
    { "absurd reserved count", false, [](auto& f) { f.reservedCount = 0x7FFFFFFF; }, nullptr, "reserved" },
    { "negative group count", false, [](auto& f) { f.groupCount = -1; }, nullptr, "group count" },
    { "absurd group count", false, [](auto& f) { f.groupCount = 0x7FFFFFFF; }, nullptr, "group count" },
    { "more groups announced than present", false, [](auto& f) { f.groupCount = 2; }, nullptr, "truncated" },
    { "group name without NUL within its limit", false, [](auto& f) { f.groups[0].name = std::string(1030, 'g'); },
      nullptr, "group name" },
    { "negative zone count", false, [](auto& f) { f.groups[0].zoneCount = -3; }, nullptr, "zone count" },
    { "absurd zone count", false, [](auto& f) { f.groups[0].zoneCount = 0x40000000; }, nullptr, "zone count" },
    { "sample path without NUL within its limit", false,
      [](auto& f) { f.groups[0].zones[0].path = std::string(2000, 'p'); }, nullptr, "sample path" },
    { "zone parameters cut short", false, nullptr, [](auto& b) { truncateBy(b, 1); }, "zone parameters" },
    { "block format code 3", true, [](auto& f) { f.groups[0].zones[0].block->format = 3; }, nullptr,
      "format code 3" },
    { "block without channels but with frames", true, [](auto& f) { f.groups[0].zones[0].block->channels = 0; },
      nullptr, "channel count" },
    { "block with absurd channel count", true,
      [](auto& f) { f.groups[0].zones[0].block->channels = 1 << 20; }, nullptr, "channel count" },
    { "block with negative frame count", true, [](auto& f) { f.groups[0].zones[0].block->frames = -1; }, nullptr,
      "frame count" },
    { "block frames beyond the end of the file", true,
      [](auto& f) { f.groups[0].zones[0].block->frames = int64_t(1) << 60; }, nullptr, "frame count" },
    { "block data cut short", true,
      [](auto& f) { f.groups[0].zones[0].block = BlockSpec { 2, 44100, 1, 1000, std::vector<uint8_t>(2000, 0) }; },
      [](auto& b) { truncateAt(b, std::string("a.wav\0", 6), 6 + 24 + 1000); }, "frame count 1000" },
};
} // namespace

TEST(InstrumentFileMalformed, EachDamageIsRefusedAndTheInstrumentKept)
{
    TempDir dir;
    writeRampWav(dir.file("a.wav"), 100);
    for (const Case& c : kCases)
    {
        // Labels any failure with the case, since a single loop reports all of them.
        SCOPED_TRACE(c.label);
        InstrumentFileBuilder f = validFile(c.exported);
        if (c.edit)
            c.edit(f);
        auto bytes = f.bytes();
        if (c.damage)
            c.damage(bytes);
        // The extension follows the reader that is chosen below.
        const std::string path = dir.file(c.exported ? "damaged.qve" : "damaged.qv2");
        writeBytes(path, bytes);

        // A populated instrument, so the checks at the end can tell a refused load from one that
        // replaced or cleared its contents.
        MInstrument instrument;
        instrument.name = "Kept";
        addSample(instrument, instrument.groupAt(0), dir.file("a.wav"));

        std::string error;
        // Exported files go through ExportedInstrumentReader and plain ones through
        // MInstrument::load; each keeps its message in a different place.
        if (c.exported)
        {
            ExportedInstrumentReader reader;
            EXPECT_FALSE(reader.load(instrument, path));
            error = reader.error();
        }
        else
        {
            EXPECT_FALSE(instrument.load(path));
            error = instrument.fileError;
        }
        // Both parts must appear: the fragment that names what was wrong, and "at byte" for where.
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_NE(error.find("at byte"), std::string::npos) << error;
        EXPECT_EQ(instrument.name, "Kept");
        // This is an ASSERT because groupAt(0) on the next line relies on the group still
        // existing.
        ASSERT_EQ(instrument.groupCount(), 1);
        EXPECT_EQ(instrument.groupAt(0)->zoneCount(), 1);
    }
}

// Counterparts just inside the limits that the malformed cases cross: version 200 and a large
// version, a 1023-character name that leaves room for its NUL, a sample path of 1005 characters
// and a 5000-byte image.
TEST(InstrumentFileMalformed, ValidFilesAtTheLimitsStillLoad)
{
    TempDir dir;
    writeRampWav(dir.file("a.wav"), 100);
    const std::function<void(InstrumentFileBuilder&)> edits[] = {
        [](auto& f) { f.version = 200; },
        [](auto& f) { f.version = 99999; },
        [](auto& f) { f.name = std::string(1023, 'n'); },
        [](auto& f) { f.groups[0].zones[0].path = std::string(1000, '.') + "a.wav"; },
        [](auto& f) { f.image = std::vector<uint8_t>(5000, 0); },
    };
    for (size_t i = 0; i < std::size(edits); ++i)
    {
        SCOPED_TRACE(i);
        InstrumentFileBuilder f = validFile(false);
        edits[i](f);
        // Every edit writes to the same file name, and each write replaces the previous one.
        writeBytes(dir.file("ok.qv2"), f.bytes());
        MInstrument instrument;
        EXPECT_TRUE(instrument.load(dir.file("ok.qv2"))) << instrument.fileError;
        EXPECT_EQ(instrument.name, f.name);
        EXPECT_EQ(instrument.groupCount(), 1);
    }
}

// A fresh instrument has one group, and that group must survive a load from a path that does not
// exist; busy must also be cleared on this failure path.
TEST(InstrumentFileMalformed, MissingFileIsRefusedWithTheInstrumentUnchanged)
{
    TempDir dir;
    MInstrument instrument;
    instrument.name = "Kept";
    EXPECT_FALSE(instrument.load(dir.file("absent.qv2")));
    EXPECT_EQ(instrument.name, "Kept");
    EXPECT_EQ(instrument.groupCount(), 1);
    EXPECT_FALSE(instrument.busy);
}

// maxVoice and bufferSize hold the largest int32 value. The load must still succeed and keep the
// stored maxVoice as activeMaxVoice, while the voice count and the zone's preload stay within 256
// and 88200.
TEST(InstrumentFileMalformed, AbsurdRestartFieldsDoNotSizeTheEngine)
{
    TempDir dir;
    writeRampWav(dir.file("a.wav"), 100);
    InstrumentFileBuilder f = validFile(false);
    f.params.maxVoice = 0x7FFFFFFF;
    f.params.bufferSize = 0x7FFFFFFF;
    f.params.dfd = 1;
    writeBytes(dir.file("big.qv2"), f.bytes());

    MInstrument instrument;
    ASSERT_TRUE(instrument.load(dir.file("big.qv2"))) << instrument.fileError;
    EXPECT_EQ(instrument.params.activeMaxVoice, 0x7FFFFFFF) << "stored values are kept as they are";
    EXPECT_LE(instrument.voiceCount(), 256);
    ASSERT_EQ(instrument.groupAt(0)->zoneCount(), 1);
    EXPECT_LE(instrument.groupAt(0)->zoneAt(0)->preloadFrames, 88200);
}
