// orvel map --auto: folders of samples placed by their names and sounds.

#include "support/TestSupport.h"
#include "support/ToneMaker.h"
#include "support/WavWriter.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>


using namespace testsupport;

namespace
{
struct ToolRun
{
    int code;
    std::string out;
    std::string err;
};

// Runs the tool with dir as its working directory, so that folders and projects are named relative
// to it; environment adds variables for that run only.
ToolRun orvel(const TempDir& dir, const std::vector<std::string>& args,
            const std::vector<std::pair<std::string, std::string>>& environment = {})
{
    const ProgramOutput r = runProgram(ORVEL_TOOL_PATH, args, dir.path(), environment);
    return { r.code, r.out, r.err };
}

// A parse failure is reported as a non-fatal test failure that shows the text, and the test then
// carries on with whatever was parsed.
juce::var parse(const std::string& json)
{
    juce::var parsed;
    EXPECT_TRUE(juce::JSON::parse(juce::String::fromUTF8(json.c_str()), parsed).wasOk()) << json;
    return parsed;
}

// The defaulted == compares every field, so whole zone lists can be compared, and operator<< below
// makes a failed comparison readable.
struct Zone
{
    std::string file;
    int keyLow, keyHigh, velLow, velHigh, root;
    bool operator==(const Zone&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Zone& z)
{
    return o << z.file << " keys " << z.keyLow << "-" << z.keyHigh << " vels " << z.velLow << "-" << z.velHigh << " root "
             << z.root;
}

// Keeps the part after the last slash or backslash, so that paths from either platform compare by
// file name alone.
std::string fileNameOf(const juce::String& path)
{
    return path.fromLastOccurrenceOf("/", false, false).fromLastOccurrenceOf("\\", false, false).toStdString();
}

// The zones of the dry run's JSON, in the order they would be added.
std::vector<Zone> plannedZones(const juce::var& plan)
{
    std::vector<Zone> out;
    // Dry-run zones hold the key, velocity and root fields at the top level, while info nests them
    // under params (see savedZones).
    for (const auto& z : *plan["zones"].getArray())
        out.push_back({ fileNameOf(z["path"].toString()), z["keyLow"], z["keyHigh"], z["velLow"], z["velHigh"], z["rootNote"] });
    return out;
}

// The zones of a project's group as "orvel info" lists them.
std::vector<Zone> savedZones(const juce::var& group)
{
    std::vector<Zone> out;
    for (const auto& z : *group["zones"].getArray())
    {
        const juce::var& p = z["params"];
        out.push_back({ fileNameOf(z["path"].toString()), p["keyLow"], p["keyHigh"], p["velLow"], p["velHigh"], p["rootNote"] });
    }
    return out;
}

// The file has 100 frames of a ramp, with no sampler chunk and no tone, so only its name can place
// it.
void writeShortWav(const std::string& path)
{
    WavWriter().format(1, 1, 44100, 16).data(WavWriter::pcm16(rampFrames(100))).write(path);
}

// The overlap field is the value expected in the params of the group that the style's files are
// mapped into.
struct Style
{
    const char* folder;
    std::vector<std::string> files; // written in this (unsorted) order
    std::vector<Zone> expected;     // in the order the zones are added
    int overlap;
};

// 24 files, 8 in each of three naming styles, middle C called C3.
std::vector<Style> threeStyles()
{
    // Keys split halfway between neighbouring roots, with the lower zone keeping the middle key:
    // bass roots 49 and 53 give 0-51 and 52-55, and piano 48 and 60 give 0-54 and 55-66. The
    // lowest zone reaches down to 0 and the highest up to 127. Two velocity names split at 63/64,
    // and rr1/rr2 files share keys and velocities, which is why only violin expects overlap 1.
    return {
        { "violin",
          { "Violin_G3_ff_rr2.wav", "Violin_C3_pp_rr1.wav", "Violin_G3_pp_rr1.wav", "Violin_C3_ff_rr2.wav",
            "Violin_C3_pp_rr2.wav", "Violin_G3_ff_rr1.wav", "Violin_C3_ff_rr1.wav", "Violin_G3_pp_rr2.wav" },
          { { "Violin_C3_pp_rr1.wav", 0, 63, 0, 63, 60 }, { "Violin_C3_pp_rr2.wav", 0, 63, 0, 63, 60 },
            { "Violin_C3_ff_rr1.wav", 0, 63, 64, 127, 60 }, { "Violin_C3_ff_rr2.wav", 0, 63, 64, 127, 60 },
            { "Violin_G3_pp_rr1.wav", 64, 127, 0, 63, 67 }, { "Violin_G3_pp_rr2.wav", 64, 127, 0, 63, 67 },
            { "Violin_G3_ff_rr1.wav", 64, 127, 64, 127, 67 }, { "Violin_G3_ff_rr2.wav", 64, 127, 64, 127, 67 } },
          1 },
        { "bass",
          { "bass-C#2-v1.wav", "bass-C#2-v2.wav", "bass-F2-v1.wav", "bass-F2-v2.wav", "bass-A2-v1.wav", "bass-A2-v2.wav",
            "bass-C#3-v1.wav", "bass-C#3-v2.wav" },
          { { "bass-C#2-v1.wav", 0, 51, 0, 63, 49 }, { "bass-C#2-v2.wav", 0, 51, 64, 127, 49 },
            { "bass-F2-v1.wav", 52, 55, 0, 63, 53 }, { "bass-F2-v2.wav", 52, 55, 64, 127, 53 },
            { "bass-A2-v1.wav", 56, 59, 0, 63, 57 }, { "bass-A2-v2.wav", 56, 59, 64, 127, 57 },
            { "bass-C#3-v1.wav", 60, 127, 0, 63, 61 }, { "bass-C#3-v2.wav", 60, 127, 64, 127, 61 } },
          0 },
        { "piano",
          { "piano_084_127.wav", "piano_048_064.wav", "piano_048_127.wav", "piano_060_064.wav", "piano_060_127.wav",
            "piano_072_064.wav", "piano_072_127.wav", "piano_084_064.wav" },
          { { "piano_048_064.wav", 0, 54, 0, 63, 48 }, { "piano_048_127.wav", 0, 54, 64, 127, 48 },
            { "piano_060_064.wav", 55, 66, 0, 63, 60 }, { "piano_060_127.wav", 55, 66, 64, 127, 60 },
            { "piano_072_064.wav", 67, 78, 0, 63, 72 }, { "piano_072_127.wav", 67, 78, 64, 127, 72 },
            { "piano_084_064.wav", 79, 127, 0, 63, 84 }, { "piano_084_127.wav", 79, 127, 64, 127, 84 } },
          0 },
    };
}
} // namespace

TEST(MapAutoCommand, TwentyFourFilesInThreeNamingStyles)
{
    TempDir dir;
    const auto styles = threeStyles();
    for (const Style& style : styles)
    {
        // Every file is written in the unsorted order listed, so the expected order has to come
        // from the tool's own sorting.
        std::filesystem::create_directories(dir.path() / style.folder);
        for (const std::string& file : style.files)
            writeShortWav(dir.file(std::string(style.folder) + "/" + file));
    }

    for (const Style& style : styles)
    {
        SCOPED_TRACE(style.folder);
        // The dry run names every decision and writes nothing.
        const ToolRun dry = orvel(dir, { "map", "p.qv2", style.folder, "--auto", "--dry-run" });
        ASSERT_EQ(dry.code, 0) << dry.err;
        const juce::var plan = parse(dry.out);
        EXPECT_EQ(plannedZones(plan), style.expected);
        EXPECT_EQ(plan["unplaced"].size(), 0);
        EXPECT_EQ(plan["velocityLayers"], juce::var(2));
        for (const auto& z : *plan["zones"].getArray())
            EXPECT_EQ(z["decidedBy"].toString(), "name");
        EXPECT_FALSE(std::filesystem::exists(dir.file("p.qv2")));

        // Each style into a group of its own.
        const ToolRun real = orvel(dir, { "map", "project.qv2", style.folder, "--auto", "--group", style.folder });
        ASSERT_EQ(real.code, 0) << real.err;
        EXPECT_EQ(parse(real.out)["zones"].size(), 8) << "the same JSON is printed";
    }

    const ToolRun info = orvel(dir, { "info", "project.qv2" });
    ASSERT_EQ(info.code, 0) << info.err;
    const juce::var project = parse(info.out);
    for (const Style& style : styles)
    {
        SCOPED_TRACE(style.folder);
        const juce::var* group = nullptr;
        // Groups are found by name, since the project also holds its default group.
        for (const auto& g : *project["groups"].getArray())
            if (g["name"].toString() == style.folder)
                group = &g;
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(savedZones(*group), style.expected);
        EXPECT_EQ((int) (*group)["params"]["overlap"], style.overlap) << "round robins take turns";
    }

    // Into a group that holds zones already, the round robins get their own.
    const ToolRun again = orvel(dir, { "map", "project.qv2", "violin", "--auto", "--group", "piano" });
    ASSERT_EQ(again.code, 0) << again.err;
    const juce::var after = parse(orvel(dir, { "info", "project.qv2" }).out);
    ASSERT_EQ(after["groups"].size(), 5) << "Default Group, violin, bass, piano and the new one";
    EXPECT_EQ(after["groups"][4]["name"].toString(), "piano Round Robin");
    EXPECT_EQ(savedZones(after["groups"][4]), styles[0].expected);
    EXPECT_EQ((int) after["groups"][4]["params"]["overlap"], 1);
    EXPECT_EQ((int) after["groups"][3]["params"]["overlap"], 0);
    EXPECT_EQ(after["groups"][3]["zones"].size(), 8);

    // The other octave convention moves every named note down an octave.
    const ToolRun c4 = orvel(dir, { "map", "p.qv2", "violin", "--auto", "--dry-run", "--octave", "C4" });
    ASSERT_EQ(c4.code, 0) << c4.err;
    const juce::var plan = parse(c4.out);
    EXPECT_EQ(plan["octaves"].toString(), "C4=60");
    EXPECT_EQ(plan["zones"][0]["rootNote"], juce::var(48));
    EXPECT_EQ(plan["zones"][0]["note"].toString(), "C3");
    EXPECT_EQ(plan["zones"][0]["tokens"]["velocity"].toString(), "pp");
    EXPECT_EQ(plan["zones"][1]["tokens"]["roundRobin"].toString(), "rr2");
}

TEST(MapAutoCommand, PitchSamplerChunkAndManualValuesForTheRest)
{
    TempDir dir;
    Tone tone;
    tone.frequency = 220.0; // A2 = 57
    tone.partials = { 1.0, 0.5, 0.3 };
    tone.write(dir.file("tone.wav"));
    // The data is only a ramp, so the sampler chunk's unity note 40 is the one thing that can give
    // this file a root.
    WavWriter().format(1, 1, 44100, 16).data(WavWriter::pcm16(rampFrames(1000))).sampler(40).write(dir.file("chunk.wav"));
    std::vector<int16_t> pcm;
    // One second of noise is written twice under two names that hold no note, so nothing can place
    // either file.
    for (float f : whiteNoise(44100))
        pcm.push_back((int16_t) (f * 30000.0f));
    WavWriter().format(1, 1, 44100, 16).data(WavWriter::pcm16(pcm)).write(dir.file("noise1.wav"));
    WavWriter().format(1, 1, 44100, 16).data(WavWriter::pcm16(pcm)).write(dir.file("noise2.wav"));

    // The two unpitched files share the manual keys as an import of just them would.
    ToolRun r = orvel(dir, { "map", "p.qv2", "tone.wav", "noise1.wav", "chunk.wav", "noise2.wav", "--auto", "--keys",
                             "36-47", "--spread-keys" },
                      { { "ORVEL_PROGRESS", "1" } });
    // With ORVEL_PROGRESS set to 1 for this run, the tool reports the files it reads on standard
    // error.
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("reading 4 of 4"), std::string::npos) << "progress of the files read: " << r.err;
    const juce::var plan = parse(r.out);
    // The placed files come first in root order: chunk (root 40) gets 36-48 and tone (root 57)
    // gets 49-57, split halfway between the roots. The two noise files then share the --keys range
    // 36-47 in halves, 36-41 and 42-47, and they still count as unplaced.
    EXPECT_EQ(plannedZones(plan), std::vector<Zone>({ { "chunk.wav", 36, 48, 0, 127, 40 }, { "tone.wav", 49, 57, 0, 127, 57 },
                                                      { "noise1.wav", 36, 41, 0, 127, 38 },
                                                      { "noise2.wav", 42, 47, 0, 127, 44 } }));
    EXPECT_EQ(plan["zones"][0]["decidedBy"].toString(), "sampler chunk");
    EXPECT_EQ(plan["zones"][1]["decidedBy"].toString(), "pitch");
    EXPECT_NEAR((double) plan["zones"][1]["frequency"], 220.0, 0.5);
    EXPECT_GT((double) plan["zones"][1]["confidence"], 0.8);
    EXPECT_EQ(plan["zones"][2]["decidedBy"].toString(), "manual");
    EXPECT_EQ(plan["unplaced"].size(), 2);
    const ToolRun info = orvel(dir, { "info", "p.qv2" });
    // Without --dry-run the plan is saved, and the first group's zones read back equal to the
    // planned ones.
    EXPECT_EQ(savedZones(parse(info.out)["groups"][0]), plannedZones(plan));

    // --no-pitch leaves the tone to the manual values too.
    r = orvel(dir, { "map", "q.qv2", "tone.wav", "--auto", "--dry-run", "--no-pitch", "--notes-alone" });
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(parse(r.out)["zones"][0]["decidedBy"].toString(), "manual");
}

TEST(MapAutoCommand, BadOptionsAndUnreadableFiles)
{
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "empty");
    writeShortWav(dir.file("Pad_C3.wav"));
    writeBytes(dir.file("Pad_D3.wav"), { 'n', 'o' });

    // C5 is refused as an octave convention with status 64, while the default C3 and C4 are
    // accepted.
    EXPECT_EQ(orvel(dir, { "map", "p.qv2", "Pad_C3.wav", "--auto", "--octave", "C5" }).code, 64);
    EXPECT_EQ(orvel(dir, { "map", "p.qv2", "Pad_C3.wav", "--dry-run" }).code, 64) << "--dry-run needs --auto";
    // A folder with no audio files gives status 1, the same status as a file that cannot be read,
    // rather than 64.
    const ToolRun empty = orvel(dir, { "map", "p.qv2", "empty", "--auto" });
    EXPECT_EQ(empty.code, 1);
    EXPECT_NE(empty.err.find("no audio files"), std::string::npos) << empty.err;

    // A file the name places but nobody can read is listed, reported and
    // skipped, and takes no keys from its neighbour.
    const ToolRun r = orvel(dir, { "map", "p.qv2", "Pad_C3.wav", "Pad_D3.wav", "--auto" });
    // The status is 1 and the file is listed as unreadable rather than unplaced, yet the project
    // is still written with the readable zone.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("unable to load sample: " + dir.file("Pad_D3.wav")), std::string::npos) << r.err;
    const juce::var plan = parse(r.out);
    ASSERT_EQ(plan["unreadable"].size(), 1);
    EXPECT_EQ(plan["unreadable"][0].toString().toStdString(), dir.file("Pad_D3.wav"));
    EXPECT_EQ(plan["unplaced"].size(), 0);
    const juce::var project = parse(orvel(dir, { "info", "p.qv2" }).out);
    EXPECT_EQ(savedZones(project["groups"][0]), std::vector<Zone>({ { "Pad_C3.wav", 0, 127, 0, 127, 60 } }));
}
