#include "model/SampleGroup.h"

#include "model/MInstrument.h"
#include "model/SampleZone.h"

#include <algorithm>
#include <cstring>

SampleGroup::SampleGroup(MInstrument* instrument, std::string groupName)
    : name(std::move(groupName)), owner(instrument)
{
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
    added->computeEnvelope();
    {
        ScopedStructureEdit edit(owner->structureLock);
        zones.push_back(std::move(zone));
        selectOnly(added);
        if (batchDepth == 0)
            rebuildZoneGrid();
    }
    return true;
}

void SampleGroup::removeZone(SampleZone* zone)
{
    releaseZone(zone);
}

std::unique_ptr<SampleZone> SampleGroup::releaseZone(SampleZone* zone)
{
    const int index = indexOf(zone);
    if (index < 0)
        return nullptr;
    ScopedStructureEdit edit(owner->structureLock);
    owner->stopVoicesOf(nullptr, zone);
    deselect(zone);
    auto owned = std::move(zones[(size_t) index]);
    zones.erase(zones.begin() + index);
    rebuildZoneGrid();
    return owned;
}

std::vector<std::unique_ptr<SampleZone>> SampleGroup::arrangeZones(const std::vector<SampleZone*>& order,
                                                                   std::vector<std::unique_ptr<SampleZone>> incoming)
{
    // The audio thread walks the zones: nothing moves before the lock is held.
    ScopedStructureEdit edit(owner->structureLock);
    owner->stopAllVoices();
    for (auto& zone : zones)
        incoming.push_back(std::move(zone));
    std::vector<std::unique_ptr<SampleZone>> arranged;
    arranged.reserve(order.size());
    for (auto* wanted : order)
        for (auto& candidate : incoming)
            if (candidate.get() == wanted)
            {
                candidate->setGroup(this);
                arranged.push_back(std::move(candidate));
                break;
            }
    std::erase(incoming, nullptr);
    zones = std::move(arranged);
    for (auto& left : incoming)
        deselect(left.get());
    rebuildZoneGrid();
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
    if (indexOf(zone) >= 0)
        editorSelection.push_back(zone);
}

void SampleGroup::selectOnly(int index)
{
    selectOnly(zoneAt(index));
}

void SampleGroup::addToSelection(SampleZone* zone)
{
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
    return editorSelection.size() == 1 ? indexOf(editorSelection.front()) : -1;
}

void SampleGroup::rebuildZoneGrid()
{
    ZoneGrid fresh;
    fresh.rebuild(zones);
    {
        ScopedStructureEdit edit(owner->structureLock);
        zoneGrid.swap(fresh);
    }
    // `fresh` now holds the old grid and is freed here, outside the lock.
}

void SampleGroup::recomputeGroup()
{
    for (auto& z : zones)
        z->computeEnvelope();
}
