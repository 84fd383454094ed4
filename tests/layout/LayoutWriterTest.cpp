// The layout writer: order, line form, round trips; the pieces both sides
// share (base-64 blocks, image headers, image ids).

#include "LayoutTestFiles.h"

#include "model/MInstrument.h"
#include "player/layout/Base64Block.h"
#include "player/layout/ImageHeader.h"
#include "player/layout/LayoutReader.h"
#include "player/layout/LayoutWriter.h"

#include <gtest/gtest.h>

#include <random>

using namespace layout;
using namespace layouttest;

namespace
{
// Reads the text and writes the parsed layout back out. A failed read is reported by EXPECT_TRUE
// but does not stop the test, so the writer still runs on whatever the reader filled in.
std::string rewrite(const std::string& text)
{
    PlayerLayout layout;
    const LayoutReadResult result = readLayout(text, layout);
    EXPECT_TRUE(result.ok) << result.message;
    return writeLayout(layout);
}
} // namespace

TEST(LayoutWriter, DefaultLayoutWrittenOnce)
{
    // Only the start of the output is compared. It has CRLF line ends, a blank line after the
    // declaration, and reserved characters in values written as entities. Wrapped attribute lines
    // get a hanging indent as wide as the element's opening: "  <label " is 9 characters, so its
    // continuation starts with 9 spaces, and "  <keyboard " gives 12.
    const std::string expected =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "\r\n"
            "<player width=\"593\" height=\"242\" 2x=\"0\">\r\n"
            "  <images/>\r\n"
            "  <label x=\"173\" y=\"62\" width=\"286\" height=\"21\" 8=\"\" 3=\"0\" 2=\"1\" 6=\"&lt;Sans-Serif&gt;\"\r\n"
            "         7=\"12.0\" 16777957=\"ffffffff\"/>\r\n"
            "  <label x=\"149\" y=\"82\" width=\"317\" height=\"23\" 8=\"\" 3=\"0\" 2=\"2\" 6=\"&lt;Sans-Serif&gt;\"\r\n"
            "         7=\"12.0\" 16777957=\"ffffffff\"/>\r\n"
            "  <keyboard x=\"9\" y=\"180\" width=\"574\" height=\"60\" 8=\"\" 3=\"0\" 4=\"36,95\" 6=\"&lt;Sans-Serif&gt;\"\r\n"
            "            7=\"12.0\"/>\r\n";
    const std::string written = rewrite(MInstrument::defaultLayoutXml());
    // substr cuts the output to the expected length, so the elements written after the keyboard
    // are checked separately with find.
    EXPECT_EQ(written.substr(0, expected.size()), expected);
    // Both meters gain 1="-1"; the image button keeps 1="0".
    EXPECT_NE(written.find("<meter x=\"479\" y=\"67\" width=\"2\" height=\"14\" 8=\"\" 3=\"0\" 2=\"1\" 1=\"-1\""),
              std::string::npos)
            << written;
    EXPECT_NE(written.find("2=\"9\" 1=\"0\""), std::string::npos) << written;
    EXPECT_NE(written.find("16782198=\"66dfc4c4\" 16782197=\"7fdadadc\""), std::string::npos);
}

TEST(LayoutWriter, WrittenTextReadsBackToTheSameText)
{
    const juce::MemoryBlock strip = pngHeader(100, 6000);
    const std::string layouts[] = {
        MInstrument::defaultLayoutXml(),
        layoutText(imageElement("-12", strip, true) + imageElement("4", pngHeader(31, 34)),
                   "<knob x=\"5\" y=\"6\" 1=\"-12\" 11=\"60\" 2=\"101\" 9=\"6\"/>"
                   "<fader x=\"1\" y=\"2\" width=\"150\" height=\"34\" 1=\"4\" 3=\"1\" 2=\"\xc3\xa9t\xc3\xa9\"/>"
                   "<vu 11=\"30\" 4=\"-40,0\" 2=\"33\"/><combo 2=\"102\" 16780132=\"ff102030\"/>"
                   "<label 5=\"36\" 6=\"Serif\" 7=\"13.5\" 8=\"caf\xc3\xa9 &amp; &lt;more&gt;\"/>"
                   "<button 10=\"61\" 8=\"Go\" 9=\"\" 2=\"100\"/>",
                   "width=\"640\" height=\"480\" website=\"https://example.org/a?b=1&amp;c=2\""),
    };
    // Each text is rewritten twice. The first pass may change the form of the input, so the test
    // asks only that a written text comes back unchanged from read-then-write.
    for (const std::string& text : layouts)
    {
        const std::string once = rewrite(text);
        EXPECT_EQ(rewrite(once), once);
    }
    // The player's size is written as set, whatever the skin.
    EXPECT_NE(rewrite(layouts[1]).find("<player width=\"640\" height=\"480\" 2x=\"0\""), std::string::npos);
}

TEST(LayoutWriter, LargeImagesSurviveUnchanged)
{
    // A 1000 by 1000 PNG header padded to 1,100,000 bytes. ensureSize with true zero-fills the new
    // space, and the random fill starts at 40, past the 33 header bytes. The header stays readable
    // and bytes 33 to 39 stay zero.
    juce::MemoryBlock big = pngHeader(1000, 1000);
    std::mt19937 random(7);
    big.ensureSize(1100000, true);
    for (size_t i = 40; i < big.getSize(); ++i)
        big[i] = (char) random();
    PlayerLayout layout;
    // The knob refers to the image by its element name "1". The data must come back byte for byte,
    // so the whole base-64 payload goes through the reader's decoder.
    ASSERT_TRUE(readLayout(layoutText(imageElement("1", big), "<knob 1=\"1\"/>"), layout).ok);
    ASSERT_EQ(layout.images.size(), 1u);
    EXPECT_EQ(layout.images[0].data, big);
}

TEST(Base64Block, DecodesWhatTheFrameworkEncodes)
{
    std::mt19937 random(3);
    // The sizes cover the empty block, every remainder modulo 3, and one long block.
    for (size_t size : { 0, 1, 2, 3, 4, 5, 17, 1000 })
    {
        juce::MemoryBlock data(size);
        for (size_t i = 0; i < size; ++i)
            data[i] = (char) random();
        juce::String text = encodeBase64Block(data);
        // Line breaks inside the text are skipped, as the framework skips them.
        text = text.substring(0, text.length() / 2) + "\r\n  " + text.substring(text.length() / 2);
        juce::MemoryBlock decoded;
        std::string error;
        ASSERT_TRUE(decodeBase64Block(text, decoded, error)) << error;
        juce::MemoryBlock frameworks;
        frameworks.fromBase64Encoding(text);
        ASSERT_EQ(decoded.getSize(), size);
        ASSERT_EQ(frameworks.getSize(), size);
        // (The framework's comparison of two empty blocks passes null to memcmp.)
        if (size > 0)
        {
            EXPECT_EQ(decoded, data) << size;
            EXPECT_EQ(decoded, frameworks);
        }
    }
    juce::MemoryBlock out;
    std::string error;
    // Both texts must be refused. The first lacks the leading byte count and dot that the
    // framework's encoding starts with, and the second's 20-digit count is larger than a 64-bit
    // integer holds.
    EXPECT_FALSE(decodeBase64Block("ABCD", out, error));
    EXPECT_FALSE(decodeBase64Block("99999999999999999999.A", out, error));
}

TEST(ImageHeader, ReadsTheClaimedSize)
{
    const uint8_t jpeg[] = { 0xff, 0xd8, 0xff, 0xe0, 0, 4, 0, 0, 0xff, 0xc0, 0, 11, 8, 0x01, 0x2c, 0x02, 0x58, 3 };
    const uint8_t gif[] = { 'G', 'I', 'F', '8', '9', 'a', 0x20, 0x03, 0x10, 0x00 };
    const juce::MemoryBlock png = pngHeader(593, 242);
    struct Case
    {
        const void* data;
        size_t size;
        ImageFormat format;
        int width, height;
    };
    // Each case pairs raw bytes with the format and size the reader must report. The JPEG cut to 9
    // bytes and the plain text must both come back as unknown with a zero size.
    const Case cases[] = {
        { png.getData(), png.getSize(), ImageFormat::png, 593, 242 },
        { jpeg, sizeof(jpeg), ImageFormat::jpeg, 600, 300 },
        { gif, sizeof(gif), ImageFormat::gif, 800, 16 },
        { jpeg, 9, ImageFormat::unknown, 0, 0 },
        { "text", 4, ImageFormat::unknown, 0, 0 },
    };
    for (const Case& c : cases)
    {
        const ImageHeader h = readImageHeader(c.data, c.size);
        EXPECT_EQ(h.format, c.format);
        EXPECT_EQ(h.size.width, c.width);
        EXPECT_EQ(h.size.height, c.height);
    }
    // The size check accepts by returning an empty message. 16384 by 4096 passes, while one pixel
    // more in width, or a 16384 by 16384 square, is refused.
    EXPECT_TRUE(checkImageSize({ 16384, 4096 }).empty());
    EXPECT_FALSE(checkImageSize({ 16385, 1 }).empty());
    EXPECT_FALSE(checkImageSize({ 16384, 16384 }).empty());
}

TEST(ImageId, HashesCodePointsOfThePath)
{
    // The id is the 32-bit hash h = h * 31 + code point, starting from 0, so "ab" gives 97 * 31 +
    // 98 = 3105.
    EXPECT_EQ(imageId(""), 0);
    EXPECT_EQ(imageId("a"), 97);
    EXPECT_EQ(imageId("ab"), 97 * 31 + 98);
    // Wraps at 32 bits, and counts a non-ASCII character once.
    const char* path = "C:\\Users\\d\xc3\xa9signer\\skins\\knob@2x.png";
    int32_t expected = 0;
    // The expected value is built from decoded UTF-8 code points, so the two-byte é is one step.
    // The unsigned arithmetic lets the sum wrap modulo 2^32 before the cast back to signed.
    for (auto t = juce::CharPointer_UTF8(path); !t.isEmpty();)
        expected = (int32_t) ((uint32_t) expected * 31u + (uint32_t) t.getAndAdvance());
    EXPECT_EQ(imageId(path), expected);
    // The id must also equal the framework's String::hashCode of the same path.
    EXPECT_EQ(imageId(path), juce::String::fromUTF8(path).hashCode());
}
