/*
 * Implements the row-test helpers: a message-loop pump, a sine WAV writer, the listener's
 * recomputation and the four-zone fixture. A sheet row calls one RecordingListener operation. That
 * operation records its text, recomputes the zones, group or grid the edit touches, calls
 * applyParameters on the instrument, and refreshes the panel's rows where it does so. SheetFixture
 * builds the instrument and zones first, then the listener, then the panel whose pointer the
 * listener keeps. TearDown clears that pointer before destroying the panel, so no refresh can
 * reach a destroyed panel.
 */
#include "RowTestSupport.h"

#include "editor/EditorTestSupport.h"

#include "app/CEditorApp.h"
#include "app/MessageBoxes.h"
#include "support/WavWriter.h"

#include <cmath>
#include <numbers>

namespace rowtest
{
bool displayAvailable()
{
    // The suite's one GUI environment (EditorTestSupport) set the framework up.
    return editortest::guiAvailable();
}

// Runs the JUCE message loop for the given time, so callbacks posted asynchronously by clicks get
// delivered.
void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

std::string writeSine(const testsupport::TempDir& dir, const std::string& name, int frames, double period)
{
    // Amplitude 16000 of the 16-bit range. With the default period of 100 frames the tone is 441
    // Hz at 44.1 kHz.
    std::vector<int16_t> values((size_t) frames);
    for (int i = 0; i < frames; ++i)
        values[(size_t) i] = (int16_t) std::lround(16000.0 * std::sin(2.0 * std::numbers::pi * i / period));
    const std::string path = dir.file(name);
    testsupport::WavWriter().format(1, 1, 44100, 16).data(testsupport::WavWriter::pcm16(values)).write(path);
    return path;
}

void RecordingListener::refreshRows()
{
    if (panel != nullptr)
        panel->refreshAll();
}

void RecordingListener::toggleGroupSelection(SampleGroup* group)
{
    // Recorded before the null check, so a null group still counts as one call.
    record("toggleGroupSelection");
    if (group == nullptr)
        return;
    if (instrument.isGroupSelected(group))
        instrument.deselectGroup(group);
    else
        instrument.selectGroup(group);
}

void RecordingListener::zonesEdited(bool rangesChanged)
{
    record(std::string("zonesEdited(") + (rangesChanged ? "true)" : "false)"));
    refreshRows();
    // The zone grid is rebuilt only for range changes, while applyParameters runs after every
    // edit.
    if (rangesChanged)
        if (SampleGroup* g = instrument.getCurrentGroup())
            g->rebuildZoneGrid();
    instrument.applyParameters();
}

void RecordingListener::parametersEdited(bool groupLevel)
{
    record(std::string("parametersEdited(") + (groupLevel ? "true)" : "false)"));
    if (SampleGroup* g = instrument.getCurrentGroup())
    {
        // A group-level edit recomputes the whole group, so every zone changes. A zone-level edit
        // recomputes envelopes of the selected zones only and leaves unselected zones untouched.
        if (groupLevel)
            g->recomputeGroup();
        else
            for (int i = 0; i < g->selectionCount(); ++i)
                g->selectionAt(i)->computeEnvelope();
    }
    instrument.applyParameters();
}

void RecordingListener::reloadSelection()
{
    record("reloadSelection");
    // Only selected zones have their regions validated.
    if (SampleGroup* g = instrument.getCurrentGroup())
        for (int i = 0; i < g->selectionCount(); ++i)
            g->selectionAt(i)->validateRegion();
    refreshRows();
}

void SheetFixture::SetUp()
{
    instrument = std::make_unique<MInstrument>();
    // These settings are cleared before rebuildVoices, so the voices are built with them.
    instrument->params.dfd = instrument->params.activeDfd = 0;
    instrument->params.outputLimiting = 0;
    instrument->rebuildVoices();
    group = instrument->getCurrentGroup();
    // Zone i gets frames[i] frames and keys 36+12i to 47+12i; for example, zone 3 spans 72-83 with
    // 50000 frames.
    const int frames[] = { 22050, 30000, 40000, 50000 };
    for (int i = 0; i < 4; ++i)
    {
        const std::string path = writeSine(dir, "zone" + std::to_string(i) + ".wav", frames[i]);
        auto z = instrument->createZone(path, 36 + 12 * i, 47 + 12 * i, 0, 127, 60);
        // A failed ASSERT ends SetUp early with listener still null, which TearDown tolerates.
        ASSERT_NE(z, nullptr);
        ASSERT_TRUE(group->addZone(std::move(z)));
    }
    // selectOnly followed by two additions leaves zones 0, 1 and 2 selected, in that order.
    group->selectOnly(0);
    group->addToSelection(group->zoneAt(1));
    group->addToSelection(group->zoneAt(2));
    listener = std::make_unique<RecordingListener>(*instrument);
    panel = std::make_unique<juce::PropertyPanel>();
    panel->setSize(345, 800);
    listener->panel = panel.get();
}

void SheetFixture::TearDown()
{
    // The listener's panel pointer is cleared before the panel goes; the listener then goes before
    // the instrument it references.
    if (listener != nullptr)
        listener->panel = nullptr;
    panel.reset();
    listener.reset();
    instrument.reset();
}

std::vector<void*> SheetFixture::selectedRecords() const
{
    // One pointer per selected zone to its params, in selection order; they stay valid only while
    // those zones exist.
    std::vector<void*> records;
    for (int i = 0; i < group->selectionCount(); ++i)
        records.push_back(&group->selectionAt(i)->params);
    return records;
}
} // namespace rowtest
