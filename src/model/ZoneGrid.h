#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class SampleZone;

// For every (note, velocity) the zones that answer it, in zone order.
// The 128 x 128 map is compressed into the rectangles that the zones' range
// borders cut it into: two 128-byte axis tables give a cell index in O(1), and
// only cells that some border creates are stored, so the size grows with the
// zones rather than with 128 x 128 lists.
class ZoneGrid
{
public:
    void rebuild(const std::vector<std::unique_ptr<SampleZone>>& zones);
    // From a list of zones in zone order (a group's list before or after an
    // edit, so the grid can be built before the change that swaps it in).
    void rebuild(std::span<SampleZone* const> zones);
    void swap(ZoneGrid& other) noexcept;

    // Audio thread safe: no allocation.
    std::span<SampleZone* const> at(int note, int velocity) const noexcept;

private:
    uint8_t keySegment[128] {};
    uint8_t velSegment[128] {};
    int velSegmentCount = 1;
    std::vector<uint32_t> cellStart { 0, 0 }; // cell c lists entries[cellStart[c] .. cellStart[c + 1])
    std::vector<SampleZone*> entries;
};
