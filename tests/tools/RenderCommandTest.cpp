// orvel render: a MIDI file played through an instrument offline.

#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"
#include "support/TestSupport.h"
#include "support/WavWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <set>
#include <sstream>


using namespace testsupport;

namespace
{
// render writes its result to a file, so only the exit status and stderr are kept.
struct ToolRun
{
    int code;
    std::string err;
};

ToolRun orvel(const TempDir& dir, const std::vector<std::string>& args)
{
    const ProgramOutput r = runProgram(ORVEL_TOOL_PATH, args, dir.path());
    return { r.code, r.err };
}

struct Wav
{
    double rate = 0.0;
    int bits = 0;
    juce::AudioBuffer<float> audio;
};

// If the file is not a readable WAV, the default Wav (rate 0, no channels) is returned, so the
// caller's checks fail instead of crashing. The reader deletes the stream when opening fails.
Wav readWav(const std::string& path)
{
    Wav w;
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(new juce::FileInputStream(juce::File(path)), true));
    if (reader == nullptr)
        return w;
    w.rate = reader->sampleRate;
    w.bits = (int) reader->bitsPerSample;
    w.audio.setSize((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read(&w.audio, 0, (int) reader->lengthInSamples, 0, true, true);
    return w;
}

// A decaying stereo tone with a sampler loop near its start, so that held
// notes stream through many buffer refills.
void writeLoopedSample(const std::string& path)
{
    std::vector<int16_t> values;
    // This loop produces 30000 interleaved stereo frames. The left channel is 220 Hz decaying as
    // e^-3t and the right is 331 Hz decaying as e^-2t, both starting at 9000. At the last frame (t
    // ≈ 0.68 s) the left peak is about 9000·e^-2.04 ≈ 1170, so the sound never reaches silence.
    for (int i = 0; i < 30000; ++i)
    {
        const double t = i / 44100.0;
        values.push_back((int16_t) std::lround(9000.0 * std::sin(2 * std::numbers::pi * 220.0 * t) * std::exp(-t * 3.0)));
        values.push_back((int16_t) std::lround(9000.0 * std::sin(2 * std::numbers::pi * 331.0 * t) * std::exp(-t * 2.0)));
    }
    // The sampler entry gives root 57, which the zones below also use, and one loop pair { 6000,
    // 17000 }.
    WavWriter().format(1, 2, 44100, 16).sampler(57, { { 6000, 17000 } }).data(WavWriter::pcm16(values)).write(path);
}

// A streaming project and its export (which streams from the blocks inside
// it): low keys play on the main pair, high keys also on aux 1.
void writeProjectAndExport(const TempDir& dir, const std::string& name)
{
    MInstrument inst;
    inst.params.dfd = 1;
    inst.params.bufferSize = 2048; // small buffers: many refills per note
    inst.params.precision = 1;
    SampleGroup* low = inst.groupAt(0);
    // The low group stops at key 59 and the high group starts at 60, so each note plays in exactly
    // one group.
    low->params.keyHigh = 59;
    SampleGroup* high = inst.createGroup("high");
    inst.selectGroup(high);
    high->params.keyLow = 60;
    high->params.output = 1;
    for (SampleGroup* g : { low, high })
    {
        auto zone = inst.createZone(dir.file("loop.wav"), 0, 127, 0, 127, 57);
        ASSERT_NE(zone, nullptr);
        zone->params.release = 150.0f;
        g->addZone(std::move(zone));
    }
    // The same instrument is saved once as a project and once as an export (true), so the two
    // renders have the same content.
    ASSERT_TRUE(inst.save(dir.file(name + ".qv2"), false));
    ASSERT_TRUE(inst.save(dir.file(name + ".qve"), true));
}

// Notes at beats 0..3 (480 ticks a beat) on channel 1; tempo 120 bpm, then 60
// bpm from beat 2. Format 1 keeps the tempo in its own track.
void writeTempoSong(const std::string& path, int format)
{
    juce::MidiMessageSequence tempo, notes;
    // 500000 µs per quarter note is 120 bpm. From tick 960 (beat 2), 1000000 µs is 60 bpm, so the
    // beats fall at 0, 0.5, 1.0 and 2.0 s.
    tempo.addEvent(juce::MidiMessage::tempoMetaEvent(500000), 0);
    tempo.addEvent(juce::MidiMessage::tempoMetaEvent(1000000), 960);
    for (int beat = 0; beat < 4; ++beat)
    {
        notes.addEvent(juce::MidiMessage::noteOn(1, 40, (juce::uint8) 100), beat * 480);
        notes.addEvent(juce::MidiMessage::noteOff(1, 40), beat * 480 + 100);
    }
    juce::MidiFile song;
    song.setTicksPerQuarterNote(480);
    // In format 0, the notes are merged into the tempo track. updateMatchedPairs relinks each
    // note-on to its note-off after the merge.
    if (format == 0)
    {
        tempo.addSequence(notes, 0);
        tempo.updateMatchedPairs();
        song.addTrack(tempo);
    }
    else
    {
        song.addTrack(tempo);
        song.addTrack(notes);
    }
    juce::File file(path);
    // A JUCE FileOutputStream appends to an existing file, so the old file is deleted first to
    // keep the second call from stacking two songs.
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(song.writeTo(out, format));
}

// Indexes of the samples where the left channel turns from silence to sound.
std::vector<int> onsets(const Wav& w)
{
    std::vector<int> at;
    const float* left = w.audio.getReadPointer(0);
    for (int i = 0; i < w.audio.getNumSamples(); ++i)
        if (left[i] != 0.0f && (i == 0 || left[i - 1] == 0.0f))
            at.push_back(i);
    return at;
}
} // namespace

TEST(RenderCommand, TempoMapPlacesEveryTrackOnItsSample)
{
    TempDir dir;
    // A click: a constant first stretch, then silence; a One Shot plays it out.
    std::vector<int16_t> click(200, 8000);
    // The click is 200 frames at 8000 and then 200 frames of zeros, so each note starts from
    // non-zero audio and ends in silence before the next onset.
    click.resize(400, 0);
    WavWriter().format(1, 1, 44100, 16).data(WavWriter::pcm16(click)).write(dir.file("click.wav"));
    {
        MInstrument inst;
        auto zone = inst.createZone(dir.file("click.wav"), 0, 127, 0, 127, 40);
        ASSERT_NE(zone, nullptr);
        zone->params.loopMode = 1;
        inst.groupAt(0)->addZone(std::move(zone));
        ASSERT_TRUE(inst.save(dir.file("click.qv2"), false));
    }
    writeTempoSong(dir.file("format1.mid"), 1);
    writeTempoSong(dir.file("format0.mid"), 0);

    for (const char* song : { "format1.mid", "format0.mid" })
    {
        const std::string out = std::string(song) + ".wav";
        // Rendering at 8000 Hz makes each 0.5 s step a round 4000 samples. A block of 100 means
        // the notes fall inside blocks rather than on their boundaries.
        const ToolRun r = orvel(dir, { "render", "click.qv2", song, out, "--rate", "8000", "--tail", "0.5", "--block", "100" });
        ASSERT_EQ(r.code, 0) << r.err;
        const Wav w = readWav(dir.file(out));
        EXPECT_EQ(w.rate, 8000.0);
        EXPECT_EQ(w.bits, 16);
        // Only the main stereo pair is written, because no group here routes to an aux output.
        EXPECT_EQ(w.audio.getNumChannels(), 2);
        // Beats at 0, 0.5, 1 and 2 s; the last note-off 100 ticks (0.208 s at 60 bpm) later, then the tail.
        EXPECT_EQ(onsets(w), std::vector<int>({ 0, 4000, 8000, 16000 })) << song;
        // 100 ticks at 60 bpm is 100/480 s ≈ 0.2083 s, which is 1666.7 samples at 8000 Hz, counted
        // as 1667. The 0.5 s tail adds 4000, for 16000+1667+4000 = 21667 in both MIDI formats.
        EXPECT_EQ(w.audio.getNumSamples(), 16000 + 1667 + 4000) << song;
    }
}

TEST(RenderCommand, ProjectAndItsExportRenderTheSameMultiTrackSong)
{
    const auto song = fixturesDir() / "midi" / "cookbook" / "Demo.mid";
    // The test is skipped rather than failed when the shared MIDI fixture is absent.
    if (fixturesDir().empty() || !std::filesystem::exists(song))
        GTEST_SKIP() << "shared fixtures not present";
    TempDir dir;
    writeLoopedSample(dir.file("loop.wav"));
    writeProjectAndExport(dir, "streamed");

    // The render uses 22050 Hz, 32-bit float samples and a 1 s tail. Float output avoids 16-bit
    // rounding, so the project-to-export comparison below sees every difference.
    const std::vector<std::string> options { "--rate", "22050", "--bits", "32f", "--tail", "1" };
    auto renderTo = [&](const std::string& in, const std::string& out)
    {
        std::vector<std::string> args { "render", in, song.string(), out };
        args.insert(args.end(), options.begin(), options.end());
        const ToolRun r = orvel(dir, args);
        EXPECT_EQ(r.code, 0) << in << ": " << r.err;
        return readWav(dir.file(out));
    };
    const Wav project = renderTo("streamed.qv2", "project.wav");
    const Wav exported = renderTo("streamed.qve", "export.wav");

    // Four channels means the main pair plus aux 1, because the high group sends to output 1.
    ASSERT_EQ(project.audio.getNumChannels(), 4) << "main pair and aux 1";
    EXPECT_EQ(project.bits, 32);
    ASSERT_GT(project.audio.getNumSamples(), 22050 * 5);
    ASSERT_EQ(exported.audio.getNumChannels(), project.audio.getNumChannels());
    ASSERT_EQ(exported.audio.getNumSamples(), project.audio.getNumSamples());
    for (int c = 0; c < 4; ++c)
    {
        const float* p = project.audio.getReadPointer(c);
        const float* e = exported.audio.getReadPointer(c);
        double energy = 0.0;
        for (int i = 0; i < project.audio.getNumSamples(); ++i)
        {
            // The export streams from its embedded blocks and the project streams from loop.wav.
            // Both must still produce bit-identical samples.
            ASSERT_EQ(e[i], p[i]) << "channel " << c << " sample " << i;
            energy += (double) p[i] * p[i];
        }
        // Every channel must carry sound, aux 1 included, which shows the song reaches both the
        // low and the high key range.
        EXPECT_GT(energy, 1.0) << "channel " << c;
    }
}

TEST(RenderCommand, RefusesBadArgumentsAndFiles)
{
    TempDir dir;
    {
        MInstrument inst;
        // A default instrument is enough here, since every case fails before or regardless of what
        // would be played.
        ASSERT_TRUE(inst.save(dir.file("empty.qv2"), false));
    }
    writeTempoSong(dir.file("song.mid"), 1);
    writeBytes(dir.file("text.mid"), { 'n', 'o', 't', ' ', 'm', 'i', 'd', 'i' });
    struct Case
    {
        std::vector<std::string> args;
        int code;
    };
    // Missing output and bad --rate, --bits, --block or --tail values are usage errors (64).
    // Unreadable or missing MIDI and a missing instrument exit 1. A MIDI file given as the
    // instrument is a damaged file (2).
    const Case cases[] = {
        { { "render", "empty.qv2", "song.mid" }, 64 },
        { { "render", "empty.qv2", "song.mid", "o.wav", "--rate", "0" }, 64 },
        { { "render", "empty.qv2", "song.mid", "o.wav", "--bits", "8" }, 64 },
        { { "render", "empty.qv2", "song.mid", "o.wav", "--block", "-5" }, 64 },
        { { "render", "empty.qv2", "song.mid", "o.wav", "--tail", "x" }, 64 },
        { { "render", "empty.qv2", "text.mid", "o.wav" }, 1 },
        { { "render", "empty.qv2", "missing.mid", "o.wav" }, 1 },
        { { "render", "missing.qv2", "song.mid", "o.wav" }, 1 },
        { { "render", "song.mid", "song.mid", "o.wav" }, 2 },
    };
    for (const auto& c : cases)
    {
        const ToolRun r = orvel(dir, c.args);
        EXPECT_EQ(r.code, c.code) << c.args[1] << " " << c.args[2] << " " << r.err;
        EXPECT_FALSE(r.err.empty());
    }
    // No failing case may leave o.wav behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("o.wav")));

    const auto format2 = fixturesDir() / "midi" / "jazzsoft" / "test-2-tracks-type-2.mid";
    // This check runs only when the fixture is present. MIDI format 2 is refused with exit 1 and a
    // message naming the format.
    if (!fixturesDir().empty() && std::filesystem::exists(format2))
    {
        const ToolRun r = orvel(dir, { "render", "empty.qv2", format2.string(), "o.wav" });
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("format 2"), std::string::npos) << r.err;
    }
}

// Random robin draws from the engine's generator: with --seed two renders are
// bit-identical, and another seed picks other zones.
TEST(RenderCommand, SeedMakesRandomRobinRendersRepeat)
{
    TempDir dir;
    {
        MInstrument inst;
        SampleGroup* group = inst.groupAt(0);
        group->params.overlap = 2; // random robin
        // Three overlapping one-shot zones, each a constant level of its own.
        for (int level : { 1000, 2000, 3000 })
        {
            const std::string path = dir.file("level" + std::to_string(level) + ".wav");
            // Each file holds 300 frames at one constant level, so the level seen at an onset
            // shows which zone played.
            WavWriter().format(1, 1, 44100, 16).data(WavWriter::pcm16(std::vector<int16_t>(300, (int16_t) level))).write(path);
            auto zone = inst.createZone(path, 0, 127, 0, 127, 60);
            ASSERT_NE(zone, nullptr);
            zone->params.loopMode = 1;
            group->addZone(std::move(zone));
        }
        ASSERT_TRUE(inst.save(dir.file("robin.qv2"), false));
    }
    {
        juce::MidiMessageSequence notes;
        // This writes 24 notes on key 60, 120 ticks apart and each held 60 ticks, so every note
        // has silence before it and shows up as an onset.
        for (int i = 0; i < 24; ++i)
        {
            notes.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 127), i * 120);
            notes.addEvent(juce::MidiMessage::noteOff(1, 60), i * 120 + 60);
        }
        juce::MidiFile song;
        song.setTicksPerQuarterNote(480);
        song.addTrack(notes);
        juce::FileOutputStream out(juce::File(dir.file("notes.mid")));
        ASSERT_TRUE(song.writeTo(out, 1));
    }

    // The raw file bytes are returned, so the comparison covers the header as well as every
    // sample.
    auto render = [&](const char* seed, const std::string& out)
    {
        const ToolRun r = orvel(dir, { "render", "robin.qv2", "notes.mid", out, "--bits", "32f", "--tail", "0.1", "--seed", seed });
        EXPECT_EQ(r.code, 0) << r.err;
        return readBytes(dir.file(out));
    };
    const auto first = render("7", "a.wav");
    const auto again = render("7", "b.wav");
    const auto other = render("8", "c.wav");
    ASSERT_GT(first.size(), 1000u);
    // The same seed must give byte-identical files, and a different seed must change at least one
    // byte.
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);

    // The picks do vary within one render: the note onsets differ in level.
    const Wav w = readWav(dir.file("a.wav"));
    std::set<int> levels;
    const float* left = w.audio.getReadPointer(0);
    for (int at : onsets(w))
        levels.insert((int) std::lround(left[at + 10] * 10000.0f));
    EXPECT_GE(levels.size(), 2u);

    // A negative seed is a usage error, and the message names the --seed option.
    const ToolRun bad = orvel(dir, { "render", "robin.qv2", "notes.mid", "d.wav", "--seed", "-1" });
    EXPECT_EQ(bad.code, 64);
    EXPECT_NE(bad.err.find("--seed"), std::string::npos) << bad.err;
}
