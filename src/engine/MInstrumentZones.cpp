// The instrument's side of sample loading: making zones and keeping the number
// of open sample files bounded.

#include "model/MInstrument.h"

#include "engine/MSoundFile.h"
#include "engine/SoundFileCount.h"
#include "platform/Platform.h"

#include <mutex>

// Returns a zone owned by this instrument, or null when its sample fails to load, in which case
// the half-built zone is destroyed here, so callers only ever receive a loaded zone.
std::unique_ptr<SampleZone> MInstrument::createZone(const std::string& path, int keyLow, int keyHigh,
                                                    int velLow, int velHigh, int rootNote)
{
    auto zone = std::make_unique<SampleZone>(this);
    zone->params.keyLow = keyLow;
    zone->params.keyHigh = keyHigh;
    zone->params.velLow = velLow;
    zone->params.velHigh = velHigh;
    zone->params.rootNote = rootNote; // a sampler chunk's unity note overrides it
    if (!zone->loadSample(path))
        return nullptr;
    return zone;
}

void MInstrument::closeIdleSources()
{
    // Does nothing unless params.activeDfd is nonzero.
    if (params.activeDfd == 0)
        return;
    // excess counts the open sample files above kMaxOpenSources. For example, 70 open against a
    // limit of 64 gives 6 to close.
    int excess = SoundFileCount::current() - kMaxOpenSources;
    if (excess <= 0)
        return;
    const double now = platform::millisecondClock();
    for (int g = 0; g < groupCount() && excess > 0; ++g)
    {
        SampleGroup* group = groupAt(g);
        for (int z = 0; z < group->zoneCount() && excess > 0; ++z)
        {
            SampleZone* zone = group->zoneAt(z);
            // Checking and closing happen under the zone's sourceMutex, so code holding the same
            // lock never sees the source change state between the two.
            std::lock_guard<std::recursive_mutex> lock(zone->sourceMutex);
            MSoundFile* src = zone->source();
            // Only sources left unused for longer than kIdleSourceMs are closed. Groups and zones
            // are scanned in order and the scan stops once excess reaches zero, so earlier zones
            // are closed first.
            if (src != nullptr && src->isOpen() && now - zone->lastUse > kIdleSourceMs)
            {
                src->close();
                --excess;
            }
        }
    }
}
