/*
 * Builds a key and velocity map for a set of sample files in a sequence of steps. readNames parses
 * file names folder by folder, and findRoots fixes each file's root note from its name, its
 * sampler chunk or detected pitch. placeRows derives key and velocity ranges and a zone order, and
 * spreadUnplaced gives the remaining readable files slots from an arrangement. addZones then loads
 * each file and adds the zones to a group. An AutoMapPlan carries the rows and the order between
 * steps, and progress callbacks can stop findRoots and loadZones early.
 */
#include "model/AutoMapping.h"

#include "engine/SampleProbe.h"
#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <tuple>

namespace
{
// GroupParams::overlap choice.
constexpr int32_t kRoundRobinTrigger = 1;

std::string folderOf(const std::string& path)
{
    // Takes the text before the last forward slash or backslash; a bare file name gives an empty
    // folder, so all such files are parsed together.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Index of each distinct value in ascending order.
std::map<int, int> ranks(const std::set<int>& values)
{
    // Example: {40, 80, 127} gives 40→0, 80→1, 127→2.
    std::map<int, int> out;
    for (int v : values)
        out.emplace(v, (int) out.size());
    return out;
}
} // namespace

std::vector<AutoMapRow> AutoMapping::readNames(const std::vector<std::string>& paths, OctaveConvention octaves)
{
    std::vector<AutoMapRow> rows(paths.size());
    std::map<std::string, std::vector<size_t>> folders;
    for (size_t i = 0; i < paths.size(); ++i)
    {
        rows[i].path = paths[i];
        // Rows keep the input order; folders only group indices for parsing.
        folders[folderOf(paths[i])].push_back(i);
    }
    const SampleNameParser parser(octaves);
    for (const auto& [folder, members] : folders)
    {
        std::vector<std::string> names;
        for (size_t i : members)
            names.push_back(paths[i]);
        // Results are matched to paths by position within the folder.
        const auto infos = parser.parseFolder(names);
        for (size_t k = 0; k < members.size(); ++k)
            rows[members[k]].name = infos[k];
    }
    return rows;
}

bool AutoMapping::findRoots(std::vector<AutoMapRow>& rows, const AutoMapOptions& options, const AutoMapProgress& progress)
{
    const int total = (int) rows.size();
    int done = 0;
    for (AutoMapRow& row : rows)
    {
        // Every file is opened, for one that cannot be read must not hold a
        // key range that its neighbours would otherwise cover.
        const bool named = row.name.note.has_value();
        // Pitch is detected only when it is asked for and the name carries no note.
        const SampleProbe probe = probeSample(row.path, options.detectPitch && !named);
        row.readable = probe.readable;
        row.frequency = row.confidence = 0.0f;
        // Priority runs name note, then sampler-chunk unity note, then detected pitch; frequency
        // and confidence stay 0 unless pitch decided.
        if (named)
        {
            row.rootFrom = RootSource::name;
            row.rootNote = *row.name.note;
        }
        else if (probe.unityNote)
        {
            row.rootFrom = RootSource::samplerChunk;
            row.rootNote = *probe.unityNote;
        }
        else if (probe.pitch.pitched)
        {
            row.rootFrom = RootSource::pitch;
            row.rootNote = probe.pitch.midiNote();
            row.frequency = probe.pitch.frequency;
            row.confidence = probe.pitch.confidence;
        }
        // A false return from progress stops at once and leaves the later rows untouched.
        if (progress && !progress(++done, total))
            return false;
    }
    return true;
}

AutoMapPlan AutoMapping::placeRows(std::vector<AutoMapRow> rows, const AutoMapOptions& options)
{
    const int lowKey = std::clamp(options.lowKey, 0, 127);
    // A high bound below the low bound is raised to it.
    const int highKey = std::clamp(std::max(options.highKey, lowKey), 0, 127);
    const int lowVelocity = std::clamp(options.lowVelocity, 0, 127);
    const int highVelocity = std::clamp(std::max(options.highVelocity, lowVelocity), 0, 127);

    AutoMapPlan plan;
    std::set<int> velocityValues, robinValues;
    for (AutoMapRow& row : rows)
    {
        // Only readable rows with a root in 0 … 127 are placed, and only their tokens count as
        // layers and positions.
        row.placed = row.readable && row.rootNote >= 0 && row.rootNote <= 127;
        if (!row.placed)
            continue;
        if (row.name.velocityValue)
            velocityValues.insert(*row.name.velocityValue);
        if (row.name.roundRobin)
            robinValues.insert(*row.name.roundRobin);
    }
    const auto layerOf = ranks(velocityValues);
    const auto positionOf = ranks(robinValues);
    plan.velocityLayers = (int) layerOf.size();
    plan.roundRobinPositions = (int) positionOf.size();
    // A single distinct position is treated as no round robin.
    plan.roundRobin = plan.roundRobinPositions > 1;

    // The roots of each layer (-1: files without a velocity token).
    std::map<int, std::set<int>> rootsOfLayer;
    for (AutoMapRow& row : rows)
    {
        if (!row.placed)
            continue;
        // Layer and position are ranks of the token values, not the values themselves.
        row.velocityLayer = row.name.velocityValue ? layerOf.at(*row.name.velocityValue) : -1;
        row.roundRobin = row.name.roundRobin ? positionOf.at(*row.name.roundRobin) : -1;
        rootsOfLayer[row.velocityLayer].insert(row.rootNote);
    }

    const int layers = plan.velocityLayers;
    for (AutoMapRow& row : rows)
    {
        if (!row.placed)
        {
            // Placed by the caller's manual values; these are their plain form.
            row.keyLow = lowKey, row.keyHigh = highKey;
            row.velLow = lowVelocity, row.velHigh = highVelocity;
            if (row.rootNote < 0)
                row.rootNote = (lowKey + highKey) / 2;
            continue;
        }
        const std::set<int>& roots = rootsOfLayer[row.velocityLayer];
        const auto at = roots.find(row.rootNote);
        row.keyLow = row.keyHigh = row.rootNote;
        if (options.halfwayRanges)
        {
            // The middle key between two roots goes to the lower one.
            row.keyLow = at == roots.begin() ? std::min(lowKey, row.rootNote) : (*std::prev(at) + row.rootNote) / 2 + 1;
            row.keyHigh = std::next(at) == roots.end() ? std::max(highKey, row.rootNote) : (row.rootNote + *std::next(at)) / 2;
        }
        row.velLow = lowVelocity, row.velHigh = highVelocity;
        // Rows without a velocity token, or plans with a single layer, keep the whole velocity
        // range.
        if (row.velocityLayer >= 0 && layers > 1)
        {
            // As the import spreads velocities: equal steps, the last reaching the top.
            const int step = (highVelocity - lowVelocity + 1) / layers;
            row.velLow = lowVelocity + step * row.velocityLayer;
            row.velHigh = row.velocityLayer == layers - 1 ? highVelocity : row.velLow + step - 1;
            row.velHigh = std::max(row.velHigh, row.velLow);
        }
    }

    // Round robins of one cell follow each other in position order: the
    // group's round-robin rule plays a cell's zones in list order.
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    // Placed rows come first, ordered by root, layer and position. Unplaced rows follow in input
    // order, and stable_sort keeps input order among ties.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const AutoMapRow &x = rows[(size_t) a], &y = rows[(size_t) b];
        if (x.placed != y.placed)
            return x.placed;
        if (!x.placed)
            return false;
        return std::tie(x.rootNote, x.velocityLayer, x.roundRobin) < std::tie(y.rootNote, y.velocityLayer, y.roundRobin);
    });
    plan.zoneOrder = std::move(order);
    plan.rows = std::move(rows);
    return plan;
}

void AutoMapping::spreadUnplaced(AutoMapPlan& plan, const SampleArrangement& arrangement)
{
    // Unreadable rows are left out, and the rest take slots 0 … n - 1 in zone order.
    const SampleArrangement a = arrangement.ordered();
    std::vector<AutoMapRow*> unplaced;
    for (int index : plan.zoneOrder)
        if (!plan.rows[(size_t) index].placed && plan.rows[(size_t) index].readable)
            unplaced.push_back(&plan.rows[(size_t) index]);
    const int n = (int) unplaced.size();
    for (int i = 0; i < n; ++i)
    {
        const ZoneSlot s = sampleArrangement::slotFor(a, i, n);
        AutoMapRow& row = *unplaced[(size_t) i];
        row.keyLow = s.keyLow, row.keyHigh = s.keyHigh, row.velLow = s.velLow, row.velHigh = s.velHigh;
        // A root found earlier is kept; only rows with no source take the slot's root.
        row.rootNote = row.rootFrom == RootSource::none ? s.rootNote() : row.rootNote;
    }
}

bool AutoMapping::roundRobinsNeedOwnGroup(const SampleGroup& group, const AutoMapPlan& plan)
{
    // A separate group is needed when the target already holds zones or some readable file has no
    // position; otherwise the target group itself gets the round-robin setting.
    return plan.roundRobin
           && (group.zoneCount() > 0
               || std::any_of(plan.rows.begin(), plan.rows.end(),
                              [](const AutoMapRow& r) { return r.readable && r.roundRobin < 0; }));
}

AutoMapping::Loaded AutoMapping::loadZones(MInstrument& instrument, const AutoMapPlan& plan, const AutoMapProgress& progress)
{
    Loaded loaded;
    const int total = (int) plan.zoneOrder.size();
    for (int k = 0; k < total; ++k)
    {
        // progress is called before each zone with the count so far; stopping keeps the zones
        // already loaded.
        if (progress && !progress(k, total))
            break;
        const int index = plan.zoneOrder[(size_t) k];
        const AutoMapRow& row = plan.rows[(size_t) index];
        auto zone = instrument.createZone(row.path, row.keyLow, row.keyHigh, row.velLow, row.velHigh, row.rootNote);
        if (zone == nullptr)
        {
            // A file that fails to load is recorded and skipped, and the remaining files are still
            // loaded.
            loaded.failed.push_back(row.path);
            continue;
        }
        // Loading put a sampler chunk's unity note in place of the root; a note
        // in the name decides over it.
        if (row.rootFrom != RootSource::none)
            zone->params.rootNote = row.rootNote;
        loaded.zones.push_back({ index, std::move(zone) });
    }
    return loaded;
}

AutoMapping::Added AutoMapping::addLoaded(MInstrument& instrument, SampleGroup& group, const AutoMapPlan& plan,
                                          Loaded loaded)
{
    Added added;
    added.failed = std::move(loaded.failed);
    const bool anyRobin = std::any_of(loaded.zones.begin(), loaded.zones.end(), [&](const Loaded::Zone& z) {
        return plan.rows[(size_t) z.row].roundRobin >= 0;
    });
    SampleGroup* robins = &group;
    // Without round robins, or with none among the loaded zones, robins stays the target group and
    // every zone goes there.
    if (plan.roundRobin && anyRobin)
    {
        if (roundRobinsNeedOwnGroup(group, plan))
        {
            const int current = instrument.indexOfGroup(&group);
            robins = instrument.createGroup(group.name + kRoundRobinSuffix);
            // Selects again the group index that was read before createGroup.
            instrument.setCurrentGroup(current);
            added.createdGroup = true;
        }
        robins->params.overlap = kRoundRobinTrigger;
        added.roundRobinGroup = robins;
    }
    // Both batches stay alive until every zone is added, and they may refer to the same group.
    SampleGroup::ZoneBatch batch(group);
    SampleGroup::ZoneBatch robinBatch(*robins);
    for (Loaded::Zone& z : loaded.zones)
    {
        SampleGroup* target = plan.rows[(size_t) z.row].roundRobin >= 0 ? robins : &group;
        // Only zones the group accepts are counted.
        added.zones += target->addZone(std::move(z.zone)) ? 1 : 0;
    }
    return added;
}

AutoMapping::Added AutoMapping::addZones(MInstrument& instrument, SampleGroup& group, const AutoMapPlan& plan,
                                         const AutoMapProgress& progress)
{
    return addLoaded(instrument, group, plan, loadZones(instrument, plan, progress));
}

const char* AutoMapping::describe(RootSource source)
{
    switch (source)
    {
        case RootSource::name: return "name";
        case RootSource::samplerChunk: return "sampler chunk";
        case RootSource::pitch: return "pitch";
        case RootSource::none: break;
    }
    // RootSource::none, and any value outside the named cases, reads as manual.
    return "manual";
}
