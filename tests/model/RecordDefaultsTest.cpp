// Defaults of new records, read back by byte offset so that the stored layout
// and the defaults are checked together.
#include "model/MInstrument.h"

#include <gtest/gtest.h>

#include <cstring>
#include <variant>

namespace
{
using Value = std::variant<int32_t, float, int64_t>;

// The variant alternative of expected decides both the byte width and the type read at offset. An
// int literal selects int32_t and a float literal selects float.
struct FieldCase
{
    const char* name;
    size_t offset;
    Value expected;
};

// Reads each field straight from the record's bytes, so a default written to the wrong offset, or
// with the wrong type at the right offset, fails.
template <typename Record>
void expectFields(const Record& record, const std::vector<FieldCase>& cases)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // memcpy into a local of the visited type avoids reading through a misaligned or
        // type-punned pointer; comparison is exact, even for floats.
        std::visit([&](auto expected)
        {
            decltype(expected) actual;
            std::memcpy(&actual, bytes + c.offset, sizeof(actual));
            EXPECT_EQ(actual, expected);
        }, c.expected);
    }
}

// Returns true for n == 0.
bool allZero(const uint8_t* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i] != 0)
            return false;
    return true;
}
} // namespace

// Offsets advance in 4-byte steps from 0 to 188. reserved88 is read like a field and must be 0.
TEST(RecordDefaults, NewInstrumentParams)
{
    MInstrument instrument;
    expectFields(instrument.params, {
        { "activeBufferSize", 0, 44100 }, { "bufferSize", 4, 44100 },
        { "activePrecision", 8, 1 }, { "precision", 12, 1 },
        { "activeDfd", 16, 1 }, { "dfd", 20, 1 },
        { "activeMaxVoice", 24, 32 }, { "maxVoice", 28, 32 },
        { "resample", 32, 2 }, { "velCurve", 36, 0 }, { "voiceMode", 40, 0 },
        { "glideTime", 44, 0.0f }, { "volume", 48, 0.0f }, { "pan", 52, 0.0f },
        { "lfoType", 56, 0 }, { "lfoDest", 60, 1 }, { "lfoSource", 64, 1 },
        { "lfoRate", 68, 3.0f }, { "lfoDepth", 72, 0.0f }, { "reverbSend", 76, 0.0f },
        { "ampRangeLow", 80, -48 }, { "ampRangeHigh", 84, 0 }, { "reserved88", 88, 0 },
        { "filterType", 92, 0 }, { "filterCutoff", 96, 0.0f }, { "themeColour", 100, 0 },
        { "outputLimiting", 104, 1 }, { "distortionOn", 108, 0 }, { "drive", 112, 1.0f },
        { "distortionGain", 116, 0.7f }, { "distortionMix", 120, 0.5f },
        { "midiVelocity", 124, 0 }, { "cabOn", 128, 0 }, { "delaySyncRight", 132, 0 },
        { "delayOn", 136, 0 }, { "delayTime", 140, 0.25f }, { "delaySyncLeft", 144, 0 },
        { "delayFeedback", 148, 0.01f }, { "delayMix", 152, 0.5f }, { "chorusOn", 156, 0 },
        { "chorusFrequency", 160, 0.5f }, { "chorusModDepth", 164, 0.5f },
        { "chorusMix", 168, 0.5f }, { "reverbOn", 172, 0 }, { "reverbSize", 176, 0.6f },
        { "reverbDamping", 180, 1.0f }, { "reverbWidth", 184, 0.7f }, { "reverbMix", 188, 0.5f },
    });
    // The reserved tail after the last field must also be all zero bytes.
    EXPECT_TRUE(allZero(instrument.params.reserved, sizeof(instrument.params.reserved)));
}

// A created group is not selected, unlike the default group. Its envelope values are factors of
// 1.0 and its key and velocity ranges are full.
TEST(RecordDefaults, NewGroupParams)
{
    MInstrument instrument;
    SampleGroup* group = instrument.createGroup("G");
    expectFields(group->params, {
        { "selection", 0, 0 }, { "midiChannel", 4, 0 }, { "keySwitch", 8, 0 },
        { "ccNumber", 12, 1 }, { "ccRangeLow", 16, 0 }, { "ccRangeHigh", 20, 0 },
        { "programNumber", 24, 0 }, { "overlap", 28, 0 },
        { "attack", 32, 1.0f }, { "decay", 36, 1.0f }, { "sustain", 40, 1.0f }, { "release", 44, 1.0f },
        { "keyLow", 48, 0 }, { "keyHigh", 52, 127 }, { "velHigh", 56, 127 }, { "velLow", 60, 0 },
        { "releaseTrigger", 64, 0 }, { "rtDecay", 68, 0.0f }, { "gain", 72, 0.0f },
        { "disabled", 76, 0 }, { "output", 80, 0 }, { "pan", 84, 0.0f },
        { "selected", 88, 0 }, { "tune", 92, 0.0f },
    });
    EXPECT_TRUE(allZero(group->params.reserved, sizeof(group->params.reserved)));
}

// Every byte is zero, which for floats means 0.0f.
TEST(RecordDefaults, NewZoneParamsAreZero)
{
    MInstrument instrument;
    SampleZone zone(&instrument);
    EXPECT_TRUE(allZero(reinterpret_cast<const uint8_t*>(&zone.params), sizeof(zone.params)));
}

// In storage, velHigh at 12 comes before velLow at 16, the reverse of the keyLow/keyHigh order.
TEST(RecordDefaults, RangesStoreVelocityHighBeforeLow)
{
    ZoneParams z {};
    z.keyLow = 10;
    z.keyHigh = 20;
    z.velLow = 30;
    z.velHigh = 40;
    expectFields(z, { { "keyLow", 4, 10 }, { "keyHigh", 8, 20 }, { "velHigh", 12, 40 }, { "velLow", 16, 30 } });
}
