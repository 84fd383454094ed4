#pragma once

// Property rows and sheets tested on a real instrument with real sample files:
// a listener that records every operation and applies the recomputation the
// main component applies, and a fixture with one group of four zones (the
// first three selected) in memory mode.

#include "editor/CUIListener.h"
#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"
#include "support/TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rowtest
{
bool displayAvailable();
void pump(int milliseconds);

// Writes a mono 16-bit sine of `frames` frames at 44.1 kHz (period in frames).
std::string writeSine(const testsupport::TempDir& dir, const std::string& name, int frames, double period = 100.0);

// Records each operation as text ("zonesEdited(true)") and recomputes as the
// main component does; rows of `panel` re-read where it makes them.
class RecordingListener : public CUIListener
{
public:
    explicit RecordingListener(MInstrument& i) : instrument(i) {}

    void addSamples(int note, const juce::StringArray&) override { record("addSamples(" + std::to_string(note) + ")"); }
    void deleteSample(SampleZone*, bool confirm) override { record(std::string("deleteSample(") + (confirm ? "true)" : "false)")); }
    void removeGroup(SampleGroup*) override { record("removeGroup"); }
    void shiftGroup(SampleGroup*, bool forward) override { record(std::string("shiftGroup(") + (forward ? "true)" : "false)")); }
    void toggleGroupSelection(SampleGroup* group) override;
    void namesChanged() override { record("namesChanged"); }
    void groupChanged() override { record("groupChanged"); }
    void selectionChanged(bool fromTable) override { record(std::string("selectionChanged(") + (fromTable ? "true)" : "false)")); }
    void zonesEdited(bool rangesChanged) override;
    void parametersEdited(bool groupLevel) override;
    void reloadSelection() override;

    std::vector<std::string> calls;
    juce::PropertyPanel* panel = nullptr;

private:
    void record(const std::string& call) { calls.push_back(call); }
    void refreshRows();

    MInstrument& instrument;
};

// An instrument in memory mode with one group of four zones (frames 22050,
// 30000, 40000, 50000; keys 36-47, 48-59, 60-71, 72-83) of which the first
// three are selected.
class SheetFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    SampleZone* zone(int i) const { return group->zoneAt(i); }
    std::vector<void*> selectedRecords() const;

    testsupport::TempDir dir;
    std::unique_ptr<MInstrument> instrument;
    SampleGroup* group = nullptr;
    std::unique_ptr<RecordingListener> listener;
    std::unique_ptr<juce::PropertyPanel> panel;
};
} // namespace rowtest
