#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class MInstrument;
class SampleGroup;
class SampleZone;

// Where new samples go on the key x velocity map: one rule for the editor's
// "Sample Mapping" dialog and the tool's map command, so both always place
// zones the same way.
struct SampleArrangement
{
    int lowKey = 0;
    int highKey = 127;
    int lowVelocity = 0;
    int highVelocity = 127;
    bool distributeKeys = true;
    bool distributeVelocities = false;

    // High values below their low value are raised to it.
    SampleArrangement ordered() const;
};

struct ZoneSlot
{
    int keyLow, keyHigh, velLow, velHigh;
    // The middle of the keys, rounded down; a sampler chunk's unity note replaces it.
    int rootNote() const { return (keyLow + keyHigh) / 2; }
};

struct ArrangedZones
{
    // In file order, one per readable file.
    std::vector<std::unique_ptr<SampleZone>> zones;
    // The paths that could not be loaded, in file order.
    std::vector<std::string> failed;
};

// (done, total) before each file.
using ArrangeProgress = std::function<void(int, int)>;

namespace sampleArrangement
{
// File index of count (expects an ordered arrangement): the keys spread in
// equal steps, so the top keys may stay unmapped; the velocities likewise, but
// the last slot reaches the top of the range. With more files than keys the
// step is 0 and every file gets the low key alone.
ZoneSlot slotFor(const SampleArrangement& arrangement, int index, int count);

// Creates and loads a zone for each path in its slot. Touches no group, so it
// may run on a worker thread while the audio thread plays.
ArrangedZones loadZones(MInstrument& instrument, const std::vector<std::string>& paths,
                        const SampleArrangement& arrangement, const ArrangeProgress& progress = {});

// Message thread: adds the zones to the group in order (the last one ends up as
// the only selected zone) and rebuilds the zone grid once. Answers the count.
int addZones(SampleGroup& group, ArrangedZones& loaded);

// loadZones then addZones.
ArrangedZones import(MInstrument& instrument, SampleGroup& group, const std::vector<std::string>& paths,
                     const SampleArrangement& arrangement, const ArrangeProgress& progress = {});
} // namespace sampleArrangement
