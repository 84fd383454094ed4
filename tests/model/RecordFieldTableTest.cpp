// The one table of record fields: it must describe the stored layout exactly,
// agree with the defaults of new records and tell damaged values apart.
#include "model/MInstrument.h"
#include "model/RecordField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Only i64 fields take 8 bytes; every other type is treated as 4.
size_t width(const RecordField& f)
{
    return f.type == RecordField::Type::i64 ? 8 : 4;
}

// Fields in stored order, without gaps or overlaps, up to the reserved tail
// (the instrument's 4 reserved bytes at 88 are the one gap).
void expectTiles(const std::vector<RecordField>& table, size_t reservedAt, std::vector<size_t> gaps)
{
    size_t at = 0;
    for (const RecordField& f : table)
    {
        SCOPED_TRACE(f.name);
        // When the running offset reaches a listed gap, 4 bytes are skipped. For the instrument,
        // the field ending at 88 is followed by a skip to 92, where filterType must sit.
        while (!gaps.empty() && gaps.front() == at)
        {
            at += 4;
            gaps.erase(gaps.begin());
        }
        EXPECT_EQ(f.offset, at);
        // The next expected offset is built from this field's own offset, so one misplaced field
        // reports once instead of shifting every later check.
        at = f.offset + width(f);
    }
    // The last field must end exactly where the reserved tail begins.
    EXPECT_EQ(at, reservedAt);
}

// Fields flagged rangeIsFrames are not compared. All others must read back within 1e-6 of the
// table's default.
void expectDefaults(const void* record, const std::vector<RecordField>& table)
{
    for (const RecordField& f : table)
        if (!f.rangeIsFrames)
            EXPECT_NEAR(f.read(record), f.defaultValue, 1e-6) << f.name;
}
} // namespace

TEST(RecordFieldTable, DescribesTheStoredLayout)
{
    // The instrument table skips the 4 bytes at 88, while the group and zone tables must have no
    // gaps. The type checks make sure the widths used above are really 8 and 4 bytes.
    expectTiles(recordfields::instrument(), offsetof(InstrumentParams, reserved), { 88 });
    expectTiles(recordfields::group(), offsetof(GroupParams, reserved), {});
    expectTiles(recordfields::zone(), offsetof(ZoneParams, reserved), {});
    EXPECT_EQ(recordfields::get(recordfields::zone(), "sampleStart").type, RecordField::Type::i64);
    EXPECT_EQ(recordfields::get(recordfields::instrument(), "themeColour").type, RecordField::Type::u32);
}

// A zeroed zone record matches the table's defaults once release is set to 100.
TEST(RecordFieldTable, DefaultsAreThoseOfNewRecords)
{
    MInstrument instrument;
    expectDefaults(&instrument.params, recordfields::instrument());
    expectDefaults(&instrument.createGroup("G")->params, recordfields::group());
    ZoneParams zone {};
    zone.release = 100.0f; // set by the first load of a sample
    expectDefaults(&zone, recordfields::zone());
}

// Each choice field's maximum must equal the number of choices minus one. For example, ccNumber
// has 128 items and a maximum of 127.
TEST(RecordFieldTable, ChoicesAndRanges)
{
    struct Case
    {
        const std::vector<RecordField>& table;
        const char* field;
        size_t items;
        int index;
        const char* text;
    };
    const Case cases[] = {
        { recordfields::instrument(), "delaySyncLeft", 14, 13, "1/64 Triplet (1/96)" },
        { recordfields::instrument(), "lfoType", 5, 4, "Exponent" },
        { recordfields::group(), "ccNumber", 128, 0, "Bank Select" },
        { recordfields::group(), "ccNumber", 128, 3, "MIDI CC#3" },
        { recordfields::group(), "ccNumber", 128, 119, "MIDI CC#119" },
        { recordfields::group(), "midiChannel", 16, 15, "16" },
        { recordfields::group(), "output", 16, 1, "Aux 1" },
        { recordfields::zone(), "chokeCluster", 21, 20, "Choke Cluster 20" },
        { recordfields::zone(), "crossFade", 4, 3, "500ms" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field);
        const RecordField& f = recordfields::get(c.table, c.field);
        ASSERT_EQ(f.choices.size(), c.items);
        EXPECT_EQ(f.choices[(size_t) c.index], c.text);
        EXPECT_EQ(f.maximum, (double) c.items - 1.0);
    }
    // find reports an unknown name with nullptr, while get throws std::out_of_range.
    EXPECT_EQ(recordfields::find(recordfields::zone(), "nothing"), nullptr);
    EXPECT_THROW(recordfields::get(recordfields::zone(), "nothing"), std::out_of_range);
}

// A zeroed record has no damaged fields. NaN, infinity and out-of-choice integers count as
// damaged, but keyLow = 500 does not. The expected names put loopMode before gain, unlike the
// order the fields are set here, so the order is the one damagedFields returns.
TEST(RecordFieldTable, DamagedValues)
{
    ZoneParams zone {};
    EXPECT_TRUE(recordfields::damagedFields(&zone, recordfields::zone()).empty());
    zone.gain = std::numeric_limits<float>::quiet_NaN();
    zone.tune = -std::numeric_limits<float>::infinity();
    zone.staticPitch = 2;
    zone.loopMode = 3;
    zone.crossFade = -1;
    zone.keyLow = 500; // out of the sheet's range but readable: the grid clamps it
    std::vector<std::string> names;
    for (const RecordField* f : recordfields::damagedFields(&zone, recordfields::zone()))
        names.push_back(f->name);
    EXPECT_EQ(names, (std::vector<std::string> { "loopMode", "gain", "tune", "staticPitch", "crossFade" }));

    // shown turns NaN into 0 and clamps gain to its range of -30..12.
    const RecordField& gain = recordfields::get(recordfields::zone(), "gain");
    EXPECT_EQ(gain.shown(std::nan("")), 0.0);
    EXPECT_EQ(gain.shown(1e9), 12.0);
    EXPECT_EQ(gain.shown(-1e9), -30.0);
}

// write converts a double to the stored integer type: negatives are kept, 1e300 saturates to the
// int64 maximum, NaN becomes 0, and 61.9 is truncated to 61.
TEST(RecordFieldTable, WritesSaturateToTheStoredType)
{
    ZoneParams zone {};
    const RecordField& start = recordfields::get(recordfields::zone(), "sampleStart");
    start.write(&zone, -5.0);
    EXPECT_EQ(zone.sampleStart, -5); // signed
    start.write(&zone, 1e300);
    EXPECT_EQ(zone.sampleStart, std::numeric_limits<int64_t>::max());
    const RecordField& root = recordfields::get(recordfields::zone(), "rootNote");
    root.write(&zone, std::nan(""));
    EXPECT_EQ(zone.rootNote, 0);
    root.write(&zone, 61.9);
    EXPECT_EQ(zone.rootNote, 61);
}
