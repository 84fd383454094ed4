#include "RecordFields.h"

#include <cstring>

namespace orvel
{
#define ORVEL_FIELD(record, field, type) { #field, offsetof(record, field), RecordField::type }

const std::vector<RecordField>& instrumentFields()
{
    using P = InstrumentParams;
    static const std::vector<RecordField> fields {
        ORVEL_FIELD(P, activeBufferSize, i32), ORVEL_FIELD(P, bufferSize, i32),
        ORVEL_FIELD(P, activePrecision, i32), ORVEL_FIELD(P, precision, i32),
        ORVEL_FIELD(P, activeDfd, i32), ORVEL_FIELD(P, dfd, i32),
        ORVEL_FIELD(P, activeMaxVoice, i32), ORVEL_FIELD(P, maxVoice, i32),
        ORVEL_FIELD(P, resample, i32), ORVEL_FIELD(P, velCurve, i32),
        ORVEL_FIELD(P, voiceMode, i32), ORVEL_FIELD(P, glideTime, f32),
        ORVEL_FIELD(P, volume, f32), ORVEL_FIELD(P, pan, f32),
        ORVEL_FIELD(P, lfoType, i32), ORVEL_FIELD(P, lfoDest, i32),
        ORVEL_FIELD(P, lfoSource, i32), ORVEL_FIELD(P, lfoRate, f32),
        ORVEL_FIELD(P, lfoDepth, f32), ORVEL_FIELD(P, reverbSend, f32),
        ORVEL_FIELD(P, ampRangeLow, i32), ORVEL_FIELD(P, ampRangeHigh, i32),
        ORVEL_FIELD(P, filterType, i32), ORVEL_FIELD(P, filterCutoff, f32),
        ORVEL_FIELD(P, themeColour, u32), ORVEL_FIELD(P, outputLimiting, i32),
        ORVEL_FIELD(P, distortionOn, i32), ORVEL_FIELD(P, drive, f32),
        ORVEL_FIELD(P, distortionGain, f32), ORVEL_FIELD(P, distortionMix, f32),
        ORVEL_FIELD(P, midiVelocity, i32), ORVEL_FIELD(P, cabOn, i32),
        ORVEL_FIELD(P, delaySyncRight, i32), ORVEL_FIELD(P, delayOn, i32),
        ORVEL_FIELD(P, delayTime, f32), ORVEL_FIELD(P, delaySyncLeft, i32),
        ORVEL_FIELD(P, delayFeedback, f32), ORVEL_FIELD(P, delayMix, f32),
        ORVEL_FIELD(P, chorusOn, i32), ORVEL_FIELD(P, chorusFrequency, f32),
        ORVEL_FIELD(P, chorusModDepth, f32), ORVEL_FIELD(P, chorusMix, f32),
        ORVEL_FIELD(P, reverbOn, i32), ORVEL_FIELD(P, reverbSize, f32),
        ORVEL_FIELD(P, reverbDamping, f32), ORVEL_FIELD(P, reverbWidth, f32),
        ORVEL_FIELD(P, reverbMix, f32),
    };
    return fields;
}

const std::vector<RecordField>& groupFields()
{
    using P = GroupParams;
    static const std::vector<RecordField> fields {
        ORVEL_FIELD(P, selection, i32), ORVEL_FIELD(P, midiChannel, i32),
        ORVEL_FIELD(P, keySwitch, i32), ORVEL_FIELD(P, ccNumber, i32),
        ORVEL_FIELD(P, ccRangeLow, i32), ORVEL_FIELD(P, ccRangeHigh, i32),
        ORVEL_FIELD(P, programNumber, i32), ORVEL_FIELD(P, overlap, i32),
        ORVEL_FIELD(P, attack, f32), ORVEL_FIELD(P, decay, f32),
        ORVEL_FIELD(P, sustain, f32), ORVEL_FIELD(P, release, f32),
        ORVEL_FIELD(P, keyLow, i32), ORVEL_FIELD(P, keyHigh, i32),
        ORVEL_FIELD(P, velHigh, i32), ORVEL_FIELD(P, velLow, i32),
        ORVEL_FIELD(P, releaseTrigger, i32), ORVEL_FIELD(P, rtDecay, f32),
        ORVEL_FIELD(P, gain, f32), ORVEL_FIELD(P, disabled, i32),
        ORVEL_FIELD(P, output, i32), ORVEL_FIELD(P, pan, f32),
        ORVEL_FIELD(P, selected, i32), ORVEL_FIELD(P, tune, f32),
    };
    return fields;
}

const std::vector<RecordField>& zoneFields()
{
    using P = ZoneParams;
    static const std::vector<RecordField> fields {
        ORVEL_FIELD(P, rootNote, i32), ORVEL_FIELD(P, keyLow, i32),
        ORVEL_FIELD(P, keyHigh, i32), ORVEL_FIELD(P, velHigh, i32),
        ORVEL_FIELD(P, velLow, i32), ORVEL_FIELD(P, loopMode, i32),
        ORVEL_FIELD(P, sampleStart, i64), ORVEL_FIELD(P, sampleEnd, i64),
        ORVEL_FIELD(P, loopStart, i64), ORVEL_FIELD(P, loopEnd, i64),
        ORVEL_FIELD(P, gain, f32), ORVEL_FIELD(P, pan, f32),
        ORVEL_FIELD(P, attack, f32), ORVEL_FIELD(P, decay, f32),
        ORVEL_FIELD(P, sustain, f32), ORVEL_FIELD(P, release, f32),
        ORVEL_FIELD(P, tune, f32), ORVEL_FIELD(P, staticPitch, i32),
        ORVEL_FIELD(P, staticVel, i32), ORVEL_FIELD(P, chokeCluster, i32),
        ORVEL_FIELD(P, crossFade, i32),
    };
    return fields;
}

#undef ORVEL_FIELD

void writeRecord(JsonWriter& json, const void* record, const std::vector<RecordField>& fields)
{
    const auto* bytes = static_cast<const unsigned char*>(record);
    json.beginObject();
    for (const RecordField& f : fields)
    {
        json.key(f.name);
        switch (f.type)
        {
            case RecordField::i32:
            {
                int32_t v;
                std::memcpy(&v, bytes + f.offset, 4);
                json.value(v);
                break;
            }
            case RecordField::u32:
            {
                uint32_t v;
                std::memcpy(&v, bytes + f.offset, 4);
                json.value(v);
                break;
            }
            case RecordField::f32:
            {
                float v;
                std::memcpy(&v, bytes + f.offset, 4);
                json.value(v);
                break;
            }
            case RecordField::i64:
            {
                int64_t v;
                std::memcpy(&v, bytes + f.offset, 8);
                json.value(v);
                break;
            }
        }
    }
    json.endObject();
}
} // namespace orvel
