/*
 * Turns one merged SFZ region into a plan of zone values and group rules, and reports to the
 * shared SfzReport each opcode it ignores, clamps or only approximates, naming the opcode's file
 * and line. map reads opcodes through a lambda that records every name it touches, so a final pass
 * can list whatever no step consumed. Keys are shifted by the octave and note offsets given at
 * construction. The last sw_default met stays on the mapper from one call to the next. A region
 * that cannot become a zone yields nothing.
 */
#include "model/SfzRegionMapper.h"
#include "platform/Utf8Path.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

namespace
{
namespace fs = std::filesystem;
using platform::pathFromUtf8;
using platform::utf8FromPath;

// Numbers in a file may lie far beyond any range, and converting such a double
// to an integer type is undefined: they are clamped first, to bounds no real
// file comes near.
constexpr double kFrameBound = 1.0e15;
constexpr double kCentsBound = 1.0e6;

// The clamp comes before the cast, so a value such as 1e300 becomes 1e15 frames instead of an
// undefined conversion.
int64_t toFrames(double v)
{
    return (int64_t) std::clamp(v, -kFrameBound, kFrameBound);
}

// Both bounds are exact int limits and are representable in a double, so the cast after the clamp
// stays defined.
int toInt(double v)
{
    return (int) std::clamp(v, -2147483648.0, 2147483647.0);
}

// Our record ranges (the property sheets' ranges).
constexpr float kMinGainDb = -30.0f, kMaxGainDb = 12.0f;
constexpr float kMaxEnvelopeMs = 10000.0f;
constexpr float kMinSustainDb = -30.0f;
constexpr int kMaxOutputs = 15;
// The format's release default (no release given) is a click-free minimum.
constexpr float kDefaultReleaseMs = 1.0f;
// Root key used when neither key nor pitch_keycenter gives one: 60, the number parseKey gives c4.
constexpr int kDefaultKeyCenter = 60;

// Opcodes that change nothing at these values, so they are not worth a line in the report.
const std::map<std::string, double>& harmlessDefaults()
{
    // Built once, on the first call. An opcode is left out of the leftover report only when its
    // value parses as a number equal to the one listed here, so bend_up=200 is passed over but
    // bend_up=300 is reported.
    static const std::map<std::string, double> d = {
        { "ampeg_hold", 0 },    { "ampeg_delay", 0 },  { "ampeg_start", 0 }, { "resonance", 0 },
        { "bend_up", 200 },     { "bend_down", -200 }, { "rt_decay", 0 },    { "fil_keytrack", 0 },
        { "fil_veltrack", 0 },  { "delay", 0 },        { "pitch_random", 0 }, { "amp_random", 0 },
        { "polyphony", 0 },     { "note_polyphony", 0 },
    };
    return d;
}

// Rebuilds the opcode as it was written, e.g. volume=-3, for report messages.
std::string quoted(const std::string& name, const std::string& value)
{
    return name + "=" + value;
}
} // namespace

SfzRegionMapper::SfzRegionMapper(SfzReport& report, int octave, int note)
    : result(report), octaveOffset(octave), noteOffset(note)
{
}

// Starts from the full key and velocity ranges and the short default release. Each opcode found
// then narrows or overrides these values.
std::optional<SfzRegionPlan> SfzRegionMapper::map(const SfzRegion& region, const SfzDocument& doc)
{
    SfzRegionPlan plan;
    plan.region = &region;
    plan.where = region.source.describe();
    plan.headerGroup = region.headerGroup;
    ZoneParams& z = plan.zone;
    z.keyLow = 0;
    z.keyHigh = 127;
    z.velLow = 0;
    z.velHigh = 127;
    z.release = kDefaultReleaseMs;

    // Holds each name read through get. The leftover pass at the end reports every opcode that is
    // not in this set.
    std::set<std::string> used;
    auto at = [&](const SfzOpcode& op) { return op.source.describe(); };
    auto get = [&](const std::string& name) -> const SfzOpcode* {
        const SfzOpcode* op = region.find(name);
        if (op != nullptr)
            used.insert(name);
        return op;
    };
    // Set by faults that still let the rest of the region be read, so the region's other messages
    // reach the report before the region is dropped.
    bool skip = false;
    auto refuse = [&](const SfzOpcode& op, const std::string& name, const std::string& why) {
        result.add(at(op), quoted(name, op.value) + ": " + why);
    };
    auto number = [&](const std::string& name) -> std::optional<double> {
        const SfzOpcode* op = get(name);
        if (op == nullptr)
            return std::nullopt;
        auto v = SfzReader::parseNumber(op->value);
        if (!v)
            refuse(*op, name, "not a number, ignored");
        return v;
    };
    // Example: lokey=c4 with octaveOffset 1 and noteOffset 0 gives 60 + 12 = 72. A result of 130
    // is reported and becomes 127.
    auto key = [&](const std::string& name) -> std::optional<int> {
        const SfzOpcode* op = get(name);
        if (op == nullptr)
            return std::nullopt;
        auto v = SfzReader::parseKey(op->value);
        if (!v)
        {
            refuse(*op, name, "not a key, ignored");
            return std::nullopt;
        }
        const int k = *v + 12 * octaveOffset + noteOffset;
        if (k < 0 || k > 127)
        {
            refuse(*op, name, "key outside 0 to 127, clamped");
            return std::clamp(k, 0, 127);
        }
        return k;
    };
    // Uses find rather than get, so it does not mark the opcode used; callers reach it only after
    // number() has done that. Only out-of-range values are reported, with the clamped value
    // rounded to a whole number.
    auto clamped = [&](const std::string& name, double v, double lo, double hi, const std::string& unit) {
        if (v >= lo && v <= hi)
            return v;
        const double c = std::clamp(v, lo, hi);
        if (const SfzOpcode* op = region.find(name))
            refuse(*op, name, "clamped to " + std::to_string((int) std::lround(c)) + unit);
        return c;
    };

    // Sample.
    const SfzOpcode* sample = get("sample");
    // An empty sample value counts the same as none.
    if (sample == nullptr || sample->value.empty())
    {
        result.add(plan.where, "region without a sample skipped");
        return std::nullopt;
    }
    // A leading '*' names a generated sound rather than a file.
    if (sample->value[0] == '*')
    {
        refuse(*sample, "sample", "built-in generators are not carried over; region skipped");
        return std::nullopt;
    }
    {
        std::string rel = region.defaultPath + sample->value;
        std::replace(rel.begin(), rel.end(), '\\', '/');
        const fs::path given = pathFromUtf8(rel);
        const fs::path base = pathFromUtf8(doc.path).parent_path();
        plan.samplePath = utf8FromPath((given.is_absolute() ? given : base / given).lexically_normal());
    }

    // Keys and velocities.
    if (auto k = key("key"))
    {
        // key sets both ends of the range and the root at once. lokey, hikey and pitch_keycenter
        // are read afterwards and override it.
        z.keyLow = z.keyHigh = *k;
        plan.rootNote = *k;
    }
    if (auto k = key("lokey"))
        z.keyLow = *k;
    if (auto k = key("hikey"))
        z.keyHigh = *k;
    // pitch_keycenter=sample leaves rootNote as it is and only marks the opcode used.
    if (const SfzOpcode* op = region.find("pitch_keycenter"); op != nullptr && op->value == "sample")
        used.insert("pitch_keycenter");
    else if (auto k = key("pitch_keycenter"))
        plan.rootNote = *k;
    else if (!plan.rootNote)
        plan.rootNote = kDefaultKeyCenter;
    if (auto v = number("lovel"))
        z.velLow = (int) clamped("lovel", *v, 0, 127, "");
    if (auto v = number("hivel"))
        z.velHigh = (int) clamped("hivel", *v, 0, 127, "");
    // Checked only after all four bounds are read, so lokey=70 hikey=60 drops the region instead
    // of making a zone that never sounds.
    if (z.keyLow > z.keyHigh || z.velLow > z.velHigh)
    {
        result.add(plan.where, "region answers no key or velocity (empty range), skipped");
        return std::nullopt;
    }

    // Playback region and loop. `end` is the last frame played, like ours.
    if (auto v = number("offset"))
        plan.sampleStart = toFrames(std::max(0.0, *v));
    if (auto v = number("end"))
    {
        // The region is marked for skipping, but reading goes on so that its other opcodes are
        // still reported.
        if (*v <= 0)
        {
            refuse(*region.find("end"), "end", "the region is silent (end at or below 0), skipped");
            skip = true;
        }
        plan.sampleEnd = toFrames(*v);
    }
    // Both spellings are read. When a region has both, loopmode is handled last and wins.
    for (const char* name : { "loop_mode", "loopmode" })
        if (const SfzOpcode* op = get(name))
        {
            if (op->value == "no_loop")
                plan.loopMode = 0;
            else if (op->value == "one_shot")
                plan.loopMode = 1;
            else if (op->value == "loop_continuous")
                plan.loopMode = 2;
            else if (op->value == "loop_sustain")
            {
                plan.loopMode = 2;
                refuse(*op, name, "loops on through the release (our loop plays until the voice ends)");
            }
            else
                refuse(*op, name, "unknown loop mode, ignored");
        }
    // Negative starts become 0. In the same way, loop_end=999 is stored below as 1000.
    for (const char* name : { "loop_start", "loopstart" })
        if (auto v = number(name))
            plan.loopStart = toFrames(std::max(0.0, *v));
    // The format's loop end is the last frame of the loop; ours is the frame after it.
    for (const char* name : { "loop_end", "loopend" })
        if (auto v = number(name))
            plan.loopEnd = toFrames(std::max(0.0, *v)) + 1;
    if (auto v = number("loop_crossfade"))
    {
        // Picks the nearest of the fixed lengths as index 0 to 3, and the strict < keeps the lower
        // index on a tie. Example: 0.3 s lies 0.2 from 0.1, 0.1 from 0.2 and 0.2 from 0.5, so
        // index 2 (0.2 s) is taken and the change is reported.
        static const double lengths[] = { 0.0, 0.1, 0.2, 0.5 };
        int best = 0;
        for (int i = 1; i < 4; ++i)
            if (std::abs(lengths[i] - *v) < std::abs(lengths[best] - *v))
                best = i;
        z.crossFade = best;
        if (std::abs(lengths[best] - *v) > 1e-6)
            refuse(*region.find("loop_crossfade"), "loop_crossfade",
                   "our crossfades are 0.1, 0.2 or 0.5 s; the nearest was taken");
    }

    // Level, pan and pitch.
    double gainDb = 0.0;
    if (auto v = number("volume"))
        gainDb += *v;
    // amplitude is a percentage turned into dB and added to volume: 50 gives about -6 dB, and 0 or
    // less gives -144 dB.
    if (auto v = number("amplitude"))
        gainDb += *v <= 0 ? -144.0 : 20.0 * std::log10(*v / 100.0);
    // The sum is reported when it lies outside the range, then clamped: volume=20 becomes 12 dB.
    if (gainDb < kMinGainDb || gainDb > kMaxGainDb)
        result.add(plan.where, "level " + std::to_string((int) std::lround(gainDb)) + " dB clamped to our zone range ("
                                   + std::to_string((int) kMinGainDb) + " to " + std::to_string((int) kMaxGainDb)
                                   + " dB)");
    z.gain = (float) std::clamp(gainDb, (double) kMinGainDb, (double) kMaxGainDb);
    // The -100..100 percent range becomes our -1..1.
    if (auto v = number("pan"))
        z.pan = (float) (clamped("pan", *v, -100, 100, "") / 100.0);
    // tune and pitch are both summed in cents. transpose counts semitones, so it is multiplied by
    // 100.
    double cents = 0.0;
    for (const char* name : { "tune", "pitch" })
        if (auto v = number(name))
            cents += *v;
    if (auto v = number("transpose"))
        cents += *v * 100.0;
    // Whole semitones beyond our fine tune move the root key: the same pitch.
    cents = std::clamp(cents, -kCentsBound, kCentsBound);
    // trunc rounds toward zero, so 250 cents give 2 semitones and 50 cents of fine tune, and -150
    // cents give -1 and -50. Raising the pitch lowers the root by the same amount: 2 semitones
    // move a root of 60 to 58.
    const int semitones = (int) std::trunc(cents / 100.0);
    z.tune = (float) (cents - semitones * 100.0);
    if (semitones != 0)
    {
        const int root = *plan.rootNote - semitones;
        if (root < 0 || root > 127)
            result.add(plan.where, "transpose and tune move the root key outside 0 to 127; clamped");
        plan.rootNote = std::clamp(root, 0, 127);
    }
    // Only 0 changes anything (a fixed pitch). Any value other than 0 or 100 is reported, and the
    // zone keeps normal key tracking.
    if (auto v = number("pitch_keytrack"))
    {
        if (*v == 0)
            z.staticPitch = 1;
        else if (*v != 100)
            refuse(*region.find("pitch_keytrack"), "pitch_keytrack", "only 0 and 100 cents per key carry over; 100 used");
    }
    if (auto v = number("amp_veltrack"))
    {
        if (*v == 0)
            z.staticVel = 1;
        else if (*v != 100)
            refuse(*region.find("amp_veltrack"), "amp_veltrack", "only 0 and 100 percent carry over; 100 used");
    }

    // Envelope: seconds to milliseconds, percent to dB.
    auto envelopeTime = [&](const char* name, float& field) {
        if (auto v = number(name))
            field = (float) clamped(name, *v * 1000.0, 0.0, kMaxEnvelopeMs, " ms");
    };
    envelopeTime("ampeg_attack", z.attack);
    envelopeTime("ampeg_decay", z.decay);
    envelopeTime("ampeg_release", z.release);
    // 50 % gives about -6 dB. 1 % gives -40 dB, which is reported and raised to -30 dB. 0 % uses
    // -1000 dB so that log10 is never taken of zero.
    if (auto v = number("ampeg_sustain"))
    {
        const double pct = std::clamp(*v, 0.0, 100.0);
        const double db = pct <= 0.0 ? -1000.0 : 20.0 * std::log10(pct / 100.0);
        if (db < kMinSustainDb)
            refuse(*region.find("ampeg_sustain"), "ampeg_sustain",
                   "our lowest sustain level is -30 dB; the sound does not fade to silence while held");
        z.sustain = (float) std::max(db, (double) kMinSustainDb);
    }

    // Group rules.
    if (const SfzOpcode* op = get("group_label"))
        plan.groupLabel = op->value;
    // A missing trigger, or trigger=attack, leaves releaseTrigger at 0 without a message.
    if (const SfzOpcode* op = get("trigger"))
    {
        if (op->value == "release")
            plan.releaseTrigger = 1;
        else if (op->value == "release_key")
        {
            plan.releaseTrigger = 1;
            refuse(*op, "trigger", "played as a release trigger (the sustain pedal holds it back)");
        }
        else if (op->value != "attack")
            refuse(*op, "trigger", "played on every note-on");
    }
    // Both values are clamped to 1..100 without a message.
    if (auto v = number("seq_length"))
        plan.seqLength = (int) std::clamp(*v, 1.0, 100.0);
    if (auto v = number("seq_position"))
        plan.seqPosition = (int) std::clamp(*v, 1.0, 100.0);
    // The defaults cover the full 0..1 range, so only a narrower range counts as a random choice.
    const double loRand = number("lorand").value_or(0.0), hiRand = number("hirand").value_or(1.0);
    const bool randomRange = loRand > 0.0 || hiRand < 1.0;
    // A round robin (overlap 1) takes priority over a random range (overlap 3).
    if (plan.seqLength > 1)
    {
        plan.overlap = 1;
        if (randomRange)
            result.add(plan.where, "lorand/hirand ignored: the region is in a round robin");
    }
    else if (randomRange)
        plan.overlap = 3;
    if (auto v = number("group"))
        plan.chokeGroup = toInt(*v);
    if (auto v = number("off_by"))
        plan.offBy = toInt(*v);
    if (const SfzOpcode* op = get("off_mode"); op != nullptr && op->value != "fast")
        refuse(*op, "off_mode", "choked zones stop at once");
    if (auto v = number("output"))
    {
        plan.output = (int) clamped("output", *v, 0, kMaxOutputs, "");
    }

    // Selection: one rule per group, key switch before controller before channel.
    std::vector<std::string> ruleNames;
    // sw_last makes the region follow a key switch (selection 2), with the switch key as its
    // value.
    if (auto k = key("sw_last"))
    {
        plan.selection = 2;
        plan.selectionValue = *k;
        ruleNames.push_back("sw_last");
    }
    // The switch range: SFZ keeps those keys silent, our switch keys play what lies there.
    if (auto k = key("sw_lokey"))
        plan.switchLow = *k;
    if (auto k = key("sw_hikey"))
        plan.switchHigh = *k;
    // Stored on the mapper rather than the plan, so each later region with sw_default replaces it.
    if (auto k = key("sw_default"))
        switchDefault = *k;
    // A range such as locc64=0 hicc64=63 becomes a rule on controller 64 with 0..63, while the
    // full 0..127 range is no rule at all. The first controller found in the map's text order is
    // taken, so locc10 sorts before locc2; any later one is reported.
    for (const auto& [name, op] : region.opcodes)
    {
        if (name.rfind("locc", 0) != 0)
            continue;
        const auto cc = SfzReader::parseNumber(name.substr(4));
        if (!cc || *cc < 0 || *cc > 127)
            continue;
        const std::string hiName = "hicc" + name.substr(4);
        const int lo = (int) std::clamp(number(name).value_or(0.0), 0.0, 127.0);
        const int hi = (int) std::clamp(number(hiName).value_or(127.0), 0.0, 127.0);
        if (lo == 0 && hi == 127)
            continue;
        if (plan.selection == 0)
        {
            plan.selection = 3;
            plan.selectionValue = (int) *cc;
            plan.ccLow = lo;
            plan.ccHigh = hi;
            ruleNames.push_back(name);
        }
        else
            result.add(at(op), quoted(name, op.value) + " not carried over: a group follows one key switch or "
                                                        "one controller");
    }
    // A hicc without its locc uses 0 as the lower bound. hicc=127 on its own changes nothing and
    // is passed over.
    for (const auto& [name, op] : region.opcodes)
        if (name.rfind("hicc", 0) == 0 && region.find("locc" + name.substr(4)) == nullptr)
        {
            const auto cc = SfzReader::parseNumber(name.substr(4));
            const int hi = (int) std::clamp(number(name).value_or(127.0), 0.0, 127.0);
            if (!cc || *cc < 0 || *cc > 127 || hi == 127)
                continue;
            if (plan.selection == 0)
            {
                plan.selection = 3;
                plan.selectionValue = (int) *cc;
                plan.ccLow = 0;
                plan.ccHigh = hi;
            }
            else
                result.add(at(op), quoted(name, op.value) + " not carried over: a group follows one rule");
        }
    {
        // The defaults cover all 16 channels. Only a single channel becomes a rule, and only when
        // no earlier rule was taken: lochan=3 hichan=3 gives selection 1 with the 0-based value 2.
        const int loChan = toInt(number("lochan").value_or(1.0));
        const int hiChan = toInt(number("hichan").value_or(16.0));
        if (loChan > 1 || hiChan < 16)
        {
            if (loChan == hiChan && loChan >= 1 && loChan <= 16 && plan.selection == 0)
            {
                plan.selection = 1;
                plan.selectionValue = loChan - 1;
            }
            else
                result.add(plan.where, "channel range " + std::to_string(loChan) + "-" + std::to_string(hiChan)
                                           + " not carried over (the zone plays on every channel)");
        }
    }

    // Filter: the instrument has one, taken when every region agrees.
    if (const SfzOpcode* op = get("cutoff"))
    {
        // A missing fil_type means lpf_2p. When the cutoff is not a number, or the filter is of
        // any other kind, the refusal names fil_type if it was given and cutoff otherwise.
        const auto hz = SfzReader::parseNumber(op->value);
        const SfzOpcode* type = get("fil_type");
        const std::string kind = type != nullptr ? type->value : "lpf_2p";
        if (hz && (kind == "lpf_1p" || kind == "lpf_2p"))
            plan.filterType = 1;
        else if (hz && (kind == "hpf_1p" || kind == "hpf_2p"))
            plan.filterType = 2;
        else
            refuse(type != nullptr ? *type : *op, type != nullptr ? "fil_type" : "cutoff",
                   "filter not carried over (ours is one low or high pass for the whole instrument)");
        // filterType stays 0 whenever the parse failed, so *hz is read only after a successful
        // parse.
        if (plan.filterType != 0)
            plan.cutoffHz = *hz;
    }
    else if (const SfzOpcode* type = get("fil_type"))
        (void) type; // no cutoff: the filter is off

    // Everything left over is listed, except what changes nothing.
    for (const auto& [name, op] : region.opcodes)
    {
        // locc and hicc opcodes were handled above even when they made no rule, so they never
        // appear here.
        if (used.count(name) != 0 || name.rfind("locc", 0) == 0 || name.rfind("hicc", 0) == 0)
            continue;
        if (name == "region_label" || name == "sw_label")
            continue; // names only
        auto harmless = harmlessDefaults().find(name);
        const auto value = SfzReader::parseNumber(op.value);
        if (harmless != harmlessDefaults().end() && value && *value == harmless->second)
            continue;
        result.add(at(op), quoted(name, op.value) + " not carried over");
    }
    // The skip waits until now, so the leftover pass has already reported every opcode of the
    // silent region.
    if (skip)
        return std::nullopt;
    return plan;
}
