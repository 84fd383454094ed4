// The orvel command-line tool, run as a separate program.

#include "engine/MSoundFile.h"
#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"
#include "support/TestSupport.h"
#include "support/WavWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>


using namespace testsupport;

namespace
{
// ToolRun holds the exit status and the text captured from stdout and stderr for one run. The
// tests check the status against 0 for success, 1 for partial failure or refusal, 2 for a damaged
// input file and 64 for bad usage.
struct ToolRun
{
    int code;
    std::string out;
    std::string err;
};

// Runs orvel in `dir` with the arguments.
ToolRun orvel(const TempDir& dir, const std::vector<std::string>& args)
{
    // The tool runs with the temp dir as its working directory, so relative file arguments such as
    // "p.qv2" resolve inside that dir. Error messages then show the dir.file() forms the tests
    // search for.
    const ProgramOutput r = runProgram(ORVEL_TOOL_PATH, args, dir.path());
    return { r.code, r.out, r.err };
}

// Writes a mono 44.1 kHz 16-bit ramp of `frames` frames. A sampler entry is added only when
// unityNote is given, which gives the file a root note of its own (rooted.wav uses 72).
void writeWav(const std::string& path, int frames, std::optional<uint32_t> unityNote = std::nullopt)
{
    WavWriter w;
    w.format(1, 1, 44100, 16).data(WavWriter::pcm16(rampFrames(frames)));
    if (unityNote)
        w.sampler(*unityNote);
    w.write(path);
}

// Failures here are non-fatal expectations, so a bad run or bad JSON is reported and the test goes
// on with whatever var the parse produced. Later lookups on it then fail their own checks.
juce::var info(const TempDir& dir, const std::string& file)
{
    const ToolRun r = orvel(dir, { "info", file });
    EXPECT_EQ(r.code, 0) << r.err;
    juce::var parsed;
    EXPECT_TRUE(juce::JSON::parse(juce::String::fromUTF8(r.out.c_str()), parsed).wasOk()) << r.out;
    return parsed;
}

// The defaulted == lets whole vectors of zones be compared in one EXPECT_EQ. The operator<< below
// makes a mismatch print readable ranges instead of raw bytes.
struct ZoneRanges
{
    int keyLow, keyHigh, velLow, velHigh, root;
    bool operator==(const ZoneRanges&) const = default;
};

std::ostream& operator<<(std::ostream& o, const ZoneRanges& z)
{
    return o << "keys " << z.keyLow << "-" << z.keyHigh << " vels " << z.velLow << "-" << z.velHigh << " root " << z.root;
}

// Expects `group` to hold a "zones" array, and keeps the zones in the order the info output lists
// them.
std::vector<ZoneRanges> zoneRanges(const juce::var& group)
{
    std::vector<ZoneRanges> out;
    for (const auto& zone : *group["zones"].getArray())
    {
        const juce::var& p = zone["params"];
        out.push_back({ p["keyLow"], p["keyHigh"], p["velLow"], p["velHigh"], p["rootNote"] });
    }
    return out;
}
} // namespace

// Usage errors must exit 64, write only to stderr and create no file. Help must list each command
// indented by two spaces and followed by a space.
TEST(OrvelTool, HelpListsTheCommandsAndBadUsageFailsOnStderr)
{
    TempDir dir;
    const ToolRun help = orvel(dir, { "--help" });
    EXPECT_EQ(help.code, 0);
    for (const char* name : { "new", "info", "map", "save" })
        EXPECT_NE(help.out.find(std::string("  ") + name + " "), std::string::npos) << name << "\n" << help.out;

    const ToolRun unknown = orvel(dir, { "frobnicate" });
    EXPECT_EQ(unknown.code, 64);
    EXPECT_NE(unknown.err.find("unknown command"), std::string::npos);
    EXPECT_TRUE(unknown.out.empty());

    // The bad calls are: map with no samples, a key range past 127, save with no output, info with
    // two files, and an unknown option to new.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> {
             { "map", "p.qv2" }, { "map", "p.qv2", "a.wav", "--keys", "60-200" }, { "save", "p.qv2" },
             { "info", "a", "b" }, { "new", "p.qv2", "--bogus" } })
    {
        const ToolRun r = orvel(dir, args);
        EXPECT_EQ(r.code, 64) << args[0] << " " << args[1];
        EXPECT_FALSE(r.err.empty());
    }
    // The map calls above name p.qv2 but fail in argument parsing, so none of them may have
    // created it.
    EXPECT_FALSE(std::filesystem::exists(dir.file("p.qv2")));
}

TEST(OrvelTool, NewWritesADefaultProjectAndKeepsAnExistingFile)
{
    TempDir dir;
    ASSERT_EQ(orvel(dir, { "new", "p.qv2" }).code, 0);
    const juce::var project = info(dir, "p.qv2");
    EXPECT_EQ(project["format"].toString(), "project");
    EXPECT_EQ(project["name"].toString(), "Untitled");
    EXPECT_EQ(project["groups"][0]["name"].toString(), "Default Group");

    // Three arbitrary bytes replace the project, so any rewrite by the next `new` would show up.
    writeBytes(dir.file("p.qv2"), { 1, 2, 3 });
    const ToolRun again = orvel(dir, { "new", "p.qv2" });
    // Without --force, `new` exits 1 and leaves the existing bytes untouched.
    EXPECT_EQ(again.code, 1);
    EXPECT_EQ(readBytes(dir.file("p.qv2")), std::vector<uint8_t>({ 1, 2, 3 }));
    EXPECT_EQ(orvel(dir, { "new", "p.qv2", "--force" }).code, 0);
    // After --force the file parses again. Its version 21003 is the same number --version reports
    // as the file format.
    EXPECT_EQ(info(dir, "p.qv2")["version"], juce::var(21003));
}

TEST(OrvelTool, MapArrangesSamplesLikeTheImportAndReportsUnreadableOnes)
{
    TempDir dir;
    for (const char* name : { "a.wav", "b.wav", "c.wav", "d.wav", "e.wav" })
        writeWav(dir.file(name), 100);
    // rooted.wav carries root 72. junk.wav is four bytes that no audio format accepts.
    writeWav(dir.file("rooted.wav"), 100, 72u);
    writeBytes(dir.file("junk.wav"), { 'n', 'o', 'p', 'e' });

    // Three files over keys 36-59: 36-43, 44-51, 52-59 with their middle as root.
    ToolRun r = orvel(dir, { "map", "p.qv2", "a.wav", "b.wav", "c.wav", "--keys", "36-59", "--spread-keys" });
    // The 24 keys 36-59 split into 8 per file. Each root is the lower middle of its range, for
    // example (36+43)/2 = 39 with integer division. Velocities stay at the full 0-127 when only
    // keys are spread.
    ASSERT_EQ(r.code, 0) << r.err;
    juce::var project = info(dir, "p.qv2");
    EXPECT_EQ(zoneRanges(project["groups"][0]),
              std::vector<ZoneRanges>({ { 36, 43, 0, 127, 39 }, { 44, 51, 0, 127, 47 }, { 52, 59, 0, 127, 55 } }));
    // The path is stored as given ("a.wav"), because the project sits in the same folder as the
    // sample.
    EXPECT_EQ(project["groups"][0]["zones"][0]["path"].toString(), "a.wav");

    // Five files over velocities into a new group: the last slot reaches the top.
    r = orvel(dir, { "map", "p.qv2", "a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "--spread-vels", "--group", "Layers" });
    ASSERT_EQ(r.code, 0) << r.err;
    project = info(dir, "p.qv2");
    ASSERT_EQ(project["groups"].size(), 2);
    EXPECT_EQ(project["groups"][1]["name"].toString(), "Layers");
    // The 128 velocities give 128/5 = 25 per slot: 0-24, 25-49 and so on. The last slot, 100-127,
    // takes the remaining 3. With no --keys, each zone spans 0-127 and its root is (0+127)/2 = 63.
    EXPECT_EQ(zoneRanges(project["groups"][1]),
              std::vector<ZoneRanges>({ { 0, 127, 0, 24, 63 }, { 0, 127, 25, 49, 63 }, { 0, 127, 50, 74, 63 },
                                        { 0, 127, 75, 99, 63 }, { 0, 127, 100, 127, 63 } }));
    // Naming a new group with --group appends a group and leaves the existing group's three zones
    // as they were.
    EXPECT_EQ(zoneRanges(project["groups"][0]).size(), 3u) << "the first group is untouched";

    // An existing group by name; a file's own root note wins; unreadable files
    // are listed one per line and skipped, the rest is saved.
    r = orvel(dir, { "map", "p.qv2", "junk.wav", "rooted.wav", "missing.wav", "--keys", "60-60", "--vels", "90-10",
                     "--group", "Layers" });
    // Exit 1 here means some samples failed, yet the project is still saved with the ones that
    // loaded.
    EXPECT_EQ(r.code, 1);
    // For junk.wav only the path prefix is pinned, because the reason text after ": " depends on
    // how detection fails. A missing file must say exactly "no such file".
    EXPECT_NE(r.err.find("unable to load sample: " + dir.file("junk.wav") + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("unable to load sample: " + dir.file("missing.wav") + ": no such file\n"), std::string::npos) << r.err;
    project = info(dir, "p.qv2");
    ASSERT_EQ(project["groups"].size(), 2);
    const auto layers = zoneRanges(project["groups"][1]);
    // "Layers" already exists, so the one readable file joins its five zones and no third group is
    // made.
    ASSERT_EQ(layers.size(), 6u);
    // --vels 90-10 becomes 90-90. The root comes from rooted.wav (72), not from the middle of
    // --keys 60-60.
    EXPECT_EQ(layers.back(), (ZoneRanges { 60, 60, 90, 90, 72 })) << "a high end below the low end is raised to it";
}

TEST(OrvelTool, SaveExportsAndInfoShowsASharedBlockOnce)
{
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "proj");
    writeWav(dir.file("proj/a.wav"), 100);
    {
        // The instrument is built in this process with two zones on the same file. The false
        // second argument to save writes a project, where the render tests pass true for a .qve
        // export. The braces destroy the instrument before the tool runs.
        MInstrument instrument;
        for (int i = 0; i < 2; ++i)
            instrument.groupAt(0)->addZone(instrument.createZone(dir.file("proj/a.wav"), 0, 127, 0, 127, 60));
        ASSERT_TRUE(instrument.save(dir.file("proj/p.qv2"), false));
    }
    // The export lands one folder above the project, which is what makes the stored sample path
    // gain a "proj" component.
    const ToolRun r = orvel(dir, { "save", "proj/p.qv2", "e.qve" });
    ASSERT_EQ(r.code, 0) << r.err;

    const juce::var exported = info(dir, "e.qve");
    EXPECT_EQ(exported["format"].toString(), "export");
    EXPECT_EQ(exported["params"]["lfoRate"], juce::var(3));
    // distortionGain is compared through its text form rather than as a number.
    EXPECT_EQ(exported["params"]["distortionGain"].toString(), "0.7");
    const juce::var& zones = exported["groups"][0]["zones"];
    ASSERT_EQ(zones.size(), 2);
    // Stored relative to the export's folder.
    EXPECT_EQ(zones[0]["path"].toString(), "proj\\a.wav");
    // Only the first zone's block is checked. Its rate, channel count and frame count must match
    // the 100-frame mono source that writeWav produced.
    const juce::var& block = zones[0]["block"];
    EXPECT_EQ(block["format"], juce::var(2));
    EXPECT_EQ(block["sampleRate"], juce::var(44100));
    EXPECT_EQ(block["channels"], juce::var(1));
    EXPECT_EQ(block["frames"], juce::var(100));
    // The second zone plays the same file, so it refers to the first block instead of carrying a
    // copy. That is the "shared block once" in the test name.
    EXPECT_FALSE(zones[1].hasProperty("block"));
    // The sample exists, so save must not warn about missing samples.
    EXPECT_EQ(r.err.find("missing"), std::string::npos);
}

// Libraries name folders and samples in any script. On Windows the arguments
// come through the wide command line and the files open by their wide names.
TEST(OrvelTool, NamesOutsideAsciiReachTheFilesUnchanged)
{
    TempDir dir;
    // The folder name mixes an umlaut, an apostrophe and CJK text. The sample name mixes non-ASCII
    // text and escaped UTF-8 bytes.
    const std::string folder = "Flügel's 音";
    const std::string sample = "C3 ピアノ \xF0\x9F\x8E\xB9.wav";
    // Paths are built from std::u8string so std::filesystem reads the bytes as UTF-8 on every
    // platform. A plain std::string would be taken in the native narrow encoding, which on Windows
    // is the active code page.
    const auto inFolder = [&](const std::string& name) { return std::u8string(folder.begin(), folder.end()) + u8"/"
                                                                 + std::u8string(name.begin(), name.end()); };
    std::filesystem::create_directories(dir.path() / std::u8string(folder.begin(), folder.end()));
    writeWav(dir.file("plain.wav"), 100);
    // The WAV is written under an ASCII name and then renamed, so only the filesystem calls ever
    // handle the non-ASCII path.
    std::filesystem::rename(dir.path() / "plain.wav", dir.path() / inFolder(sample));

    ToolRun r = orvel(dir, { "map", folder + "/p.qv2", folder + "/" + sample });
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / inFolder("p.qv2")));
    const juce::var project = info(dir, folder + "/p.qv2");
    // The stored path, relative to the project's folder, must equal the sample name byte for byte,
    // with no re-encoding.
    EXPECT_EQ(project["groups"][0]["zones"][0]["path"].toString().toStdString(), sample);

    r = orvel(dir, { "save", folder + "/p.qv2", folder + "/e.qve" });
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / inFolder("e.qve")));
    EXPECT_EQ(info(dir, folder + "/e.qve")["groups"][0]["zones"][0]["block"]["frames"], juce::var(100));
}

TEST(OrvelTool, DamagedFilesAndMissingSamplesAreReportedAndNothingIsWritten)
{
    TempDir dir;
    writeWav(dir.file("a.wav"), 100);
    writeWav(dir.file("b.wav"), 100);
    ASSERT_EQ(orvel(dir, { "map", "p.qv2", "a.wav", "b.wav" }).code, 0);

    auto bytes = readBytes(dir.file("p.qv2"));
    // The copy stops at 22 bytes, inside the vendor text.
    bytes.resize(22); // inside the vendor text
    writeBytes(dir.file("cut.qv2"), bytes);
    for (const char* command : { "info", "save" })
    {
        const ToolRun damaged = command == std::string("info") ? orvel(dir, { command, "cut.qv2" })
                                                           : orvel(dir, { command, "cut.qv2", "out.qv2" });
        // Both info and save must exit 2 for a truncated project. The message names the field
        // being read ("vendor") and the position ("at byte"), and stdout stays empty.
        EXPECT_EQ(damaged.code, 2) << command;
        EXPECT_NE(damaged.err.find("vendor"), std::string::npos) << damaged.err;
        EXPECT_NE(damaged.err.find("at byte"), std::string::npos) << damaged.err;
        EXPECT_TRUE(damaged.out.empty());
    }

    // Deleting b.wav leaves one of the project's two zones pointing at a missing file.
    std::filesystem::remove(dir.file("b.wav"));
    ToolRun missing = orvel(dir, { "save", "p.qv2", "out.qve" });
    // By default save refuses a project with a missing sample: it exits 1, names the path and
    // writes no output.
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("missing sample: " + dir.file("b.wav")), std::string::npos) << missing.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.qve")));

    missing = orvel(dir, { "save", "p.qv2", "out.qve", "--allow-missing" });
    EXPECT_EQ(missing.code, 0) << missing.err;
    // With --allow-missing the zone whose sample is gone is dropped, so the export keeps 1 of 2
    // zones.
    EXPECT_EQ(info(dir, "out.qve")["groups"][0]["zones"].size(), 1);

    // An export is not accepted as input to save: it exits 1 and writes nothing.
    const ToolRun exportAsInput = orvel(dir, { "save", "out.qve", "again.qv2" });
    EXPECT_EQ(exportAsInput.code, 1);
    EXPECT_NE(exportAsInput.err.find("exported instrument"), std::string::npos) << exportAsInput.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("again.qv2")));
}

namespace
{
constexpr int kContentFrames = 1000;

// The values stay in -1000..999 and shift every frame, for example i=30 gives 1110-1000 = 110 and
// i=60 gives 2220%2000-1000 = -780. A decoder that drops, repeats or misorders frames therefore
// fails the exact comparison.
int16_t contentSample(int i)
{
    return (int16_t) ((i * 37) % 2000 - 1000);
}

// A 16-bit mono 44.1 kHz AIFF, written byte by byte (big-endian throughout).
std::vector<uint8_t> aiffBytes(int frames)
{
    std::vector<uint8_t> b;
    auto id = [&](const char* s) { b.insert(b.end(), s, s + 4); };
    auto be = [&](uint32_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            b.push_back((uint8_t) (v >> (8 * i)));
    };
    // Eight bytes hold the SSND offset and block-size fields, then 2 bytes per mono 16-bit frame.
    // For 1000 frames that is 2008 bytes.
    const uint32_t soundBytes = 8 + 2 * (uint32_t) frames;
    id("FORM");
    // The FORM size counts the "AIFF" id (4), the whole COMM chunk (8-byte header plus 18-byte
    // body = 26), the SSND header (8) and its body. For 1000 frames that is 4+26+8+2008 = 2046.
    be(4 + 26 + 8 + soundBytes, 4);
    id("AIFF");
    id("COMM");
    be(18, 4);
    be(1, 2);               // channels
    be((uint32_t) frames, 4);
    be(16, 2);              // bits
    for (uint8_t x : { 0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0 }) // 44100 as an 80-bit float
        b.push_back(x);
    id("SSND");
    be(soundBytes, 4);
    be(0, 4); // offset
    be(0, 4); // block size
    for (int i = 0; i < frames; ++i)
        be((uint16_t) contentSample(i), 2);
    return b;
}

// Writes the content frames through one of the framework's formats.
void writeWithFormat(juce::AudioFormat& format, const std::string& path)
{
    const juce::File file(path);
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    ASSERT_TRUE(stream->openedOk());
    // The writer is created with 44.1 kHz, one channel, 16 bits, no metadata and quality index 0.
    std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(stream.get(), 44100.0, 1, 16, {}, 0));
    ASSERT_NE(writer, nullptr) << path;
    // A JUCE writer that was created takes ownership of its stream, so the stream is released only
    // after the null check. If creation fails, the unique_ptr still deletes the stream.
    stream.release();
    juce::AudioBuffer<float> audio(1, kContentFrames);
    for (int i = 0; i < kContentFrames; ++i)
        audio.setSample(0, i, contentSample(i) / 32768.0f);
    ASSERT_TRUE(writer->writeFromAudioSampleBuffer(audio, 0, kContentFrames));
}
} // namespace

// Users' sample files carry wrong extensions (an AIFF named .wav in a drum
// kit): every format loads by its content, through map and again through the
// saved project, and a file that does not load is named with what it is.
TEST(OrvelTool, SampleFilesAreRecognisedByContentNotByName)
{
    TempDir dir;
    // Every readable file has an extension that belongs to another format: AIFF content named
    // .wav, WAV named .aif, FLAC named .wav and Ogg Vorbis named .aiff.
    writeBytes(dir.file("aiff.wav"), aiffBytes(kContentFrames));
    {
        WavWriter w;
        std::vector<int16_t> frames;
        for (int i = 0; i < kContentFrames; ++i)
            frames.push_back(contentSample(i));
        w.format(1, 1, 44100, 16).data(WavWriter::pcm16(frames)).write(dir.file("wave.aif"));
    }
    juce::FlacAudioFormat flac;
    writeWithFormat(flac, dir.file("flac.wav"));
    juce::OggVorbisAudioFormat vorbis;
    writeWithFormat(vorbis, dir.file("vorbis.aiff"));
    writeBytes(dir.file("junk.wav"), { 'n', 'o', 'p', 'e' });
    auto cut = aiffBytes(kContentFrames);
    // Twenty bytes are the 12-byte FORM header plus the 8-byte COMM header, so the file stops
    // before the channel count.
    cut.resize(20); // inside the COMM chunk
    writeBytes(dir.file("cut.wav"), cut);

    const ToolRun r = orvel(dir, { "map", "p.qv2", "aiff.wav", "wave.aif", "flac.wav", "vorbis.aiff", "junk.wav",
                                   "cut.wav", "gone.wav", "--spread-keys" });
    EXPECT_EQ(r.code, 1) << "three files do not load";
    const struct
    {
        const char* file;
        const char* problem;
    } problems[] = {
        { "junk.wav", "not a WAV, AIFF, FLAC or Ogg Vorbis file" },
        { "cut.wav", "an AIFF file that could not be decoded" },
        { "gone.wav", "no such file" },
    };
    for (const auto& p : problems)
        EXPECT_NE(r.err.find("unable to load sample: " + dir.file(p.file) + ": " + p.problem), std::string::npos)
            << r.err;
    // A file that loads under a wrong extension must not be mentioned on stderr at all.
    EXPECT_EQ(r.err.find("aiff.wav"), std::string::npos) << r.err;

    MInstrument instrument;
    // The saved project is loaded in this process, so the check runs through the engine's readers,
    // not the tool's.
    ASSERT_TRUE(instrument.load(dir.file("p.qv2"))) << instrument.fileError;
    const SampleGroup* group = instrument.groupAt(0);
    // The four zones are the four readable files: AIFF, WAV, FLAC and Vorbis.
    ASSERT_EQ(group->zoneCount(), 4);
    for (int z = 0; z < 4; ++z)
    {
        MSoundFile* source = group->zoneAt(z)->source();
        ASSERT_NE(source, nullptr);
        SCOPED_TRACE(source->path());
        source->reopen();
        EXPECT_EQ(source->sampleRate(), 44100);
        EXPECT_EQ(source->channels(), 1);
        // Vorbis is lossy, so only its length is checked, to within 2 frames, and its samples are
        // not compared.
        const bool lossy = source->path().find("vorbis") != std::string::npos;
        if (lossy)
        {
            EXPECT_NEAR((double) source->frameCount(), kContentFrames, 2.0);
            continue;
        }
        ASSERT_EQ(source->frameCount(), kContentFrames);
        std::vector<int16_t> read(kContentFrames);
        source->seek(0);
        // The lossless formats must return all 1000 frames exactly as contentSample produced them.
        ASSERT_EQ(source->read16(read.data(), kContentFrames), kContentFrames);
        for (int i = 0; i < kContentFrames; ++i)
            ASSERT_EQ(read[(size_t) i], contentSample(i)) << "frame " << i;
    }
}

TEST(OrvelTool, VersionNamesTheEditorVersionAndFileFormat)
{
    TempDir dir;
    const ToolRun r = orvel(dir, { "--version" });
    EXPECT_EQ(r.code, 0);
    // The format number here is the same 21003 that a new project stores as its version.
    EXPECT_EQ(r.out, "orvel 2.10.3 (Orvel Sampler Editor, file format 21003)\n");
    EXPECT_TRUE(r.err.empty());
}
