// Reading and writing a player layout that embeds a 1.1 MB film strip
// (about 1.5 MB of layout text), as every open, save and export does.

#include "player/layout/LayoutReader.h"
#include "player/layout/LayoutWriter.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
// A PNG header claiming 100 x 6000 pixels followed by incompressible bytes,
// the size of a real film strip.
juce::MemoryBlock filmStrip()
{
    const uint8_t header[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0,    0,    0,    13, 'I', 'H', 'D',
                               'R',  0,   0,   0,   100,  0,    0,    0x17, 0x70, 8,    6,    0,  0,   0 };
    juce::MemoryBlock data(header, sizeof(header));
    // Grows the block to 1100 * 1024 = 1,126,400 bytes; the loop then fills everything after the
    // header from a fixed seed.
    data.ensureSize(1100 * 1024, true);
    std::mt19937 random(1);
    for (size_t i = sizeof(header); i < data.getSize(); ++i)
        data[i] = (char) random();
    return data;
}

const std::string& layoutText()
{
    // Built once and shared by both benchmarks.
    static const std::string text = [] {
        const std::string image = "<77 2x=\"0\">" + filmStrip().toBase64Encoding().toStdString() + "</77>";
        const std::string source = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<player width=\"593\" height=\"242\">"
                                   "<images>" + image + "</images>"
                                   "<knob x=\"10\" y=\"10\" 1=\"77\" 11=\"60\" 2=\"101\"/>"
                                   "<knob x=\"120\" y=\"10\" 1=\"77\" 11=\"60\" 2=\"102\"/>"
                                   "<keyboard x=\"9\" y=\"180\" width=\"574\" height=\"60\" 4=\"36,95\"/></player>";
        // The stored text is the writer's output for the parsed source, so the read benchmark
        // parses what writeLayout produces.
        layout::PlayerLayout layout;
        layout::readLayout(source, layout);
        return layout::writeLayout(layout);
    }();
    return text;
}

void readFilmStripLayout(benchmark::State& state)
{
    const std::string& text = layoutText();
    for (auto _ : state)
    {
        layout::PlayerLayout layout;
        // Keeping ok alive keeps the read from being optimised away.
        const bool ok = layout::readLayout(text, layout).ok;
        benchmark::DoNotOptimize(ok);
    }
    // Bytes per iteration are the text size, which gives read throughput.
    state.SetBytesProcessed((int64_t) state.iterations() * (int64_t) text.size());
    state.counters["textBytes"] = (double) text.size();
}

void writeFilmStripLayout(benchmark::State& state)
{
    layout::PlayerLayout layout;
    // The layout is parsed once outside the loop, so only writeLayout is timed.
    layout::readLayout(layoutText(), layout);
    for (auto _ : state)
    {
        const std::string text = layout::writeLayout(layout);
        benchmark::DoNotOptimize(text.data());
    }
    // The read benchmark's text size is used as the byte count, so both throughputs count the same
    // bytes.
    state.SetBytesProcessed((int64_t) state.iterations() * (int64_t) layoutText().size());
}
} // namespace

// Only the display unit is set; iteration counts are left to the library.
BENCHMARK(readFilmStripLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(writeFilmStripLayout)->Unit(benchmark::kMillisecond);
