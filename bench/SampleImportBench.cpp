// Importing 500 sample files into one group (WAV with and without a sampler
// chunk, AIFF, FLAC, Ogg Vorbis; half a second of stereo each) through the
// arrangement the import dialog uses, against reading the same files into
// memory with the framework's readers and nothing else.

#include "model/MInstrument.h"
#include "model/SampleArrangement.h"
#include "model/SampleGroup.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// kFiles paths are generated once per process, and kFrames at kRate makes each file half a second
// long.
constexpr int kFiles = 500;
constexpr int kFrames = 22050;
constexpr double kRate = 44100.0;

// Appends a minimal smpl chunk (unity note 60) to a WAV file and fixes the RIFF size.
void addSamplerChunk(const juce::File& file)
{
    // The WAV just written is loaded whole, and the new chunk is appended after its last byte.
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    // The second argument makes the stream append to the block's existing data rather than
    // overwrite it.
    juce::MemoryOutputStream out(bytes, true);
    out.write("smpl", 4);
    // The chunk size 36 matches the nine 4-byte values written next.
    out.writeInt(36);
    for (int v : { 0, 0, 22675, 60, 0, 0, 0, 0, 0 })
        out.writeInt(v);
    // Flushing trims the block to the bytes actually written, so getSize below is the real file
    // length.
    out.flush();
    auto* data = static_cast<uint8_t*>(bytes.getData());
    // The RIFF size counts everything after the "RIFF" tag and its own 4-byte field, so it must
    // grow with the appended chunk.
    const uint32_t riffSize = (uint32_t) bytes.getSize() - 8;
    std::memcpy(data + 4, &riffSize, 4);
    file.replaceWithData(bytes.getData(), bytes.getSize());
}

// The list is cached in a function-local static, so the first benchmark to call this writes the
// files and later callers reuse them.
const std::vector<std::string>& sampleFiles()
{
    static std::vector<std::string> paths;
    if (!paths.empty())
        return paths;
    static const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                         .getChildFile("orvel_import_bench");
    // The folder is emptied so that files from an earlier run never mix with this one's.
    folder.deleteRecursively();
    folder.createDirectory();

    // Both channels carry the same 220 Hz sine at half amplitude.
    juce::AudioBuffer<float> tone(2, kFrames);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kFrames; ++i)
            tone.setSample(c, i, 0.5f * (float) std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 * i / kRate));

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    for (int i = 0; i < kFiles; ++i)
    {
        juce::AudioFormat* format = nullptr;
        juce::String extension;
        // Of every five files, two are WAV and one each is AIFF, FLAC and Ogg, giving 200, 100,
        // 100 and 100.
        switch (i % 5)
        {
        case 0:
        case 1: format = &wav, extension = ".wav"; break;
        case 2: format = &aiff, extension = ".aif"; break;
        case 3: format = &flac, extension = ".flac"; break;
        default: format = &ogg, extension = ".ogg"; break;
        }
        const juce::File file = folder.getChildFile("s" + juce::String(i) + extension);
        {
            auto stream = file.createOutputStream();
            std::unique_ptr<juce::AudioFormatWriter> writer(
                format->createWriterFor(stream.get(), kRate, 2, format == &ogg ? 32 : 16, {}, format == &ogg ? 5 : 0));
            // A format that refuses the settings leaves its file out of the list, so the list can
            // hold fewer than kFiles paths.
            if (writer == nullptr)
                continue;
            // Once the writer exists it owns the stream, so the unique_ptr must give it up to
            // avoid a double delete.
            stream.release();
            writer->writeFromAudioSampleBuffer(tone, 0, kFrames);
        }
        // The inner scope has already destroyed the writer and finished the file, which must
        // happen before the chunk is appended.
        if (i % 5 == 1)
            addSamplerChunk(file);
        paths.push_back(file.getFullPathName().toStdString());
    }
    return paths;
}

// A new instrument is built on every iteration, so zones never pile up from earlier passes.
void ImportIntoOneGroup(benchmark::State& state)
{
    const auto& paths = sampleFiles();
    SampleArrangement arrangement;
    arrangement.distributeKeys = true;
    for (auto _ : state)
    {
        MInstrument instrument;
        const ArrangedZones result
            = sampleArrangement::import(instrument, *instrument.getCurrentGroup(), paths, arrangement);
        if (!result.failed.empty())
            state.SkipWithError("a file failed to import");
        benchmark::DoNotOptimize(instrument.getCurrentGroup()->zoneCount());
    }
    state.counters["files"] = (double) paths.size();
}
// Real time is reported because file reading and decoding are the point of the measurement.
BENCHMARK(ImportIntoOneGroup)->Unit(benchmark::kMillisecond)->UseRealTime();

// This is the baseline: the same files decoded into buffers with no zones, groups or arrangement.
void PlainReads(benchmark::State& state)
{
    const auto& paths = sampleFiles();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (auto _ : state)
    {
        for (const std::string& path : paths)
        {
            std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(juce::File(path)));
            if (reader == nullptr)
            {
                state.SkipWithError("unreadable file");
                break;
            }
            // The buffer holds the whole file, sized from the reader's channel count and length.
            juce::AudioBuffer<float> buffer((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read(&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
            benchmark::DoNotOptimize(buffer.getReadPointer(0));
        }
    }
    state.counters["files"] = (double) paths.size();
}
BENCHMARK(PlainReads)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
