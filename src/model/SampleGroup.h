#pragma once

#include "model/GroupParams.h"
#include "model/ZoneGrid.h"

#include <memory>
#include <string>
#include <vector>

class MInstrument;
class SampleZone;

// A group of zones with its selection and overlap rules. Owns its zones.
// All operations run on the message (or job) thread.
class SampleGroup
{
public:
    explicit SampleGroup(MInstrument* instrument, std::string name = {});
    ~SampleGroup();

    SampleGroup(const SampleGroup&) = delete;
    SampleGroup& operator=(const SampleGroup&) = delete;

    GroupParams params {};
    std::string name;

    MInstrument* instrument() const { return owner; }

    // Takes ownership; false for a null zone.
    bool addZone(std::unique_ptr<SampleZone> zone);
    // Stops every voice of the instrument, then deletes the zone. A zone not in
    // this group is left alone.
    void removeZone(SampleZone* zone);
    // Same, but hands the zone over instead of deleting it (null for a zone not
    // in this group).
    std::unique_ptr<SampleZone> releaseZone(SampleZone* zone);
    // Makes `order` the zone list (undo and redo): each zone comes from this
    // group or from `incoming`. Voices stop, zones left out are deselected and
    // returned with the unused incoming ones, and the grid is rebuilt.
    std::vector<std::unique_ptr<SampleZone>> arrangeZones(const std::vector<SampleZone*>& order,
                                                          std::vector<std::unique_ptr<SampleZone>> incoming);
    int zoneCount() const { return (int) zones.size(); }
    SampleZone* zoneAt(int index) const;
    int indexOf(const SampleZone* zone) const;
    const std::vector<std::unique_ptr<SampleZone>>& allZones() const { return zones; }

    // The zones selected in the editor views, in selection order.
    void selectOnly(SampleZone* zone);
    void selectOnly(int index);
    void addToSelection(SampleZone* zone);
    void deselect(SampleZone* zone);
    void clearSelection();
    bool isSelected(const SampleZone* zone) const;
    int selectionCount() const { return (int) editorSelection.size(); }
    SampleZone* selectionAt(int index) const;
    int singleSelectionIndex() const;

    // Rebuilds off to the side and swaps the new grid in between two audio blocks.
    void rebuildZoneGrid();

    // While one exists, addZone leaves the grid alone; it is rebuilt once when
    // the batch ends. For loaders that add many zones: until then the audio
    // thread keeps the previous grid, whose zones all still exist.
    class ZoneBatch
    {
    public:
        explicit ZoneBatch(SampleGroup& g) : group(g) { ++group.batchDepth; }
        ~ZoneBatch()
        {
            if (--group.batchDepth == 0)
                group.rebuildZoneGrid();
        }
        ZoneBatch(const ZoneBatch&) = delete;
        ZoneBatch& operator=(const ZoneBatch&) = delete;

    private:
        SampleGroup& group;
    };
    void recomputeGroup();

    // Audio thread: the zones answering (note, velocity). No allocation.
    const ZoneGrid& grid() const { return zoneGrid; }

    // Playback state (audio thread).
    int32_t roundRobinIndex = 0;
    int32_t stackCursor = 0;

private:
    MInstrument* owner;
    std::vector<SampleZone*> zonePointers() const;

    std::vector<std::unique_ptr<SampleZone>> zones;
    std::vector<SampleZone*> editorSelection;
    ZoneGrid zoneGrid;
    int batchDepth = 0;
};
