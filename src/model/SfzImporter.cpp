/*
 * Reads an SFZ file with SfzReader and appends its regions to the instrument as groups and zones,
 * recording in the report whatever is not carried over. import runs the steps in a fixed order.
 * Control opcodes set the note offsets and starting controller values. planRegions turns each
 * region into a plan, assignChokeClusters rewrites the plans' choke clusters, and
 * createGroupsAndZones loads the samples and builds the groups. The later steps read either the
 * plans or the groups listed in `created`. The plans hold pointers into the document that import
 * owns, so they are cleared before it returns.
 */
#include "model/SfzImporter.h"

#include "engine/MSoundFile.h"
#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"
#include "platform/Utf8Path.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <tuple>

namespace
{
namespace fs = std::filesystem;
using platform::pathFromUtf8;
using platform::utf8FromPath;

// Clusters are numbered from 1 to this count; a cluster that finds no free number gets 0 instead.
constexpr int kMaxChokeClusters = 20;

std::string quoted(const std::string& name, const std::string& value)
{
    return name + "=" + value;
}
} // namespace

SfzImporter::SfzImporter(MInstrument& inst) : instrument(inst) {}

SfzImporter::~SfzImporter() = default;

// Nothing touches the instrument before reading succeeds or a partial import is allowed, so a
// false return leaves the instrument as it was.
bool SfzImporter::import(const std::string& path, const Options& options)
{
    SfzReader reader(options.limits);
    const bool complete = reader.read(path);
    if (!complete)
    {
        result.error = reader.error();
        if (!options.allowPartial)
        {
            // The regions read so far are still counted, so the caller can say how much a partial
            // import would have brought in.
            result.regionsBeforeStop = (int) reader.takeDocument().regions.size();
            return false;
        }
        // An empty source string marks a note about the whole file rather than one line of it.
        result.add("", "reading stopped; only what was read before is imported: " + result.error);
    }
    const SfzDocument doc = reader.takeDocument();
    for (const auto& note : doc.notes)
        result.add(note.source.describe(), note.text);

    // Numeric values are cast to int, truncating toward zero, so note_offset=2.7 gives 2; a value
    // that does not parse as a number falls to the last branch and is reported.
    for (const auto& [name, op] : doc.control)
    {
        const auto number = SfzReader::parseNumber(op.value);
        // The reader already copies default_path into each region when the region opens, so it is
        // neither applied nor reported here.
        if (name == "default_path")
            continue;
        if (name == "octave_offset" && number)
            octaveOffset = (int) *number;
        else if (name == "note_offset" && number)
            noteOffset = (int) *number;
        else if (name.rfind("set_cc", 0) == 0 && number)
        {
            // The controller number is the text after "set_cc": set_cc64=127 stores 127 for
            // controller 64, and set_cc7=300 stores 127 after clamping. A name whose suffix is not
            // a number from 0 to 127 is dropped without a report.
            const auto cc = SfzReader::parseNumber(name.substr(6));
            if (cc && *cc >= 0 && *cc < 128)
                initialControllers[(int) *cc] = std::clamp((int) *number, 0, 127);
        }
        else
            result.add(op.source.describe(), quoted(name, op.value) + " not carried over");
    }

    instrument.resetControllers();
    // Order matters here: choke clusters must be written into the plans before
    // createGroupsAndZones copies each plan's zone parameters, and the switch check and the
    // initial selection walk the groups that step creates.
    planRegions(doc);
    assignChokeClusters();
    createGroupsAndZones(doc);
    reportSoundingSwitchKeys();
    applyInstrumentFilter();
    selectInitialGroups(doc);
    instrument.applyParameters();
    plans.clear(); // they point into the document
    return true;
}

// A region the mapper returns no plan for is only counted; the default switch is read once every
// region has passed through the mapper.
void SfzImporter::planRegions(const SfzDocument& doc)
{
    SfzRegionMapper mapper(result, octaveOffset, noteOffset);
    plans.reserve(doc.regions.size());
    for (const SfzRegion& region : doc.regions)
    {
        if (auto plan = mapper.map(region, doc))
            plans.push_back(std::move(*plan));
        else
            ++result.regionsSkipped;
    }
    switchDefault = mapper.defaultSwitch();
}

void SfzImporter::assignChokeClusters()
{
    // Exclusive groups linked by off_by become one choke cluster: each zone of
    // a cluster stops the others, which is all our zones can say.
    std::map<int, int> parent;
    // Union-find root lookup with path halving: each step points g at its grandparent, so repeated
    // lookups shorten the chains.
    auto root = [&](int g) {
        while (parent[g] != g)
            g = parent[g] = parent[parent[g]];
        return g;
    };
    // emplace leaves an existing entry alone, so touching a group twice does not cut a link
    // already made.
    auto touch = [&](int g) { parent.emplace(g, g); };
    std::set<int> linked;
    // Only regions with both a group and an off_by link groups. For example, group=1 off_by=2
    // together with group=2 off_by=3 puts groups 1, 2 and 3 into one cluster.
    for (const SfzRegionPlan& p : plans)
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
    // members is keyed by root and each set is ordered, so *m.begin() below is the cluster's
    // lowest group.
    for (int g : linked)
        members[root(g)].insert(g);
    // A cluster keeps the lowest SFZ group number it holds where that fits our
    // 1 to 20, so that our own exports read back with the same numbers.
    std::set<int> taken;
    for (const auto& [r, m] : members)
        if (const int g = *m.begin(); g >= 1 && g <= kMaxChokeClusters && taken.insert(g).second)
            clusterOfRoot[r] = g;
    // Clusters whose lowest group lies outside 1 to 20, or is already claimed, get the lowest
    // number still free. Preferred numbers are all claimed first, so clusters {1,2} and {25,30}
    // become 1 and 2.
    auto nextFree = [&]() {
        for (int c = 1; c <= kMaxChokeClusters; ++c)
            if (taken.count(c) == 0)
            {
                taken.insert(c);
                return c;
            }
        // Returns 0 once all 20 numbers are taken; the zones of such a cluster get 0, and the
        // cluster is reported as not carried over.
        return 0;
    };
    std::set<int> described;
    for (SfzRegionPlan& p : plans)
    {
        // Groups never named in an off_by link keep the choke cluster the mapper gave the plan.
        if (p.chokeGroup == 0 || linked.count(p.chokeGroup) == 0)
            continue;
        const int r = root(p.chokeGroup);
        auto it = clusterOfRoot.find(r);
        if (it == clusterOfRoot.end())
            it = clusterOfRoot.emplace(r, nextFree()).first;
        // Each cluster is reported once, at its first plan; a cluster holding a single group gets
        // its number without a message.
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

// Tries the plan's path first, then the path the delegate's locateSample writes back. An empty
// answer or a second failure yields nullptr, and the caller counts a missing sample. Without a
// delegate, only the first try is made and no progress is shown.
std::unique_ptr<SampleZone> SfzImporter::loadZone(const SfzRegionPlan& plan, float progress, const std::string& groupName)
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
        // The buffer starts zeroed and strnlen stops at its size, so an answer without a
        // terminator is read only up to the buffer's end.
        char replacement[QVEDelegate::kLocateBufferSize] = {};
        delegate->locateSample(plan.samplePath.c_str(), replacement);
        answer.assign(replacement, strnlen(replacement, sizeof(replacement)));
    }
    if (!answer.empty())
    {
        // A fresh zone is made for the second try rather than reusing the one whose load failed.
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
    // Plans with equal values in all eight fields land in one part, and parts are numbered in
    // order of first appearance. partsOfHeader lists the parts of each SFZ header group, so a
    // header whose regions differ, say in trigger=release, yields two parts and becomes two of our
    // groups.
    std::map<Key, size_t> partOf;
    std::vector<std::vector<size_t>> parts;
    std::map<int, std::vector<size_t>> partsOfHeader;
    for (size_t i = 0; i < plans.size(); ++i)
    {
        const SfzRegionPlan& p = plans[i];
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

    const std::string stem = utf8FromPath(pathFromUtf8(doc.path).stem());
    std::map<int, int> headerNumber;
    size_t done = 0;
    for (size_t part = 0; part < parts.size(); ++part)
    {
        std::vector<size_t>& members = parts[part];
        const SfzRegionPlan& first = plans[members.front()];
        // Round robin plays the zone after the last one picked, starting after
        // index 0: the last position goes first so that position 1 sounds first.
        if (first.overlap == 1)
            std::stable_sort(members.begin(), members.end(), [&](size_t a, size_t b) {
                // The sort key is the position modulo the length, and stable_sort keeps file order
                // among equal keys. Example: seq_length=3 with positions 1, 2 and 3 gives keys 1,
                // 2 and 0, so the order becomes 3, 1, 2.
                const SfzRegionPlan& x = plans[a];
                const SfzRegionPlan& y = plans[b];
                return x.seqPosition % x.seqLength < y.seqPosition % y.seqLength;
            });

        // Unlabelled groups are numbered in file order, like the groups of an EXS24 import.
        auto number = headerNumber.emplace(first.headerGroup, (int) headerNumber.size() + 1).first->second;
        // The number above keeps the first value given to a header group, so all parts of one
        // header share it, and header groups count up in the order their first part appears
        // (groups 3 and 5 become #1 and #2). The stem is the file name without its extension,
        // giving for example "piano #1".
        std::string name = first.groupLabel.empty() ? stem + " #" + std::to_string(number) : first.groupLabel;
        const auto& siblings = partsOfHeader[first.headerGroup];
        // Suffixes are added only when one header was split, so the names of its parts differ by
        // the rule that split them; channel numbers show one higher than selectionValue.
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
            // The split is reported once per header, at its first part.
            if (siblings.front() == part)
                result.add(first.region->groupSource.describe(),
                           "this group needs " + std::to_string(siblings.size())
                               + " of our groups (its regions follow different trigger, selection, overlap or "
                                 "output rules)");
        }

        // The group is created only when the part's first sample loads, so a part whose samples
        // are all missing creates no group. Its settings come from that plan, and every plan in
        // the part shares them through the key.
        SampleGroup* group = nullptr;
        std::unique_ptr<SampleGroup::ZoneBatch> batch;
        std::set<int> seqLengths;
        for (size_t index : members)
        {
            const SfzRegionPlan& plan = plans[index];
            // done counts every plan, missing ones included, so progress runs over the whole
            // import: the third of ten plans reports 0.2.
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
            // Keeps the parameters the zone holds after loading; plan.zone then replaces them all,
            // and each optional point falls back to that kept value only where the SFZ gave none.
            const ZoneParams fromFile = p;
            p = plan.zone;
            p.rootNote = plan.rootNote.value_or(fromFile.rootNote);
            p.loopMode = plan.loopMode.value_or(fromFile.loopMode);
            p.sampleStart = plan.sampleStart.value_or(fromFile.sampleStart);
            p.sampleEnd = plan.sampleEnd.value_or(fromFile.sampleEnd);
            p.loopStart = plan.loopStart.value_or(fromFile.loopStart);
            p.loopEnd = plan.loopEnd.value_or(fromFile.loopEnd);
            // When the SFZ sets an end but no loop end, the kept loop end is pulled down to it: an
            // end of 1000 with a kept loop end of 5000 gives 1000.
            if (!plan.loopEnd && plan.sampleEnd && p.loopEnd > p.sampleEnd)
                p.loopEnd = p.sampleEnd;
            // A zone without a source counts as 0 frames. The check runs before validateRegion, so
            // it sees the points as given. With 1000 frames, an end of 1000, or a loop end of 1001
            // in loop mode 2, is reported.
            const int64_t frames = zone->source() != nullptr ? zone->source()->frameCount() : 0;
            if (p.sampleEnd > frames - 1 || (p.loopMode == 2 && p.loopEnd > frames))
                result.add(plan.where, "playback or loop points beyond the sample's " + std::to_string(frames)
                                           + " frames were clamped");
            zone->validateRegion();
            group->addZone(std::move(zone));
            ++result.zonesCreated;
        }
        // Reported once per group, after all its zones are added.
        if (group != nullptr && seqLengths.size() > 1)
            result.add("group \"" + name + "\"", "mixed seq_length values: the group cycles through the zones under "
                                                 "each key in seq_position order");
        if (group != nullptr)
        {
            // The batch lives while zones are added to this group and is released before the group
            // is recomputed.
            batch.reset();
            group->recomputeGroup();
        }
    }
}

// The switch range is one span, from the lowest to the highest bound across all plans. A plan with
// only a low bound of 24 gives 24-24. Without any switch the span stays 128 to -1 and overlaps
// nothing. At most one message is added, at the first overlapping zone.
void SfzImporter::reportSoundingSwitchKeys()
{
    int low = 128, high = -1;
    for (const SfzRegionPlan& p : plans)
        if (p.switchLow || p.switchHigh)
        {
            low = std::min(low, p.switchLow.value_or(p.switchHigh.value_or(0)));
            high = std::max(high, p.switchHigh.value_or(p.switchLow.value_or(127)));
        }
    for (const SampleGroup* g : created)
        for (int z = 0; z < g->zoneCount(); ++z)
        {
            const ZoneParams& p = g->zoneAt(z)->params;
            if (p.keyLow <= high && p.keyHigh >= low)
            {
                result.add("", "key switches " + std::to_string(low) + "-" + std::to_string(high)
                                   + " also play the zones mapped there (SFZ keeps the switch range silent)");
                return;
            }
        }
}

// The filter is applied only when every plan asks for the same non-zero type and cutoff and the
// instrument's own filter is off. One plan without a filter beside filtered ones blocks it. With
// no filtered plans, nothing happens.
void SfzImporter::applyInstrumentFilter()
{
    std::set<std::pair<int, double>> wishes;
    bool unfiltered = false;
    for (const SfzRegionPlan& p : plans)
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
    // Maps 20 to 20000 Hz linearly onto 0 to 1 and clamps: 1000 Hz gives 980/19980, about 0.049,
    // and 10 Hz gives 0.
    instrument.params.filterCutoff = (float) std::clamp((hz - 20.0) / 19980.0, 0.0, 1.0);
}

// Groups with selection 0 are always selected. Key switch groups are selected only when the
// mapper's default switch equals their key. CC groups are selected when the set_cc value, or 0 if
// none, lies in their range, so set_cc1=64 against 0-63 leaves the group unselected. Channel
// groups and any other selection value stay unselected.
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
