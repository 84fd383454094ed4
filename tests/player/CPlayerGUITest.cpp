// The player preview: layouts read into controls, written back, and shown.

#include "PlayerTestSupport.h"

#include "app/MessageBoxes.h"
#include "model/MInstrument.h"
#include "player/CKnob.h"
#include "player/CPlayerGUI.h"
#include "player/CPlayerKeyboard.h"
#include "player/RFader.h"
#include "player/RVUMeter.h"
#include "player/layout/LayoutReader.h"
#include "player/layout/LayoutWriter.h"

using namespace layout;
using namespace playertest;

namespace
{
// Builds a complete layout document: the image elements go inside a single images element, and the
// control elements follow it as siblings under the player root. The player attributes default to a
// 400 x 300 player.
std::string layoutWith(const std::string& images, const std::string& controls,
                       const std::string& player = "width=\"400\" height=\"300\"")
{
    // Callers pass an empty images string when no images are needed, which still yields an empty
    // images element.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<player " + player + "><images>" + images + "</images>"
           + controls + "</player>";
}

// A film-strip knob at its minimum, a fader, a VU meter and a level meter on
// the built-in skin.
std::string richLayout()
{
    // Image 12 is the only one passed true, and knob 1, which uses it, is the one the test expects
    // to report double resolution. Image 13 is 40 pixels wide, the thumb width expected from the
    // horizontal fader that uses it.
    return layoutWith(imageElement(11, filmStripPng(100, 60)) + imageElement(12, filmStripPng(200, 60), true)
                              + imageElement(13, solidPng(40, 20, juce::Colours::orange)),
                      "<knob x=\"20\" y=\"20\" 1=\"11\" 11=\"60\" 2=\"101\" 9=\"6\"/>"
                      "<knob x=\"140\" y=\"20\" 1=\"12\" 11=\"60\" 2=\"2\"/>"
                      "<fader x=\"220\" y=\"10\" width=\"40\" height=\"200\" 2=\"100\"/>"
                      "<fader x=\"20\" y=\"240\" width=\"150\" height=\"20\" 1=\"13\" 3=\"1\"/>"
                      "<vu x=\"280\" y=\"20\" 11=\"60\" 4=\"-60,0\" 2=\"33\"/>"
                      "<meter x=\"390\" y=\"20\" 2=\"1\"/>"
                      "<label x=\"20\" y=\"130\" width=\"200\" height=\"24\" 8=\"Film strip\" 5=\"36\" 7=\"18\" "
                      "16777957=\"ffffffff\"/>"
                      "<combo x=\"220\" y=\"240\" width=\"120\" height=\"24\" 2=\"102\"/>",
                      "width=\"420\" height=\"280\" website=\"https://example.org\"");
}

// Owns one instrument and a player bound to it, added to the desktop and loaded, so each test
// starts from a shown layout.
struct Preview
{
    // Declared before the player so that it is constructed first and outlives the player, which
    // holds its address.
    MInstrument instrument;
    CPlayerGUI player { &instrument };

    explicit Preview(const std::string& text)
    {
        // The text must be stored before loading, because the load reads the instrument's layout
        // text.
        instrument.layoutXml = text;
        player.addToDesktop(0);
        player.setVisible(true);
        player.loadLayout();
    }
    // Takes the player off the desktop before the members are destroyed in reverse order.
    ~Preview() { player.removeFromDesktop(); }

    template <typename T>
    T* control(int index) const
    {
        // A dynamic_cast yields null when the control at that index has another type, which the
        // tests check with ASSERT_NE before use.
        return dynamic_cast<T*>(player.getControls()[index]);
    }
};
} // namespace

TEST(CPlayerGUI, ShowsTheDefaultLayout)
{
    // Each test needs a display for a desktop window and returns early without one.
    SKIP_WITHOUT_DISPLAY();
    Preview preview(MInstrument::defaultLayoutXml());
    CPlayerGUI& player = preview.player;
    // The player takes its size from the loaded layout.
    EXPECT_EQ(player.getWidth(), 593);
    EXPECT_EQ(player.getHeight(), 242);
    ASSERT_EQ(player.getControls().size(), 12);
    auto* keyboard = preview.control<CPlayerKeyboard>(2);
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->getRangeStart(), 36);
    EXPECT_EQ(keyboard->getRangeEnd(), 95);
    // Keys 36 to 95 span five octaves, C to B, with 35 white keys, so 574 pixels divided by 35
    // gives 16.4 pixels per white key.
    EXPECT_NEAR(keyboard->getKeyWidth(), 574.0f / 35.0f, 1e-4);
    // Without option 3 the keys carry no labels.
    EXPECT_FALSE(keyboard->getShowLabels());
    EXPECT_EQ(keyboard->getMidiChannel(), 1);
    auto* panic = preview.control<juce::ImageButton>(9);
    ASSERT_NE(panic, nullptr);
    // The panic button takes its size from its normal image.
    EXPECT_EQ(panic->getNormalImage().getWidth(), 17);
    auto* meter = preview.control<RLevelMeter>(10);
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->getBounds(), juce::Rectangle<int>(479, 67, 2, 14));
    EXPECT_EQ(preview.control<juce::Label>(0)->findColour(juce::Label::textColourId), juce::Colours::white);
    EXPECT_EQ(preview.control<juce::Slider>(3)->findColour(juce::Slider::rotarySliderFillColourId).getARGB(),
              0x7fdadadcu);
    saveScreenshot(player, "player-default.png");
}

TEST(CPlayerGUI, ShowsFilmStripKnobsFadersAndMeters)
{
    SKIP_WITHOUT_DISPLAY();
    Preview preview(richLayout());
    CPlayerGUI& player = preview.player;
    // The website attribute on the player element is read back unchanged.
    EXPECT_EQ(player.getWebsite(), "https://example.org");
    // All three image elements are loaded, including the ones used only by the double-resolution
    // knob and the fader thumb.
    ASSERT_EQ(player.getImages().size(), 3);

    auto* knob = preview.control<CKnob>(0);
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->getFrameCount(), 60);
    // The knob's size comes from its film strip frame, not from any width or height in the layout.
    EXPECT_EQ(knob->getBounds(), juce::Rectangle<int>(20, 20, 100, 100));
    // Double resolution: 50 x 50 on screen from 100 x 100 source frames.
    auto* sharp = preview.control<CKnob>(1);
    ASSERT_NE(sharp, nullptr);
    EXPECT_TRUE(sharp->isDoubleRes());
    EXPECT_EQ(sharp->getWidth(), 100);
    EXPECT_EQ(sharp->getFrameWidth(), 100);

    auto* fader = preview.control<RFader>(2);
    ASSERT_NE(fader, nullptr);
    // The first fader is 40 wide and 200 high, and the second is 150 wide and 20 high; only the
    // first is expected to be vertical.
    EXPECT_TRUE(fader->isVertical());
    // This fader names no image, so the expected width is that of the built-in thumb.
    EXPECT_EQ(fader->thumbWidth(), 31); // the built-in thumb
    auto* wide = preview.control<RFader>(3);
    EXPECT_FALSE(wide->isVertical());
    EXPECT_EQ(wide->thumbWidth(), 40);

    auto* vu = preview.control<RVUMeter>(4);
    ASSERT_NE(vu, nullptr);
    EXPECT_EQ(vu->getFrames(), 60);
    EXPECT_EQ(vu->getBounds(), juce::Rectangle<int>(280, 20, 100, 100));
    // The lowest value is the first number in attribute 4, "-60,0".
    EXPECT_EQ(vu->getLowest(), -60.0f);
    EXPECT_FALSE(vu->isFrozen());

    auto* combo = preview.control<juce::ComboBox>(7);
    ASSERT_NE(combo, nullptr);
    // Sixteen items whose texts are the numbers one to sixteen, so item index 15 reads "16".
    EXPECT_EQ(combo->getNumItems(), 16);
    EXPECT_EQ(combo->getItemText(15), "16");
    saveScreenshot(player, "player-filmstrip-fader-vu.png");
}

TEST(CPlayerGUI, WritesWhatTheHeadlessWriterWrites)
{
    SKIP_WITHOUT_DISPLAY();
    // Runs against the built-in layout and against one that uses every kind of control, image and
    // player attribute.
    for (const std::string& text : { std::string(MInstrument::defaultLayoutXml()), richLayout() })
    {
        Preview preview(text);
        PlayerLayout headless;
        // The same text is parsed without the GUI, to produce the output the player is expected to
        // match.
        ASSERT_TRUE(readLayout(text, headless).ok);
        // Untouched, the stored text stays as it is.
        preview.player.writeLayout();
        EXPECT_EQ(preview.instrument.layoutXml, text);
        // Only after a change is marked does writing replace the stored text with freshly
        // generated output.
        preview.player.markDesignChanged();
        preview.player.writeLayout();
        // The player's output must be identical to what the headless writer makes from the same
        // parsed layout.
        EXPECT_EQ(preview.instrument.layoutXml, writeLayout(headless));
        // Read again and written again, nothing changes.
        const std::string once = preview.instrument.layoutXml;
        preview.player.loadLayout();
        preview.player.markDesignChanged();
        preview.player.writeLayout();
        EXPECT_EQ(preview.instrument.layoutXml, once);
    }
}

TEST(CPlayerGUI, UnreadableLayoutIsReportedAndKept)
{
    SKIP_WITHOUT_DISPLAY();
    // Clearing the history makes the following count cover this load alone.
    messageboxes::clearHistory();
    // The label element is never closed, so the text is not well-formed.
    const std::string broken = "<player><label></player>";
    Preview preview(broken);
    EXPECT_TRUE(preview.player.lastReadFailed());
    // A failed read leaves no controls behind.
    EXPECT_TRUE(preview.player.getControls().isEmpty());
    ASSERT_EQ(messageboxes::history().size(), 1u);
    EXPECT_EQ(messageboxes::history()[0].title, kFormatErrorTitle);
    preview.player.writeLayout();
    // After a failed read, writing keeps the unreadable text rather than storing an empty layout.
    EXPECT_EQ(preview.instrument.layoutXml, broken);

    messageboxes::clearHistory();
    // Well-formed text whose root is not a player element gives a different message from the
    // format error.
    preview.instrument.layoutXml = "<instrument/>";
    preview.player.loadLayout();
    ASSERT_EQ(messageboxes::history().size(), 1u);
    EXPECT_EQ(messageboxes::history()[0].title, "Orvel Sampler Player");
    EXPECT_EQ(messageboxes::history()[0].message, "No Player Node found");
}

TEST(CPlayerGUI, OversizedSkinFallsBackToTheBuiltInOne)
{
    SKIP_WITHOUT_DISPLAY();
    messageboxes::clearHistory();
    MInstrument instrument;
    // Only a header without pixel data; its declared size is the size the warning is expected to
    // quote.
    const uint8_t header[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                               0, 0x0f, 0x42, 0x40, 0, 0x0f, 0x42, 0x40, 8, 6, 0, 0, 0 };
    instrument.backgroundImage.assign(std::begin(header), std::end(header));
    CPlayerGUI player(&instrument);
    player.loadLayout();
    // The oversized background is refused, and the built-in skin's width of 593 is used instead.
    EXPECT_EQ(player.getBackground().getWidth(), 593);
    ASSERT_EQ(messageboxes::history().size(), 1u);
    EXPECT_TRUE(messageboxes::history()[0].message.contains("1000000 x 1000000")) << messageboxes::history()[0].message;
}

TEST(CPlayerGUI, ThemeGoesOnThePlayersOwnLookAndFeel)
{
    SKIP_WITHOUT_DISPLAY();
    // Taken first, so the test can show afterwards that the default look and feel was left
    // unchanged.
    const juce::Colour before = juce::LookAndFeel::getDefaultLookAndFeel().findColour(kPopupHighlightColourId);
    MInstrument instrument;
    instrument.params.themeColour = 0xff203040;
    CPlayerGUI player(&instrument);
    player.loadLayout();
    // The theme colour from the instrument parameters is set on the player and on the player's own
    // look and feel as the popup highlight.
    EXPECT_EQ(player.findColour(kThemeColourId).getARGB(), 0xff203040u);
    EXPECT_EQ(player.getPlayerLookAndFeel().findColour(kPopupHighlightColourId).getARGB(), 0xff203040u);
    EXPECT_EQ(player.getPlayerLookAndFeel().findColour(kPopupHighlightTextId), juce::Colours::white);
    EXPECT_EQ(juce::LookAndFeel::getDefaultLookAndFeel().findColour(kPopupHighlightColourId), before);
    // A written layout stores the player's theme.
    player.setColour(kThemeColourId, juce::Colour(0xff112233));
    player.markDesignChanged();
    player.writeLayout();
    // Writing copies the player's current theme colour back into the instrument parameters.
    EXPECT_EQ(instrument.params.themeColour, 0xff112233u);
}

TEST(CPlayerGUI, DeletingAControlDropsItsImageOnlyWhenUnshared)
{
    SKIP_WITHOUT_DISPLAY();
    // Both knobs use image 5, so the image has two users.
    Preview preview(layoutWith(imageElement(5, filmStripPng(20, 10)), "<knob 1=\"5\"/><knob 1=\"5\"/><label/>"));
    CPlayerGUI& player = preview.player;
    ASSERT_EQ(player.getImages().size(), 1);
    player.deleteControl(player.getControls()[0]);
    // The second knob still uses the image, so it stays.
    EXPECT_EQ(player.getImages().size(), 1);
    player.deleteControl(player.getControls()[0]);
    // With its last user gone, the image is removed too.
    EXPECT_EQ(player.getImages().size(), 0);
    ASSERT_EQ(player.getControls().size(), 1);
    EXPECT_EQ(player.kindOf(player.getControls()[0]), ControlKind::label);
    // A deletion counts as a design change without being marked.
    EXPECT_TRUE(player.hasDesignChanged());
}

TEST(CPlayerGUI, RestackingChangesDrawingAndWritingOrder)
{
    SKIP_WITHOUT_DISPLAY();
    Preview preview(layoutWith("", "<label 8=\"a\"/><knob/><combo/>"));
    CPlayerGUI& player = preview.player;
    juce::Component* combo = player.getControls()[2];
    // Moving a control to the back changes three orders at once: the control list, the child
    // components and the layout that would be written.
    player.sendToBack(combo);
    EXPECT_EQ(player.getControls()[0], combo);
    EXPECT_EQ(player.getIndexOfChildComponent(combo), 0);
    EXPECT_EQ(player.currentLayout().controls[0].kind, ControlKind::combo);
    juce::Component* label = player.getControls()[1];
    player.bringToFront(label);
    EXPECT_EQ(player.getControls().getLast(), label);
    // Bringing a control to the front makes it the last child, which is drawn on top of the
    // others.
    EXPECT_EQ(player.getIndexOfChildComponent(label), player.getNumChildComponents() - 1);
}

TEST(CPlayerGUI, KeyboardChannelsAndRangesFromTheLayout)
{
    SKIP_WITHOUT_DISPLAY();
    // The first keyboard asks for channel 20 and the second for channel 0; the test expects 16 and
    // 1, the ends of the valid range.
    Preview preview(layoutWith("", "<keyboard 2=\"20\" 4=\"48,72\" 3=\"1\"/><keyboard 2=\"0\" 4=\"61,61\"/>"));
    auto* high = preview.control<CPlayerKeyboard>(0);
    auto* low = preview.control<CPlayerKeyboard>(1);
    ASSERT_TRUE(high != nullptr && low != nullptr);
    EXPECT_EQ(high->getMidiChannel(), 16);
    EXPECT_EQ(high->getRangeStart(), 48);
    EXPECT_TRUE(high->getShowLabels());
    EXPECT_EQ(low->getMidiChannel(), 1);
    // A range without a white key is ignored; the text is still kept.
    EXPECT_EQ(low->getRangeStart(), 0);
    // The rejected range text is kept on the control's properties.
    EXPECT_EQ(low->getProperties()["4"].toString(), "61,61");
}

TEST(CPlayerGUI, LayoutTooLargeForTheFileIsNotStored)
{
    SKIP_WITHOUT_DISPLAY();
    messageboxes::clearHistory();
    Preview preview(MInstrument::defaultLayoutXml());
    // 40 MB of image data become about 53 MB of text.
    preview.player.addImage(juce::Image(juce::Image::ARGB, 4, 4, true), 9, false,
                            juce::MemoryBlock(40 * 1024 * 1024, true));
    auto knob = std::make_unique<CKnob>();
    knob->getProperties().set("1", 9);
    // A knob that uses image 9 gives the oversized image a user, so it is part of the written
    // layout.
    preview.player.addControl(std::move(knob), ControlKind::filmStripKnob);
    preview.player.writeLayout();
    // The oversized output is refused, and the previous text stays stored.
    EXPECT_EQ(preview.instrument.layoutXml, MInstrument::defaultLayoutXml());
    ASSERT_EQ(messageboxes::history().size(), 1u);
    EXPECT_TRUE(messageboxes::history()[0].message.contains("more than an instrument can hold"));
}

TEST(CPlayerGUI, AnyEditIsWrittenEvenUnannounced)
{
    SKIP_WITHOUT_DISPLAY();
    Preview preview(MInstrument::defaultLayoutXml());
    EXPECT_FALSE(preview.player.hasDesignChanged());
    // Moving a control is an edit too, and the player notices it without any markDesignChanged
    // call.
    preview.player.getControls()[3]->setTopLeftPosition(10, 10);
    EXPECT_TRUE(preview.player.hasDesignChanged());
    preview.player.writeLayout();
    // The written knob carries its new position.
    EXPECT_NE(preview.instrument.layoutXml.find("<knob x=\"10\" y=\"10\""), std::string::npos);

    // A layout that did not read stays stored until the designer adds something.
    preview.instrument.layoutXml = "<player><knob></player>";
    preview.player.loadLayout();
    preview.player.writeLayout();
    EXPECT_EQ(preview.instrument.layoutXml, "<player><knob></player>");
    // Adding a control after a failed read replaces the stored text with a newly written layout.
    preview.player.addControl(std::make_unique<juce::Label>(), ControlKind::label);
    preview.player.writeLayout();
    EXPECT_NE(preview.instrument.layoutXml.find("<label x=\"0\" y=\"0\""), std::string::npos);
}
