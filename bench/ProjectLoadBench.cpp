// Loading a project of 1,000 streamed zones against reading the same bytes
// (the project file and each zone's preload) with plain buffered reads, and
// the speed of an export. bytes_read and write_calls come from the process's
// I/O counters (Linux), per iteration.

#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "platform/Platform.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int kZones = 1000;
constexpr int kGroups = 10;
constexpr int kSampleFrames = 30000;
constexpr int kPreloadFrames = 22050;
constexpr int kWavHeaderBytes = 44;

void writeWav(const std::string& path, int frames)
{
    std::vector<uint8_t> b;
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b.push_back((uint8_t) (v >> (8 * i)));
    };
    const uint32_t dataBytes = (uint32_t) frames * 2;
    b.insert(b.end(), { 'R', 'I', 'F', 'F' });
    put(36 + dataBytes, 4);
    b.insert(b.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(44100, 4);
    put(88200, 4);
    put(2, 2);
    put(16, 2);
    b.insert(b.end(), { 'd', 'a', 't', 'a' });
    put(dataBytes, 4);
    for (int i = 0; i < frames; ++i)
        put((uint32_t) (uint16_t) (int16_t) ((i * 37) % 20000 - 10000), 2);
    std::ofstream(path, std::ios::binary).write((const char*) b.data(), (std::streamsize) b.size());
}

// Reads a counter from /proc/self/io; 0 where there is none.
int64_t ioCounter(const char* name)
{
    std::ifstream in("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (in >> key >> value)
        if (key == std::string(name) + ":")
            return value;
    return 0;
}

struct Library
{
    std::filesystem::path dir;
    std::string project;
    std::vector<std::string> samples;

    Library()
    {
        dir = std::filesystem::temp_directory_path() / ("orvel-load-bench-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(dir / "samples");
        MInstrument instrument;
        instrument.params.bufferSize = instrument.params.activeBufferSize = kPreloadFrames;
        instrument.params.dfd = instrument.params.activeDfd = 1;
        instrument.params.precision = instrument.params.activePrecision = 1;
        instrument.clear();
        for (int g = 0; g < kGroups; ++g)
        {
            SampleGroup* group = instrument.createGroup("Group " + std::to_string(g));
            for (int z = 0; z < kZones / kGroups; ++z)
            {
                const std::string path = (dir / "samples" / ("s" + std::to_string(samples.size()) + ".wav")).string();
                writeWav(path, kSampleFrames);
                samples.push_back(path);
                group->addZone(instrument.createZone(path, z, z, 0, 127, z));
            }
        }
        project = (dir / "library.qv2").string();
        if (!instrument.save(project, false))
            std::fprintf(stderr, "cannot save the benchmark project: %s\n", instrument.fileError.c_str());
    }

    ~Library()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Library& library()
{
    static Library lib;
    return lib;
}

void BM_LoadProject1000StreamedZones(benchmark::State& state)
{
    Library& lib = library();
    MInstrument instrument;
    int64_t bytes = 0;
    for (auto _ : state)
    {
        const int64_t before = ioCounter("rchar");
        if (!instrument.load(lib.project))
            state.SkipWithError("load failed");
        bytes += ioCounter("rchar") - before;
    }
    state.counters["zones"] = instrument.groupCount() * instrument.groupAt(0)->zoneCount();
    state.counters["bytes_read"] = benchmark::Counter((double) bytes, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoadProject1000StreamedZones)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The reference: the project file in one read, then per zone the WAV header
// and the preload, each file opened and read through a stdio buffer.
void BM_PlainReadsOfTheSameBytes(benchmark::State& state)
{
    Library& lib = library();
    std::vector<char> buffer(64 * 1024 * 1024);
    int64_t bytes = 0;
    for (auto _ : state)
    {
        const int64_t before = ioCounter("rchar");
        FILE* p = platform::openFile(lib.project, "rb");
        size_t n = std::fread(buffer.data(), 1, buffer.size(), p);
        std::fclose(p);
        for (const std::string& s : lib.samples)
        {
            FILE* f = platform::openFile(s, "rb");
            n += std::fread(buffer.data(), 1, kWavHeaderBytes + kPreloadFrames * 2, f);
            std::fclose(f);
        }
        benchmark::DoNotOptimize(n);
        bytes += ioCounter("rchar") - before;
    }
    state.counters["bytes_read"] = benchmark::Counter((double) bytes, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PlainReadsOfTheSameBytes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same reads, but each preload lands in a buffer of its own that is kept,
// as any loader must keep them: the reference that pays for the memory the
// preloads occupy, not only for the reads.
void BM_PlainReadsIntoKeptBuffers(benchmark::State& state)
{
    Library& lib = library();
    std::vector<char> projectBytes(64 * 1024 * 1024);
    for (auto _ : state)
    {
        FILE* p = platform::openFile(lib.project, "rb");
        size_t n = std::fread(projectBytes.data(), 1, projectBytes.size(), p);
        std::fclose(p);
        std::vector<std::vector<char>> kept;
        kept.reserve(lib.samples.size());
        for (const std::string& s : lib.samples)
        {
            FILE* f = platform::openFile(s, "rb");
            kept.emplace_back(kWavHeaderBytes + kPreloadFrames * 2);
            n += std::fread(kept.back().data(), 1, kept.back().size(), f);
            std::fclose(f);
        }
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_PlainReadsIntoKeptBuffers)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Export of 100 zones of 30,000 frames each: each sample's data should leave
// in a few large writes.
void BM_Export100Zones(benchmark::State& state)
{
    Library& lib = library();
    MInstrument instrument;
    instrument.clear();
    SampleGroup* group = instrument.createGroup("Export");
    for (int z = 0; z < 100; ++z)
        group->addZone(instrument.createZone(lib.samples[(size_t) z], z, z, 0, 127, z));
    const std::string out = (lib.dir / "export.qve").string();
    int64_t writes = 0;
    for (auto _ : state)
    {
        const int64_t before = ioCounter("syscw");
        if (!instrument.save(out, true))
            state.SkipWithError("export failed");
        writes += ioCounter("syscw") - before;
    }
    const auto size = (int64_t) std::filesystem::file_size(out);
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["write_calls"] = benchmark::Counter((double) writes, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Export100Zones)->Unit(benchmark::kMillisecond);
} // namespace
