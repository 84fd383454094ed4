// The SFZ reader: headers and inheritance, #define, #include, comments, values
// with spaces, note names, and the refusal of hostile input.

#include "model/SfzReader.h"
#include "model/sfz/SfzTestFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using namespace sfztest;

namespace
{
// Exercises SfzReader on in-memory text and on files in temporary folders. The tests cover how
// header levels pass opcodes down to regions, how values, comments, #define and #include are read,
// and how note names parse. They also check that limits and path rules stop hostile input with a
// message starting with file:line. value and readText let each test compare opcode strings
// directly, and a missing opcode reads as "(none)". The failure cases use a Limits with a small
// file size and region count.
std::string value(const SfzRegion& r, const std::string& name)
{
    const SfzOpcode* op = r.find(name);
    return op != nullptr ? op->value : "(none)";
}

SfzDocument readText(const std::string& text)
{
    // The temporary folder only supplies the name lib.sfz for source positions. The text itself is
    // parsed from the string. EXPECT rather than ASSERT lets a failed read still hand back
    // whatever was parsed.
    testsupport::TempDir dir;
    SfzReader reader;
    EXPECT_TRUE(reader.readText(text, dir.file("lib.sfz"))) << reader.error();
    return reader.takeDocument();
}
} // namespace

TEST(SfzReaderTest, RegionsInheritFromTheLevelsAboveAndNewHeadersResetTheirLevel)
{
    // Tracing volume: a.wav has -3 of its own, b.wav takes -2 from its group, and c.wav falls back
    // to the global -1 because the second <group> dropped -2.
    const SfzDocument doc = readText("<global> volume=-1 pan=10\n"
                                     "<master> tune=5\n"
                                     "<group> lovel=1 volume=-2\n"
                                     "<region> sample=a.wav volume=-3\n"
                                     "<region> sample=b.wav\n"
                                     "<group> hivel=90\n"
                                     "<region> sample=c.wav\n"
                                     "<master>\n"
                                     "<region> sample=d.wav\n"
                                     "<global>\n"
                                     "<region> sample=e.wav\n");
    ASSERT_EQ(doc.regions.size(), 5u);
    struct Case
    {
        const char* opcode;
        const char* values[5];
    };
    // Each row lists what regions a–e see. The lovel row shows that a new <master> also clears
    // group opcodes. The pan row shows that only a new <global> clears global ones.
    const Case cases[] = {
        { "volume", { "-3", "-2", "-1", "-1", "(none)" } },  // region over group over global
        { "pan", { "10", "10", "10", "10", "(none)" } },      // a new <global> resets everything
        { "tune", { "5", "5", "5", "(none)", "(none)" } },    // a new <master> resets master
        { "lovel", { "1", "1", "(none)", "(none)", "(none)" } }, // a new <group> resets group
        { "hivel", { "(none)", "(none)", "90", "(none)", "(none)" } },
    };
    for (const Case& c : cases)
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(value(doc.regions[i], c.opcode), c.values[i]) << c.opcode << " in region " << i;
    // Regions under one header share its group number; the next header starts another.
    EXPECT_EQ(doc.regions[0].headerGroup, doc.regions[1].headerGroup);
    EXPECT_NE(doc.regions[1].headerGroup, doc.regions[2].headerGroup);
}

TEST(SfzReaderTest, ValuesRunToTheNextOpcodeSoPathsKeepTheirSpaces)
{
    // A value runs until the next name=, a header or a comment, so "Piano C4 soft.wav" keeps its
    // spaces while lokey starts a new opcode. The second line puts <region> right after a value
    // with no space between them.
    const SfzDocument doc = readText("<region> sample=Piano C4 soft.wav lokey=60 hikey=62 // comment\n"
                                     "<region>sample=x/y z.wav key=c4<region> sample=last one.flac\n"
                                     "/* a block comment\n over lines */ <region> sample=after.wav\n");
    ASSERT_EQ(doc.regions.size(), 4u);
    EXPECT_EQ(value(doc.regions[0], "sample"), "Piano C4 soft.wav");
    EXPECT_EQ(value(doc.regions[0], "lokey"), "60");
    EXPECT_EQ(value(doc.regions[0], "hikey"), "62");
    EXPECT_EQ(value(doc.regions[1], "sample"), "x/y z.wav");
    EXPECT_EQ(value(doc.regions[1], "key"), "c4");
    EXPECT_EQ(value(doc.regions[2], "sample"), "last one.flac");
    EXPECT_EQ(value(doc.regions[3], "sample"), "after.wav");
    // Lines stay counted through block comments.
    EXPECT_EQ(doc.regions[3].source.line, 4);
}

TEST(SfzReaderTest, DefinesAreSubstitutedLongestNameFirst)
{
    // $KEYHI shares its prefix with $KEY, so substituting $KEY first would turn hikey into "60HI".
    // $NAME's own value contains $KEY, which is also replaced, giving "Soft 60".
    const SfzDocument doc = readText("#define $KEY 60\n"
                                     "#define $KEYHI 64\n"
                                     "#define $NAME Soft $KEY\n"
                                     "<region> sample=$NAME.wav lokey=$KEY hikey=$KEYHI\n");
    ASSERT_EQ(doc.regions.size(), 1u);
    EXPECT_EQ(value(doc.regions[0], "sample"), "Soft 60.wav");
    EXPECT_EQ(value(doc.regions[0], "lokey"), "60");
    EXPECT_EQ(value(doc.regions[0], "hikey"), "64");
}

TEST(SfzReaderTest, IncludesAreReadRelativeToTheIncludingFile)
{
    testsupport::TempDir dir;
    // keys.sfz is found relative to lib/, and more/b.sfz relative to lib/parts/. So a nested
    // include resolves against the folder of the file that includes it, not the top file's folder.
    writeText(dir.path() / "lib" / "main.sfz", "<control> default_path=samples/\n"
                                               "#define $V -6\n"
                                               "<group> volume=$V\n"
                                               "#include \"parts/keys.sfz\"\n"
                                               "<region> sample=tail.wav\n");
    writeText(dir.path() / "lib" / "parts" / "keys.sfz", "<region> sample=a.wav\n#include \"more/b.sfz\"\n");
    writeText(dir.path() / "lib" / "parts" / "more" / "b.sfz", "<region> sample=b.wav key=$V\n");
    SfzReader reader;
    ASSERT_TRUE(reader.read((dir.path() / "lib" / "main.sfz").string())) << reader.error();
    const SfzDocument& doc = reader.document();
    ASSERT_EQ(doc.regions.size(), 3u);
    EXPECT_EQ(value(doc.regions[0], "sample"), "a.wav");
    EXPECT_EQ(value(doc.regions[0], "volume"), "-6"); // the group opened before the include holds
    EXPECT_EQ(value(doc.regions[1], "key"), "-6");    // defines reach into includes
    // describe gives the file name and a line counted inside b.sfz itself.
    EXPECT_EQ(doc.regions[1].source.describe(), "b.sfz:1");
    EXPECT_EQ(value(doc.regions[2], "sample"), "tail.wav");
    // The default_path set in main.sfz still applies to a region read after the include returns.
    EXPECT_EQ(doc.regions[2].defaultPath, "samples/");
}

TEST(SfzReaderTest, NoteNamesAndNumbers)
{
    // c4 is 60 and c-1 is 0, so Eb2 is 12 × 3 + 3 = 39, f#-1 is 6 and g9 is 127. Letters outside
    // a–g, a missing octave, fractions, words and empty text give no value. So do 1e56 and -1e56,
    // which must not overflow.
    const std::pair<const char*, std::optional<int>> cases[] = {
        { "60", 60 },  { "c4", 60 },   { "C4", 60 },   { "c#4", 61 },  { "db4", 61 },   { "Eb2", 39 },
        { "b3", 59 },  { "f#-1", 6 },  { "c-1", 0 },   { "g9", 127 },  { "bb3", 58 },   { " 72 ", 72 },
        { "h4", {} },  { "c", {} },    { "c#", {} },   { "60.5", {} }, { "sixty", {} }, { "", {} },
        { "1e56", {} }, { "-1e56", {} }, // far beyond any integer type
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(SfzReader::parseKey(text), expected) << "\"" << text << "\"";
}

TEST(SfzReaderTest, HostileInputStopsWithAMessageNamingFileAndLine)
{
    testsupport::TempDir dir;
    const auto lib = dir.path() / "lib";
    writeText(lib / "cycle_a.sfz", "<region> sample=a.wav\n#include \"cycle_b.sfz\"\n");
    writeText(lib / "cycle_b.sfz", "\n#include \"cycle_a.sfz\"\n");
    writeText(lib / "self.sfz", "#include \"self.sfz\"\n");
    writeText(lib / "escape.sfz", "#include \"../outside.sfz\"\n");
    writeText(dir.path() / "outside.sfz", "<region> sample=o.wav\n");
    writeText(lib / "sub" / "escape2.sfz", "#include \"../../outside.sfz\"\n");
    writeText(lib / "escape3.sfz", "#include \"sub/../../outside.sfz\"\n");
    writeText(dir.path() / "elsewhere" / "x.sfz", "<region> sample=x.wav\n");
    std::error_code linkError;
    // Creating a directory link can fail on some systems. linkError then holds the failure and the
    // linked.sfz case is skipped below.
    std::filesystem::create_directory_symlink(dir.path() / "elsewhere", lib / "link", linkError);
    writeText(lib / "linked.sfz", "#include \"link/x.sfz\"\n");
    writeText(lib / "missing.sfz", "<region> sample=a.wav\n#include \"nothere.sfz\"\n");
    writeText(lib / "unquoted.sfz", "#include nothere.sfz\n");
    writeText(lib / "header.sfz", "<region sample=a.wav\n");
    // The length is given explicitly so that \0 is stored rather than ending the string: 21
    // characters of text plus three control bytes.
    writeText(lib / "binary.sfz", std::string("<region> sample=a.wav\0\1\2", 24));
    std::string big = "<region> sample=a.wav\n";
    // Padding goes past 5000 bytes, over the 4096-byte maxFileBytes set below.
    while (big.size() < 5000)
        big += "// padding padding padding padding padding padding\n";
    writeText(lib / "big.sfz", big);
    // Each define doubles the one before it. $A is 16 characters, so $Z would be 16 × 2^25 =
    // 536,870,912. Only the "bomb.sfz:" prefix is checked, not a line.
    std::string bomb = "#define $A xxxxxxxxxxxxxxxx\n";
    for (char c = 'B'; c <= 'Z'; ++c)
        bomb += std::string("#define $") + c + " $" + (char) (c - 1) + "$" + (char) (c - 1) + "\n";
    bomb += "<region> sample=$Z\n";
    writeText(lib / "bomb.sfz", bomb);
    std::string deep;
    // d0 includes d1, and so on up to d29, which includes the unwritten d30. The expected error is
    // the depth limit at d16's include, reached before the missing file matters.
    for (int i = 0; i < 30; ++i)
        writeText(lib / ("d" + std::to_string(i) + ".sfz"), "#include \"d" + std::to_string(i + 1) + ".sfz\"\n");
    writeText(lib / "many.sfz", std::string(20, '\n') + "<region> sample=a.wav\n<region> sample=b.wav\n<region> sample=c.wav\n");

    SfzReader::Limits small;
    small.maxFileBytes = 4096;
    small.maxRegions = 2;
    struct Case
    {
        const char* file;
        const char* where;   // start of the message
        const char* message; // part of it
    };
    const Case cases[] = {
        { "cycle_a.sfz", "cycle_b.sfz:2", "a cycle" },
        { "self.sfz", "self.sfz:1", "a cycle" },
        { "escape.sfz", "escape.sfz:1", "outside the library's folder" },
        { "sub/escape2.sfz", "escape2.sfz:1", "outside the library's folder" },
        { "escape3.sfz", "escape3.sfz:1", "outside the library's folder" },
        { "linked.sfz", "linked.sfz:1", "outside the library's folder" }, // a link inside leads out
        { "missing.sfz", "missing.sfz:2", "cannot open" },
        { "unquoted.sfz", "unquoted.sfz:1", "double quotes" },
        { "header.sfz", "header.sfz:1", "not closed" },
        { "binary.sfz", "binary.sfz:0", "not a text file" },
        { "big.sfz", "big.sfz:0", "too large" },
        { "bomb.sfz", "bomb.sfz:", "too long" },
        { "d0.sfz", "d16.sfz:1", "nested too deeply" },
        { "many.sfz", "many.sfz:23", "too many regions" },
    };
    for (const Case& c : cases)
    {
        if (linkError && std::string(c.file) == "linked.sfz")
            continue;
        SfzReader reader(small);
        EXPECT_FALSE(reader.read((lib / c.file).string())) << c.file;
        // rfind(where, 0) == 0 means the message starts with where.
        EXPECT_EQ(reader.error().rfind(c.where, 0), 0u) << c.file << ": " << reader.error();
        EXPECT_NE(reader.error().find(c.message), std::string::npos) << c.file << ": " << reader.error();
    }
    // What was read before the stop stays available for a partial import.
    SfzReader reader(small);
    // The result is ignored. The read stops at the third region, yet the first two stay in the
    // document.
    reader.read((lib / "many.sfz").string());
    EXPECT_EQ(reader.document().regions.size(), 2u);
}

TEST(SfzReaderTest, AnAbsoluteIncludeMayLeaveTheLibrary)
{
    testsupport::TempDir dir;
    writeText(dir.path() / "shared" / "common.sfz", "<region> sample=common.wav\n");
    // Unlike the relative escapes refused above, an absolute path to a folder beside lib is
    // accepted.
    writeText(dir.path() / "lib" / "main.sfz",
              "#include \"" + (dir.path() / "shared" / "common.sfz").string() + "\"\n");
    SfzReader reader;
    ASSERT_TRUE(reader.read((dir.path() / "lib" / "main.sfz").string())) << reader.error();
    ASSERT_EQ(reader.document().regions.size(), 1u);
}

TEST(SfzReaderTest, UnknownHeadersAndStrayTextAreNotedNotFatal)
{
    // lokey=1 comes before any header, <curve> and <effect> are unknown headers, and "garbage" is
    // stray text inside a region. None of them stops the read, and v000 under <curve> does not
    // reach the region.
    const SfzDocument doc = readText("lokey=1\n<curve> v000=0\n<region> garbage sample=a.wav lokey=2\n<effect> type=x\n");
    ASSERT_EQ(doc.regions.size(), 1u);
    EXPECT_EQ(value(doc.regions[0], "lokey"), "2");
    EXPECT_EQ(value(doc.regions[0], "v000"), "(none)");
    ASSERT_EQ(doc.notes.size(), 4u);
    EXPECT_NE(doc.notes[0].text.find("before any header"), std::string::npos);
    EXPECT_NE(doc.notes[1].text.find("<curve>"), std::string::npos);
    EXPECT_EQ(doc.notes[1].source.line, 2);
    EXPECT_NE(doc.notes[3].text.find("<effect>"), std::string::npos);
}
