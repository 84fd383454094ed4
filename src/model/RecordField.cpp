/*
 * Describes each stored field of the instrument, group and zone parameter records and builds the
 * three field tables from small builder helpers, once, on first use. read and write move raw bytes
 * at a field's offset, so any record is reached through a void pointer. isDamaged and shown then
 * judge and clamp the doubles that read returns. find, get and damagedFields look fields up by
 * name or scan a whole record against a table.
 */
#include "model/RecordField.h"

#include "model/GroupParams.h"
#include "model/InstrumentParams.h"
#include "model/ZoneParams.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace
{
using Type = RecordField::Type;
using Kind = RecordField::Kind;

template <typename Stored>
Stored saturate(double v)
{
    // Not-a-number fails every comparison below, so it must be caught here or it would reach the
    // cast.
    if (std::isnan(v))
        return 0;
    constexpr double lo = (double) std::numeric_limits<Stored>::lowest();
    // For int64_t the maximum rounds up to 2^63 as a double, so the >= test also catches that
    // value, which the cast could not hold.
    constexpr double hi = (double) std::numeric_limits<Stored>::max();
    if (v <= lo)
        return std::numeric_limits<Stored>::lowest();
    if (v >= hi)
        return std::numeric_limits<Stored>::max();
    return (Stored) v;
}

// The base builder: the others start from it, so kind stays number and editable stays true unless
// they change them.
RecordField number(const char* name, size_t offset, Type type, double minimum, double maximum, double step,
                   double defaultValue)
{
    RecordField f;
    f.name = name;
    f.offset = offset;
    f.type = type;
    f.minimum = minimum;
    f.maximum = maximum;
    f.step = step;
    f.defaultValue = defaultValue;
    return f;
}

// Position fields get a placeholder range of 0 to 0; rangeIsFrames tells callers to pass the
// zone's own last frame to the two-argument shown.
RecordField frames(const char* name, size_t offset)
{
    RecordField f = number(name, offset, Type::i64, 0.0, 0.0, 1.0, 0.0);
    f.rangeIsFrames = true;
    return f;
}

RecordField onOff(const char* name, size_t offset, double defaultValue)
{
    RecordField f = number(name, offset, Type::i32, 0.0, 1.0, 1.0, defaultValue);
    f.kind = Kind::onOff;
    return f;
}

// The maximum is the last item's index, so a two-item list gives 0 to 1 and isDamaged rejects any
// index past the end.
RecordField choice(const char* name, size_t offset, std::vector<std::string> items, double defaultValue)
{
    RecordField f = number(name, offset, Type::i32, 0.0, (double) items.size() - 1.0, 1.0, defaultValue);
    f.kind = Kind::choice;
    f.choices = std::move(items);
    return f;
}

// Fields no property row edits.
RecordField internal(RecordField f)
{
    f.editable = false;
    return f;
}

// An empty first adds no leading item: numbered({}, {}, 1, 16) gives "1" to "16" at indices 0 to
// 15, while numbered("Main only", "Aux ", 1, 15) gives 16 items with "Main only" at index 0.
std::vector<std::string> numbered(const std::string& first, const std::string& prefix, int from, int to)
{
    std::vector<std::string> items;
    if (!first.empty())
        items.push_back(first);
    for (int n = from; n <= to; ++n)
        items.push_back(prefix + std::to_string(n));
    return items;
}

const std::vector<std::string> kPrecision { "32 bit", "16 bit" };
const std::vector<std::string> kDelaySync { "Use time", "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64",
                                            "1/2 Triplet (1/3)", "1/4 Triplet (1/6)", "1/8 Triplet (1/12)",
                                            "1/16 Triplet (1/24)", "1/32 Triplet (1/48)",
                                            "1/64 Triplet (1/96)" };
} // namespace

// memcpy means the record needs no particular alignment at the offset; the record must be of the
// type the table describes. An i64 above 2^53 loses precision as a double.
double RecordField::read(const void* record) const
{
    const auto* p = static_cast<const unsigned char*>(record) + offset;
    switch (type)
    {
        case Type::i32: { int32_t v; std::memcpy(&v, p, 4); return v; }
        case Type::u32: { uint32_t v; std::memcpy(&v, p, 4); return v; }
        case Type::f32: { float v; std::memcpy(&v, p, 4); return v; }
        case Type::i64: { int64_t v; std::memcpy(&v, p, 8); return (double) v; }
    }
    return 0.0;
}

void RecordField::write(void* record, double value) const
{
    auto* p = static_cast<unsigned char*>(record) + offset;
    switch (type)
    {
        // Integer types go through saturate; f32 is a plain narrowing cast.
        case Type::i32: { const int32_t v = saturate<int32_t>(value); std::memcpy(p, &v, 4); break; }
        case Type::u32: { const uint32_t v = saturate<uint32_t>(value); std::memcpy(p, &v, 4); break; }
        case Type::f32: { const float v = (float) value; std::memcpy(p, &v, 4); break; }
        case Type::i64: { const int64_t v = saturate<int64_t>(value); std::memcpy(p, &v, 8); break; }
    }
}

// Plain number fields are never damaged for being out of range, since shown clamps them. Integer
// fields always read as finite, so the first test matters for f32 fields.
bool RecordField::isDamaged(double value) const
{
    if (!std::isfinite(value))
        return true;
    if (kind == Kind::onOff)
        return value != 0.0 && value != 1.0;
    // In a three-item list (maximum 2), an index of 3 is damaged, and so is -1.
    if (kind == Kind::choice)
        return value < 0.0 || value > maximum;
    return false;
}

double RecordField::shown(double value) const
{
    return shown(value, maximum);
}

// Raising hi to at least minimum keeps std::clamp's precondition that low is not above high, for
// instance when a zone with no frames gives -1. For a 1000-frame zone with rangeMaximum 999, 1500
// shows as 999 and not-a-number as the default 0.
double RecordField::shown(double value, double rangeMaximum) const
{
    const double hi = std::max(minimum, rangeMaximum);
    if (std::isnan(value))
        value = defaultValue;
    return std::clamp(value, minimum, hi);
}

namespace recordfields
{
// Expands to two arguments, the member's name as a string and its byte offset, so a field's name
// always matches its member; offsetof needs standard-layout record types.
#define ORVEL_AT(record, field) #field, offsetof(record, field)

// The static vector is built on the first call and the same object is returned after that, so
// pointers from find, get and damagedFields stay valid for the program's life.
const std::vector<RecordField>& instrument()
{
    using P = InstrumentParams;
    // Each internal active entry sits beside the editable field it pairs with and shares its range
    // and default.
    static const std::vector<RecordField> fields {
        internal(number(ORVEL_AT(P, activeBufferSize), Type::i32, 22050, 88200, 10, 44100)),
        number(ORVEL_AT(P, bufferSize), Type::i32, 22050, 88200, 10, 44100),
        internal(choice(ORVEL_AT(P, activePrecision), kPrecision, 1)),
        choice(ORVEL_AT(P, precision), kPrecision, 1),
        internal(onOff(ORVEL_AT(P, activeDfd), 1)),
        onOff(ORVEL_AT(P, dfd), 1),
        internal(number(ORVEL_AT(P, activeMaxVoice), Type::i32, 8, 256, 1, 32)),
        number(ORVEL_AT(P, maxVoice), Type::i32, 8, 256, 1, 32),
        choice(ORVEL_AT(P, resample), { "Low", "Mid", "High" }, 2),
        choice(ORVEL_AT(P, velCurve), { "Normal", "Strong", "Weak" }, 0),
        choice(ORVEL_AT(P, voiceMode), { "Polyphony", "Monophony", "Legato" }, 0),
        number(ORVEL_AT(P, glideTime), Type::f32, 0, 1000, 1, 0),
        number(ORVEL_AT(P, volume), Type::f32, -144, 12, 0.1, 0),
        number(ORVEL_AT(P, pan), Type::f32, -1, 1, 0.001, 0),
        choice(ORVEL_AT(P, lfoType), { "Triangle", "Sin", "Saw", "Square", "Exponent" }, 0),
        choice(ORVEL_AT(P, lfoDest), { "None", "Pitch", "Expression", "Pan" }, 1),
        choice(ORVEL_AT(P, lfoSource), { "None", "Mod Wheel", "After Touch", "Velocity" }, 1),
        number(ORVEL_AT(P, lfoRate), Type::f32, 0.001, 20, 0.001, 3.0),
        number(ORVEL_AT(P, lfoDepth), Type::f32, 0, 1, 0.001, 0),
        internal(number(ORVEL_AT(P, reverbSend), Type::f32, 0, 1, 0, 0)),
        number(ORVEL_AT(P, ampRangeLow), Type::i32, -60, 0, 1, -48),
        number(ORVEL_AT(P, ampRangeHigh), Type::i32, -60, 0, 1, 0),
        choice(ORVEL_AT(P, filterType), { "None", "Low Pass", "High Pass" }, 0),
        number(ORVEL_AT(P, filterCutoff), Type::f32, 0, 1, 0.001, 0),
        internal(number(ORVEL_AT(P, themeColour), Type::u32, 0, 0xFFFFFFFF, 1, 0)),
        onOff(ORVEL_AT(P, outputLimiting), 1),
        onOff(ORVEL_AT(P, distortionOn), 0),
        number(ORVEL_AT(P, drive), Type::f32, 0.5, 1, 0.001, 1.0),
        number(ORVEL_AT(P, distortionGain), Type::f32, 0, 1, 0.001, 0.7),
        number(ORVEL_AT(P, distortionMix), Type::f32, 0, 1, 0.001, 0.5),
        number(ORVEL_AT(P, midiVelocity), Type::i32, 0, 127, 1, 0),
        onOff(ORVEL_AT(P, cabOn), 0),
        choice(ORVEL_AT(P, delaySyncRight), kDelaySync, 0),
        onOff(ORVEL_AT(P, delayOn), 0),
        number(ORVEL_AT(P, delayTime), Type::f32, 0, 2, 0.001, 0.25),
        choice(ORVEL_AT(P, delaySyncLeft), kDelaySync, 0),
        number(ORVEL_AT(P, delayFeedback), Type::f32, 0, 1, 0.001, 0.01),
        number(ORVEL_AT(P, delayMix), Type::f32, 0, 1, 0.001, 0.5),
        onOff(ORVEL_AT(P, chorusOn), 0),
        number(ORVEL_AT(P, chorusFrequency), Type::f32, 0.01, 4, 0.01, 0.5),
        number(ORVEL_AT(P, chorusModDepth), Type::f32, 0, 1, 0.001, 0.5),
        number(ORVEL_AT(P, chorusMix), Type::f32, 0, 1, 0.001, 0.5),
        onOff(ORVEL_AT(P, reverbOn), 0),
        number(ORVEL_AT(P, reverbSize), Type::f32, 0, 1, 0.01, 0.6),
        number(ORVEL_AT(P, reverbDamping), Type::f32, 0, 1, 0.01, 1.0),
        number(ORVEL_AT(P, reverbWidth), Type::f32, 0, 1, 0.01, 0.7),
        number(ORVEL_AT(P, reverbMix), Type::f32, 0, 1, 0.01, 0.5),
    };
    return fields;
}

const std::vector<RecordField>& group()
{
    using P = GroupParams;
    // controllerNames gives 128 items, so the ccNumber index equals the controller number; default
    // 1 selects controller 1.
    static const std::vector<RecordField> fields {
        choice(ORVEL_AT(P, selection),
               { "Always Selected", "MIDI Channel", "Note (Key Switch)", "Controller (CC)", "Program Change",
                 "Manual Select by Users" },
               0),
        choice(ORVEL_AT(P, midiChannel), numbered({}, {}, 1, 16), 0),
        number(ORVEL_AT(P, keySwitch), Type::i32, 0, 127, 1, 0),
        choice(ORVEL_AT(P, ccNumber), controllerNames(), 1),
        number(ORVEL_AT(P, ccRangeLow), Type::i32, 0, 127, 1, 0),
        number(ORVEL_AT(P, ccRangeHigh), Type::i32, 0, 127, 1, 0),
        number(ORVEL_AT(P, programNumber), Type::i32, 0, 127, 1, 0),
        choice(ORVEL_AT(P, overlap),
               { "Stack Trigger", "Round Robin Trigger", "Random Robin Trigger", "Total Random Trigger" }, 0),
        number(ORVEL_AT(P, attack), Type::f32, 0, 2, 0.01, 1.0),
        number(ORVEL_AT(P, decay), Type::f32, 0, 2, 0.01, 1.0),
        number(ORVEL_AT(P, sustain), Type::f32, 0, 2, 0.01, 1.0),
        number(ORVEL_AT(P, release), Type::f32, 0, 2, 0.01, 1.0),
        number(ORVEL_AT(P, keyLow), Type::i32, 0, 127, 1, 0),
        number(ORVEL_AT(P, keyHigh), Type::i32, 0, 127, 1, 127),
        number(ORVEL_AT(P, velHigh), Type::i32, 0, 127, 1, 127),
        number(ORVEL_AT(P, velLow), Type::i32, 0, 127, 1, 0),
        onOff(ORVEL_AT(P, releaseTrigger), 0),
        number(ORVEL_AT(P, rtDecay), Type::f32, 0, 25000, 1, 0),
        number(ORVEL_AT(P, gain), Type::f32, -30, 12, 1, 0),
        onOff(ORVEL_AT(P, disabled), 0),
        choice(ORVEL_AT(P, output), numbered("Main only", "Aux ", 1, 15), 0),
        number(ORVEL_AT(P, pan), Type::f32, -1, 1, 0.001, 0),
        onOff(ORVEL_AT(P, selected), 0),
        number(ORVEL_AT(P, tune), Type::f32, -12, 12, 0.001, 0),
    };
    return fields;
}

const std::vector<RecordField>& zone()
{
    using P = ZoneParams;
    static const std::vector<RecordField> fields {
        number(ORVEL_AT(P, rootNote), Type::i32, 0, 127, 1, 0),
        number(ORVEL_AT(P, keyLow), Type::i32, 0, 127, 1, 0),
        number(ORVEL_AT(P, keyHigh), Type::i32, 0, 127, 1, 0),
        number(ORVEL_AT(P, velHigh), Type::i32, 0, 127, 1, 0),
        number(ORVEL_AT(P, velLow), Type::i32, 0, 127, 1, 0),
        choice(ORVEL_AT(P, loopMode), { "No Loop", "One Shot", "Loop Until End" }, 0),
        frames(ORVEL_AT(P, sampleStart)),
        frames(ORVEL_AT(P, sampleEnd)),
        frames(ORVEL_AT(P, loopStart)),
        frames(ORVEL_AT(P, loopEnd)),
        number(ORVEL_AT(P, gain), Type::f32, -30, 12, 0.1, 0),
        number(ORVEL_AT(P, pan), Type::f32, -1, 1, 0.001, 0),
        number(ORVEL_AT(P, attack), Type::f32, 0, 10000, 1, 0),
        number(ORVEL_AT(P, decay), Type::f32, 0, 10000, 1, 0),
        number(ORVEL_AT(P, sustain), Type::f32, -30, 0, 0.1, 0),
        number(ORVEL_AT(P, release), Type::f32, 0, 10000, 1, 100),
        number(ORVEL_AT(P, tune), Type::f32, -100, 100, 1, 0),
        onOff(ORVEL_AT(P, staticPitch), 0),
        onOff(ORVEL_AT(P, staticVel), 0),
        choice(ORVEL_AT(P, chokeCluster), numbered("No Choke", "Choke Cluster ", 1, 20), 0),
        choice(ORVEL_AT(P, crossFade), { "No crossfade", "100ms", "200ms", "500ms" }, 0),
    };
    return fields;
}

#undef ORVEL_AT

// A linear scan by exact name, where a duplicate name yields its first entry; the pointer lives as
// long as the table.
const RecordField* find(const std::vector<RecordField>& table, std::string_view name)
{
    for (const RecordField& f : table)
        if (name == f.name)
            return &f;
    return nullptr;
}

const RecordField& get(const std::vector<RecordField>& table, std::string_view name)
{
    if (const RecordField* f = find(table, name))
        return *f;
    // Putting the name in the message shows which lookup failed.
    throw std::out_of_range("no record field " + std::string(name));
}

// Reads every field through its table entry; an empty result means nothing is damaged.
std::vector<const RecordField*> damagedFields(const void* record, const std::vector<RecordField>& table)
{
    std::vector<const RecordField*> damaged;
    for (const RecordField& f : table)
        if (f.isDamaged(f.read(record)))
            damaged.push_back(&f);
    return damaged;
}

// JUCE answers null for controllers with no standard name, and those get the numbered fallback, so
// there is one entry for each controller from 0 to 127.
std::vector<std::string> controllerNames()
{
    std::vector<std::string> names;
    names.reserve(128);
    for (int n = 0; n < 128; ++n)
    {
        const char* name = juce::MidiMessage::getControllerName(n);
        names.push_back(name != nullptr ? std::string(name) : "MIDI CC#" + std::to_string(n));
    }
    return names;
}
} // namespace recordfields
