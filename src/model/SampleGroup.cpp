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
    const int index = indexOf(zone);
    if (index < 0)
        return;
    ScopedStructureEdit edit(owner->structureLock);
    owner->stopVoicesOf(nullptr, zone);
    deselect(zone);
    zones.erase(zones.begin() + index);
    rebuildZoneGrid();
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
