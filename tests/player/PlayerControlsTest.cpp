// The preview controls: film-strip frames, fader mouse handling, meter
// ballistics and ranges, the shared meter timer, the keyboard's key width.

#include "PlayerTestSupport.h"

#include "player/BuiltInImages.h"
#include "player/CKnob.h"
#include "player/CPlayerKeyboard.h"
#include "player/RFader.h"
#include "player/RLevelMeterDriver.h"
#include "player/RVUMeter.h"

using namespace playertest;

namespace
{
juce::Image stripImage(int width, int height, bool doubleRes = false)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    image.getProperties()->set("2x", doubleRes);
    return image;
}
} // namespace

TEST(CKnob, FrameFollowsThePosition)
{
    struct Case
    {
        double p;
        int frames;
        int index;
    };
    const Case cases[] = { { 0.0, 60, 0 }, { 0.01, 60, 0 }, { 1.5 / 60, 60, 1 }, { 0.5, 60, 29 },
                           { 59.5 / 60, 60, 59 }, { 1.0, 60, 59 }, { 0.3, 0, 0 } };
    for (const Case& c : cases)
        EXPECT_EQ(CKnob::frameIndexFor(c.p, c.frames), c.index) << c.p;
}

TEST(CKnob, ImageAndFramesSetItsSize)
{
    SKIP_WITHOUT_DISPLAY();
    CKnob knob;
    knob.setBounds(7, 8, 40, 40);
    knob.setImage(stripImage(100, 6000));
    EXPECT_EQ(knob.getFrameCount(), 60);
    EXPECT_EQ(knob.getBounds(), juce::Rectangle<int>(7, 8, 100, 100));
    knob.setImage(stripImage(100, 6000, true));
    EXPECT_EQ(knob.getBounds(), juce::Rectangle<int>(7, 8, 50, 50));
    knob.setFrames(0);
    EXPECT_EQ(knob.getFrameCount(), 60);
    knob.setImage(stripImage(3000, 50)); // horizontal strip
    EXPECT_EQ(knob.getFrameCount(), 60);
    knob.setFrames(30);
    EXPECT_EQ(knob.getBounds().getWidth(), 100);
    EXPECT_EQ(knob.getBounds().getHeight(), 50);
    knob.setImage({});
    EXPECT_EQ(knob.getWidth(), 100); // keeps its size, paints grey
    knob.setFrames(4);
    EXPECT_EQ(knob.getWidth(), 100);
}

TEST(RFader, MouseMovesTheThumb)
{
    SKIP_WITHOUT_DISPLAY();
    RFader fader;
    fader.setBounds(0, 0, 40, 234);
    fader.setThumbImage(builtinimages::faderThumb()); // 31 x 34: 200 pixels of travel
    EXPECT_EQ(fader.thumbOffset(), 0);

    // Pressed beside the thumb and released there: the thumb's top jumps to the release point.
    fader.mouseDown(mouseAt(fader, 10, 150, 10, 150));
    fader.mouseUp(mouseAt(fader, 10, 150, 10, 150));
    EXPECT_FLOAT_EQ(fader.getValue(), 0.25f);
    fader.mouseDown(mouseAt(fader, 10, 500, 10, 500));
    fader.mouseUp(mouseAt(fader, 10, 500, 10, 500));
    EXPECT_FLOAT_EQ(fader.getValue(), 0.0f);

    // Dragged on the thumb past the end, the value stays at the end.
    fader.mouseDown(mouseAt(fader, 10, 210, 10, 210));
    fader.mouseDrag(mouseAt(fader, 10, -400, 10, 210));
    EXPECT_FLOAT_EQ(fader.getValue(), 1.0f);
    fader.mouseDrag(mouseAt(fader, 10, 110, 10, 210));
    EXPECT_FLOAT_EQ(fader.getValue(), 0.5f);
    fader.mouseUp(mouseAt(fader, 10, 110, 10, 210));
    EXPECT_FLOAT_EQ(fader.getValue(), 0.5f);

    fader.mouseDoubleClick(mouseAt(fader, 10, 10, 10, 10, 2));
    EXPECT_FLOAT_EQ(fader.getValue(), 1.0f);

    // Horizontal, and without travel: nothing divides by zero.
    fader.setVertical(false);
    fader.setSize(231, 34);
    fader.mouseDown(mouseAt(fader, 150, 10, 150, 10));
    fader.mouseUp(mouseAt(fader, 150, 10, 150, 10));
    EXPECT_FLOAT_EQ(fader.getValue(), 0.75f);
    fader.setSize(31, 34);
    fader.mouseDown(mouseAt(fader, 40, 10, 40, 10));
    fader.mouseUp(mouseAt(fader, 40, 10, 40, 10));
    EXPECT_FLOAT_EQ(fader.getValue(), 0.75f);
}

TEST(RLevelMeter, LevelsRangesAndModes)
{
    SKIP_WITHOUT_DISPLAY();
    RLevelMeter meter(builtinimages::meter());
    EXPECT_EQ(meter.getWidth(), 2);
    EXPECT_EQ(meter.getHeight(), 14);
    EXPECT_FALSE(meter.isHorizontal());
    EXPECT_EQ(meter.getLevel(), 0.0f); // starts full
    meter.setRange(-60.0f, 0.0f);
    for (int i = 0; i < 30; ++i)
        meter.decayStep();
    EXPECT_EQ(meter.getLevel(), -30.0f);
    EXPECT_FLOAT_EQ(meter.filledFraction(), 0.5f);
    meter.setLevel(-40.0f); // only rises
    EXPECT_EQ(meter.getLevel(), -30.0f);

    // Ranges that are empty or inverted are ignored.
    meter.setRange(0.0f, 0.0f);
    meter.setRange(10.0f, -10.0f);
    EXPECT_EQ(meter.getLowest(), -60.0f);
    EXPECT_EQ(meter.getHighest(), 0.0f);
    meter.setLowest(0.0f); // setHighest is then ignored, and painting divides by nothing
    meter.setHighest(5.0f);
    EXPECT_EQ(meter.getHighest(), 0.0f);
    EXPECT_EQ(meter.filledFraction(), 0.0f);

    meter.setRange(-60.0f, 0.0f);
    meter.setAlphaMode(true);
    EXPECT_FLOAT_EQ(meter.opacity(), 0.5f);
    for (int i = 0; i < 40; ++i)
        meter.decayStep();
    EXPECT_LT(meter.getLevel(), -60.0f);
    EXPECT_EQ(meter.opacity(), 0.0f);
    meter.freeze();
    const float frozenAt = meter.getLevel();
    meter.setLevel(0.0f);
    meter.decayStep();
    EXPECT_EQ(meter.getLevel(), 0.0f);
    EXPECT_EQ(meter.opacity(), 1.0f);
    EXPECT_LT(frozenAt, 0.0f);

    RLevelMeter wide(stripImage(40, 6, true));
    EXPECT_TRUE(wide.isHorizontal());
    EXPECT_EQ(wide.getWidth(), 20);
}

TEST(RVUMeter, FramesFollowTheLevel)
{
    SKIP_WITHOUT_DISPLAY();
    RVUMeter vu(builtinimages::vuStrip());
    EXPECT_EQ(vu.getFrames(), 60);
    EXPECT_EQ(vu.getLowest(), -20.0f);
    vu.setFrames(1); // ignored
    EXPECT_EQ(vu.getFrames(), 60);
    vu.setFrames(60);
    EXPECT_EQ(vu.getBounds().getWidth(), 100);
    EXPECT_EQ(vu.getBounds().getHeight(), 100);
    EXPECT_EQ(vu.frameIndex(), 59); // 0 dB
    vu.setRange(-60.0f, 0.0f);
    for (int i = 0; i < 30; ++i)
        vu.decayStep();
    EXPECT_EQ(vu.frameIndex(), 29);

    // A wide image, and more frames than rows: at least one row per frame.
    RVUMeter wide(stripImage(300, 100));
    EXPECT_EQ(wide.getFrames(), 1);
    wide.setFrames(500);
    EXPECT_EQ(wide.getFrames(), 100);
    EXPECT_EQ(wide.getHeight(), 1);
    EXPECT_GE(wide.frameIndex(), 0);
}

TEST(RLevelMeterDriver, RunsOnlyWhileMetersExist)
{
    SKIP_WITHOUT_DISPLAY();
    auto first = std::make_unique<RLevelMeter>(builtinimages::meter());
    RLevelMeterDriver* driver = RLevelMeterDriver::getInstanceWithoutCreating();
    ASSERT_NE(driver, nullptr);
    const int before = driver->meterCount();
    EXPECT_TRUE(driver->isRunning());
    auto second = std::make_unique<RLevelMeter>(builtinimages::meter());
    EXPECT_EQ(driver->meterCount(), before + 1);
    first.reset();
    EXPECT_TRUE(driver->isRunning());
    second.reset();
    EXPECT_EQ(driver->meterCount(), before - 1);
    if (before == 1)
        EXPECT_FALSE(driver->isRunning());

    // The level falls 20 dB per second on the shared timer.
    RLevelMeter meter(builtinimages::meter());
    pump(520);
    EXPECT_LE(meter.getLevel(), -8.0f);
    EXPECT_GE(meter.getLevel(), -12.0f);

    // A meter that outlives the driver does not bring it back.
    auto late = std::make_unique<RLevelMeter>(builtinimages::meter());
    RLevelMeterDriver::deleteInstance();
    late.reset();
    EXPECT_EQ(RLevelMeterDriver::getInstanceWithoutCreating(), nullptr);
}

TEST(CPlayerKeyboard, RangeFillsTheWidth)
{
    SKIP_WITHOUT_DISPLAY();
    juce::MidiKeyboardState state;
    CPlayerKeyboard keyboard(state);
    keyboard.setSize(574, 60);
    ASSERT_TRUE(keyboard.setKeyRange(36, 95));
    EXPECT_EQ(CPlayerKeyboard::whiteKeysIn(36, 95), 35);
    EXPECT_NEAR(keyboard.getKeyWidth(), 16.4f, 1e-4);
    // Ranges without a white key, inverted or outside MIDI are refused.
    for (auto range : { std::pair { 61, 61 }, std::pair { 90, 40 }, std::pair { -5, 200 } })
        EXPECT_FALSE(keyboard.setKeyRange(range.first, range.second));
    EXPECT_EQ(keyboard.getRangeStart(), 36);
    EXPECT_EQ(keyboard.getWhiteNoteText(60), "C3"); // middle C in octave 3
    EXPECT_EQ(keyboard.getWhiteNoteText(62), "");
    keyboard.setShowLabels(false);
    EXPECT_EQ(keyboard.getWhiteNoteText(60), "");
}
