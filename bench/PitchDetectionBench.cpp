// Root notes of a folder of unnamed samples: 500 mono 16-bit files of 3 s
// (random notes from 40 Hz up, with harmonics and a little noise), each read
// through the engine's sources and run through pitch detection, as the
// editor's "Map by file name" does when names give no note. The files sit in
// the page cache after the first pass: this measures parsing, conversion and
// detection, not the disk. Also the detector alone on one second of audio.

#include "../tests/support/ToneMaker.h"
#include "engine/PitchDetector.h"
#include "model/AutoMapping.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

namespace
{
constexpr int kFiles = 500;
constexpr double kSeconds = 3.0;

struct Folder
{
    std::vector<std::string> paths;
    std::vector<int> notes;
};

const Folder& sampleFolder()
{
    static const Folder folder = [] {
        const auto dir = std::filesystem::temp_directory_path() / "orvel-pitch-bench";
        std::filesystem::create_directories(dir);
        std::mt19937 random(5);
        std::uniform_int_distribution<int> notes(28, 100); // E0 (41 Hz) to E6
        Folder out;
        for (int i = 0; i < kFiles; ++i)
        {
            const auto path = (dir / ("take " + std::to_string(i) + ".wav")).string();
            const int note = notes(random);
            if (!std::filesystem::exists(path))
            {
                testsupport::Tone tone;
                tone.frequency = 440.0 * std::pow(2.0, (note - 69) / 12.0);
                tone.seconds = kSeconds;
                tone.partials = { 1.0, 0.5, 0.33, 0.25, 0.2 };
                tone.noise = 0.05;
                tone.seed = (uint32_t) i;
                tone.write(path);
            }
            out.paths.push_back(path);
            out.notes.push_back(note);
        }
        return out;
    }();
    return folder;
}

void BM_RootsOf500Files(benchmark::State& state)
{
    const auto& paths = sampleFolder().paths;
    AutoMapOptions options;
    int pitched = 0, right = 0;
    for (auto _ : state)
    {
        auto rows = AutoMapping::readNames(paths, options.octaves);
        AutoMapping::findRoots(rows, options);
        pitched = right = 0;
        for (size_t i = 0; i < rows.size(); ++i)
        {
            pitched += rows[i].rootFrom == RootSource::pitch ? 1 : 0;
            right += rows[i].rootNote == sampleFolder().notes[i] ? 1 : 0;
        }
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["files"] = kFiles;
    state.counters["pitched"] = pitched;
    state.counters["right note"] = right;
    state.counters["files/s"] = benchmark::Counter((double) kFiles * (double) state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RootsOf500Files)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_DetectorOneSecond(benchmark::State& state)
{
    testsupport::Tone tone;
    tone.frequency = (double) state.range(0);
    tone.seconds = 1.0;
    tone.partials = { 1.0, 0.5, 0.33 };
    const auto frames = tone.frames();
    PitchDetector detector(44100.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(detector.analyse(frames.data(), (int64_t) frames.size()));
}
BENCHMARK(BM_DetectorOneSecond)->Arg(41)->Arg(440)->Arg(4000)->Unit(benchmark::kMicrosecond);
} // namespace
