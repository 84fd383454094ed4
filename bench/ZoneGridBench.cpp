/*
 * Measures how long a group takes to rebuild its zone grid and how long one grid lookup takes.
 * fillGroup lays out velocity layers and narrow key ranges over the keyboard, while the full-range
 * case gives every zone a range up to key 127. The full-range case makes each zone cover many grid
 * cells.
 */
#include "model/MInstrument.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
// A realistic large group: velocity layers and round-robin copies over the keyboard.
void fillGroup(MInstrument& instrument, SampleGroup& group, int zones)
{
    // The fixed seed gives the same layout on every run.
    std::mt19937 random(3);
    for (int i = 0; i < zones; ++i)
    {
        auto zone = std::make_unique<SampleZone>(&instrument);
        // The key advances once every 16 zones and the layer cycles every zone; zone 37, for
        // example, gets key 23, layer 1 (velocity 32 to 63) and a top key of 23 to 25.
        const int key = 21 + (i / 16) % 88;
        const int layer = i % 4;
        zone->params.keyLow = key;
        zone->params.keyHigh = std::min(127, key + (int) (random() % 3));
        zone->params.velLow = layer * 32;
        zone->params.velHigh = layer * 32 + 31;
        group.addZone(std::move(zone));
    }
}

void BM_RebuildZoneGrid(benchmark::State& state)
{
    MInstrument instrument;
    SampleGroup& group = *instrument.groupAt(0);
    fillGroup(instrument, group, (int) state.range(0));
    for (auto _ : state)
        group.rebuildZoneGrid();
}
BENCHMARK(BM_RebuildZoneGrid)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_RebuildZoneGridFullRangeZones(benchmark::State& state)
{
    MInstrument instrument;
    SampleGroup& group = *instrument.groupAt(0);
    for (int i = 0; i < state.range(0); ++i)
    {
        auto zone = std::make_unique<SampleZone>(&instrument);
        zone->params.keyLow = i % 128;
        zone->params.keyHigh = 127;
        zone->params.velHigh = 127;
        group.addZone(std::move(zone));
    }
    for (auto _ : state)
        group.rebuildZoneGrid();
}
BENCHMARK(BM_RebuildZoneGridFullRangeZones)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_ZoneGridLookup(benchmark::State& state)
{
    MInstrument instrument;
    SampleGroup& group = *instrument.groupAt(0);
    fillGroup(instrument, group, 2000);
    int n = 0;
    for (auto _ : state)
    {
        // The masks keep both arguments in 0..127, and n * 7 spreads the lookups across the cells.
        benchmark::DoNotOptimize(group.grid().at(n & 127, (n * 7) & 127));
        ++n;
    }
}
BENCHMARK(BM_ZoneGridLookup);
} // namespace
