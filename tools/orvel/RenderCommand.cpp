// orvel render IN SONG.mid OUT.wav: plays a standard MIDI file through an
// instrument offline and writes what its outputs produce.

#include "Arguments.h"
#include "Command.h"
#include "MidiSong.h"
#include "ProgressBar.h"
#include "ProjectSession.h"

#include "engine/MRandom.h"
#include "model/ExportedInstrumentReader.h"
#include "model/MInstrument.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <optional>

namespace orvel
{
namespace
{
// Defaults apply when --rate, --block or --tail is absent; kMaxBlock caps --block and
// kMaxAuxOutputs caps the output index a group can route to.
constexpr double kDefaultRate = 44100.0;
constexpr int kDefaultBlock = 512;
constexpr double kDefaultTailSeconds = 2.0;
constexpr int kMaxBlock = 16384;
constexpr int kMaxAuxOutputs = 15;

struct Options
{
    std::string instrumentPath, songPath, outputPath;
    double rate = kDefaultRate;
    int block = kDefaultBlock;
    int bits = 16;
    double tail = kDefaultTailSeconds;
    std::optional<uint32_t> seed; // of the engine's random zone picks; the clock's time without it
};

// Succeeds only when stod used the whole text and the result is finite, so "44100x", "inf" and
// "nan" fail; stod's exceptions for no digits or out of range become false.
bool parseNumber(const std::string& text, double& value)
{
    try
    {
        size_t used = 0;
        value = std::stod(text, &used);
        return used == text.size() && std::isfinite(value);
    }
    catch (...)
    {
        return false;
    }
}

// Returns an empty string when the options are fine, else the problem.
std::string parseOptions(const Arguments& args, Options& o)
{
    if (!args.ok())
        return args.error();
    if (args.positionals().size() != 3)
        return "expects an instrument, a MIDI file and an output file (orvel render IN.qv2|IN.qve SONG.mid OUT.wav)";
    o.instrumentPath = absolutePath(args.positionals()[0]);
    o.songPath = absolutePath(args.positionals()[1]);
    o.outputPath = absolutePath(args.positionals()[2]);
    double number = 0.0;
    if (const std::string* v = args.value("--rate"))
    {
        // The floor test rejects fractions: 44100.5 fails, while 48000 passes.
        if (!parseNumber(*v, number) || number < 8000.0 || number > 384000.0 || number != std::floor(number))
            return "--rate expects a whole number of hertz from 8000 to 384000";
        o.rate = number;
    }
    if (const std::string* v = args.value("--block"))
    {
        if (!parseNumber(*v, number) || number < 1.0 || number > kMaxBlock || number != std::floor(number))
            return "--block expects a whole number of samples from 1 to " + std::to_string(kMaxBlock);
        o.block = (int) number;
    }
    if (const std::string* v = args.value("--bits"))
    {
        // "32f" is stored as 32, the bit depth that is passed to the WAV writer.
        if (*v == "16")
            o.bits = 16;
        else if (*v == "24")
            o.bits = 24;
        else if (*v == "32f")
            o.bits = 32;
        else
            return "--bits expects 16, 24 or 32f";
    }
    if (const std::string* v = args.value("--tail"))
    {
        if (!parseNumber(*v, number) || number < 0.0 || number > 3600.0)
            return "--tail expects seconds from 0 to 3600";
        o.tail = number;
    }
    if (const std::string* v = args.value("--seed"))
    {
        // 4294967295 is the largest uint32_t, so the cast below cannot overflow.
        if (!parseNumber(*v, number) || number < 0.0 || number > 4294967295.0 || number != std::floor(number))
            return "--seed expects a whole number from 0 to 4294967295";
        o.seed = (uint32_t) number;
    }
    return {};
}

// The offline clock: the time of the block being rendered.
struct RenderClock
{
    double ms = 0.0;
    // A plain function with a context pointer, as setClock takes. The pointer must be a
    // RenderClock that lives as long as the instrument reads it.
    static double read(void* self) { return static_cast<RenderClock*>(self)->ms; }
};

// Main pair plus every aux pair up to the highest one a group routes to.
int outputChannels(const MInstrument& instrument)
{
    // For example, groups routed to 0, 2 and 1 give highest 2 and thus 6 channels. An index above
    // 15 counts as 15, so the file has at most 32 channels; a negative index counts as 0.
    int highest = 0;
    for (int g = 0; g < instrument.groupCount(); ++g)
        highest = std::max(highest, std::clamp(instrument.groupAt(g)->params.output, 0, kMaxAuxOutputs));
    return 2 * (highest + 1);
}

int run(const std::vector<std::string>& argv)
{
    const Arguments args(argv, {}, { "--rate", "--block", "--bits", "--tail", "--seed" });
    Options o;
    if (const std::string problem = parseOptions(args, o); !problem.empty())
    {
        std::cerr << "orvel render: " << problem << "\n";
        return kExitUsage;
    }

    std::vector<SongEvent> song;
    std::string songError;
    // The song is read first, so a bad MIDI file fails before any sample is loaded.
    if (!readMidiSong(o.songPath, o.rate, song, songError))
    {
        std::cerr << "orvel render: " << o.songPath << ": " << songError << "\n";
        return kExitFailure;
    }

    // The reader keeps an export's file open for the zones: it outlives the instrument.
    ExportedInstrumentReader exportReader;
    MInstrument instrument;
    instrument.setSampleRate(o.rate);
    // A .qve path, in any case, goes through the export reader. Anything else is loaded as a
    // project, with missing samples refused (allowMissing false).
    if (endsWithIgnoringCase(o.instrumentPath, ".qve"))
    {
        ProgressBar bar;
        ToolDelegate delegate(bar);
        instrument.setDelegate(&delegate);
        const bool loaded = exportReader.load(instrument, o.instrumentPath);
        instrument.setDelegate(nullptr);
        bar.clear();
        if (!loaded)
        {
            std::cerr << "orvel render: " << o.instrumentPath << ": " << exportReader.error() << "\n";
            // Any failure of the export reader is reported with the malformed exit code.
            return kExitMalformed;
        }
    }
    else if (const int code = loadProject(instrument, o.instrumentPath, false, "render"); code != kExitOk)
    {
        return code;
    }
    // Envelope times, the LFO, the filter and the effects at the output rate.
    instrument.setSampleRate(o.rate);
    instrument.applyParameters();

    RenderClock clock;
    instrument.setClock(&RenderClock::read, &clock);
    instrument.waitForStreamRefills = true;
    // Random and total-random robin draw from the process's generator: a fixed
    // seed makes two renders of the same input bit-identical.
    if (o.seed)
        MRandom::seed(*o.seed);

    const int channels = outputChannels(instrument);
    // For example, a last event at 88200 with a 2 s tail at 44100 Hz gives 88200 + 88200 = 176400
    // samples; an empty song renders only the tail.
    const int64_t lastEvent = song.empty() ? 0 : song.back().sample;
    const int64_t total = lastEvent + (int64_t) std::llround(o.tail * o.rate);

    const juce::File outFile(juce::String::fromUTF8(o.outputPath.c_str()));
    // Audio goes to a temporary file next to OUT, which replaces OUT only after a complete render,
    // so an early return leaves any existing OUT as it was.
    juce::TemporaryFile temp(outFile);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = std::make_unique<juce::FileOutputStream>(temp.getFile());
        if (!stream->openedOk())
        {
            std::cerr << "orvel render: " << o.outputPath << ": cannot write the file\n";
            return kExitFailure;
        }
        juce::WavAudioFormat wav;
        // The writer takes ownership of the stream only when it is created. That is why the stream
        // is released only after the null check; on failure the unique_ptr still deletes it.
        writer.reset(wav.createWriterFor(stream.get(), o.rate, (unsigned int) channels, o.bits, {}, 0));
        if (writer == nullptr)
        {
            std::cerr << "orvel render: " << o.outputPath << ": cannot write a WAV file of " << channels << " channels\n";
            return kExitFailure;
        }
        stream.release(); // the writer owns it now
    }

    // The buffer is sized for a full block. The last block may be shorter, and only `length`
    // samples of it are processed and written.
    juce::AudioBuffer<float> block(channels, o.block);
    ProgressBar bar;
    size_t next = 0;
    // For example, with total 1000 and block 512 there are two blocks: 512 samples from 0 and 488
    // from 512.
    for (int64_t start = 0; start < total; start += o.block)
    {
        const int length = (int) std::min<int64_t>(o.block, total - start);
        // The song is sorted by sample, so one forward index is enough. Each event before the
        // block's end is passed with its offset into the block (an event at 700 in the block from
        // 512 lands at 188), its status split into the type (high nibble) and the channel (low
        // nibble).
        while (next < song.size() && song[next].sample < start + length)
        {
            const SongEvent& e = song[next++];
            instrument.addEventAt(e.status & 0xF0, e.status & 0x0F, e.data1, e.data2, (int) (e.sample - start));
        }
        // Set before processBlock so that the instrument reads the block's start time; start 44100
        // at 44100 Hz reads as 1000 ms.
        clock.ms = (double) start * 1000.0 / o.rate;
        instrument.processBlock(block.getArrayOfWritePointers(), channels, length);
        if (!writer->writeFromAudioSampleBuffer(block, 0, length))
        {
            bar.clear();
            std::cerr << "orvel render: " << o.outputPath << ": writing failed\n";
            return kExitFailure;
        }
        // When total is 0 the loop never runs, so this division never sees a zero total.
        bar.update((float) ((double) (start + length) / (double) total), "rendering");
    }
    bar.clear();
    // Destroying the writer finishes and closes the file before the temporary replaces OUT.
    writer.reset();
    if (!temp.overwriteTargetFileWithTemporary())
    {
        std::cerr << "orvel render: " << o.outputPath << ": cannot replace the file\n";
        return kExitFailure;
    }
    return kExitOk;
}

const CommandRegistration registration({
    "render",
    "IN.qv2|IN.qve SONG.mid OUT.wav [--rate R] [--block N] [--bits 16|24|32f] [--tail SECONDS] [--seed N]",
    "Play a MIDI file through an instrument offline and write the result as WAV",
    "Every track of SONG.mid (format 0 or 1) is played, at the times its tempo map\n"
    "gives, until the last event and the tail. OUT.wav holds the main pair and, when\n"
    "a group routes to an aux output, every pair up to the highest one.\n"
    "  --rate R        output rate in hertz (44100)\n"
    "  --block N       samples per processed block (512)\n"
    "  --bits B        16, 24 or 32f (32-bit float) (16)\n"
    "  --tail SECONDS  time rendered after the last event (2)\n"
    "  --seed N        seed of the random zone picks, so that renders repeat\n"
    "                  bit for bit (without it: the current time)\n",
    run,
});
} // namespace
} // namespace orvel
