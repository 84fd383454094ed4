// orvel layout: export, import and info, run as a separate program.

#include "model/MInstrument.h"
#include "support/TestSupport.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>


using namespace testsupport;

namespace
{
struct ToolResult
{
    int code;
    std::string out;
    std::string err;
};

// Reads the whole file as bytes; an absent file gives an empty string.
std::string contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes the string as bytes, embedded zero bytes included, replacing any earlier file.
void put(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

ToolResult layoutTool(const TempDir& dir, const std::vector<std::string>& args)
{
    // Every call is a layout subcommand run with dir as its working directory, so the tests can
    // pass bare file names such as p.qv2.
    std::vector<std::string> arguments { "layout" };
    arguments.insert(arguments.end(), args.begin(), args.end());
    const ProgramOutput r = runProgram(ORVEL_TOOL_PATH, arguments, dir.path());
    return { r.code, r.out, r.err };
}

std::string newProject(const TempDir& dir, const std::string& name)
{
    MInstrument instrument;
    // These fields get values so that the import test can check that importing changes only the
    // layout text.
    instrument.name = "Layout test";
    instrument.backgroundFileName = "skin.png";
    instrument.backgroundImage = { 1, 2, 3, 4, 5 };
    const std::string path = dir.file(name);
    EXPECT_TRUE(instrument.save(path, false)) << instrument.fileError;
    return path;
}

// The header of a PNG claiming the size, base-64 as the framework writes it.
std::string pngElement(int id, uint32_t width, uint32_t height)
{
    // Width and height follow the IHDR name, most significant byte first, and no pixel data
    // follows; only the size can be read from these bytes.
    const uint8_t bytes[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                              (uint8_t) (width >> 24), (uint8_t) (width >> 16), (uint8_t) (width >> 8),
                              (uint8_t) width, (uint8_t) (height >> 24), (uint8_t) (height >> 16),
                              (uint8_t) (height >> 8), (uint8_t) height, 8, 6, 0, 0, 0 };
    const std::string name = std::to_string(id);
    // The element is named after the id: pngElement(-7, ...) gives <-7 2x="1">...</-7>.
    return "<" + name + " 2x=\"1\">" + juce::MemoryBlock(bytes, sizeof(bytes)).toBase64Encoding().toStdString()
           + "</" + name + ">";
}

// The CRLF line ends and the exact spacing are part of what the import test expects back byte for
// byte.
const std::string kLayout = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                            "<player width=\"640\" height=\"300\" 2x=\"0\" website=\"https://example.org\">\r\n"
                            "  <images>" + pngElement(-7, 200, 12000) + "</images>\r\n"
                            "  <knob x=\"10\" y=\"20\" width=\"40\" height=\"40\" 2=\"101\" 9=\"6\" 1=\"-7\" 11=\"60\"/>\r\n"
                            "  <keyboard x=\"0\" y=\"200\" width=\"640\" height=\"100\" 2=\"3\" 4=\"36,95\"/>\r\n"
                            "  <vu x=\"300\" y=\"20\" 2=\"33\"/>\r\n"
                            "</player>\r\n";
} // namespace

TEST(LayoutCommand, ExportOfANewInstrumentIsTheDefaultLayout)
{
    TempDir dir;
    newProject(dir, "new.qv2");
    const ToolResult r = layoutTool(dir, { "export", "new.qv2", "out.xml" });
    ASSERT_EQ(r.code, 0) << r.err;
    // Export writes the layout text followed by one zero byte.
    EXPECT_EQ(contentOf(dir.file("out.xml")), std::string(MInstrument::defaultLayoutXml()) + std::string(1, '\0'));
}

TEST(LayoutCommand, ImportThenExportGivesBackTheText)
{
    TempDir dir;
    const std::string project = newProject(dir, "p.qv2");
    const std::string before = contentOf(project);
    // Import stops at the first zero byte, so the trailing text must not reach the project.
    put(dir.file("in.xml"), kLayout + std::string(1, '\0') + "ignored after the zero byte");
    const ToolResult imported = layoutTool(dir, { "import", "in.xml", "p.qv2" });
    ASSERT_EQ(imported.code, 0) << imported.err;

    MInstrument instrument;
    ASSERT_TRUE(instrument.load(project)) << instrument.fileError;
    EXPECT_EQ(instrument.layoutXml, kLayout);
    EXPECT_EQ(instrument.name, "Layout test");
    EXPECT_EQ(instrument.backgroundImage, std::vector<uint8_t>({ 1, 2, 3, 4, 5 }));
    // Only the layout text changed.
    const std::string after = contentOf(project);
    const std::string defaultText = MInstrument::defaultLayoutXml();
    // This finds the default layout in the saved bytes. The bytes before it and after it must
    // match once import has swapped kLayout in, which shows that nothing else was rewritten.
    const size_t at = before.find(defaultText);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(after.substr(0, at), before.substr(0, at));
    EXPECT_EQ(after.substr(at + kLayout.size()), before.substr(at + defaultText.size()));

    ASSERT_EQ(layoutTool(dir, { "export", "p.qv2", "out.xml" }).code, 0);
    EXPECT_EQ(contentOf(dir.file("out.xml")), kLayout + std::string(1, '\0'));
}

TEST(LayoutCommand, RefusedLayoutLeavesTheProjectUnchanged)
{
    TempDir dir;
    const std::string project = newProject(dir, "p.qv2");
    const std::string before = contentOf(project);
    // These cover a text declaring an entity, an image element whose text is not a PNG header, a
    // PNG header claiming 1000000 by 1000000, a lone 0xff byte, another root element and non-XML
    // text. Each must give status 2 and leave the project byte for byte as it was.
    const std::string refused[] = {
        "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY a \"aaaa\">]><player><label 8=\"&a;\"/></player>",
        "<player><images><1>-1.AAAA</1></images></player>",
        "<player><images>" + pngElement(1, 1000000, 1000000) + "</images><fader 1=\"1\"/></player>",
        "<player><label 8=\"\xff\"/></player>",
        "<instrument/>",
        "not xml at all",
    };
    for (const std::string& text : refused)
    {
        put(dir.file("bad.xml"), text);
        const ToolResult r = layoutTool(dir, { "import", "bad.xml", "p.qv2" });
        EXPECT_EQ(r.code, 2) << text;
        EXPECT_NE(r.err.find("the project is unchanged"), std::string::npos) << r.err;
        EXPECT_EQ(contentOf(project), before);
    }
    put(dir.file("good.xml"), kLayout);
    // A missing input file or project gives status 1, while a missing argument or an unknown
    // subcommand gives 64.
    EXPECT_EQ(layoutTool(dir, { "import", "good.xml", "missing.qv2" }).code, 1);
    EXPECT_EQ(layoutTool(dir, { "import", "missing.xml", "p.qv2" }).code, 1);
    EXPECT_EQ(layoutTool(dir, { "import", "good.xml" }).code, 64);
    EXPECT_EQ(layoutTool(dir, { "frobnicate" }).code, 64);
    // An exported instrument is not a project.
    MInstrument instrument;
    // This is saved with the export flag set, and importing into that file gives status 2.
    ASSERT_TRUE(instrument.save(dir.file("e.qve"), true));
    EXPECT_EQ(layoutTool(dir, { "import", "good.xml", "e.qve" }).code, 2);
}

TEST(LayoutCommand, InfoShowsHowTheLayoutReads)
{
    TempDir dir;
    put(dir.file("l.xml"), kLayout);
    const ToolResult r = layoutTool(dir, { "info", "l.xml" });
    ASSERT_EQ(r.code, 0) << r.err;
    juce::var json;
    // info prints JSON on standard output, which is parsed here so that single values can be
    // checked.
    ASSERT_TRUE(juce::JSON::parse(juce::String::fromUTF8(r.out.c_str()), json).wasOk()) << r.out;
    EXPECT_EQ((int) json["player"]["width"], 640);
    EXPECT_EQ(json["player"]["website"].toString(), "https://example.org");
    const juce::var image = json["images"][0];
    // The id and the size come back from the header written by pngElement(-7, 200, 12000).
    EXPECT_EQ((int) image["id"], -7);
    EXPECT_EQ((int) image["width"], 200);
    EXPECT_EQ((int) image["height"], 12000);
    EXPECT_TRUE((bool) image["2x"]);
    const juce::var knob = json["controls"][0];
    EXPECT_EQ(knob["kind"].toString(), "knob");
    EXPECT_EQ(knob["variant"].toString(), "Custom Knob");
    EXPECT_EQ((int) knob["bounds"]["width"], 100); // one of 60 double-resolution frames
    EXPECT_EQ(knob["action"]["name"].toString(), "Attack");
    EXPECT_EQ(knob["action"]["section"].toString(), "Group");
    EXPECT_EQ(knob["action"]["groups"].size(), 2);
    EXPECT_EQ(knob["properties"]["7"].toString(), "12.0");
    EXPECT_EQ(json["controls"][1]["action"]["name"].toString(), "MIDI Channel 3");
    EXPECT_EQ(json["controls"][2]["action"]["name"].toString(), "All Output Left");
    EXPECT_EQ((int) json["controls"][2]["bounds"]["height"], 50);

    // From an instrument file too; a layout that does not read is exit status 2.
    newProject(dir, "p.qv2");
    // info also reads the layout stored in a project, and a new project holds the default layout.
    const ToolResult fromProject = layoutTool(dir, { "info", "p.qv2" });
    EXPECT_EQ(fromProject.code, 0) << fromProject.err;
    EXPECT_NE(fromProject.out.find("\"Panic: stop all notes\""), std::string::npos);
    put(dir.file("bad.xml"), "<player><label></player>");
    const ToolResult bad = layoutTool(dir, { "info", "bad.xml" });
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("Layout XML Format Error"), std::string::npos) << bad.err;
}
