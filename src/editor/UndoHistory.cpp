/*
 * Keeps the undo history of the instrument by comparing it with a shadow copy. The shadow holds
 * the instrument's name, vendor and params, and for each group its pointer, name, params and zone
 * pointers with their params. record diffs the live model against that shadow into an UndoStep of
 * before/after records and structure lists, then retakes the shadow. Objects an edit removes must
 * be handed over through keep before record is called, so the step owns them while undo may bring
 * them back. Steps live in a deque with a position and a saved position; design edits take their
 * own path, with shared parts reference-counted. Both the number of steps and the memory they hold
 * are capped.
 */
#include "editor/UndoHistory.h"

#include "editor/UndoStepName.h"
#include "model/MInstrument.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace
{
// Fields no workspace edit sets: the engine's running copies follow the
// device and preferences, and the theme colour belongs to the player design,
// whose steps carry it.
void keepUnrecordedFields(InstrumentParams& params, const InstrumentParams& from)
{
    // These fields are copied from the reference onto the record. diff then never sees them
    // change, and apply never overwrites their live values.
    params.activeBufferSize = from.activeBufferSize;
    params.activePrecision = from.activePrecision;
    params.activeDfd = from.activeDfd;
    params.activeMaxVoice = from.activeMaxVoice;
    params.themeColour = from.themeColour;
}

// What a design step holds apart from the parts it shares with others.
size_t designBytes(const UndoStep::DesignChange& change)
{
    // Shared parts are left out here; countShared counts them once for the whole history.
    return change.before.ownBytes() + change.after.ownBytes();
}

// Group selection is playing state (and not an undo step).
GroupParams withoutSelection(GroupParams params)
{
    // Comparisons use this copy, so a change of selection alone records nothing.
    params.selected = 0;
    return params;
}

template <typename Record>
bool sameBytes(const Record& a, const Record& b)
{
    // Records are compared byte for byte as whole structs, not field by field.
    return std::memcmp(&a, &b, sizeof(Record)) == 0;
}

size_t zoneSampleBytes(const SampleZone& zone)
{
    // Sample memory a step keeps alive: a zone with 1000 int16 samples and no float or tail data
    // counts 2000 bytes.
    return zone.data16.size() * sizeof(int16_t) + zone.dataFloat.size() * sizeof(float)
           + zone.crossfadeTail.size() * sizeof(float);
}

size_t groupSampleBytes(const SampleGroup& group)
{
    size_t bytes = 0;
    for (const auto& zone : group.allZones())
        bytes += zoneSampleBytes(*zone);
    return bytes;
}

// The fields the sample position rows change, which need the region checked
// and the preload and crossfade tail refreshed.
bool regionDiffers(const ZoneParams& a, const ZoneParams& b)
{
    // apply uses this to pick zones whose region must be validated again.
    return a.sampleStart != b.sampleStart || a.sampleEnd != b.sampleEnd || a.loopStart != b.loopStart
           || a.loopEnd != b.loopEnd || a.loopMode != b.loopMode || a.crossFade != b.crossFade;
}

bool rangesDiffer(const ZoneParams& a, const ZoneParams& b)
{
    // A changed key or velocity range means the zone's group grid needs rebuilding in apply.
    return a.keyLow != b.keyLow || a.keyHigh != b.keyHigh || a.velLow != b.velLow || a.velHigh != b.velHigh;
}

template <typename T>
bool contains(const std::vector<std::unique_ptr<T>>& owned, const T* object)
{
    return std::any_of(owned.begin(), owned.end(), [object](const auto& o) { return o.get() == object; });
}
} // namespace

UndoHistory::UndoHistory(MInstrument& inst) : instrument(inst)
{
    // The first record compares against the instrument as it was when the history was made.
    takeShadow();
}

UndoHistory::~UndoHistory() = default;

void UndoHistory::reset()
{
    steps.clear();
    // savedPosition 0 makes the state right after a reset count as saved.
    position = 0;
    savedPosition = 0;
    sampleBytes = 0;
    designMayJoin = false;
    sharedParts.clear();
    discardKept();
    takeShadow();
}

void UndoHistory::markSaved()
{
    // Clearing designMayJoin stops the next design edit from merging into a step that ends at the
    // saved state.
    savedPosition = (long) position;
    designMayJoin = false;
}

void UndoHistory::forgetSavedState()
{
    // -1 matches no position, so no state counts as saved until markSaved runs.
    savedPosition = -1;
}

void UndoHistory::keep(std::unique_ptr<SampleZone> zone)
{
    // A null pointer is ignored. Kept objects wait here until the next record moves them into its
    // step or discards them.
    if (zone != nullptr)
        pendingZones.push_back(std::move(zone));
}

void UndoHistory::keep(std::unique_ptr<SampleGroup> group)
{
    if (group != nullptr)
        pendingGroups.push_back(std::move(group));
}

void UndoHistory::discardKept()
{
    pendingZones.clear();
    pendingGroups.clear();
}

void UndoHistory::takeShadow()
{
    shadow.name = instrument.name;
    shadow.vendor = instrument.vendor;
    shadow.params = instrument.params;
    // The shadow stores raw pointers and copies of params; diff compares by pointer identity and
    // by bytes.
    shadow.groups.resize((size_t) instrument.groupCount());
    for (int g = 0; g < instrument.groupCount(); ++g)
    {
        auto* group = instrument.groupAt(g);
        auto& entry = shadow.groups[(size_t) g];
        entry.group = group;
        entry.name = group->name;
        entry.params = group->params;
        entry.zones.resize((size_t) group->zoneCount());
        for (int z = 0; z < group->zoneCount(); ++z)
        {
            auto* zone = group->zoneAt(z);
            entry.zones[(size_t) z] = { zone, zone->params };
        }
    }
}

bool UndoHistory::record(int gesture)
{
    // The previous gesture is cleared up front and only put back when nothing changed.
    const int previousGesture = std::exchange(lastGesture, 0);
    auto step = diff();
    if (step == nullptr)
    {
        // Something left the instrument without being handed over here (no
        // edit path does that): the steps could refer to deleted objects.
        steps.clear();
        position = 0;
        savedPosition = -1;
        sampleBytes = 0;
        designMayJoin = false;
        sharedParts.clear();
        discardKept();
        takeShadow();
        return false;
    }
    if (step->isEmpty())
    {
        // Nothing happened (an arrow press at the border): a gesture goes on.
        lastGesture = previousGesture;
        discardKept();
        return false;
    }
    step->keptGroups = std::move(pendingGroups);
    step->keptZones = std::move(pendingZones);
    discardKept();
    designMayJoin = false;
    // Only a non-zero gesture equal to the previous one can join. For example, two records with
    // gesture 7 during one drag become one step.
    if (gesture != 0 && gesture == previousGesture && joinsLastStep(*step, gesture))
    {
        // The history total grows here because push, which would add it, is not called; join then
        // adds the bytes to the joined step.
        sampleBytes += step->sampleBytes;
        join(*steps.back(), *step);
    }
    else
        push(std::move(step));
    // The name is recomputed after joining, because the merged step may describe more.
    steps.back()->name = undoStepName(*steps.back());
    lastGesture = gesture;
    takeShadow();
    return true;
}

bool UndoHistory::joinsLastStep(const UndoStep& step, int) const
{
    // Record edits join record edits; zone removals and additions join too
    // (the zones of one "Delete" go in one step). Group structure never joins.
    const auto& last = *steps.back();
    // Joining requires the step to be the newest with nothing to redo, the position not to be the
    // saved one (so a save splits steps), neither step to touch group order, the last step not to
    // be a design step, and both to be structural or both not.
    return position > 0 && position == steps.size() && savedPosition != (long) position && !step.groupOrderChanged
           && !last.groupOrderChanged && !last.design && step.isStructural() == last.isStructural();
}

bool UndoHistory::recordDesign(const layout::PlayerDesign& before, const layout::PlayerDesign& after,
                               std::string name, const void* source, int gesture)
{
    if (before == after)
        return false;
    // A workspace gesture does not go on across a design edit.
    lastGesture = 0;
    // Only a newest step with nothing to redo can take a join.
    UndoStep* last = position > 0 && position == steps.size() ? steps.back().get() : nullptr;
    // designMayJoin is set only by a design push and cleared by record, undo, redo and markSaved.
    // A join also needs the same non-null source and the same non-zero gesture.
    const bool joins = designMayJoin && last != nullptr && last->design && source != nullptr && gesture != 0
                       && last->design->source == source && last->design->gesture == gesture
                       && savedPosition != (long) position;
    if (!joins)
    {
        auto step = std::make_unique<UndoStep>();
        step->name = std::move(name);
        step->design = UndoStep::DesignChange { before, after, source, gesture };
        step->sampleBytes = designBytes(*step->design);
        countShared(step->design->before, 1);
        countShared(step->design->after, 1);
        push(std::move(step));
        designMayJoin = true;
        return true;
    }
    // The step's bytes are taken out and added back after the new after is counted. The shared
    // part counts move from the old after to the new one.
    sampleBytes -= last->sampleBytes;
    countShared(last->design->after, -1);
    last->design->after = after;
    countShared(last->design->after, 1);
    // The joined edits cancel out, so the step is removed and its shared parts released, as if
    // nothing was recorded.
    if (last->design->before == last->design->after)
    {
        // Back where the gesture started: nothing to undo.
        countShared(last->design->before, -1);
        countShared(last->design->after, -1);
        steps.pop_back();
        --position;
        designMayJoin = false;
        return true;
    }
    last->sampleBytes = designBytes(*last->design);
    sampleBytes += last->sampleBytes;
    // The step may have grown, so the byte cap is checked again.
    trim();
    return true;
}

void UndoHistory::countShared(const layout::PlayerDesign& design, int change)
{
    // Each shared part is counted once across the history. Its bytes are added when its count
    // leaves zero and removed when the count returns to zero. For example, a 500-byte part held by
    // three designs adds 500 bytes once.
    design.forEachSharedPart([&](const void* part, size_t bytes) {
        auto& entry = sharedParts[part];
        if (entry == 0 && change > 0)
            sampleBytes += bytes;
        entry += change;
        if (entry == 0)
        {
            sampleBytes -= bytes;
            sharedParts.erase(part);
        }
    });
}

void UndoHistory::forget(UndoStep& step)
{
    // Used before a step leaves the deque, keeping sampleBytes and the shared counts in balance.
    sampleBytes -= step.sampleBytes;
    if (step.design)
    {
        countShared(step.design->before, -1);
        countShared(step.design->after, -1);
    }
}

void UndoHistory::join(UndoStep& into, UndoStep& later)
{
    if (later.instrumentChanged)
    {
        // The merged step keeps the earliest before and takes the latest after.
        if (!into.instrumentChanged)
        {
            into.instrumentChanged = true;
            into.nameBefore = later.nameBefore;
            into.vendorBefore = later.vendorBefore;
            into.instrumentBefore = later.instrumentBefore;
        }
        into.nameAfter = later.nameAfter;
        into.vendorAfter = later.vendorAfter;
        into.instrumentAfter = later.instrumentAfter;
    }
    for (auto& record : later.groups)
    {
        auto found = std::find_if(into.groups.begin(), into.groups.end(),
                                  [&](const auto& r) { return r.group == record.group; });
        if (found == into.groups.end())
            into.groups.push_back(record);
        else
        {
            // An existing group record keeps its original before and takes the later after.
            found->nameAfter = record.nameAfter;
            found->after = record.after;
        }
    }
    for (auto& list : later.zoneLists)
    {
        auto found = std::find_if(into.zoneLists.begin(), into.zoneLists.end(),
                                  [&](const auto& l) { return l.group == list.group; });
        if (found == into.zoneLists.end())
            into.zoneLists.push_back(std::move(list));
        else
            found->after = std::move(list.after);
    }
    for (auto& zone : later.keptZones)
        into.keptZones.push_back(std::move(zone));
    // The joined step's bytes now include the later step's, matching the total already added in
    // record.
    into.sampleBytes += later.sampleBytes;
    // The index maps each zone of the earlier step to its record, so each later record replaces an
    // after or is appended in one lookup.
    std::unordered_map<const SampleZone*, size_t> index;
    for (size_t i = 0; i < into.zones.size(); ++i)
        index[into.zones[i].zone] = i;
    for (auto& record : later.zones)
    {
        if (auto found = index.find(record.zone); found != index.end())
            into.zones[found->second].after = record.after;
        else
            into.zones.push_back(record);
    }
}

std::unique_ptr<UndoStep> UndoHistory::diff()
{
    auto step = std::make_unique<UndoStep>();

    auto params = instrument.params;
    // The unrecorded fields are taken from the shadow, so only recorded fields can differ.
    keepUnrecordedFields(params, shadow.params);
    if (instrument.name != shadow.name || instrument.vendor != shadow.vendor || !sameBytes(params, shadow.params))
    {
        step->instrumentChanged = true;
        step->nameBefore = shadow.name;
        step->nameAfter = instrument.name;
        step->vendorBefore = shadow.vendor;
        step->vendorAfter = instrument.vendor;
        step->instrumentBefore = shadow.params;
        step->instrumentAfter = params;
    }

    const int groupCount = instrument.groupCount();
    bool sameOrder = groupCount == (int) shadow.groups.size();
    // The order matches only when the count and every pointer at every index agree.
    for (int g = 0; sameOrder && g < groupCount; ++g)
        sameOrder = instrument.groupAt(g) == shadow.groups[(size_t) g].group;
    std::unordered_map<const SampleGroup*, const GroupShadow*> groupShadows;
    if (!sameOrder)
    {
        step->groupOrderChanged = true;
        for (const auto& entry : shadow.groups)
        {
            step->groupOrderBefore.push_back(entry.group);
            groupShadows[entry.group] = &entry;
        }
        for (int g = 0; g < groupCount; ++g)
            step->groupOrderAfter.push_back(instrument.groupAt(g));
        std::unordered_set<const SampleGroup*> present(step->groupOrderAfter.begin(), step->groupOrderAfter.end());
        for (const auto& entry : shadow.groups)
            if (present.count(entry.group) == 0)
            {
                // A group missing from the instrument is accepted only if it was handed over
                // through keep; otherwise record resets the history.
                if (!contains(pendingGroups, entry.group))
                    return nullptr;
                // Taking a group out deselects it; coming back, it is as it was.
                entry.group->params.selected = entry.params.selected;
                // A removed group's samples stay alive in the step, so their bytes count toward
                // the cap.
                step->sampleBytes += groupSampleBytes(*entry.group);
            }
    }

    for (int g = 0; g < groupCount; ++g)
    {
        auto* group = instrument.groupAt(g);
        const GroupShadow* before = nullptr;
        if (sameOrder)
            before = &shadow.groups[(size_t) g];
        else if (auto found = groupShadows.find(group); found != groupShadows.end())
            before = found->second;
        // A group not in the shadow is new: only its sample bytes count, because the structure
        // lists restore it.
        if (before == nullptr)
        {
            step->sampleBytes += groupSampleBytes(*group);
            continue;
        }
        if (group->name != before->name || !sameBytes(withoutSelection(group->params), withoutSelection(before->params)))
            step->groups.push_back({ group, before->name, group->name, before->params, group->params });

        const int zoneCount = group->zoneCount();
        bool sameZones = zoneCount == (int) before->zones.size();
        for (int z = 0; sameZones && z < zoneCount; ++z)
            sameZones = group->zoneAt(z) == before->zones[(size_t) z].zone;
        // With the same zones in the same order, only param changes are recorded.
        if (sameZones)
        {
            for (int z = 0; z < zoneCount; ++z)
            {
                const auto& old = before->zones[(size_t) z];
                if (!sameBytes(old.zone->params, old.params))
                    step->zones.push_back({ old.zone, old.params, old.zone->params });
            }
            continue;
        }

        // Otherwise the whole before and after zone lists are stored, and the step's arrangeZones
        // call restores them.
        UndoStep::ZoneList list { group, {}, {} };
        std::unordered_map<const SampleZone*, const ZoneParams*> zoneShadows;
        for (const auto& old : before->zones)
        {
            list.before.push_back(old.zone);
            zoneShadows[old.zone] = &old.params;
        }
        for (int z = 0; z < zoneCount; ++z)
        {
            auto* zone = group->zoneAt(z);
            list.after.push_back(zone);
            auto found = zoneShadows.find(zone);
            if (found == zoneShadows.end())
            {
                step->sampleBytes += zoneSampleBytes(*zone);
                continue;
            }
            if (!sameBytes(zone->params, *found->second))
                step->zones.push_back({ zone, *found->second, zone->params });
            // Erasing matched zones leaves only the removed ones in the map, and each of those
            // must have been kept.
            zoneShadows.erase(found);
        }
        for (const auto& [removed, removedParams] : zoneShadows)
        {
            if (!contains(pendingZones, removed))
                return nullptr;
            step->sampleBytes += zoneSampleBytes(*removed);
        }
        step->zoneLists.push_back(std::move(list));
    }
    return step;
}

void UndoHistory::push(std::unique_ptr<UndoStep> step)
{
    // A new edit after undoing drops the steps that could have been redone.
    while (steps.size() > position)
    {
        forget(*steps.back());
        steps.pop_back();
    }
    // A saved state among the dropped redo steps can no longer be reached.
    if (savedPosition > (long) position)
        savedPosition = -1;
    sampleBytes += step->sampleBytes;
    steps.push_back(std::move(step));
    ++position;
    trim();
}

void UndoHistory::trim()
{
    // The step count cap always applies, but the byte cap stops at one step, so a single large
    // edit stays undoable.
    while (steps.size() > kMaxSteps || (sampleBytes > kMaxSampleBytes && steps.size() > 1))
        dropOldest();
}

void UndoHistory::dropOldest()
{
    forget(*steps.front());
    steps.pop_front();
    --position;
    // Positions shift down by one. A saved position of 0 was the state before the dropped step,
    // which can no longer be reached, so it becomes -1.
    savedPosition = savedPosition > 0 ? savedPosition - 1 : -1;
}

std::string UndoHistory::undoName() const
{
    return canUndo() ? steps[position - 1]->name : std::string();
}

std::string UndoHistory::redoName() const
{
    return canRedo() ? steps[position]->name : std::string();
}

bool UndoHistory::undo()
{
    if (!canUndo())
        return false;
    // An edit not yet recorded (none should be) becomes a step of its own first.
    record();
    // After record has added any pending edit, the step below the position is the one undone.
    --position;
    // Undo and redo end any gesture or design join, so the next edit starts a new step.
    lastGesture = 0;
    designMayJoin = false;
    apply(*steps[position], true);
    return true;
}

bool UndoHistory::redo()
{
    if (!canRedo())
        return false;
    lastGesture = 0;
    designMayJoin = false;
    apply(*steps[position], false);
    ++position;
    return true;
}

void UndoHistory::apply(UndoStep& step, bool toBefore)
{
    if (step.design)
    {
        // A design step changes only the design, through the restoreDesign callback; without that
        // callback it does nothing to the model.
        if (restoreDesign)
            restoreDesign(toBefore ? step.design->before : step.design->after);
        return;
    }
    // Structure first, through the model's operations (voices stop and grids
    // are swapped in between two audio blocks); the records of zones and groups that
    // come back are then set like any other.
    if (step.groupOrderChanged)
        step.keptGroups = instrument.arrangeGroups(toBefore ? step.groupOrderBefore : step.groupOrderAfter,
                                                   std::move(step.keptGroups));
    std::unordered_set<SampleGroup*> gridGroups;
    std::vector<SampleZone*> regionZones;
    for (auto& list : step.zoneLists)
        step.keptZones = list.group->arrangeZones(toBefore ? list.before : list.after, std::move(step.keptZones));

    if (step.instrumentChanged)
    {
        instrument.name = toBefore ? step.nameBefore : step.nameAfter;
        instrument.vendor = toBefore ? step.vendorBefore : step.vendorAfter;
        auto params = toBefore ? step.instrumentBefore : step.instrumentAfter;
        // The live unrecorded fields are kept over the recorded ones.
        keepUnrecordedFields(params, instrument.params);
        instrument.params = params;
    }
    for (auto& record : step.groups)
    {
        record.group->name = toBefore ? record.nameBefore : record.nameAfter;
        const int32_t selected = record.group->params.selected;
        record.group->params = toBefore ? record.before : record.after;
        // Selection is playing state, so the live value survives the restore.
        record.group->params.selected = selected;
    }
    for (auto& record : step.zones)
    {
        const auto& target = toBefore ? record.before : record.after;
        // The set makes a group with several changed zones rebuild its grid only once.
        if (rangesDiffer(record.zone->params, target) && record.zone->group() != nullptr)
            gridGroups.insert(record.zone->group());
        if (regionDiffers(record.zone->params, target))
            regionZones.push_back(record.zone);
        record.zone->params = target;
    }

    // The recomputation the original edits ran: regions, envelopes, grids,
    // then the instrument's derived values.
    for (auto* zone : regionZones)
        zone->validateRegion();
    for (auto& record : step.zones)
        record.zone->computeEnvelope();
    for (auto& record : step.groups)
        record.group->recomputeGroup();
    for (auto* group : gridGroups)
        group->rebuildZoneGrid();
    instrument.applyParameters();
    // The shadow is retaken, so the next record compares against the restored state and does not
    // record the undo itself.
    takeShadow();
}
