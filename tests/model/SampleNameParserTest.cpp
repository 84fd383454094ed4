// Reading notes, velocity layers and round robins from folders of file names.

#include "model/SampleNameParser.h"

#include <gtest/gtest.h>

namespace
{
// Stands for an empty optional; no expected value in these tables is negative, so it cannot clash.
constexpr int kNone = -1;

struct Expected
{
    int note, velocity, roundRobin;
};

// The names are parsed together as one folder, because whether a token counts depends on what the
// other files share.
struct FolderCase
{
    const char* what;
    OctaveConvention octaves;
    std::vector<std::string> names;
    std::vector<Expected> expected;
};

int orNone(const std::optional<int>& v) { return v ? *v : kNone; }

// With C3, middle C (60) is C3, so note = (octave + 2) × 12 + pitch class; A4 gives 6 × 12 + 9 =
// 81. With C4 the offset is 1, so A4 gives 69. Under C3, Eb-1 gives 1 × 12 + 3 = 15 and F#-2 gives
// 6.
constexpr auto C3 = OctaveConvention::middleCIsC3;
constexpr auto C4 = OctaveConvention::middleCIsC4;

// Dynamics in order: ppp 1, pp 2, p 3, mp 4, mf 5, f 6, ff 7, fff 8.
const FolderCase kFolders[] = {
    { "underscores, dynamics and rr", C3,
      { "Violin_A4_ff_rr1.wav", "Violin_A4_ff_rr2.wav", "Violin_C#3_pp_rr1.wav", "Violin_C#3_mf_rr2.wav" },
      { { 81, 7, 1 }, { 81, 7, 2 }, { 61, 2, 1 }, { 61, 5, 2 } } },
    { "the same names, middle C called C4", C4,
      { "Violin_A4_ff_rr1.wav", "Violin_C#3_pp_rr1.wav" }, { { 69, 7, kNone }, { 49, 2, kNone } } },
    { "hyphens, v-numbers and a negative octave", C3,
      { "bass-C#2-v3.flac", "bass-C#2-v1.flac", "bass-Eb-1-v2.flac", "bass-F#-2-v1.flac" },
      { { 49, 3, kNone }, { 49, 1, kNone }, { 15, 2, kNone }, { 6, 1, kNone } } },
    { "MIDI numbers then velocity numbers", C3,
      { "piano_060_080.wav", "piano_060_127.wav", "piano_072_080.wav" },
      { { 60, 80, kNone }, { 60, 127, kNone }, { 72, 80, kNone } } },
    { "a plain number after a note name is its velocity", C3,
      { "Str_C3_1.wav", "Str_C3_2.wav", "Str_D3_1.wav" }, { { 60, 1, kNone }, { 60, 2, kNone }, { 62, 1, kNone } } },
    { "a number before the note is a take number, not a velocity", C3,
      { "01_Piano_C3_v1.wav", "02_Piano_C3_v2.wav", "03_Piano_D3.wav" },
      { { 60, 1, kNone }, { 60, 2, kNone }, { 62, kNone, kNone } } },
    { "take numbers before the note, layers after it", C3,
      { "01 Harp C3 40.wav", "02 Harp C3 90.wav", "03 Harp E3 40.wav" }, { { 60, 40, kNone }, { 60, 90, kNone }, { 64, 40, kNone } } },
    { "drum names numbered by note", C3, { "Kick_036.wav", "Snare_038.wav", "HiHat_042.wav" },
      { { 36, kNone, kNone }, { 38, kNone, kNone }, { 42, kNone, kNone } } },
    { "flats, sharps spelled s, lower case and enharmonics", C3,
      { "Horn Bb3.aif", "Horn B3.aif", "Horn b3.aif", "Horn Fs2.aif", "Horn db4.aif", "Horn Cb3.aif" },
      { { 70, kNone, kNone }, { 71, kNone, kNone }, { 71, kNone, kNone }, { 54, kNone, kNone }, { 73, kNone, kNone },
        { 59, kNone, kNone } } },
    { "tokens glued together, seq for round robin, any case", C3,
      { "Flute_A4ff_seq2.wav", "Flute_B4MF_SEQ1.wav", "Flute_C5p_seq1.wav" },
      { { 81, 7, 2 }, { 83, 5, 1 }, { 84, 3, 1 } } },
    { "a marking all files share belongs to the product name", C3,
      { "Pad_V2_C3_mf.wav", "Pad_V2_D3_mf.wav", "Pad_V2_E3_ff.wav" }, { { 60, 5, kNone }, { 62, 5, kNone }, { 64, 7, kNone } } },
    { "a number all files share is no note; words like Bass, Pad, Piano are words", C3,
      { "Kit 2 Bass Drum.wav", "Kit 2 Snare.wav", "Kit 2 Pad.wav" }, { { kNone, kNone, kNone }, { kNone, kNone, kNone }, { kNone, kNone, kNone } } },
    { "a single file's number is its note", C3, { "piano_60.wav" }, { { 60, kNone, kNone } } },
    { "numbers that only count the takes are no notes", C3, { "Kick 1.wav", "Kick 2.wav", "Kick 3.wav" },
      { { kNone, kNone, kNone }, { kNone, kNone, kNone }, { kNone, kNone, kNone } } },
    { "but three digits are a note number even from 000", C3, { "Fx_000.wav", "Fx_001.wav" },
      { { 0, kNone, kNone }, { 1, kNone, kNone } } },
    { "numbers out of MIDI range (years, rates) are passed over", C3,
      { "Rhodes_2019_44100_060_v1.wav", "Rhodes_2019_44100_062_v2.wav" }, { { 60, 1, kNone }, { 62, 2, kNone } } },
    { "one note for every round robin; folders in the path are ignored", C3,
      { "/lib/E3_Kit/Snare_C1_rr1.wav", "/lib/E3_Kit/Snare_C1_rr2.wav", "C:\\lib\\G2\\Snare_C1_rr3.wav" },
      { { 36, kNone, 1 }, { 36, kNone, 2 }, { 36, kNone, 3 } } },
    { "the varying note wins over a shared one", C3,
      { "Synth_A1_C3.wav", "Synth_A1_G3.wav" }, { { 60, kNone, kNone }, { 67, kNone, kNone } } },
    { "notes beyond 0..127 in this convention are none", C3,
      { "x_G9.wav", "x_C-2.wav", "x_A10.wav", "x_A440.wav" },
      { { kNone, kNone, kNone }, { 0, kNone, kNone }, { kNone, kNone, kNone }, { kNone, kNone, kNone } } },
    { "G9 is the top note when middle C is C4", C4, { "x_G9.wav", "x_C-1.wav" }, { { 127, kNone, kNone }, { 0, kNone, kNone } } },
    { "a long run of markings that ends in a word is a word (and quick to tell)", C3,
      { std::string(300, 'p') + "x_C3.wav", std::string(300, 'f') + "_D3.wav" }, { { 60, kNone, kNone }, { 62, kNone, kNone } } },
    { "files without a token keep the others' reading", C3,
      { "Gtr_E2_v1.wav", "Gtr_E2_v2.wav", "Gtr_release.wav" }, { { 52, 1, kNone }, { 52, 2, kNone }, { kNone, kNone, kNone } } },
};
} // namespace

// A fresh parser is used for each folder, and it must return one reading per name in input order.
// A reading of kNone means the optional is empty.
TEST(SampleNameParser, FoldersInSeveralNamingStyles)
{
    for (const FolderCase& c : kFolders)
    {
        SCOPED_TRACE(c.what);
        const auto infos = SampleNameParser(c.octaves).parseFolder(c.names);
        ASSERT_EQ(infos.size(), c.expected.size());
        for (size_t i = 0; i < infos.size(); ++i)
        {
            SCOPED_TRACE(c.names[i]);
            EXPECT_EQ(orNone(infos[i].note), c.expected[i].note);
            EXPECT_EQ(orNone(infos[i].velocityValue), c.expected[i].velocity);
            EXPECT_EQ(orNone(infos[i].roundRobin), c.expected[i].roundRobin);
        }
    }
}

TEST(SampleNameParser, ReportsTheTokensThatDecided)
{
    // Tokens are reported as they appear in the name, keeping case, the octave sign and the
    // prefixes v and rr. An empty folder gives an empty result.
    const auto infos = SampleNameParser().parseFolder({ "bass-Eb-1-v2_rr3.wav", "bass-C#2-v1_rr1.wav" });
    EXPECT_EQ(infos[0].noteToken, "Eb-1");
    EXPECT_EQ(infos[0].velocityToken, "v2");
    EXPECT_EQ(infos[0].roundRobinToken, "rr3");
    EXPECT_TRUE(SampleNameParser().parseFolder({}).empty());
}

// noteFromToken and noteName must be inverses for each listed token in its convention; A#4 under
// C3 gives 6 × 12 + 10 = 82. Tokens are rejected when the letter is not a note (H), the octave is
// missing, the digit comes first, the octave is 10, or the token is empty.
TEST(SampleNameParser, NoteNamesBothWays)
{
    const struct
    {
        OctaveConvention octaves;
        const char* token;
        int note;
    } cases[] = { { C3, "C3", 60 }, { C4, "C4", 60 }, { C3, "C-2", 0 }, { C4, "C-1", 0 }, { C3, "G8", 127 },
                  { C4, "G9", 127 }, { C3, "A#4", 82 }, { C4, "A4", 69 } };
    for (const auto& c : cases)
    {
        const SampleNameParser parser(c.octaves);
        EXPECT_EQ(parser.noteFromToken(c.token), c.note) << c.token;
        EXPECT_EQ(parser.noteName(c.note), c.token);
    }
    for (const char* notANote : { "H3", "C", "Cb", "C#", "C10", "3C", "" })
        EXPECT_FALSE(SampleNameParser().noteFromToken(notANote)) << notANote;
    // Dynamic markings are read without regard to case, and any run longer than fff is not a
    // level.
    EXPECT_EQ(SampleNameParser::dynamicLevel("FFF"), 8);
    EXPECT_FALSE(SampleNameParser::dynamicLevel("ffff"));
}
