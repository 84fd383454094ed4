/*
 * Turns a SampleArrangement into one key and velocity slot per file, loads a zone per file into
 * its slot through the instrument, then adds the loaded zones to a group in one batch. Loading
 * never touches the group; import runs both steps in order.
 */
#include "SampleArrangement.h"

#include "MInstrument.h"
#include "SampleGroup.h"
#include "SampleZone.h"

#include <algorithm>

SampleArrangement SampleArrangement::ordered() const
{
    SampleArrangement a = *this;
    a.highKey = std::max(a.highKey, a.lowKey);
    a.highVelocity = std::max(a.highVelocity, a.lowVelocity);
    return a;
}

namespace sampleArrangement
{
// Keys 0 to 127 over 3 files give a step of 42 and the slots 0-41, 42-83 and 84-125, leaving 126
// and 127 unmapped; the same velocities give 84-127 for the last slot.
ZoneSlot slotFor(const SampleArrangement& a, int index, int count)
{
    ZoneSlot s { a.lowKey, a.highKey, a.lowVelocity, a.highVelocity };
    if (a.distributeKeys && count > 1)
    {
        const int step = (a.highKey - a.lowKey + 1) / count;
        s.keyLow = a.lowKey + step * index;
        s.keyHigh = std::max(s.keyLow + step - 1, s.keyLow);
    }
    if (a.distributeVelocities && count > 1)
    {
        const int step = (a.highVelocity - a.lowVelocity + 1) / count;
        s.velLow = a.lowVelocity + step * index;
        s.velHigh = index == count - 1 ? a.highVelocity : s.velLow + step - 1;
        s.velHigh = std::max(s.velHigh, s.velLow);
    }
    return s;
}

ArrangedZones loadZones(MInstrument& instrument, const std::vector<std::string>& paths,
                        const SampleArrangement& arrangement, const ArrangeProgress& progress)
{
    const SampleArrangement a = arrangement.ordered();
    const int n = (int) paths.size();
    ArrangedZones result;
    result.zones.reserve(paths.size());
    for (int i = 0; i < n; ++i)
    {
        // Called with (i, n) before each file, never with (n, n) after the last.
        if (progress)
            progress(i, n);
        const ZoneSlot s = slotFor(a, i, n);
        auto zone = instrument.createZone(paths[(size_t) i], s.keyLow, s.keyHigh, s.velLow, s.velHigh, s.rootNote());
        if (zone == nullptr)
            result.failed.push_back(paths[(size_t) i]);
        else
            result.zones.push_back(std::move(zone));
    }
    return result;
}

// The batch closes at the end of the inner block, before the moved-from pointers are cleared; only
// zones that addZone accepts are counted.
int addZones(SampleGroup& group, ArrangedZones& loaded)
{
    int added = 0;
    {
        SampleGroup::ZoneBatch batch(group);
        for (auto& zone : loaded.zones)
            added += group.addZone(std::move(zone)) ? 1 : 0;
    }
    loaded.zones.clear();
    return added;
}

// Zones are empty after addZones, so the result carries only the failed paths; the added count is
// dropped.
ArrangedZones import(MInstrument& instrument, SampleGroup& group, const std::vector<std::string>& paths,
                     const SampleArrangement& arrangement, const ArrangeProgress& progress)
{
    ArrangedZones loaded = loadZones(instrument, paths, arrangement, progress);
    addZones(group, loaded);
    return loaded;
}
} // namespace sampleArrangement
