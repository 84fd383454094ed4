/*
 * Owns a group's zones, its editor selection and the note/velocity grid the audio thread reads.
 * Each structural change builds its new grid and any larger storage first, then only swaps or
 * moves them inside owner->changeStructure, whose lambdas are noexcept; the replaced storage is
 * freed afterwards, outside the change. While a ZoneBatch is alive, addZone skips the grid, and
 * the rebuild happens once when the outermost batch ends. The selection holds raw pointers, so
 * every path that gives up a zone deselects it.
 */
#include "model/SampleGroup.h"

#include "model/MInstrument.h"
#include "model/SampleZone.h"

#include <algorithm>
#include <cstring>

SampleGroup::SampleGroup(MInstrument* instrument, std::string groupName)
    : name(std::move(groupName)), owner(instrument)
{
    // Every parameter is zeroed first; the defaults then cover the full key and velocity range
    // 0..127, with envelope multipliers of 1.0.
    std::memset(&params, 0, sizeof(params));
    params.ccNumber = 1;
    params.keyLow = 0;
    params.keyHigh = 127;
    params.velHigh = 127;
    params.velLow = 0;
    params.attack = params.decay = params.sustain = params.release = 1.0f;
}

SampleGroup::~SampleGroup() = default;

bool SampleGroup::addZone(std::unique_ptr<SampleZone> zone)
{
    if (zone == nullptr)
        return false;
    SampleZone* added = zone.get();
    added->setGroup(this);
    // This runs after setGroup so that the group's parameters are included in the zone's envelope.
    added->computeEnvelope();
    // Grid and the longer list are made off to the side; the change only
    // exchanges them (the audio thread reads both).
    ZoneGrid fresh;
    const bool regrid = batchDepth == 0;
    if (regrid)
    {
        std::vector<SampleZone*> after = zonePointers();
        after.push_back(added);
        fresh.rebuild(after);
    }
    std::vector<std::unique_ptr<SampleZone>> grown;
    // A full list gets a larger buffer reserved here, so the push_back inside the change never
    // allocates. For example, 4 zones at capacity 4 reserve 9; `grown` then holds the old buffer,
    // which is freed on return.
    const bool full = zones.size() == zones.capacity();
    if (full)
        grown.reserve(zones.size() * 2 + 1);
    owner->changeStructure([&]() noexcept {
        if (full)
        {
            for (auto& z : zones)
                grown.push_back(std::move(z));
            zones.swap(grown);
        }
        zones.push_back(std::move(zone)); // within capacity
        if (regrid)
            zoneGrid.swap(fresh);
    });
    // The selection becomes just the new zone.
    selectOnly(added);
    return true;
}

void SampleGroup::removeZone(SampleZone* zone)
{
    releaseZone(zone);
}

std::unique_ptr<SampleZone> SampleGroup::releaseZone(SampleZone* zone)
{
    // A null zone or one from another group gives -1 and changes nothing.
    const int index = indexOf(zone);
    if (index < 0)
        return nullptr;
    // Even inside a batch the grid must not keep the zone: the caller may free it.
    std::vector<SampleZone*> after = zonePointers();
    after.erase(after.begin() + index);
    ZoneGrid fresh;
    fresh.rebuild(after);
    std::unique_ptr<SampleZone> owned;
    owner->changeStructure([&]() noexcept {
        // Voices are stopped inside the same change, before the zone leaves the list.
        owner->stopVoicesOf(nullptr, zone);
        owned = std::move(zones[(size_t) index]);
        zones.erase(zones.begin() + index);
        zoneGrid.swap(fresh);
    });
    // Deselected afterwards, so the selection keeps no pointer to a zone the caller may free.
    deselect(zone);
    return owned;
}

std::vector<std::unique_ptr<SampleZone>> SampleGroup::arrangeZones(const std::vector<SampleZone*>& order,
                                                                   std::vector<std::unique_ptr<SampleZone>> incoming)
{
    // The zones in `order` that exist here or arrive, in that order: the grid
    // is built from them before the lock.
    std::vector<SampleZone*> arrangedOrder;
    arrangedOrder.reserve(order.size());
    // Only zones held here or in `incoming` count; nulls, unknown zones and repeated entries in
    // `order` are skipped.
    auto known = [&](SampleZone* z) {
        return indexOf(z) >= 0 || std::any_of(incoming.begin(), incoming.end(), [z](const auto& c) { return c.get() == z; });
    };
    for (auto* wanted : order)
        if (wanted != nullptr && known(wanted)
            && std::find(arrangedOrder.begin(), arrangedOrder.end(), wanted) == arrangedOrder.end())
            arrangedOrder.push_back(wanted);
    ZoneGrid fresh;
    fresh.rebuild(arrangedOrder);
    // Reserved so that moving every current zone into `incoming` inside the change does not
    // allocate.
    incoming.reserve(incoming.size() + zones.size());
    std::vector<std::unique_ptr<SampleZone>> arranged;
    arranged.reserve(arrangedOrder.size());

    // The audio thread walks the zones: nothing moves before the change is made.
    owner->changeStructure([&]() noexcept {
        owner->stopAllVoices();
        for (auto& zone : zones)
            incoming.push_back(std::move(zone));
        // Each wanted zone is moved out of `incoming` in order, leaving nullptr holes; the erase
        // below closes them, so `incoming` ends with the zones left out plus the unused arrivals.
        for (auto* wanted : arrangedOrder)
            for (auto& candidate : incoming)
                if (candidate.get() == wanted)
                {
                    candidate->setGroup(this);
                    arranged.push_back(std::move(candidate));
                    break;
                }
        std::erase(incoming, nullptr);
        // Swapped, not assigned: the old list is freed after the change.
        zones.swap(arranged);
        zoneGrid.swap(fresh);
    });
    // The zones handed back cannot stay selected.
    for (auto& left : incoming)
        deselect(left.get());
    return incoming;
}

SampleZone* SampleGroup::zoneAt(int index) const
{
    if (index < 0 || index >= zoneCount())
        return nullptr;
    return zones[(size_t) index].get();
}

int SampleGroup::indexOf(const SampleZone* zone) const
{
    for (size_t i = 0; i < zones.size(); ++i)
        if (zones[i].get() == zone)
            return (int) i;
    return -1;
}

void SampleGroup::selectOnly(SampleZone* zone)
{
    editorSelection.clear();
    // Given a zone from elsewhere or null, this just empties the selection.
    if (indexOf(zone) >= 0)
        editorSelection.push_back(zone);
}

void SampleGroup::selectOnly(int index)
{
    selectOnly(zoneAt(index));
}

void SampleGroup::addToSelection(SampleZone* zone)
{
    // A zone appears at most once in the selection.
    if (indexOf(zone) >= 0 && !isSelected(zone))
        editorSelection.push_back(zone);
}

void SampleGroup::deselect(SampleZone* zone)
{
    editorSelection.erase(std::remove(editorSelection.begin(), editorSelection.end(), zone),
                          editorSelection.end());
}

void SampleGroup::clearSelection()
{
    editorSelection.clear();
}

bool SampleGroup::isSelected(const SampleZone* zone) const
{
    return std::find(editorSelection.begin(), editorSelection.end(), zone) != editorSelection.end();
}

SampleZone* SampleGroup::selectionAt(int index) const
{
    if (index < 0 || index >= selectionCount())
        return nullptr;
    return editorSelection[(size_t) index];
}

int SampleGroup::singleSelectionIndex() const
{
    // Gives -1 when none or several zones are selected.
    return editorSelection.size() == 1 ? indexOf(editorSelection.front()) : -1;
}

std::vector<SampleZone*> SampleGroup::zonePointers() const
{
    std::vector<SampleZone*> list;
    // The spare slot lets addZone append without reallocating.
    list.reserve(zones.size() + 1);
    for (const auto& z : zones)
        list.push_back(z.get());
    return list;
}

void SampleGroup::rebuildZoneGrid()
{
    ZoneGrid fresh;
    fresh.rebuild(zones);
    owner->changeStructure([&]() noexcept { zoneGrid.swap(fresh); });
    // `fresh` now holds the old grid and is freed here, after the change.
}

void SampleGroup::recomputeGroup()
{
    // Recomputes each zone's envelope, for example after the group's params change.
    for (auto& z : zones)
        z->computeEnvelope();
}
