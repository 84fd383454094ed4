#include "model/SfzImporter.h"

#include "engine/MSoundFile.h"
#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numeric>
#include <set>
#include <tuple>

namespace
{
namespace fs = std::filesystem;

// Our record ranges (the property sheets' ranges).
constexpr float kMinGainDb = -30.0f, kMaxGainDb = 12.0f;
constexpr float kMaxEnvelopeMs = 10000.0f;
constexpr float kMinSustainDb = -30.0f;
constexpr int kMaxChokeClusters = 20;
constexpr int kMaxOutputs = 15;
// The format's release default (no release given) is a click-free minimum.
constexpr float kDefaultReleaseMs = 1.0f;
constexpr int kDefaultKeyCenter = 60;

// Opcodes that change nothing at these values, so they are not worth a line in the report.
const std::map<std::string, double>& harmlessDefaults()
{
    static const std::map<std::string, double> d = {
        { "ampeg_hold", 0 },    { "ampeg_delay", 0 },  { "ampeg_start", 0 }, { "resonance", 0 },
        { "bend_up", 200 },     { "bend_down", -200 }, { "rt_decay", 0 },    { "fil_keytrack", 0 },
        { "fil_veltrack", 0 },  { "delay", 0 },        { "pitch_random", 0 }, { "amp_random", 0 },
        { "polyphony", 0 },     { "note_polyphony", 0 },
    };
    return d;
}

std::string quoted(const std::string& name, const std::string& value)
{
    return name + "=" + value;
}
} // namespace

struct SfzImporter::Plan
{
    const SfzRegion* region = nullptr;
    std::string samplePath;
    std::string where;
    // Zone values; optional ones keep what the sample file gave when absent.
    ZoneParams zone {};
    std::optional<int> rootNote;
    std::optional<int32_t> loopMode;
    std::optional<int64_t> sampleStart, sampleEnd, loopStart, loopEnd;
    // Group rules.
    int headerGroup = 0;
    std::string groupLabel;
    int releaseTrigger = 0;
    int selection = 0, selectionValue = 0, ccLow = 0, ccHigh = 127;
    int overlap = 0;
    int output = 0;
    int seqLength = 1, seqPosition = 1;
    int chokeGroup = 0, offBy = 0;
    // Filter wish: 0 none, 1 low pass, 2 high pass; cutoff Hz.
    int filterType = 0;
    double cutoffHz = 0.0;
};

SfzImporter::SfzImporter(MInstrument& inst) : instrument(inst) {}

SfzImporter::~SfzImporter() = default;

bool SfzImporter::import(const std::string& path, const Options& options)
{
    SfzReader reader(options.limits);
    const bool complete = reader.read(path);
    if (!complete)
    {
        result.error = reader.error();
        if (!options.allowPartial)
            return false;
        result.add("", "reading stopped; only what was read before is imported: " + result.error);
    }
    const SfzDocument doc = reader.takeDocument();
    for (const auto& note : doc.notes)
        result.add(note.source.describe(), note.text);

    for (const auto& [name, op] : doc.control)
    {
        const auto number = SfzReader::parseNumber(op.value);
        if (name == "default_path")
            continue;
        if (name == "octave_offset" && number)
            octaveOffset = (int) *number;
        else if (name == "note_offset" && number)
            noteOffset = (int) *number;
        else if (name.rfind("set_cc", 0) == 0 && number)
        {
            const auto cc = SfzReader::parseNumber(name.substr(6));
            if (cc && *cc >= 0 && *cc < 128)
                initialControllers[(int) *cc] = std::clamp((int) *number, 0, 127);
        }
        else
            result.add(op.source.describe(), quoted(name, op.value) + " not carried over");
    }

    instrument.resetControllers();
    planRegions(doc);
    assignChokeClusters();
    createGroupsAndZones(doc);
    applyInstrumentFilter();
    selectInitialGroups(doc);
    instrument.applyParameters();
    return true;
}

void SfzImporter::planRegions(const SfzDocument& doc)
{
    plans.reserve(doc.regions.size());
    for (const SfzRegion& region : doc.regions)
    {
        if (auto plan = planRegion(region, doc))
            plans.push_back(std::move(*plan));
        else
            ++result.regionsSkipped;
    }
}

std::optional<SfzImporter::Plan> SfzImporter::planRegion(const SfzRegion& region, const SfzDocument& doc)
{
    Plan plan;
    plan.region = &region;
    plan.where = region.source.describe();
    plan.headerGroup = region.headerGroup;
    ZoneParams& z = plan.zone;
    z.keyLow = 0;
    z.keyHigh = 127;
    z.velLow = 0;
    z.velHigh = 127;
    z.release = kDefaultReleaseMs;

    std::set<std::string> used;
    auto at = [&](const SfzOpcode& op) { return op.source.describe(); };
    auto get = [&](const std::string& name) -> const SfzOpcode* {
        const SfzOpcode* op = region.find(name);
        if (op != nullptr)
            used.insert(name);
        return op;
    };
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
    if (sample == nullptr || sample->value.empty())
    {
        result.add(plan.where, "region without a sample skipped");
        return std::nullopt;
    }
    if (sample->value[0] == '*')
    {
        refuse(*sample, "sample", "built-in generators are not carried over; region skipped");
        return std::nullopt;
    }
    {
        std::string rel = region.defaultPath + sample->value;
        std::replace(rel.begin(), rel.end(), '\\', '/');
        const fs::path given(rel);
        const fs::path base = fs::path(doc.path).parent_path();
        plan.samplePath = (given.is_absolute() ? given : base / given).lexically_normal().string();
    }

    // Keys and velocities.
    if (auto k = key("key"))
    {
        z.keyLow = z.keyHigh = *k;
        plan.rootNote = *k;
    }
    if (auto k = key("lokey"))
        z.keyLow = *k;
    if (auto k = key("hikey"))
        z.keyHigh = *k;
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
    if (z.keyLow > z.keyHigh || z.velLow > z.velHigh)
    {
        result.add(plan.where, "region answers no key or velocity (empty range), skipped");
        return std::nullopt;
    }

    // Playback region and loop. `end` is the last frame played, like ours.
    if (auto v = number("offset"))
        plan.sampleStart = (int64_t) std::max(0.0, *v);
    if (auto v = number("end"))
    {
        if (*v <= 0)
        {
            refuse(*region.find("end"), "end", "the region is silent (end at or below 0), skipped");
            skip = true;
        }
        plan.sampleEnd = (int64_t) *v;
    }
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
    for (const char* name : { "loop_start", "loopstart" })
        if (auto v = number(name))
            plan.loopStart = (int64_t) std::max(0.0, *v);
    // The format's loop end is the last frame of the loop; ours is the frame after it.
    for (const char* name : { "loop_end", "loopend" })
        if (auto v = number(name))
            plan.loopEnd = (int64_t) std::max(0.0, *v) + 1;
    if (auto v = number("loop_crossfade"))
    {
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
    if (auto v = number("amplitude"))
        gainDb += *v <= 0 ? -144.0 : 20.0 * std::log10(*v / 100.0);
    if (gainDb < kMinGainDb || gainDb > kMaxGainDb)
        result.add(plan.where, "level " + std::to_string((int) std::lround(gainDb)) + " dB clamped to our zone range ("
                                   + std::to_string((int) kMinGainDb) + " to " + std::to_string((int) kMaxGainDb)
                                   + " dB)");
    z.gain = (float) std::clamp(gainDb, (double) kMinGainDb, (double) kMaxGainDb);
    if (auto v = number("pan"))
        z.pan = (float) (clamped("pan", *v, -100, 100, "") / 100.0);
    double cents = 0.0;
    for (const char* name : { "tune", "pitch" })
        if (auto v = number(name))
            cents += *v;
    if (auto v = number("transpose"))
        cents += *v * 100.0;
    // Whole semitones beyond our fine tune move the root key: the same pitch.
    const int semitones = (int) std::trunc(cents / 100.0);
    z.tune = (float) (cents - semitones * 100.0);
    if (semitones != 0)
    {
        const int root = *plan.rootNote - semitones;
        if (root < 0 || root > 127)
            result.add(plan.where, "transpose and tune move the root key outside 0 to 127; clamped");
        plan.rootNote = std::clamp(root, 0, 127);
    }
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
    if (auto v = number("seq_length"))
        plan.seqLength = (int) std::clamp(*v, 1.0, 100.0);
    if (auto v = number("seq_position"))
        plan.seqPosition = (int) std::clamp(*v, 1.0, 100.0);
    const double loRand = number("lorand").value_or(0.0), hiRand = number("hirand").value_or(1.0);
    const bool randomRange = loRand > 0.0 || hiRand < 1.0;
    if (plan.seqLength > 1)
    {
        plan.overlap = 1;
        if (randomRange)
            result.add(plan.where, "lorand/hirand ignored: the region is in a round robin");
    }
    else if (randomRange)
        plan.overlap = 3;
    if (auto v = number("group"))
        plan.chokeGroup = (int) *v;
    if (auto v = number("off_by"))
        plan.offBy = (int) *v;
    if (const SfzOpcode* op = get("off_mode"); op != nullptr && op->value != "fast")
        refuse(*op, "off_mode", "choked zones stop at once");
    if (auto v = number("output"))
    {
        plan.output = (int) clamped("output", *v, 0, kMaxOutputs, "");
    }

    // Selection: one rule per group, key switch before controller before channel.
    std::vector<std::string> ruleNames;
    if (auto k = key("sw_last"))
    {
        plan.selection = 2;
        plan.selectionValue = *k;
        ruleNames.push_back("sw_last");
    }
    for (const char* name : { "sw_lokey", "sw_hikey" })
        get(name); // the switch key itself selects; the range is only its frame
    if (auto k = key("sw_default"))
        switchDefault = *k;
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
        const int loChan = (int) number("lochan").value_or(1.0);
        const int hiChan = (int) number("hichan").value_or(16.0);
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
        if (plan.filterType != 0)
            plan.cutoffHz = *hz;
    }
    else if (const SfzOpcode* type = get("fil_type"))
        (void) type; // no cutoff: the filter is off

    // Everything left over is listed, except what changes nothing.
    for (const auto& [name, op] : region.opcodes)
    {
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
    if (skip)
        return std::nullopt;
    return plan;
}

void SfzImporter::assignChokeClusters()
{
    // Exclusive groups linked by off_by become one choke cluster: each zone of
    // a cluster stops the others, which is all our zones can say.
    std::map<int, int> parent;
    std::function<int(int)> root = [&](int g) {
        while (parent[g] != g)
            g = parent[g] = parent[parent[g]];
        return g;
    };
    auto touch = [&](int g) { parent.emplace(g, g); };
    std::set<int> linked;
    for (const Plan& p : plans)
        if (p.chokeGroup != 0 && p.offBy != 0)
        {
            touch(p.chokeGroup);
            touch(p.offBy);
            parent[root(p.chokeGroup)] = root(p.offBy);
            linked.insert(p.chokeGroup);
            linked.insert(p.offBy);
        }
    std::map<int, int> clusterOfRoot;
    std::map<int, std::set<int>> members;
    for (int g : linked)
        members[root(g)].insert(g);
    // A cluster keeps the lowest SFZ group number it holds where that fits our
    // 1 to 20, so that our own exports read back with the same numbers.
    std::set<int> taken;
    for (const auto& [r, m] : members)
        if (const int g = *m.begin(); g >= 1 && g <= kMaxChokeClusters && taken.insert(g).second)
            clusterOfRoot[r] = g;
    auto nextFree = [&]() {
        for (int c = 1; c <= kMaxChokeClusters; ++c)
            if (taken.count(c) == 0)
            {
                taken.insert(c);
                return c;
            }
        return 0;
    };
    std::set<int> described;
    for (Plan& p : plans)
    {
        if (p.chokeGroup == 0 || linked.count(p.chokeGroup) == 0)
            continue;
        const int r = root(p.chokeGroup);
        auto it = clusterOfRoot.find(r);
        if (it == clusterOfRoot.end())
            it = clusterOfRoot.emplace(r, nextFree()).first;
        if (described.insert(r).second)
        {
            if (it->second == 0)
                result.add("", "more than 20 exclusive groups: group=" + std::to_string(p.chokeGroup)
                                   + " and the groups it stops are not carried over");
            else if (members[r].size() > 1)
            {
                std::string list;
                for (int g : members[r])
                    list += (list.empty() ? "" : ", ") + std::to_string(g);
                result.add("", "exclusive groups " + list + " became choke cluster " + std::to_string(it->second)
                                   + ": each stops the others, also where off_by said only one way");
            }
        }
        p.zone.chokeCluster = it->second;
    }
}

std::unique_ptr<SampleZone> SfzImporter::loadZone(const Plan& plan, float progress, const std::string& groupName)
{
    QVEDelegate* delegate = instrument.getDelegate();
    if (delegate != nullptr)
        delegate->loadingSample(progress, groupName.c_str(), plan.samplePath.c_str());
    auto zone = std::make_unique<SampleZone>(&instrument);
    if (zone->loadSample(plan.samplePath))
        return zone;
    std::string answer;
    if (delegate != nullptr)
    {
        char replacement[QVEDelegate::kLocateBufferSize] = {};
        delegate->locateSample(plan.samplePath.c_str(), replacement);
        answer.assign(replacement, strnlen(replacement, sizeof(replacement)));
    }
    if (!answer.empty())
    {
        zone = std::make_unique<SampleZone>(&instrument);
        if (zone->loadSample(answer))
            return zone;
    }
    return nullptr;
}

void SfzImporter::createGroupsAndZones(const SfzDocument& doc)
{
    // Our group: one per SFZ header group and set of group rules.
    using Key = std::tuple<int, int, int, int, int, int, int, int>;
    std::map<Key, size_t> partOf;
    std::vector<std::vector<size_t>> parts;
    std::map<int, std::vector<size_t>> partsOfHeader;
    for (size_t i = 0; i < plans.size(); ++i)
    {
        const Plan& p = plans[i];
        const Key key { p.headerGroup, p.releaseTrigger, p.selection, p.selectionValue,
                        p.ccLow,       p.ccHigh,         p.overlap,   p.output };
        auto [it, fresh] = partOf.emplace(key, parts.size());
        if (fresh)
        {
            parts.emplace_back();
            partsOfHeader[p.headerGroup].push_back(it->second);
        }
        parts[it->second].push_back(i);
    }

    const std::string stem = fs::path(doc.path).stem().string();
    std::map<int, int> headerNumber;
    size_t done = 0;
    for (size_t part = 0; part < parts.size(); ++part)
    {
        std::vector<size_t>& members = parts[part];
        const Plan& first = plans[members.front()];
        // Round robin plays the zone after the last one picked, starting after
        // index 0: the last position goes first so that position 1 sounds first.
        if (first.overlap == 1)
            std::stable_sort(members.begin(), members.end(), [&](size_t a, size_t b) {
                const Plan& x = plans[a];
                const Plan& y = plans[b];
                return x.seqPosition % x.seqLength < y.seqPosition % y.seqLength;
            });

        // Unlabelled groups are numbered in file order, like the groups of an EXS24 import.
        auto number = headerNumber.emplace(first.headerGroup, (int) headerNumber.size() + 1).first->second;
        std::string name = first.groupLabel.empty() ? stem + " #" + std::to_string(number) : first.groupLabel;
        const auto& siblings = partsOfHeader[first.headerGroup];
        if (siblings.size() > 1)
        {
            if (first.releaseTrigger != 0)
                name += " release";
            if (first.selection == 2)
                name += " switch " + std::to_string(first.selectionValue);
            else if (first.selection == 3)
                name += " CC" + std::to_string(first.selectionValue) + " " + std::to_string(first.ccLow) + "-"
                    + std::to_string(first.ccHigh);
            else if (first.selection == 1)
                name += " ch " + std::to_string(first.selectionValue + 1);
            if (first.overlap == 1)
                name += " round robin";
            else if (first.overlap == 3)
                name += " random";
            if (first.output != 0)
                name += " aux " + std::to_string(first.output);
            if (siblings.front() == part)
                result.add(first.region->groupSource.describe(),
                           "this group needs " + std::to_string(siblings.size())
                               + " of our groups (its regions follow different trigger, selection, overlap or "
                                 "output rules)");
        }

        SampleGroup* group = nullptr;
        std::unique_ptr<SampleGroup::ZoneBatch> batch;
        std::set<int> seqLengths;
        for (size_t index : members)
        {
            const Plan& plan = plans[index];
            auto zone = loadZone(plan, (float) done++ / (float) plans.size(), name);
            if (!zone)
            {
                ++result.missingSamples;
                result.add(plan.where, "sample not found: " + plan.samplePath);
                continue;
            }
            if (group == nullptr)
            {
                group = instrument.createGroup(name);
                created.push_back(group);
                ++result.groupsCreated;
                GroupParams& g = group->params;
                g.releaseTrigger = plan.releaseTrigger;
                g.selection = plan.selection;
                if (plan.selection == 1)
                    g.midiChannel = plan.selectionValue;
                else if (plan.selection == 2)
                    g.keySwitch = plan.selectionValue;
                else if (plan.selection == 3)
                {
                    g.ccNumber = plan.selectionValue;
                    g.ccRangeLow = plan.ccLow;
                    g.ccRangeHigh = plan.ccHigh;
                }
                g.overlap = plan.overlap;
                g.output = plan.output;
                batch = std::make_unique<SampleGroup::ZoneBatch>(*group);
            }
            seqLengths.insert(plan.seqLength);

            ZoneParams& p = zone->params;
            const ZoneParams fromFile = p;
            p = plan.zone;
            p.rootNote = plan.rootNote.value_or(fromFile.rootNote);
            p.loopMode = plan.loopMode.value_or(fromFile.loopMode);
            p.sampleStart = plan.sampleStart.value_or(fromFile.sampleStart);
            p.sampleEnd = plan.sampleEnd.value_or(fromFile.sampleEnd);
            p.loopStart = plan.loopStart.value_or(fromFile.loopStart);
            p.loopEnd = plan.loopEnd.value_or(fromFile.loopEnd);
            if (!plan.loopEnd && plan.sampleEnd && p.loopEnd > p.sampleEnd)
                p.loopEnd = p.sampleEnd;
            const int64_t frames = zone->source() != nullptr ? zone->source()->frameCount() : 0;
            if (p.sampleEnd > frames - 1 || (p.loopMode == 2 && p.loopEnd > frames))
                result.add(plan.where, "playback or loop points beyond the sample's " + std::to_string(frames)
                                           + " frames were clamped");
            zone->validateRegion();
            group->addZone(std::move(zone));
            ++result.zonesCreated;
        }
        if (group != nullptr && seqLengths.size() > 1)
            result.add("group \"" + name + "\"", "mixed seq_length values: the group cycles through the zones under "
                                                 "each key in seq_position order");
        if (group != nullptr)
        {
            batch.reset();
            group->recomputeGroup();
        }
    }
}

void SfzImporter::applyInstrumentFilter()
{
    std::set<std::pair<int, double>> wishes;
    bool unfiltered = false;
    for (const Plan& p : plans)
    {
        if (p.filterType != 0)
            wishes.emplace(p.filterType, p.cutoffHz);
        else
            unfiltered = true;
    }
    if (wishes.empty())
        return;
    if (wishes.size() > 1 || unfiltered)
    {
        result.add("", "filters differ between regions: not carried over (ours filters the whole instrument)");
        return;
    }
    if (instrument.params.filterType != 0)
    {
        result.add("", "the instrument already has a filter; the SFZ filter was not carried over");
        return;
    }
    const auto [type, hz] = *wishes.begin();
    instrument.params.filterType = type;
    instrument.params.filterCutoff = (float) std::clamp((hz - 20.0) / 19980.0, 0.0, 1.0);
}

void SfzImporter::selectInitialGroups(const SfzDocument&)
{
    // Groups that an SFZ player would sound before any switch or controller moves.
    for (SampleGroup* g : created)
    {
        const GroupParams& p = g->params;
        bool select = false;
        if (p.selection == 2)
            select = switchDefault && *switchDefault == p.keySwitch;
        else if (p.selection == 3)
        {
            auto it = initialControllers.find(p.ccNumber);
            const int value = it != initialControllers.end() ? it->second : 0;
            select = value >= p.ccRangeLow && value <= p.ccRangeHigh;
        }
        else if (p.selection == 0)
            select = true;
        if (select)
            instrument.selectGroup(g);
    }
}
