// A 2,000-region SFZ file: reading its text (headers, inheritance, defines,
// values with spaces) and the whole import into groups and zones with one
// small shared sample, so that sample loading does not swamp the figure.

#include "model/MInstrument.h"
#include "model/SfzImporter.h"
#include "model/SfzReader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// 2,000 regions make 100 groups of 20.
constexpr int kRegions = 2000;
constexpr int kRegionsPerGroup = 20;

// The text uses a control header with default_path, a define that the global header's release
// refers to, and one comment line.
std::string libraryText()
{
    std::string text = "// benchmark library\n<control> default_path=samples/\n#define $REL 0.4\n"
                       "<global> ampeg_release=$REL ampeg_attack=0.002\n";
    char line[256];
    for (int r = 0; r < kRegions; ++r)
    {
        // Every 20th region opens a group whose velocity layer cycles over four 32-wide bands;
        // group 5, for example, gives 5 % 4 = 1, so lovel=33 and hivel=64.
        if (r % kRegionsPerGroup == 0)
        {
            std::snprintf(line, sizeof(line), "<group> group_label=Layer %d lovel=%d hivel=%d seq_length=2\n",
                          r / kRegionsPerGroup, 1 + (r / kRegionsPerGroup) % 4 * 32, 32 + (r / kRegionsPerGroup) % 4 * 32);
            text += line;
        }
        // For r = 125 this yields sample "Grand Piano 13 soft.wav", lokey=5, hikey=12,
        // seq_position=2, volume=-5.5, tune=-10 and the trailing comment "// region 125".
        std::snprintf(line, sizeof(line),
                      "<region> sample=Grand Piano %d soft.wav lokey=%d hikey=%d pitch_keycenter=c4 "
                      "seq_position=%d volume=-%d.5 tune=%d // region %d\n",
                      r % 16, r % 120, r % 120 + 7, 1 + r % 2, r % 12, r % 30 - 15, r);
        text += line;
    }
    return text;
}

struct Library
{
    std::filesystem::path folder;
    std::string sfz;

    Library()
    {
        // The process id in the folder name keeps concurrent runs from sharing files.
        folder = std::filesystem::temp_directory_path() / ("orvel-sfz-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "samples");
        sfz = (folder / "bench.sfz").string();
        std::ofstream(sfz, std::ios::binary) << libraryText();
        // One second of silence per file name, 16-bit mono.
        std::vector<char> wav(44 + 88200, 0);
        // put writes v as n little-endian bytes starting at offset at.
        const auto put = [&](size_t at, uint32_t v, int n) {
            for (int i = 0; i < n; ++i)
                wav[at + (size_t) i] = (char) (v >> (8 * i));
        };
        std::memcpy(wav.data(), "RIFF", 4);
        // This is a 44-byte canonical header for 16-bit mono PCM at 44.1 kHz: the byte rate is
        // 88,200, the block align is 2 and the data size is one second.
        put(4, 36 + 88200, 4);
        std::memcpy(wav.data() + 8, "WAVEfmt ", 8);
        put(16, 16, 4);
        put(20, 1, 2);
        put(22, 1, 2);
        put(24, 44100, 4);
        put(28, 88200, 4);
        put(32, 2, 2);
        put(34, 16, 2);
        std::memcpy(wav.data() + 36, "data", 4);
        put(40, 88200, 4);
        // The 16 names match the r % 16 file names the regions refer to, so every region finds its
        // sample.
        for (int i = 0; i < 16; ++i)
            std::ofstream(folder / "samples" / ("Grand Piano " + std::to_string(i) + " soft.wav"), std::ios::binary)
                .write(wav.data(), (std::streamsize) wav.size());
    }
    ~Library() { std::filesystem::remove_all(folder); }
};

// Only parsing is timed here, and the region count check catches text the reader silently dropped.
void BM_ReadSfzText(benchmark::State& state)
{
    Library library;
    for (auto _ : state)
    {
        SfzReader reader;
        if (!reader.read(library.sfz) || reader.document().regions.size() != (size_t) kRegions)
            state.SkipWithError("the library did not read");
        benchmark::DoNotOptimize(reader.document().regions.data());
    }
    state.counters["regions"] = kRegions;
}
BENCHMARK(BM_ReadSfzText)->Unit(benchmark::kMillisecond);

void BM_ImportSfz(benchmark::State& state)
{
    Library library;
    for (auto _ : state)
    {
        // Building and destroying the instrument are excluded from the timing, so only the import
        // itself is measured.
        state.PauseTiming();
        auto instrument = std::make_unique<MInstrument>();
        instrument->params.activeDfd = 0; // samples in memory: no streaming thread work
        state.ResumeTiming();
        SfzImporter importer(*instrument);
        // A short import counts as an error, not as a faster result.
        if (!importer.import(library.sfz) || importer.report().zonesCreated != kRegions)
            state.SkipWithError("the library did not import");
        state.PauseTiming();
        instrument.reset();
        state.ResumeTiming();
    }
    state.counters["regions"] = kRegions;
}
BENCHMARK(BM_ImportSfz)->Unit(benchmark::kMillisecond);
} // namespace
