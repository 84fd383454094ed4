// Rows in a real window, driven through the widgets' own mouse and key
// handlers: double click and Alt-click back to 0, the arrow keys, tooltips.

#include "RowDriver.h"
#include "RowTestSupport.h"

#include "editor/properties/InstrumentSheet.h"
#include "editor/properties/SampleSheet.h"

using namespace rowtest;

namespace
{
// Puts the sample and instrument sheets in a real 345 × 1400 desktop window, so that focus, mouse
// events and snapshots behave as they do in the editor. Without a display the SetUp skips and
// window stays null, which TearDown allows for.
class RowGestures : public SheetFixture
{
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        if (!displayAvailable())
            GTEST_SKIP() << "no display (run the tests under xvfb-run)";
        sampleRows = buildSampleSheet(*group, *listener);
        instrumentRows = buildInstrumentSheet(*instrument, *listener);
        panel->addSection("Sample Properties", sampleRows);
        panel->addSection("Instrument Properties", instrumentRows);
        panel->setSize(345, 1400);
        window = std::make_unique<juce::Component>();
        window->setSize(345, 1400);
        window->addAndMakeVisible(*panel);
        window->addToDesktop(0);
        window->setVisible(true);
        pump(50);
    }

    void TearDown() override
    {
        // The panel belongs to the fixture, so it is taken out of the window before the window is
        // destroyed and before the base fixture tears it down.
        if (window != nullptr)
            window->removeChildComponent(panel.get());
        window.reset();
        SheetFixture::TearDown();
    }

    // Throws instead of returning null, so tests can bind the result straight to a reference.
    template <typename Row>
    Row& find(const juce::Array<juce::PropertyComponent*>& rows, const juce::String& label)
    {
        for (auto* r : rows)
            if (r->getName() == label)
                if (auto* typed = dynamic_cast<Row*>(r))
                    return *typed;
        throw std::runtime_error("no row " + label.toStdString());
    }

    // A double click (or an Alt-click) in the middle of the slider's track.
    static void clickSlider(juce::Slider& slider, bool doubleClick, juce::ModifierKeys mods = {})
    {
        // Builds a left-button event, plus any extra modifiers, at a quarter of the slider's
        // width. For a double click the click count is 2, and the down, up and double-click
        // handlers are called in the order the framework uses.
        const juce::Point<float> at(slider.getWidth() * 0.25f, slider.getHeight() * 0.5f);
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::ModifierKeys down = mods.withFlags(juce::ModifierKeys::leftButtonModifier);
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent press(source, at, down, 1.0f, 0, 0, 0, 0, &slider, &slider, now, at, now,
                                     doubleClick ? 2 : 1, false);
        slider.mouseDown(press);
        slider.mouseUp(press.withNewPosition(at));
        if (doubleClick)
            slider.mouseDoubleClick(press);
    }

    juce::Array<juce::PropertyComponent*> sampleRows, instrumentRows;
    std::unique_ptr<juce::Component> window;
};
} // namespace

TEST_F(RowGestures, DoubleClickAndAltClickReturnToZeroWhereTheRangeHasIt)
{
    juce::Slider& gain = find<CPropertyUpdate>(sampleRows, "Gain").getSlider();
    // All three selected zones start at -20. The double click must bring each of them back to 0
    // and end with a parametersEdited(false).
    dragTo(gain, -20.0);
    listener->calls.clear();
    clickSlider(gain, true);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(zone(i)->params.gain, 0.0f);
    EXPECT_EQ(listener->calls.back(), "parametersEdited(false)");

    dragTo(gain, -20.0);
    clickSlider(gain, false, juce::ModifierKeys::altModifier);
    EXPECT_FLOAT_EQ(zone(0)->params.gain, 0.0f);

    // "LFO Rate" cannot be 0: a double click leaves it where the click put it.
    juce::Slider& rate = find<CPropertyUpdate>(instrumentRows, "LFO Rate").getSlider();
    clickSlider(rate, false);
    const float clicked = instrument->params.lfoRate;
    clickSlider(rate, true);
    EXPECT_FLOAT_EQ(instrument->params.lfoRate, clicked);
    EXPECT_GT(instrument->params.lfoRate, 0.001f);
}

TEST_F(RowGestures, ArrowKeysEditAndNotifyAtOnce)
{
    juce::Slider& release = find<CPropertyUpdate>(sampleRows, "Release").getSlider();
    release.grabKeyboardFocus();
    listener->calls.clear();
    const float was = zone(0)->params.release;
    // The right arrow adds one step (1.0) to every selected zone and notifies at once, without
    // waiting for a gesture to end.
    EXPECT_TRUE(release.keyPressed(juce::KeyPress(juce::KeyPress::rightKey)));
    EXPECT_FLOAT_EQ(zone(0)->params.release, was + 1.0f);
    EXPECT_FLOAT_EQ(zone(2)->params.release, was + 1.0f);
    EXPECT_EQ(listener->calls, std::vector<std::string> { "parametersEdited(false)" });

    juce::Slider& voices = find<CBarProperty>(instrumentRows, "Max Voice*").getSlider();
    listener->calls.clear();
    EXPECT_TRUE(voices.keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    // Max voice is raised to 33 in the stored params, while activeMaxVoice stays at 32 until the
    // next load. The listener hears zonesEdited(false).
    EXPECT_EQ(instrument->params.maxVoice, 33);
    EXPECT_EQ(instrument->params.activeMaxVoice, 32); // takes effect on the next load
    EXPECT_EQ(listener->calls, std::vector<std::string> { "zonesEdited(false)" });
}

TEST_F(RowGestures, EveryRowIsReachableByKeyboardAndShowsItsTooltip)
{
    // Every row must contain at least one showing child that accepts keyboard focus. Every row
    // except File must also have a tooltip, and any child with its own tooltip must carry the
    // row's tooltip.
    for (const auto* rows : { &sampleRows, &instrumentRows })
        for (auto* row : *rows)
        {
            SCOPED_TRACE(row->getName());
            bool focusable = false;
            std::function<void(juce::Component&)> visit = [&](juce::Component& c)
            {
                focusable = focusable || (c.getWantsKeyboardFocus() && c.isShowing());
                for (auto* child : c.getChildren())
                    visit(*child);
            };
            visit(*row);
            EXPECT_TRUE(focusable);
            if (row->getName() == "File")
                continue;
            EXPECT_TRUE(row->getTooltip().isNotEmpty());
            // The tooltip window asks the widget under the mouse.
            for (auto* child : row->getChildren())
                if (auto* client = dynamic_cast<juce::SettableTooltipClient*>(child))
                    EXPECT_EQ(client->getTooltip(), row->getTooltip());
        }
    juce::Image shot = window->createComponentSnapshot(window->getLocalBounds());
    const juce::File out = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                               .getSiblingFile("property-rows.png");
    // An existing file is opened at its end, so the position is reset and the file truncated
    // before the image is written, which overwrites an older image.
    juce::FileOutputStream stream(out);
    if (stream.openedOk())
    {
        stream.setPosition(0);
        stream.truncate();
        juce::PNGImageFormat().writeImageToStream(shot, stream);
    }
}

TEST_F(RowGestures, RangeRowsByKeyboard)
{
    auto& range = find<CRangeProperty>(sampleRows, "Key Range");
    CRangeSlider& slider = range.getSlider();
    slider.grabKeyboardFocus();
    listener->calls.clear();
    // The right arrow moves both ends of the key range up by one key, here to 37 and 48, on all
    // three zones. Because the layout changes, the listener gets zonesEdited(true).
    EXPECT_TRUE(slider.keyPressed(juce::KeyPress(juce::KeyPress::rightKey)));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(zone(i)->params.keyLow, 37);
        EXPECT_EQ(zone(i)->params.keyHigh, 48);
    }
    EXPECT_EQ(listener->calls, std::vector<std::string> { "zonesEdited(true)" });

    // Return opens the range's text box. Setting the text and closing the editor with contents
    // kept commits it, and after a pump the new range has reached the zones.
    EXPECT_TRUE(slider.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    juce::Label* box = propertyrows::childWidget<juce::Label>(slider);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->getCurrentTextEditor(), nullptr);
    box->getCurrentTextEditor()->setText("50,70", false);
    box->hideEditor(false);
    pump(30);
    EXPECT_EQ(zone(2)->params.keyLow, 50);
    EXPECT_EQ(zone(2)->params.keyHigh, 70);
}
