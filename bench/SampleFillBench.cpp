// Cost of one streaming refill (`fill` of 22,050 frames from a stereo file,
// reopened and closed each time as in playback), and how many streaming voices
// that sustains: at 44.1 kHz a voice with 22,050-frame buffers needs two
// refills per second, so 128 voices need 256 refills (5.6 M frames) a second.
// The file sits in the page cache: this measures parsing, conversion and
// copying, not the disk.

#include "../tests/support/WavWriter.h"
#include "model/MInstrument.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

namespace
{
constexpr int kBufferFrames = 22050;
constexpr int kFileFrames = 441000; // 10 s

std::string sampleFile(int bits)
{
    const auto path = std::filesystem::temp_directory_path() / ("orvel-fill-bench-" + std::to_string(bits) + ".wav");
    if (!std::filesystem::exists(path))
    {
        std::vector<int32_t> values;
        values.reserve((size_t) kFileFrames * 2);
        for (int i = 0; i < kFileFrames; ++i)
        {
            const double s = std::sin(i * 0.01) * 0.5;
            values.push_back((int32_t) (s * (bits == 16 ? 32767 : 8388607)));
            values.push_back((int32_t) (-s * (bits == 16 ? 32767 : 8388607)));
        }
        testsupport::WavWriter w;
        if (bits == 16)
            w.data(testsupport::WavWriter::pcm16(std::vector<int16_t>(values.begin(), values.end())));
        else
            w.data(testsupport::WavWriter::pcm24(values));
        w.format(1, 2, 44100, (uint16_t) bits).write(path.string());
    }
    return path.string();
}

void fill(benchmark::State& state, int bits, bool int16, bool looped)
{
    MInstrument inst;
    inst.params.activeDfd = 1;
    inst.params.activePrecision = int16 ? 1 : 0;
    inst.params.activeBufferSize = kBufferFrames;
    SampleZone zone(&inst);
    if (!zone.loadSample(sampleFile(bits)))
    {
        state.SkipWithError("cannot load the sample");
        return;
    }
    if (looped)
    {
        // A 1,000-frame loop with the 100 ms crossfade: 22 passes per refill.
        zone.params.loopMode = 2;
        zone.params.loopStart = 100000;
        zone.params.loopEnd = 101000;
        zone.params.crossFade = 1;
        zone.validateRegion();
    }
    std::vector<int16_t> buffer16((size_t) kBufferFrames * 2);
    std::vector<float> bufferFloat((size_t) kBufferFrames * 2);
    void* buffer = int16 ? (void*) buffer16.data() : (void*) bufferFloat.data();

    int64_t position = 0;
    for (auto _ : state)
    {
        position = zone.fill(position, buffer);
        if (position + kBufferFrames >= kFileFrames)
            position = 0;
        benchmark::DoNotOptimize(buffer);
    }
    state.SetItemsProcessed(state.iterations() * kBufferFrames);
    // Refills per second, and the streaming voices at 44.1 kHz they keep fed.
    state.counters["refills/s"] = benchmark::Counter((double) state.iterations(), benchmark::Counter::kIsRate);
    state.counters["voices"] = benchmark::Counter((double) state.iterations() * kBufferFrames / 44100.0, benchmark::Counter::kIsRate);
}

void BM_Fill16BitFileAsInt16(benchmark::State& s) { fill(s, 16, true, false); }
void BM_Fill16BitFileAsFloat(benchmark::State& s) { fill(s, 16, false, false); }
void BM_Fill24BitFileAsFloat(benchmark::State& s) { fill(s, 24, false, false); }
void BM_FillLoopWithCrossfadeAsInt16(benchmark::State& s) { fill(s, 16, true, true); }
void BM_FillLoopWithCrossfadeAsFloat(benchmark::State& s) { fill(s, 16, false, true); }
} // namespace

BENCHMARK(BM_Fill16BitFileAsInt16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fill16BitFileAsFloat)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fill24BitFileAsFloat)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillLoopWithCrossfadeAsInt16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillLoopWithCrossfadeAsFloat)->Unit(benchmark::kMicrosecond);
