// The row classes' own behaviour: multi-zone display and writing, range text,
// damaged values, name length, slider gestures, sample replacement and the
// group's action menu.

#include "RowDriver.h"
#include "RowTestSupport.h"

#include "app/MessageBoxes.h"
#include "editor/properties/GroupSheet.h"
#include "editor/properties/InstrumentSheet.h"
#include "editor/properties/SampleSheet.h"
#include "engine/MSoundFile.h"
#include "model/RecordField.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace rowtest;

namespace
{
// Returns the first row whose name matches and whose dynamic type is Row. A row with the right
// label but another type is skipped, and null comes back when none fits.
template <typename Row>
Row* findRow(const juce::Array<juce::PropertyComponent*>& rows, const juce::String& label)
{
    for (auto* row : rows)
        if (row->getName() == label)
            if (auto* typed = dynamic_cast<Row*>(row))
                return typed;
    return nullptr;
}

class PropertyRows : public SheetFixture
{
protected:
    // Builds the sample sheet for the group's current selection and hands the rows to the panel,
    // which then owns them. The returned pointers therefore stay valid only until the panel is
    // cleared.
    juce::Array<juce::PropertyComponent*> sampleSheet()
    {
        auto rows = buildSampleSheet(*group, *listener);
        panel->addSection("Sample Properties", rows);
        return rows;
    }
};
} // namespace

TEST_F(PropertyRows, ManyZonesShowTheFirstAndWriteAll)
{
    zone(0)->params.gain = -3.0f;
    zone(1)->params.gain = 5.0f;
    zone(2)->params.gain = -20.0f;
    zone(3)->params.gain = 7.0f;
    auto rows = sampleSheet();
    auto* gain = findRow<CPropertyUpdate>(rows, "Gain");
    ASSERT_NE(gain, nullptr);
    // With several zones selected, the row shows the first zone's value (-3), not the value of any
    // other zone.
    EXPECT_DOUBLE_EQ(gain->getSlider().getValue(), -3.0);

    // The typed value is written to every selected zone, and each zone's gainLinear is recomputed
    // (10^(-6/20), about 0.501). Zone 3 keeps 7, so it lies outside the selection the sheet
    // writes. One edit gives exactly one parametersEdited(false).
    typeInto(*propertyrows::childWidget<juce::Label>(gain->getSlider()), "-6");
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(zone(i)->params.gain, -6.0f);
        EXPECT_FLOAT_EQ(zone(i)->gainLinear, std::pow(10.0f, -6.0f / 20.0f));
    }
    EXPECT_FLOAT_EQ(zone(3)->params.gain, 7.0f);
    EXPECT_EQ(listener->calls, std::vector<std::string> { "parametersEdited(false)" });
}

TEST_F(PropertyRows, RangeTextBox)
{
    struct Case
    {
        const char* typed;
        int low, high;
    };
    // The cases run in order on the same zones, so each starts from the range the one before it
    // left. "abc", "" and "5,x" all have to leave 36,60 in place.
    const Case cases[] = {
        { "36,60", 36, 60 },
        { "72", 72, 72 },        // one number: a range of one key
        { "100,110", 100, 110 }, // above the old range: not cut by it
        { "60,36", 36, 60 },
        { "abc", 36, 60 },       // nonsense leaves the range as it was
        { "", 36, 60 },
        { "5,x", 36, 60 },
    };
    auto rows = sampleSheet();
    auto* range = findRow<CRangeProperty>(rows, "Key Range");
    ASSERT_NE(range, nullptr);
    // Zone 0 is set apart from the others before the first case. All three zones ending at the
    // typed range then shows that the row writes every selected zone, not just the zone it
    // displays.
    zone(0)->params.keyLow = 0;
    zone(0)->params.keyHigh = 10;
    range->refresh();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // Before the reversed case, zone 0 is reset to 0,0. The expected 36,60 can then only come
        // from the typed text, put into low-to-high order.
        if (std::string_view(c.typed) == "60,36")
        {
            zone(0)->params.keyLow = zone(0)->params.keyHigh = 0;
            range->refresh();
        }
        typeInto(*propertyrows::childWidget<juce::Label>(range->getSlider()), c.typed);
        pump(30); // the change is announced asynchronously
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(zone(i)->params.keyLow, c.low);
            EXPECT_EQ(zone(i)->params.keyHigh, c.high);
        }
        // After each attempt, accepted or not, the text box shows the stored range again as
        // "low,high".
        EXPECT_EQ(propertyrows::childWidget<juce::Label>(range->getSlider())->getText(),
                  juce::String(c.low) + "," + juce::String(c.high));
    }
    // The group's key range shares the row class.
    int low = 0, high = 0;
    // parseRange rejects text with more than two numbers.
    EXPECT_FALSE(CRangeSlider::parseRange("1,2,3", low, high));
}

TEST_F(PropertyRows, DamagedValuesAreShownClampedAndNotWrittenBack)
{
    // NaN, infinite and out-of-range values stand for a corrupt file. The rows must show a clamped
    // or default value without writing it back to the model.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    zone(0)->params.gain = nan;
    zone(0)->params.pan = std::numeric_limits<float>::infinity();
    zone(0)->params.loopMode = 9;
    instrument->params.volume = -std::numeric_limits<float>::infinity();
    auto rows = sampleSheet();
    auto instrumentRows = buildInstrumentSheet(*instrument, *listener);
    panel->addSection("Instrument Properties", instrumentRows);
    panel->refreshAll();

    // NaN gain shows as the default 0. Infinite pan shows at the slider's top, 1. Loop mode 9
    // shows as item id 3, and -infinity volume shows as the floor, -144.
    EXPECT_DOUBLE_EQ(findRow<CPropertyUpdate>(rows, "Gain")->getSlider().getValue(), 0.0); // the default
    EXPECT_DOUBLE_EQ(findRow<CPropertyUpdate>(rows, "Pan")->getSlider().getValue(), 1.0);
    EXPECT_EQ(findRow<CChoiceProperty>(rows, "Loop Mode")->getComboBox().getSelectedId(), 3);
    EXPECT_DOUBLE_EQ(findRow<CPropertyUpdate>(instrumentRows, "Volume")->getSlider().getValue(), -144.0);

    // Showing the damaged values changed nothing: the model still holds them, and the listener was
    // never called.
    EXPECT_TRUE(std::isnan(zone(0)->params.gain));
    EXPECT_TRUE(std::isinf(zone(0)->params.pan));
    EXPECT_EQ(zone(0)->params.loopMode, 9);
    EXPECT_TRUE(std::isinf(instrument->params.volume));
    EXPECT_TRUE(listener->calls.empty());
}

TEST_F(PropertyRows, NamesAreLimitedToWhatTheFileStores)
{
    auto rows = buildGroupSheet(*group, *listener);
    panel->addSection("Group Properties", rows);
    auto* name = findRow<CTextProperty>(rows, "Name");
    ASSERT_NE(name, nullptr);
    juce::String typed;
    // 600 two-byte characters make 1200 bytes of UTF-8. The stored name is cut to 1022 bytes,
    // which is 511 whole characters, so no character is split and the bytes stay valid UTF-8.
    for (int i = 0; i < 600; ++i)
        typed << juce::String::fromUTF8("\xc3\xa9"); // é, two bytes
    typeInto(*propertyrows::childWidget<juce::Label>(*name), typed);
    EXPECT_EQ(group->name.size(), 1022u); // 511 whole characters
    EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(group->name.data(), (int) group->name.size()));
    EXPECT_EQ(listener->calls, std::vector<std::string> { "namesChanged" });
}

TEST_F(PropertyRows, RegionRowsOnlyForOneZoneBoundedByItsFrames)
{
    auto rows = sampleSheet();
    // While several zones are selected, the sample and loop position rows are left out of the
    // sheet.
    for (const char* label : { "Sample Start", "Sample End", "Loop Start", "Loop End" })
        EXPECT_EQ(findRow<CPropertyReload>(rows, label), nullptr) << label;

    panel->clear();
    group->selectOnly(2);
    rows = sampleSheet();
    for (const char* label : { "Sample Start", "Sample End", "Loop Start", "Loop End" })
    {
        auto* row = findRow<CPropertyReload>(rows, label);
        ASSERT_NE(row, nullptr) << label;
        // For the single selected zone, each position row's maximum is that zone's last frame
        // index (39999).
        EXPECT_DOUBLE_EQ(row->getSlider().getMaximum(), 39999.0) << label;
    }

    // A sample of one frame still gives a usable range.
    panel->clear();
    auto one = instrument->createZone(writeSine(dir, "one.wav", 1), 0, 127, 0, 127, 60);
    ASSERT_NE(one, nullptr);
    group->addZone(std::move(one));
    rows = sampleSheet();
    EXPECT_GE(findRow<CPropertyReload>(rows, "Sample End")->getSlider().getMaximum(), 1.0);
}

TEST_F(PropertyRows, SignedPositionsAreBoundAsSigned)
{
    group->selectOnly(0);
    // A negative loop start, as from a damaged file, is shown as 0. Dragging to 1234 must store
    // exactly 1234 in the signed field.
    zone(0)->params.loopStart = -7; // damaged
    auto rows = sampleSheet();
    auto* loopStart = findRow<CPropertyReload>(rows, "Loop Start");
    EXPECT_DOUBLE_EQ(loopStart->getSlider().getValue(), 0.0);
    dragTo(loopStart->getSlider(), 1234.0);
    EXPECT_EQ(zone(0)->params.loopStart, 1234);
}

TEST_F(PropertyRows, ReplacingSamples)
{
    auto rows = sampleSheet();
    auto* file = findRow<CSampleProperty>(rows, "File");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getButtonText(), "zone0.wav;zone1.wav;zone2.wav;");

    juce::String patterns;
    juce::Array<juce::File> answer;
    // Stands in for the file chooser: it records the wildcard pattern it was given and returns
    // whatever answer holds at the time of the call.
    CSampleProperty::setFilePickerForTesting([&](const juce::File&, const juce::String& p)
    {
        patterns = p;
        return answer;
    });
    auto click = [&]
    {
        // Each click starts with an empty call record and pumps the message loop, because the
        // replacement finishes asynchronously.
        listener->calls.clear();
        propertyrows::childWidget<juce::TextButton>(*file)->triggerClick();
        pump(30);
    };

    // Two files for three zones: nothing changes.
    answer = { juce::File(writeSine(dir, "a.wav", 5000)), juce::File(writeSine(dir, "b.wav", 6000)) };
    click();
    for (const char* wildcard : { "*.wav", "*.aiff", "*.flac", "*.ogg" })
        EXPECT_TRUE(patterns.contains(wildcard)) << patterns;
    EXPECT_EQ(zone(0)->source()->frameCount(), 22050);
    EXPECT_TRUE(listener->calls.empty());

    // A file that cannot be read leaves its zone as it was and says so.
    messageboxes::clearHistory();
    const std::string broken = dir.file("broken.wav");
    testsupport::writeBytes(broken, { 'n', 'o', 'p', 'e' });
    // Files are matched to zones by position. c.wav and d.wav replace zones 0 and 2, while the
    // broken file leaves zone 1 with its 30000 frames. Zone 0's sample end becomes its new last
    // frame, 7000 - 1 = 6999. A single reloadSelection covers the whole batch, and a box names the
    // file that failed.
    answer = { juce::File(writeSine(dir, "c.wav", 7000)), juce::File(broken), juce::File(writeSine(dir, "d.wav", 8000)) };
    click();
    // The hook is reset so that later tests get the real chooser.
    CSampleProperty::setFilePickerForTesting({});
    EXPECT_EQ(zone(0)->source()->frameCount(), 7000);
    EXPECT_EQ(zone(1)->source()->frameCount(), 30000);
    EXPECT_EQ(zone(2)->source()->frameCount(), 8000);
    EXPECT_EQ(zone(0)->params.sampleEnd, 6999);
    EXPECT_EQ(listener->calls, std::vector<std::string> { "reloadSelection" });
    ASSERT_FALSE(messageboxes::history().empty());
    EXPECT_TRUE(messageboxes::history().back().message.contains("broken.wav"));
    EXPECT_EQ(file->getButtonText(), "c.wav;zone1.wav;d.wav;");
}

TEST_F(PropertyRows, MoreActionsTouchesNothingAfterTheListenerRebuilds)
{
    // A listener that rebuilds the panel as the main component does.
    struct RebuildingListener : RecordingListener
    {
        using RecordingListener::RecordingListener;
        // Clearing the panel here destroys the very row whose perform call is still on the stack.
        // The test then checks that perform makes no further calls once the listener returns.
        void removeGroup(SampleGroup* g) override
        {
            RecordingListener::removeGroup(g);
            panel->clear();
        }
        void shiftGroup(SampleGroup* g, bool forward) override
        {
            RecordingListener::shiftGroup(g, forward);
            panel->clear();
        }
    } rebuilding(*instrument);
    rebuilding.panel = panel.get();
    // Item 0 stands for a dismissed menu and must produce no call at all.
    for (int item : { (int) CDeleteButtonProperty::remove, (int) CDeleteButtonProperty::moveForward,
                      (int) CDeleteButtonProperty::moveBackward, 0 })
    {
        auto rows = buildGroupSheet(*group, rebuilding);
        panel->addSection("Group Properties", rows);
        auto* actions = findRow<CDeleteButtonProperty>(rows, "Actions");
        ASSERT_NE(actions, nullptr);
        EXPECT_EQ(actions->getButtonText(), "More actions");
        rebuilding.calls.clear();
        actions->perform(item);
        const std::vector<std::string> expected = item == CDeleteButtonProperty::remove ? std::vector<std::string> { "removeGroup" }
                                                : item == CDeleteButtonProperty::moveForward ? std::vector<std::string> { "shiftGroup(true)" }
                                                : item == CDeleteButtonProperty::moveBackward ? std::vector<std::string> { "shiftGroup(false)" }
                                                                                               : std::vector<std::string> {};
        EXPECT_EQ(rebuilding.calls, expected);
        panel->clear();
    }
    // The menu's item IDs are the CDeleteButtonProperty values that perform dispatches on: Remove
    // is 1, Move forward is 2 and Move backward is 3.
    const juce::PopupMenu menu = CDeleteButtonProperty::makeMenu();
    juce::PopupMenu::MenuItemIterator it(menu);
    juce::StringArray texts;
    while (it.next())
        texts.add(it.getItem().text + "=" + juce::String(it.getItem().itemID));
    EXPECT_EQ(texts.joinIntoString(","), "Remove=1,Move forward=2,Move backward=3");
}

TEST_F(PropertyRows, ControllerListAndGroupStatus)
{
    auto rows = buildGroupSheet(*group, *listener);
    panel->addSection("Group Properties", rows);
    juce::ComboBox& cc = findRow<CChoiceProperty>(rows, "- CC#")->getComboBox();
    // The controller list has one item for each of the 128 controller numbers. Known controllers
    // get a name, such as 0 and 64, and the rest read "MIDI CC#n".
    EXPECT_EQ(cc.getNumItems(), 128);
    EXPECT_EQ(cc.getItemText(0), "Bank Select");
    EXPECT_EQ(cc.getItemText(3), "MIDI CC#3");
    EXPECT_EQ(cc.getItemText(64), "Hold Pedal (on/off)");
    EXPECT_EQ(findRow<CChoiceProperty>(rows, "Output")->getComboBox().getItemText(15), "Aux 15");

    auto* status = findRow<CBooleanProperty>(rows, "Status");
    EXPECT_EQ(status->getButton().getButtonText(), "Selected");
    // The status toggle is applied after the message loop runs. It changes the instrument's view
    // of the group's selection and the params flag together, and the button text only follows
    // after refresh.
    status->getButton().triggerClick();
    pump(30);
    EXPECT_FALSE(instrument->isGroupSelected(group));
    EXPECT_EQ(group->params.selected, 0);
    status->refresh();
    EXPECT_EQ(status->getButton().getButtonText(), "Not selected");
}

TEST_F(PropertyRows, NoSelectedZoneShowsALabel)
{
    group->clearSelection();
    // With nothing selected, the sample sheet is reduced to one read-only label row.
    auto rows = sampleSheet();
    ASSERT_EQ(rows.size(), 1);
    auto* label = dynamic_cast<CLabelProperty*>(rows[0]);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getName(), "Name");
    EXPECT_EQ(label->getTooltip(), "Sample Name");
    EXPECT_EQ(label->getLabel().getText(), "No sample selected");
}

TEST_F(PropertyRows, ReplacingTheSingleZonesSampleRefreshesTheRegionRanges)
{
    group->selectOnly(0);
    auto rows = sampleSheet();
    auto* end = findRow<CPropertyReload>(rows, "Sample End");
    ASSERT_NE(end, nullptr);
    // The End maximum starts at the old sample's last index (22049). Replacing the only zone's
    // sample with 5000 frames has to shrink it to 4999, clamping both the slider value and
    // sampleEnd to the new end.
    EXPECT_DOUBLE_EQ(end->getSlider().getMaximum(), 22049.0);
    const juce::File shorter(writeSine(dir, "short.wav", 5000));
    CSampleProperty::setFilePickerForTesting([&](const juce::File&, const juce::String&)
    {
        return juce::Array<juce::File> { shorter };
    });
    propertyrows::childWidget<juce::TextButton>(*findRow<CSampleProperty>(rows, "File"))->triggerClick();
    pump(30);
    CSampleProperty::setFilePickerForTesting({});
    EXPECT_DOUBLE_EQ(end->getSlider().getMaximum(), 4999.0);
    EXPECT_DOUBLE_EQ(end->getSlider().getValue(), 4999.0);
    EXPECT_EQ(zone(0)->params.sampleEnd, 4999);
}
