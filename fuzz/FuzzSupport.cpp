/*
 * Provides shared helpers for the fuzz targets. A per-process workspace folder, created on first
 * use and removed at exit, holds three generated WAV samples and each input written to disk. The
 * Relocator delegate redirects any sample path to the same file name inside that folder, so
 * imported instruments find those samples. Other helpers switch an instrument to in-memory voices,
 * play a fixed MIDI sequence, and check that every loaded zone's ranges fit its source.
 */
#include "FuzzSupport.h"

#include "engine/MSoundFile.h"
#include "engine/MVoice.h"
#include "model/MInstrument.h"
#include "model/QVEDelegate.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"
#include "support/WavWriter.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <random>
#include <system_error>

namespace fuzzsupport
{
// The order of these names matches the files written by writeSampleFiles.
const char* const kSampleNames[3] = { "loop16.wav", "stereo24.wav", "mono8.wav" };

namespace
{
std::filesystem::path makeWorkspace()
{
    std::error_code ec;
    // /dev/shm is memory-backed on Linux; the system temp folder is used where it is absent.
    std::filesystem::path base = "/dev/shm";
    if (!std::filesystem::is_directory(base, ec))
        base = std::filesystem::temp_directory_path();
    // A fresh folder of our own: create_directory fails on an existing one.
    std::random_device random;
    std::filesystem::path dir;
    // A name clash is retried with a new random name, and the process aborts after 101 failed
    // attempts.
    for (int attempt = 0; dir.empty(); ++attempt)
    {
        const std::filesystem::path candidate = base / ("orvel-fuzz-" + std::to_string(random()));
        if (std::filesystem::create_directory(candidate, ec))
            dir = candidate;
        else if (attempt == 100)
        {
            std::fprintf(stderr, "cannot create a folder in %s: %s\n", base.string().c_str(), ec.message().c_str());
            std::abort();
        }
    }
    writeSampleFiles(dir.string());
    // The handler calls workspace(), whose static is already set by the time exit handlers run.
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(workspace(), ignored);
    });
    return dir;
}

class Relocator : public QVEDelegate
{
public:
    bool loadingSample(float, const char*, const char*) override { return true; }
    void savingSample(float, const char*, const char*) override {}
    void groupSelectionChanged() override {}
    void parametersChanged() override {}
    // Everything up to the last '/', '\' or ':' is stripped, so "Lib:Piano/C4.wav" is redirected
    // to workspace()/C4.wav.
    void locateSample(const char* path, char* replacement) override
    {
        std::string name = path;
        const size_t cut = name.find_last_of("/\\:");
        if (cut != std::string::npos)
            name.erase(0, cut + 1);
        // A non-empty path ending in a separator leaves the replacement untouched, while an empty
        // path maps to the workspace folder itself.
        if (path[0] != '\0' && name.empty())
            return;
        const std::string answer = name.empty() ? workspace() : workspace() + "/" + name;
        // The answer is cut off to fit kLocateBufferSize.
        std::snprintf(replacement, kLocateBufferSize, "%s", answer.c_str());
    }
};

// Samples are interleaved, with channel 0 positive and every other channel inverted, at an
// amplitude of 12,000.
std::vector<int16_t> sine(int frames, int channels, double period)
{
    std::vector<int16_t> v;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            v.push_back((int16_t) std::lround(12000.0 * std::sin(6.283185307 * i / period) * (c == 0 ? 1 : -1)));
    return v;
}
} // namespace

const std::string& workspace()
{
    // Never destroyed: the exit handler that removes the folder runs after
    // static destructors.
    static const std::string* dir = new std::string(makeWorkspace().string());
    return *dir;
}

QVEDelegate& relocatingDelegate()
{
    static Relocator delegate;
    return delegate;
}

void writeSampleFiles(const std::string& folder)
{
    using testsupport::WavWriter;
    const std::filesystem::path f = folder;
    // The first sample is 16-bit mono at 44.1 kHz, 2,000 frames long, with a sampler chunk.
    WavWriter()
        .format(1, 1, 44100, 16)
        .sampler(60, { { 400, 1800 } })
        .data(WavWriter::pcm16(sine(2000, 1, 100.0)))
        .write((f / kSampleNames[0]).string());

    std::vector<int32_t> stereo;
    for (int16_t s : sine(1500, 2, 73.0))
        stereo.push_back((int32_t) s * 256);
    WavWriter().format(1, 2, 48000, 24).data(WavWriter::pcm24(stereo)).write((f / kSampleNames[1]).string());

    std::vector<uint8_t> bytes;
    for (int16_t s : sine(700, 1, 50.0))
        bytes.push_back((uint8_t) (128 + s / 256));
    WavWriter().format(1, 1, 22050, 8).data(bytes).write((f / kSampleNames[2]).string());
}

std::string writeInput(const uint8_t* data, size_t size, const std::string& name)
{
    const std::string path = (std::filesystem::path(workspace()) / name).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), (std::streamsize) size);
    out.close();
    // The process aborts here rather than letting a target read a partial input file.
    if (!out)
        std::abort();
    return path;
}

namespace
{
bool everyInputLong = false;
} // namespace

bool playsLong(size_t inputSize)
{
    // Unless forced, one size pair in four plays long: sizes 8 and 9 give 4 % 4 = 0 and play long,
    // while size 10 gives 5 and plays short.
    return everyInputLong || (inputSize >> 1) % 4 == 0;
}

void playEveryInputLong()
{
    everyInputLong = true;
}

void useMemoryVoices(MInstrument& instrument)
{
    InstrumentParams& p = instrument.params;
    // Both the stored and the active setting are cleared, and voices are rebuilt so the change
    // takes effect.
    p.dfd = p.activeDfd = 0;
    instrument.rebuildVoices();
}

void play(MInstrument& instrument, bool longRun)
{
    // Short blocks: every voice and effect path runs within a few of them,
    // and under the sanitizers each sample of the effects costs more than
    // reading most inputs.
    constexpr int kLongBlock = 64;
    const int block = longRun ? kLongBlock : kLongBlock / 8;
    // This is set so streaming refills are waited for rather than skipped during rendering.
    instrument.waitForStreamRefills = true;
    float left[kLongBlock], right[kLongBlock], auxLeft[kLongBlock], auxRight[kLongBlock];
    float* outputs[4] = { left, right, auxLeft, auxRight };
    auto render = [&](int blocks) {
        for (int b = 0; b < blocks; ++b)
            instrument.processBlock(outputs, 4, block);
    };
    // Twelve note-ons are sent for keys 24 to 101 in steps of 7, spread over channels 0 to 2, with
    // offsets reduced modulo the block length.
    for (int key = 24; key < 108; key += 7)
        instrument.addEventAt(0x90, key % 3, key, 30 + key, key % block);
    // Modulation wheel, pitch bend and the sustain pedal go down before the first blocks.
    instrument.addEventAt(0xB0, 0, 1, 90, 10 % block);
    instrument.addEventAt(0xE0, 0, 0, 90, 20 % block);
    instrument.addEventAt(0xB0, 0, 64, 127, 30 % block);
    render(3);
    // Program change 2 and controller 74 follow, then the note-offs and the sustain release.
    instrument.addEventAt(0xC0, 0, 2, 0, 0);
    instrument.addEventAt(0xB0, 0, 74, 40, 5);
    for (int key = 24; key < 108; key += 7)
        instrument.addEventAt(0x80, key % 3, key, 0, key % block);
    instrument.addEventAt(0xB0, 0, 64, 0, 100);
    render(3);
    // Controller 123 (all notes off) is sent, followed by one more block to render the releases.
    instrument.addEventAt(0xB0, 0, 123, 0, 0);
    render(1);
}

void checkLoaded(const MInstrument& instrument)
{
    FUZZ_CHECK(instrument.voiceCount() >= 1 && instrument.voiceCount() <= 256);
    for (int g = 0; g < instrument.groupCount(); ++g)
    {
        const SampleGroup* group = instrument.groupAt(g);
        for (int z = 0; z < group->zoneCount(); ++z)
        {
            const SampleZone* zone = group->zoneAt(z);
            FUZZ_CHECK(zone->source() != nullptr && zone->storedFrames > 0);
            const ZoneParams& p = zone->params;
            // last is at least 1, so a one-frame source still gets a non-empty allowed range.
            const int64_t last = std::max<int64_t>(zone->source()->frameCount() - 1, 1);
            // Each zone needs start < end within the source, and a loop lying inside the played
            // range.
            FUZZ_CHECK(p.sampleStart >= 0 && p.sampleStart < p.sampleEnd && p.sampleEnd <= last);
            FUZZ_CHECK(p.loopStart >= 0 && p.loopStart < p.loopEnd && p.loopEnd <= p.sampleEnd);
        }
    }
}
} // namespace fuzzsupport
