/*
 * Maps each note and velocity to the zones covering it. rebuild cuts both axes into segments at
 * every clamped range border, then fills one flat entries array by a two-pass counting sort, with
 * cellStart giving each key-by-velocity cell's slice. at looks that slice up without allocating,
 * and swap exchanges every member so a grid built elsewhere replaces this one whole.
 */
#include "model/ZoneGrid.h"

#include "model/SampleZone.h"

#include <algorithm>

namespace
{
struct Span
{
    int low, high; // inclusive, within 0..127; empty when low > high
};

// Ranges reaching outside 0..127 are cut to it; one wholly outside, such as 130..140, becomes
// 130..127 and so counts as empty.
Span clampRange(int low, int high)
{
    return { std::max(low, 0), std::min(high, 127) };
}

// Marks the first note of every segment; returns the number of segments.
int buildSegments(const std::vector<Span>& spans, uint8_t (&segmentOf)[128])
{
    // 129 slots because a range ending at 127 marks 128; note 0 always starts the first segment.
    // Spans 36..47 and 40..59 mark 0, 36, 40, 48 and 60, giving five segments.
    bool starts[129] {};
    starts[0] = true;
    for (const auto& s : spans)
    {
        if (s.low > s.high)
            continue;
        starts[s.low] = true;
        starts[s.high + 1] = true;
    }
    int segment = -1;
    for (int i = 0; i < 128; ++i)
    {
        if (starts[i])
            ++segment;
        segmentOf[i] = (uint8_t) segment;
    }
    return segment + 1;
}
} // namespace

void ZoneGrid::rebuild(const std::vector<std::unique_ptr<SampleZone>>& owned)
{
    std::vector<SampleZone*> zones;
    zones.reserve(owned.size());
    for (const auto& z : owned)
        zones.push_back(z.get());
    rebuild(zones);
}

void ZoneGrid::rebuild(std::span<SampleZone* const> zones)
{
    std::vector<Span> keys, vels;
    keys.reserve(zones.size());
    vels.reserve(zones.size());
    for (const auto& z : zones)
    {
        keys.push_back(clampRange(z->params.keyLow, z->params.keyHigh));
        vels.push_back(clampRange(z->params.velLow, z->params.velHigh));
    }

    const int keySegments = buildSegments(keys, keySegment);
    velSegmentCount = buildSegments(vels, velSegment);
    const size_t cells = (size_t) keySegments * (size_t) velSegmentCount;

    // Two passes: count per cell, then place zones in zone order.
    std::vector<uint32_t> counts(cells + 1, 0);
    // Segment borders are range borders, so a zone covers whole segments k0..k1 by v0..v1; a cell
    // is numbered key segment times velocity segment count plus velocity segment.
    auto forEachCell = [&](size_t i, auto&& fn)
    {
        if (keys[i].low > keys[i].high || vels[i].low > vels[i].high)
            return;
        const int k0 = keySegment[keys[i].low], k1 = keySegment[keys[i].high];
        const int v0 = velSegment[vels[i].low], v1 = velSegment[vels[i].high];
        for (int k = k0; k <= k1; ++k)
            for (int v = v0; v <= v1; ++v)
                fn((size_t) k * (size_t) velSegmentCount + (size_t) v);
    };
    for (size_t i = 0; i < zones.size(); ++i)
        forEachCell(i, [&](size_t cell) { ++counts[cell + 1]; });
    // Counts sit one slot up, so after this prefix sum counts[c] is where cell c starts and
    // counts[cells] is the total.
    for (size_t c = 1; c <= cells; ++c)
        counts[c] += counts[c - 1];

    // The offsets are kept before the second pass advances counts; zones are placed in ascending
    // index, so each cell lists them in zone order.
    cellStart = counts;
    entries.assign(counts[cells], nullptr);
    for (size_t i = 0; i < zones.size(); ++i)
        forEachCell(i, [&](size_t cell) { entries[counts[cell]++] = zones[i]; });
}

void ZoneGrid::swap(ZoneGrid& other) noexcept
{
    std::swap(keySegment, other.keySegment);
    std::swap(velSegment, other.velSegment);
    std::swap(velSegmentCount, other.velSegmentCount);
    cellStart.swap(other.cellStart);
    entries.swap(other.entries);
}

std::span<SampleZone* const> ZoneGrid::at(int note, int velocity) const noexcept
{
    if (note < 0 || note > 127 || velocity < 0 || velocity > 127)
        return {};
    const size_t cell = (size_t) keySegment[note] * (size_t) velSegmentCount + velSegment[velocity];
    return { entries.data() + cellStart[cell], entries.data() + cellStart[cell + 1] };
}
