/*
 * Fuzzes the EXS importer with damaged variants of one generated file, in both byte orders. Each
 * of 250 seeds per order truncates the file, flips bits, or writes a boundary value into a field
 * that steers the parse. Whether the import succeeds or not, the group made before the import must
 * keep its pointer, name, zero zones and exact parameter bytes. The number of groups added must
 * match what the report claims. A failed import must add no groups.
 */
#include "model/ExsImporter.h"
#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/exs/ExsTestFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace exstest;

namespace
{
// Builds a file that exercises several parse paths. It has a plain group and a key-switch group,
// one sample in the test folder, one under a colon-style folder and one that does not exist. Four
// zones cycle through these: i = 1 takes group 1, sample 1, loop on and start 10; i = 3 takes
// group 1, sample 0, start 30 and a 400-byte body.
ExsSpec baseSpec(bool bigEndian, const std::string& folder)
{
    ExsSpec shape;
    shape.bigEndian = bigEndian;
    shape.instrumentDataSize = 48;
    GroupSpec keySwitch;
    keySwitch.selectType = 1;
    keySwitch.selectValue = 24;
    shape.groups = { GroupSpec {}, keySwitch };
    shape.samples = { { "a.wav", folder, "a.wav" },
                     { "b.wav", "Disk:Samples", "b.wav", 600 },
                     { "missing.wav", folder, "missing.wav" } };
    for (uint32_t i = 0; i < 4; ++i)
    {
        ZoneSpec z;
        z.group = i % 2;
        z.sample = i % 3;
        z.loopOn = (uint16_t) (i & 1);
        z.sampleStart = 10 * i;
        z.loopStart = 100;
        z.loopEnd = 900;
        z.dataSize = i == 3 ? 400 : 128;
        shape.zones.push_back(z);
    }
    return shape;
}

// File offsets of the fields whose values steer the reading: counts, data
// sizes and the zones' indexes.
std::vector<size_t> steeringOffsets(const std::vector<uint8_t>& bytes, bool big)
{
    // Fixed header offsets, followed by each object's size field and, for zone objects, two more
    // fields found as the walk goes on.
    std::vector<size_t> offsets = { 4, 88, 92, 96 };
    size_t pos = 0;
    // Steps over objects of an 84-byte header plus the size read from that header. The walk stops
    // when fewer than 84 bytes remain.
    while (pos + 84 <= bytes.size())
    {
        uint32_t size = 0;
        for (int i = 0; i < 4; ++i)
            size |= (uint32_t) bytes[pos + 4 + (size_t) (big ? 3 - i : i)] << (8 * i);
        offsets.push_back(pos + 4);
        if (bytes[pos + (big ? 0 : 3)] == 0x01) // a zone object
        {
            offsets.push_back(pos + 172);
            offsets.push_back(pos + 176);
        }
        pos += 84 + size;
    }
    return offsets;
}

std::vector<uint8_t> mutate(std::vector<uint8_t> bytes, const std::vector<size_t>& steering, std::mt19937& rng)
{
    // The modulo bias of `rng() % n` does not matter here; only the variety of the mutations does.
    const auto pick = [&](size_t n) { return (size_t) (rng() % n); };
    switch (pick(3))
    {
        case 0:
            // Keeps a random prefix strictly shorter than the file, possibly empty.
            bytes.resize(pick(bytes.size()));
            break;
        case 1:
            // Flips between 1 and 8 single bits at random positions; the same bit may be flipped
            // twice and so restored.
            for (size_t flips = 1 + pick(8); flips > 0; --flips)
                bytes[pick(bytes.size())] ^= (uint8_t) (1u << pick(8));
            break;
        default:
        {
            // Values on either side of 84 and 352, plus 0, 1 and the signed and unsigned 32-bit
            // limits.
            static const uint32_t extremes[] = { 0, 1, 83, 84, 352, 353, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF };
            const size_t at = steering[pick(steering.size())];
            const uint32_t value = extremes[pick(std::size(extremes))];
            // The value is always written low byte first, whatever the file's byte order, and is
            // cut short where the file ends.
            for (int i = 0; i < 4 && at + (size_t) i < bytes.size(); ++i)
                bytes[at + (size_t) i] = (uint8_t) (value >> (8 * i));
            break;
        }
    }
    return bytes;
}
} // namespace

TEST(ExsFuzz, DamagedFilesNeverTouchExistingGroups)
{
    testsupport::TempDir dir;
    // The fixture writes the two existing samples itself; "missing.wav" is never written.
    const SampleFolderDrive onItsDrive(dir.path());
    writeWav(dir.file("a.wav"), 1000);
    writeWav(dir.file("b.wav"), 500);
    const std::string path = dir.file("fuzz.exs");

    RecordingDelegate delegate;
    // The colon-style folder of sample b is answered with the test folder, so that sample can be
    // found.
    delegate.folderAnswer = dir.path().string();
    MInstrument instrument;
    instrument.setDelegate(&delegate);

    for (const bool big : { false, true })
    {
        const std::vector<uint8_t> base = buildExs(baseSpec(big, exsFolder(dir.path())));
        const std::vector<size_t> steering = steeringOffsets(base, big);
        for (uint32_t seed = 1; seed <= 250; ++seed)
        {
            SCOPED_TRACE((big ? "big-endian seed " : "little-endian seed ") + std::to_string(seed));
            // The instrument is reset at seeds 1, 51, 101 and so on, which keeps the groups added
            // by imports from piling up. Each reset recreates group 1 as "Existing" with a
            // non-default gain, so any change to its parameters is caught.
            if (seed % 50 == 1)
            {
                instrument.newInstrument();
                instrument.createGroup("Existing")->params.gain = -7.0f;
            }
            const int groupsBefore = instrument.groupCount();
            SampleGroup* existing = instrument.groupAt(1);
            const GroupParams before = existing->params;

            std::mt19937 rng(seed);
            // Each seed mutates a fresh copy of `base`, so damage never accumulates across seeds,
            // and a given seed always produces the same file.
            testsupport::writeBytes(path, mutate(base, steering, rng));
            ExsImporter importer(instrument);
            const bool ok = importer.import(path);

            ASSERT_EQ(instrument.groupAt(1), existing);
            EXPECT_EQ(existing->name, "Existing");
            EXPECT_EQ(existing->zoneCount(), 0);
            // Compares raw bytes, so a change to any field counts, including fields this test
            // never names.
            EXPECT_EQ(std::memcmp(&existing->params, &before, sizeof(GroupParams)), 0);
            if (!ok)
                EXPECT_EQ(instrument.groupCount(), groupsBefore);
            // Holds for both success and failure: the report's count must match what actually
            // appeared in the instrument.
            EXPECT_EQ(instrument.groupCount() - groupsBefore, importer.report().groupsCreated);
        }
    }
}
