// Executions per second of each fuzz harness over its seed inputs, without
// the fuzzer and its sanitizer: the harness's own share of a fuzzing run
// (loading, voices, playback). items_per_second is executions per second.

#include "FuzzSupport.h"
#include "SeedCorpus.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using Harness = int (*)(const uint8_t*, size_t);

// The seeds of every target, written once per run into the harness workspace.
const fs::path& seedFolder()
{
    static const fs::path folder = [] {
        const fs::path f = fs::path(fuzzsupport::workspace()) / "bench-seeds";
        if (!fuzzsupport::writeSeeds(f.string()))
            std::abort();
        return f;
    }();
    return folder;
}

std::vector<std::vector<uint8_t>> seeds(const char* target)
{
    std::vector<std::vector<uint8_t>> out;
    for (const auto& entry : fs::directory_iterator(seedFolder() / target))
    {
        std::ifstream in(entry.path(), std::ios::binary);
        out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return out;
}

void runHarness(benchmark::State& state, Harness harness, const char* target)
{
    const auto inputs = seeds(target);
    if (inputs.empty())
    {
        state.SkipWithError("no seeds");
        return;
    }
    size_t next = 0;
    for (auto _ : state)
    {
        const auto& input = inputs[next++ % inputs.size()];
        harness(input.data(), input.size());
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK_CAPTURE(runHarness, project_file, fuzztarget::projectFile, fuzzsupport::kProjectSeeds)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(runHarness, exported_instrument, fuzztarget::exportedInstrument, fuzzsupport::kExportedSeeds)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(runHarness, exs_import, fuzztarget::exsImport, fuzzsupport::kExsSeeds)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(runHarness, wave_file, fuzztarget::waveFile, fuzzsupport::kWaveSeeds)->Unit(benchmark::kMicrosecond);
