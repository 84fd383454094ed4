// The undo history with 2,000 selected zones: recording the step of one
// property change on all of them (the diff against the shadow copy) and
// undoing it (records back, envelopes and parameters recomputed). Each runs
// once per edit on the message thread, so each must stay well under a frame.

#include "editor/UndoHistory.h"
#include "model/MInstrument.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr int kZones = 2000;

struct Setup
{
    Setup()
    {
        auto* group = instrument.getCurrentGroup();
        SampleGroup::ZoneBatch batch(*group);
        for (int i = 0; i < kZones; ++i)
        {
            auto zone = std::make_unique<SampleZone>(&instrument);
            zone->params.keyLow = zone->params.keyHigh = i % 128;
            zone->params.velLow = 0;
            zone->params.velHigh = 127;
            zone->params.sustain = 0.0f;
            zone->params.release = 100.0f;
            group->addZone(std::move(zone));
        }
        history = std::make_unique<UndoHistory>(instrument);
    }

    void changeGain(float gain)
    {
        auto* group = instrument.getCurrentGroup();
        for (const auto& zone : group->allZones())
            zone->params.gain = gain;
    }

    MInstrument instrument;
    std::unique_ptr<UndoHistory> history;
};

void BM_RecordGainStepOf2000Zones(benchmark::State& state)
{
    Setup s;
    float gain = -1.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        s.changeGain(gain);
        gain = gain < -20.0f ? -1.0f : gain - 0.5f;
        state.ResumeTiming();
        benchmark::DoNotOptimize(s.history->record());
    }
}
BENCHMARK(BM_RecordGainStepOf2000Zones)->Unit(benchmark::kMillisecond);

void BM_UndoGainStepOf2000Zones(benchmark::State& state)
{
    Setup s;
    float gain = -1.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        s.changeGain(gain);
        gain = gain < -20.0f ? -1.0f : gain - 0.5f;
        s.history->record();
        state.ResumeTiming();
        benchmark::DoNotOptimize(s.history->undo());
    }
}
BENCHMARK(BM_UndoGainStepOf2000Zones)->Unit(benchmark::kMillisecond);
} // namespace
