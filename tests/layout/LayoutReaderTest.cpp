// The layout reader: element and attribute rules, defaults, variants and
// hostile texts.

#include "LayoutTestFiles.h"

#include "model/MInstrument.h"
#include "player/layout/LayoutReader.h"
#include "player/layout/LayoutWriter.h"

#include <gtest/gtest.h>

using namespace layout;
using namespace layouttest;

namespace
{
// Records a failure with the reader's message but still returns the layout, so the assertions that
// follow fail too.
PlayerLayout readOk(const std::string& text)
{
    PlayerLayout layout;
    const LayoutReadResult result = readLayout(text, layout);
    EXPECT_TRUE(result.ok) << result.message;
    return layout;
}

// Looks the property up by propertyKey(id); a missing key gives juce::var's void value.
juce::var prop(const LayoutControl& c, PropertyId id)
{
    return c.properties[propertyKey(id)];
}

bool has(const LayoutControl& c, PropertyId id)
{
    return c.properties.contains(propertyKey(id));
}
} // namespace

TEST(LayoutReader, DefaultLayoutGivesTheDefaultPlayer)
{
    const PlayerLayout layout = readOk(MInstrument::defaultLayoutXml());
    EXPECT_EQ(layout.width, 593);
    EXPECT_EQ(layout.height, 242);
    EXPECT_FALSE(layout.doubleRes);
    EXPECT_TRUE(layout.images.empty());
    const ControlKind kinds[] = { ControlKind::label,     ControlKind::label,     ControlKind::keyboard,
                                  ControlKind::drawnKnob, ControlKind::drawnKnob, ControlKind::drawnKnob,
                                  ControlKind::drawnKnob, ControlKind::drawnKnob, ControlKind::drawnKnob,
                                  ControlKind::imageButton, ControlKind::levelMeter, ControlKind::levelMeter };
    // -1 marks the keyboard, which is expected to have no action property at all.
    const int actions[] = { 1, 2, -1, 101, 102, 103, 104, 2, 3, 9, 1, 2 };
    ASSERT_EQ(layout.controls.size(), std::size(kinds));
    for (size_t i = 0; i < std::size(kinds); ++i)
    {
        SCOPED_TRACE(i);
        const LayoutControl& c = layout.controls[i];
        EXPECT_EQ(c.kind, kinds[i]);
        if (actions[i] < 0)
            EXPECT_FALSE(has(c, PropertyId::action));
        else
            EXPECT_EQ((int) prop(c, PropertyId::action), actions[i]);
        // Stored on every control, defaults included.
        EXPECT_EQ(prop(c, PropertyId::fontName).toString(), "<Sans-Serif>");
        EXPECT_EQ((double) prop(c, PropertyId::fontSize), 12.0);
        EXPECT_TRUE(has(c, PropertyId::text) && has(c, PropertyId::option));
    }
    const LayoutControl& keyboard = layout.controls[2];
    EXPECT_EQ(keyboard.bounds.x, 9);
    EXPECT_EQ(keyboard.bounds.width, 574);
    EXPECT_EQ(prop(keyboard, PropertyId::range).toString(), "36,95");
    // Values under raw numeric keys are checked as the hex text in which they are stored.
    EXPECT_EQ(layout.controls[3].properties["16782197"].toString(), "7fdadadc");
    EXPECT_EQ(layout.controls[0].properties["16777957"].toString(), "ffffffff");
    // The image button names image 0 but stays unresolved, since the default layout lists no
    // images.
    EXPECT_EQ((int) prop(layout.controls[9], PropertyId::image), 0);
    EXPECT_FALSE(layout.controls[9].imageResolved);
    EXPECT_EQ((int) prop(layout.controls[10], PropertyId::image), -1);
}

TEST(LayoutReader, VariantsAndLetterCase)
{
    struct Case
    {
        const char* element;
        ControlKind kind;
    };
    // Element names match in any letter case; a button or knob that names an image with attribute
    // 1 becomes the image or film-strip kind.
    const Case cases[] = {
        { "<Label/>", ControlKind::label },
        { "<BUTTON/>", ControlKind::textButton },
        { "<button 1=\"0\"/>", ControlKind::imageButton },
        { "<knob/>", ControlKind::drawnKnob },
        { "<Knob 1=\"77\"/>", ControlKind::filmStripKnob },
        { "<Combo/>", ControlKind::combo },
        { "<keyboard/>", ControlKind::keyboard },
        { "<fader/>", ControlKind::fader },
        { "<meter/>", ControlKind::levelMeter },
        { "<VU/>", ControlKind::vuMeter },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.element);
        // The unknown element is skipped, so one control results; with no bounds attributes it
        // sits at x 0 and is 50 by 50.
        const std::string text = std::string("<PLAYER><Images/>") + c.element + "<unknown x=\"1\"/></PLAYER>";
        const PlayerLayout layout = readOk(text);
        ASSERT_EQ(layout.controls.size(), 1u);
        EXPECT_EQ(layout.controls[0].kind, c.kind);
        const LayoutBounds b = layout.controls[0].bounds;
        EXPECT_EQ(b.x, 0);
        EXPECT_EQ(b.width, 50);
        EXPECT_EQ(b.height, 50);
    }
}

TEST(LayoutReader, AttributeRules)
{
    struct Case
    {
        const char* element;
        PropertyId id;
        const char* stored; // empty: not stored
    };
    // A non-numeric action is stored as 0, while a note of 0 or non-numeric text falls back to 60.
    // Note and justification are kept only on kinds that take them, and font sizes of nan or out
    // of range revert to 12 while 2000 clamps to 1024.
    const Case cases[] = {
        { "<keyboard 2=\"20\"/>", PropertyId::action, "20" },
        { "<knob 2=\"abc\"/>", PropertyId::action, "0" },
        { "<knob 2=\"-3\"/>", PropertyId::action, "-3" },
        { "<knob/>", PropertyId::action, "" },
        { "<button 10=\"0\"/>", PropertyId::note, "60" },
        { "<button 10=\"x\"/>", PropertyId::note, "60" },
        { "<button 10=\"64\"/>", PropertyId::note, "64" },
        { "<label 10=\"64\"/>", PropertyId::note, "" },
        { "<button 9=\"\"/>", PropertyId::groups, "" },
        { "<knob 9=\"6\" 2=\"100\"/>", PropertyId::groups, "6" },
        { "<label 5=\"36\"/>", PropertyId::justification, "36" },
        { "<knob 5=\"36\"/>", PropertyId::justification, "" },
        { "<button 3=\" yes\"/>", PropertyId::option, "1" },
        { "<button 3=\"no\"/>", PropertyId::option, "0" },
        { "<meter 4=\"-60,0\"/>", PropertyId::range, "-60,0" },
        { "<meter 4=\"\"/>", PropertyId::range, "" },
        { "<label 7=\"nan\"/>", PropertyId::fontSize, "12.0" },
        { "<label 7=\"1e999\"/>", PropertyId::fontSize, "12.0" },
        { "<label 7=\"2000\"/>", PropertyId::fontSize, "1024.0" },
        { "<fader/>", PropertyId::image, "-1" },
        { "<knob/>", PropertyId::image, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.element);
        const PlayerLayout layout = readOk(std::string("<player>") + c.element + "</player>");
        ASSERT_EQ(layout.controls.size(), 1u);
        const LayoutControl& control = layout.controls[0];
        const juce::var* v = control.properties.getVarPointer(propertyKey(c.id));
        // Groups is the one property stored even when its value is empty, so only the other
        // properties expect a missing key.
        if (*c.stored == '\0' && c.id != PropertyId::groups)
        {
            EXPECT_EQ(v, nullptr);
            continue;
        }
        ASSERT_NE(v, nullptr);
        // Font size goes through a double so 12 prints as 12.0, and option is compared as a bool.
        if (c.id == PropertyId::fontSize)
            EXPECT_EQ(juce::var((double) *v).toString(), c.stored);
        else if (c.id == PropertyId::option)
            EXPECT_EQ((bool) *v ? "1" : "0", std::string(c.stored));
        else
            EXPECT_EQ(v->toString(), c.stored);
    }
}

TEST(LayoutReader, ColoursAreKeptAsLowerCaseHexWithoutLeadingZeros)
{
    // FF00AB is lower-cased, 0000ffff loses its leading zeros, and an empty colour is not stored.
    const PlayerLayout layout =
            readOk("<player><label 16777957=\"FF00AB\" 16780900=\"0000ffff\" 16777572=\"\"/></player>");
    const auto& p = layout.controls.at(0).properties;
    EXPECT_EQ(p["16777957"].toString(), "ff00ab");
    EXPECT_EQ(p["16780900"].toString(), "ffff");
    EXPECT_FALSE(p.contains("16777572"));
}

TEST(LayoutReader, PlayerSizeDefaultsAndClamps)
{
    struct Case
    {
        const char* attributes;
        int width, height;
    };
    // No attributes give 600 by 250; values below 1 clamp to 1 and those above 8192 clamp to 8192.
    const Case cases[] = {
        { "", 600, 250 },
        { "width=\"0\" height=\"-5\"", 1, 1 },
        { "width=\"99999\" height=\"8192\"", 8192, 8192 },
    };
    for (const Case& c : cases)
    {
        const PlayerLayout layout = readOk(layoutText("", "", c.attributes));
        EXPECT_EQ(layout.width, c.width) << c.attributes;
        EXPECT_EQ(layout.height, c.height) << c.attributes;
    }
    const PlayerLayout layout = readOk(
            "<player website=\"https://example.org\" 2x=\"1\"><knob width=\"-4\" height=\"100000\" x=\"-2000000000\"/></player>");
    EXPECT_TRUE(layout.doubleRes);
    EXPECT_EQ(layout.website, "https://example.org");
    EXPECT_EQ(layout.controls[0].bounds.width, 0);
    EXPECT_EQ(layout.controls[0].bounds.height, kMaxControlSide);
    EXPECT_EQ(layout.controls[0].bounds.x, -kMaxControlOffset);
}

TEST(LayoutReader, ImagesAreFoundOnlyWhenListedBeforeTheControl)
{
    // A strip 100 wide and 6000 high with 60 frames gives 6000 / 60 = 100 rows per frame, so the
    // knob becomes 100 by 100 instead of its 40 by 40.
    const std::string strip = imageElement("-5", pngHeader(100, 6000));
    const std::string knob = "<knob x=\"3\" y=\"4\" width=\"40\" height=\"40\" 1=\"-5\" 11=\"60\"/>";

    const PlayerLayout before = readOk(layoutText(strip, knob));
    ASSERT_EQ(before.images.size(), 1u);
    EXPECT_EQ(before.images[0].id, -5);
    EXPECT_EQ(before.images[0].size.width, 100);
    EXPECT_TRUE(before.controls[0].imageResolved);
    EXPECT_EQ(before.controls[0].bounds.width, 100); // 60 frames of 100 x 100
    EXPECT_EQ(before.controls[0].bounds.height, 100);

    // The images element follows the knob here, so the knob names an image not yet read.
    const std::string after = "<?xml version=\"1.0\"?><player>" + knob + "<images>" + strip + "</images></player>";
    const PlayerLayout late = readOk(after);
    ASSERT_EQ(late.images.size(), 1u); // kept: the knob names it
    EXPECT_FALSE(late.controls[0].imageResolved);
    EXPECT_EQ(late.controls[0].bounds.width, 40); // no image, so the frames change nothing
    // Written back with the images first, the negative name unchanged.
    const std::string written = writeLayout(late);
    EXPECT_LT(written.find("<images>"), written.find("<knob"));
    EXPECT_NE(written.find("<-5 2x=\"0\">"), std::string::npos);
}

TEST(LayoutReader, ImageListRules)
{
    // Image 7 appears twice, first as 20 by 10 with the flag read back as doubleRes. x7 is no
    // integer and image 8's data is no image, so only 7 and 9 remain of the five elements.
    const std::string images = imageElement("7", pngHeader(20, 10), true) + imageElement("7", pngHeader(30, 30))
                               + imageElement("x7", pngHeader(5, 5)) + imageElement("8", juce::MemoryBlock("junk", 4))
                               + imageElement("9", pngHeader(8, 8));
    const std::string controls = "<fader 1=\"7\"/><button 1=\"8\"/><meter 1=\"9\"/>";
    const PlayerLayout layout = readOk(layoutText(images, controls));
    // Of duplicate ids the first wins; names that are no integer and data
    // that is no image are skipped.
    ASSERT_EQ(layout.images.size(), 2u);
    EXPECT_EQ(layout.images[0].size.width, 20);
    EXPECT_TRUE(layout.images[0].doubleRes);
    EXPECT_EQ(layout.images[1].id, 9);
    // The button names image 8, which was skipped, so it stays unresolved.
    EXPECT_FALSE(layout.controls[1].imageResolved);

    // Images no control names are pruned.
    const PlayerLayout pruned = readOk(layoutText(images, "<fader 1=\"9\"/>"));
    ASSERT_EQ(pruned.images.size(), 1u);
    EXPECT_EQ(pruned.images[0].id, 9);
}

TEST(LayoutReader, VuFramesResizeToOneFrame)
{
    struct Case
    {
        std::string images;
        const char* vu;
        int width, height;
    };
    // The 300 by 100 strip with 7 frames gives 100 / 7 = 14 rows by integer division. The
    // double-resolution 200 by 12000 strip with 60 frames gives 200 by 200 per frame, shown at
    // half as 100 by 100.
    const Case cases[] = {
        { "", "<vu 11=\"60\"/>", 100, 100 },                                   // built-in strip
        { "", "<vu 11=\"1\"/>", 50, 50 },                                      // below 2: ignored
        { imageElement("3", pngHeader(200, 12000), true), "<vu 1=\"3\" 11=\"60\"/>", 100, 100 },
        { imageElement("3", pngHeader(300, 100)), "<vu 1=\"3\" 11=\"7\"/>", 300, 14 },
        // More frames than rows: one row each, never zero high.
        { imageElement("3", pngHeader(10, 20)), "<vu 1=\"3\" 11=\"5000\"/>", 10, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.vu);
        const PlayerLayout layout = readOk(layoutText(c.images, c.vu));
        EXPECT_EQ(layout.controls[0].bounds.width, c.width);
        EXPECT_EQ(layout.controls[0].bounds.height, c.height);
    }
}

TEST(LayoutReader, FailuresNameTheProblem)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* title;
        const char* messagePart;
    };
    // 100,000 nested elements, far more than any layout needs.
    std::string deep = "<player>";
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    // Entity c expands to 8 b, each 10 a of 10 characters, so 800 characters; the reader refuses
    // the document type itself, as the message part shows.
    const std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE player [<!ENTITY a \"aaaaaaaaaa\">"
                             "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                             "<player><label 8=\"&c;\"/></player>";
    // A document type naming an outside file is refused with the same message as the entity case.
    const std::string external = "<!DOCTYPE player SYSTEM \"/etc/passwd\"><player/>";
    const Case cases[] = {
        { "not xml", "<player><label></player>", kFormatErrorTitle, "" },
        { "empty", "", kFormatErrorTitle, "" },
        { "no player", "<?xml version=\"1.0\"?><instrument/>", kNoPlayerTitle, kNoPlayerMessage },
        { "entity bomb", bomb, kFormatErrorTitle, "document type or entities" },
        { "external entity", external, kFormatErrorTitle, "document type or entities" },
        { "deep nesting", deep, kFormatErrorTitle, "nests elements 4 deep" },
        { "invalid UTF-8", "<player><label 8=\"\xc3\x28\"/></player>", kFormatErrorTitle, "malformed UTF-8 or a character XML does not allow at byte 18" },
        { "overlong UTF-8", "<player><label 8=\"\xc0\xaf\"/></player>", kFormatErrorTitle, "malformed UTF-8" },
        { "control character", "<player><label 8=\"\x01\"/></player>", kFormatErrorTitle, "malformed UTF-8" },
        { "surrogate reference", "<player><label 8=\"&#xD800;\"/></player>", kFormatErrorTitle,
          "character that XML does not allow at byte 18" },
        { "processing instruction", "<player><label/><?x?>text</player>", kFormatErrorTitle,
          "processing instruction, which layouts never use at byte 16" },
        { "tags inside quotes", "<player><knob a\"><a x=\"1\"><a><a><a><a>\"/></player>", kFormatErrorTitle,
          "\"<\" inside a quoted value at byte 17" },
        { "zero reference", "<player><label 8=\"&#0;\"/></player>", kFormatErrorTitle, "does not allow" },
        { "negative count", layoutText("<1>-1.ABCD</1>", "<fader 1=\"1\"/>"), kFormatErrorTitle, "negative" },
        { "oversized count", layoutText("<1>100000.ABCD</1>", "<fader 1=\"1\"/>"), kFormatErrorTitle,
          "larger than its 4 characters hold" },
        { "huge PNG", layoutText(imageElement("1", pngHeader(1000000, 1000000)), "<fader 1=\"1\"/>"),
          kFormatErrorTitle, "1000000 x 1000000 pixels" },
        { "too many pixels", layoutText(imageElement("1", pngHeader(16000, 16000)), ""), kFormatErrorTitle,
          "64 M pixels" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayerLayout layout;
        // Pre-filled with 3 controls, so the test can see a failed read leave the controls empty
        // rather than partly filled or stale.
        layout.controls.resize(3);
        const LayoutReadResult result = readLayout(c.text, layout);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.title, c.title);
        EXPECT_TRUE(result.message.contains(c.messagePart)) << result.message;
        EXPECT_FALSE(result.message.isEmpty());
        EXPECT_TRUE(layout.controls.empty());
    }
}

TEST(LayoutReader, TextOverTheFileLimitIsRefusedBeforeParsing)
{
    std::string text = "<player>";
    // The space-padded text has no closing tag and could never parse, so the size number in the
    // message shows the length check refused it before parsing.
    text.resize(kMaxLayoutBytes + 1, ' ');
    PlayerLayout layout;
    const LayoutReadResult result = readLayout(text, layout);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.message.contains("52428799")) << result.message;
}
