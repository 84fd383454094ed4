// A late block takes in everything that arrived meanwhile. Controllers 72, 73,
// 75 and 76 rescale every group's envelopes, so each one makes every zone's
// envelope stale; what matters is how the block's cost grows with their number.

#include "model/MInstrument.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int kZones = 1000;
constexpr int kBlock = 256;

void BM_ControllerBurstInOneBlock(benchmark::State& state)
{
    MInstrument instrument;
    SampleGroup& group = *instrument.groupAt(0);
    {
        SampleGroup::ZoneBatch batch(group);
        for (int i = 0; i < kZones; ++i)
        {
            auto zone = std::make_unique<SampleZone>(&instrument);
            zone->params.keyLow = zone->params.keyHigh = i % 128;
            zone->params.velHigh = 127;
            group.addZone(std::move(zone));
        }
    }
    std::vector<float> left(kBlock), right(kBlock);
    float* outputs[2] = { left.data(), right.data() };
    static constexpr int kScaling[] = { 72, 73, 75, 76 };
    const int controllers = (int) state.range(0);
    for (auto _ : state)
    {
        for (int i = 0; i < controllers; ++i)
            instrument.addEventAt(0xB0, 0, kScaling[i % 4], 40 + i % 64, kBlock - 1);
        instrument.processBlock(outputs, 2, kBlock);
        benchmark::DoNotOptimize(left.data());
    }
}
// A fixed count, so that instruction counts (callgrind) compare across builds.
BENCHMARK(BM_ControllerBurstInOneBlock)->Arg(1)->Arg(10)->Arg(40)->Iterations(2000)->Unit(benchmark::kMicrosecond);
} // namespace
