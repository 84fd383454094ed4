#pragma once

#include "model/GroupParams.h"
#include "model/InstrumentParams.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"
#include "model/ZoneParams.h"
#include "player/layout/PlayerDesign.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// One undoable edit: the records it touched, before and after, and the
// structure (group order, zone lists) when it changed; or, for an edit of the
// player design, the design before and after. Zones and groups that are
// outside the instrument in either state are owned here, so undoing a
// deletion brings the very objects back, samples loaded.
struct UndoStep
{
    std::string name;

    bool instrumentChanged = false;
    std::string nameBefore, nameAfter, vendorBefore, vendorAfter;
    InstrumentParams instrumentBefore {}, instrumentAfter {};

    struct GroupRecord
    {
        SampleGroup* group;
        std::string nameBefore, nameAfter;
        GroupParams before, after;
    };
    std::vector<GroupRecord> groups;

    struct ZoneRecord
    {
        SampleZone* zone;
        ZoneParams before, after;
    };
    std::vector<ZoneRecord> zones;

    bool groupOrderChanged = false;
    std::vector<SampleGroup*> groupOrderBefore, groupOrderAfter;

    struct ZoneList
    {
        SampleGroup* group;
        std::vector<SampleZone*> before, after;
    };
    std::vector<ZoneList> zoneLists;

    std::vector<std::unique_ptr<SampleGroup>> keptGroups;
    std::vector<std::unique_ptr<SampleZone>> keptZones;
    struct DesignChange
    {
        layout::PlayerDesign before, after;
        // The notices of one gesture join this step (see DesignEdit).
        const void* source = nullptr;
        int gesture = 0;
    };
    std::optional<DesignChange> design;

    // Sample data of the zones and groups this step adds or removes, and the
    // designs it holds: what it may keep alive.
    size_t sampleBytes = 0;

    bool isStructural() const { return groupOrderChanged || !zoneLists.empty(); }
    bool isEmpty() const
    {
        return !instrumentChanged && groups.empty() && zones.empty() && !isStructural() && !design;
    }
};
