// Walks every row of every sheet: changes its value through the row's widget
// and checks the record fields written (in every bound record), the one
// listener operation called and what the engine recomputed.

#include "RowDriver.h"
#include "RowTestSupport.h"

#include "editor/properties/EffectsSheet.h"
#include "editor/properties/GroupSheet.h"
#include "editor/properties/InstrumentSheet.h"
#include "editor/properties/SampleSheet.h"
#include "engine/MSoundFile.h"
#include "model/RecordField.h"

#include <array>
#include <cmath>

using namespace rowtest;

namespace
{
// What the edit must have made the engine recompute.
enum class Derived
{
    none,
    selectedZones, // envelope and gain values of exactly the selected zones
    allZones,      // of every zone of the group
    master,        // the instrument's output gains
    grid,          // the zone grid
    region,        // the selected zones' regions validated
};

// Each table lists rows in the order the sheet builds them, because walk pairs rows and
// expectations by index. call is the exact text RecordingListener must record, such as
// "zonesEdited(true)".
struct Expect
{
    const char* label;
    const char* field;     // null: a row that writes no record field
    const char* highField; // range rows
    const char* call;
    Derived derived = Derived::none;
};

// A per-row snapshot. For each zone in zone order it holds attack, decay and release coefficients,
// sustain gain, both pans and linear gain. It also holds the master gain target, the pan gains,
// and the zone-list size at every note and every eighth velocity (128 × 16 = 2048 entries).
struct EngineState
{
    std::vector<std::array<float, 7>> envelopes;
    float masterGain, panLeft, panRight;
    std::vector<size_t> grid;
};

EngineState capture(const MInstrument& inst, const SampleGroup& g)
{
    EngineState s;
    for (int i = 0; i < g.zoneCount(); ++i)
    {
        const SampleZone* z = g.zoneAt(i);
        s.envelopes.push_back({ z->attackCoef, z->decayCoef, z->releaseCoef, z->sustainGain, z->panLeft,
                                z->panRight, z->gainLinear });
    }
    s.masterGain = inst.masterGainTarget;
    s.panLeft = inst.panGainLeft;
    s.panRight = inst.panGainRight;
    for (int note = 0; note < 128; ++note)
        for (int vel = 0; vel < 128; vel += 8)
            s.grid.push_back(g.grid().at(note, vel).size());
    return s;
}

// Region values no edit would leave: validateRegion must put them right.
void plantInvalidRegions(SampleGroup& g, const char* field)
{
    // Planted in every zone, so after validateRegion only the selected zones become valid, which
    // checkDerived tells apart. A loopStart of -5 lies before sampleStart 0.
    for (int i = 0; i < g.zoneCount(); ++i)
    {
        ZoneParams& p = g.zoneAt(i)->params;
        p.sampleStart = 0;
        p.sampleEnd = g.zoneAt(i)->source()->frameCount() - 1;
        p.loopEnd = p.sampleEnd;
        p.loopStart = -5;
        // Editing Loop Start writes loopStart itself and could undo the -5 without validateRegion.
        // For that row the fault is instead a loopEnd 500 frames past sampleEnd.
        if (field != nullptr && std::string_view(field) == "loopStart")
        {
            p.loopStart = 0;
            p.loopEnd = p.sampleEnd + 500;
        }
    }
}

bool regionValid(const ZoneParams& p)
{
    // The loop must lie inside the sample and be non-empty, so loopStart equal to loopEnd fails.
    return p.loopStart >= p.sampleStart && p.loopEnd <= p.sampleEnd && p.loopStart < p.loopEnd;
}

// Labels are compared verbatim, asterisks included. Volume and Pan are the only instrument rows
// expected to move the master or pan gains.
const std::vector<Expect> kInstrumentRows {
    { "Name", "name", nullptr, "namesChanged" },
    { "Vendor", "vendor", nullptr, "namesChanged" },
    { "Max Voice*", "maxVoice", nullptr, "zonesEdited(false)" },
    { "DFD*", "dfd", nullptr, "zonesEdited(true)" },
    { "Buffer Size*", "bufferSize", nullptr, "zonesEdited(false)" },
    { "Precision*", "precision", nullptr, "zonesEdited(true)" },
    { "Resample", "resample", nullptr, "zonesEdited(true)" },
    { "Vel. Curve", "velCurve", nullptr, "zonesEdited(true)" },
    { "Amp Range", "ampRangeLow", "ampRangeHigh", "zonesEdited(true)" },
    { "MIDI Velocity", "midiVelocity", nullptr, "zonesEdited(false)" },
    { "Voice Mode", "voiceMode", nullptr, "zonesEdited(true)" },
    { "Glide Time", "glideTime", nullptr, "zonesEdited(false)" },
    { "Volume", "volume", nullptr, "parametersEdited(false)", Derived::master },
    { "Pan", "pan", nullptr, "parametersEdited(false)", Derived::master },
    { "LFO Type", "lfoType", nullptr, "parametersEdited(false)" },
    { "LFO Dest.", "lfoDest", nullptr, "zonesEdited(true)" },
    { "LFO Source", "lfoSource", nullptr, "zonesEdited(true)" },
    { "LFO Rate", "lfoRate", nullptr, "parametersEdited(false)" },
    { "LFO Depth", "lfoDepth", nullptr, "parametersEdited(false)" },
    { "Filter Type", "filterType", nullptr, "parametersEdited(false)" },
    { "Filter Cutoff", "filterCutoff", nullptr, "parametersEdited(false)" },
    { "Output Limiting", "outputLimiting", nullptr, "zonesEdited(true)" },
};

// Four rows share the label "Mix", so only their fields and order tell them apart: distortion,
// delay, chorus, reverb.
const std::vector<Expect> kEffectsRows {
    { "Distortion", "distortionOn", nullptr, "zonesEdited(true)" },
    { "Drive", "drive", nullptr, "parametersEdited(false)" },
    { "Gain", "distortionGain", nullptr, "parametersEdited(false)" },
    { "Mix", "distortionMix", nullptr, "zonesEdited(false)" },
    { "Cab", "cabOn", nullptr, "zonesEdited(true)" },
    { "Delay", "delayOn", nullptr, "zonesEdited(true)" },
    { "Time", "delayTime", nullptr, "zonesEdited(false)" },
    { "Sync Left", "delaySyncLeft", nullptr, "zonesEdited(true)" },
    { "Sync Right", "delaySyncRight", nullptr, "zonesEdited(true)" },
    { "Feedback", "delayFeedback", nullptr, "zonesEdited(false)" },
    { "Mix", "delayMix", nullptr, "zonesEdited(false)" },
    { "Chorus", "chorusOn", nullptr, "zonesEdited(true)" },
    { "Frequency", "chorusFrequency", nullptr, "zonesEdited(false)" },
    { "Mod Depth", "chorusModDepth", nullptr, "zonesEdited(false)" },
    { "Mix", "chorusMix", nullptr, "zonesEdited(false)" },
    { "Reverb", "reverbOn", nullptr, "zonesEdited(true)" },
    { "Size", "reverbSize", nullptr, "zonesEdited(false)" },
    { "Damping", "reverbDamping", nullptr, "zonesEdited(false)" },
    { "Width", "reverbWidth", nullptr, "zonesEdited(false)" },
    { "Mix", "reverbMix", nullptr, "zonesEdited(false)" },
};

// Group Gain, Pan and envelope rows expect parametersEdited(true) and a change in every zone.
// "Status" goes through toggleGroupSelection. "Actions" writes no field and expects
// shiftGroup(true) from its move-forward action.
const std::vector<Expect> kGroupRows {
    { "Name", "name", nullptr, "namesChanged" },
    { "Key Range", "keyLow", "keyHigh", "zonesEdited(true)" },
    { "Vel. Range", "velLow", "velHigh", "zonesEdited(true)" },
    { "Gain", "gain", nullptr, "parametersEdited(true)", Derived::allZones },
    { "Pan", "pan", nullptr, "parametersEdited(true)", Derived::allZones },
    { "Output", "output", nullptr, "zonesEdited(true)" },
    { "Attack", "attack", nullptr, "parametersEdited(true)", Derived::allZones },
    { "Decay", "decay", nullptr, "parametersEdited(true)", Derived::allZones },
    { "Sustain", "sustain", nullptr, "parametersEdited(true)", Derived::allZones },
    { "Release", "release", nullptr, "parametersEdited(true)", Derived::allZones },
    { "Tune", "tune", nullptr, "parametersEdited(false)" },
    { "Overlap", "overlap", nullptr, "zonesEdited(true)" },
    { "Selection", "selection", nullptr, "zonesEdited(true)" },
    { "- MIDI Ch.", "midiChannel", nullptr, "zonesEdited(true)" },
    { "- Key Switch", "keySwitch", nullptr, "zonesEdited(false)" },
    { "- CC#", "ccNumber", nullptr, "zonesEdited(true)" },
    { "- CC Range", "ccRangeLow", "ccRangeHigh", "zonesEdited(true)" },
    { "- Program#", "programNumber", nullptr, "zonesEdited(false)" },
    { "Release Trigger", "releaseTrigger", nullptr, "zonesEdited(true)" },
    { "RT Decay", "rtDecay", nullptr, "zonesEdited(false)" },
    { "Disabled", "disabled", nullptr, "zonesEdited(true)" },
    { "Status", "selected", nullptr, "toggleGroupSelection" },
    { "Actions", nullptr, nullptr, "shiftGroup(true)" },
};

// With several zones selected; the region rows appear with one (kRegionRows).
const std::vector<Expect> kSampleRows {
    { "File", nullptr, nullptr, "reloadSelection", Derived::region },
    { "Root Note", "rootNote", nullptr, "zonesEdited(false)" },
    { "Key Range", "keyLow", "keyHigh", "zonesEdited(true)", Derived::grid },
    { "Vel. Range", "velLow", "velHigh", "zonesEdited(true)", Derived::grid },
    { "Loop Mode", "loopMode", nullptr, "reloadSelection", Derived::region },
    { "Cross Fade", "crossFade", nullptr, "reloadSelection", Derived::region },
    { "Gain", "gain", nullptr, "parametersEdited(false)", Derived::selectedZones },
    { "Pan", "pan", nullptr, "parametersEdited(false)", Derived::selectedZones },
    { "Attack", "attack", nullptr, "parametersEdited(false)", Derived::selectedZones },
    { "Decay", "decay", nullptr, "parametersEdited(false)", Derived::selectedZones },
    { "Sustain", "sustain", nullptr, "parametersEdited(false)", Derived::selectedZones },
    { "Release", "release", nullptr, "parametersEdited(false)", Derived::selectedZones },
    { "Tune", "tune", nullptr, "parametersEdited(false)" },
    { "Static Pitch", "staticPitch", nullptr, "zonesEdited(true)" },
    { "Static Vel.", "staticVel", nullptr, "zonesEdited(true)" },
    { "Choke Cluster", "chokeCluster", nullptr, "reloadSelection", Derived::region },
};

// Each region row expects reloadSelection and the selected regions validated.
const std::vector<Expect> kRegionRows {
    { "Sample Start", "sampleStart", nullptr, "reloadSelection", Derived::region },
    { "Sample End", "sampleEnd", nullptr, "reloadSelection", Derived::region },
    { "Loop Start", "loopStart", nullptr, "reloadSelection", Derived::region },
    { "Loop End", "loopEnd", nullptr, "reloadSelection", Derived::region },
};

class SheetWalk : public SheetFixture
{
protected:
    // Nonzero envelope times and a sustain below full in every zone let group factors visibly
    // change each zone's coefficients. recomputeGroup puts them into the baseline before any row
    // is edited.
    void SetUp() override
    {
        SheetFixture::SetUp();
        // Envelope times and levels the group's factors can scale.
        for (int i = 0; i < group->zoneCount(); ++i)
        {
            ZoneParams& p = zone(i)->params;
            p.attack = 10.0f;
            p.decay = 20.0f;
            p.sustain = -6.0f;
            p.release = 100.0f;
        }
        group->recomputeGroup();
    }

    // Rows are edited one after another on shared state, and each edit stays in place for the
    // next. Every check compares against a capture taken just before that row.
    void walk(const juce::Array<juce::PropertyComponent*>& rows, const std::vector<Expect>& expected,
              const std::vector<RecordField>& table, const std::vector<void*>& records)
    {
        panel->addSection("sheet", rows);
        // A count mismatch stops walk, since rows and expectations pair by index.
        ASSERT_EQ(rows.size(), (int) expected.size());
        for (int r = 0; r < rows.size(); ++r)
        {
            const Expect& e = expected[(size_t) r];
            juce::PropertyComponent& row = *rows[r];
            SCOPED_TRACE(e.label);
            EXPECT_EQ(row.getName(), e.label);
            // Planted before the capture, so the region check sees what validation repaired.
            if (e.derived == Derived::region)
                plantInvalidRegions(*group, e.field);
            const EngineState before = capture(*instrument, *group);
            // Cleared so that only this row's operations are counted; exactly one must occur.
            listener->calls.clear();

            Change change;
            // Rows with no field: "File" is driven through its file picker, and "Actions" through
            // the delete-button property's move-forward action. Every other row goes through
            // changeRow, which reports the value set.
            if (e.field == nullptr && std::string_view(e.label) == "File")
                replaceFiles(row);
            else if (e.field == nullptr)
                dynamic_cast<CDeleteButtonProperty&>(row).perform(CDeleteButtonProperty::moveForward);
            else
                change = changeRow(row);

            ASSERT_EQ(listener->calls.size(), 1u);
            EXPECT_EQ(listener->calls.front(), e.call);
            // The Status row's value is kept in group->params.selected, changed by
            // toggleGroupSelection, so it is compared directly instead of through the field table.
            if (e.field != nullptr && std::string_view(e.field) != "selected")
                checkWritten(e, change, table, records);
            if (e.field != nullptr && std::string_view(e.field) == "selected")
                EXPECT_EQ(group->params.selected, (int) change.value);
            checkDerived(e.derived, before);
        }
    }

    void replaceFiles(juce::PropertyComponent& row)
    {
        juce::Array<juce::File> files;
        for (int i = 0; i < group->selectionCount(); ++i)
            files.add(juce::File(writeSine(dir, "new" + std::to_string(i) + ".wav", 12000 + i)));
        // The override returns all files at once; pump lets the click's handling run, and the
        // override is then reset to empty so later rows get the normal picker.
        CSampleProperty::setFilePickerForTesting([files](const juce::File&, const juce::String&) { return files; });
        propertyrows::childWidget<juce::TextButton>(row)->triggerClick();
        pump(30);
        CSampleProperty::setFilePickerForTesting({});
        // Selected zone i must now hold file i.
        for (int i = 0; i < group->selectionCount(); ++i)
            EXPECT_EQ(group->selectionAt(i)->source()->frameCount(), 12000 + i);
    }

    void checkWritten(const Expect& e, const Change& c, const std::vector<RecordField>& table,
                      const std::vector<void*>& records)
    {
        const std::string_view name = e.field;
        // Names are strings outside the numeric tables. A table whose data pointer is the group
        // table's reads the group's name; otherwise the instrument's name or vendor is read.
        if (name == "name" || name == "vendor")
        {
            const std::string& text = table.data() == recordfields::group().data() ? group->name
                                      : name == "name"                             ? instrument->name
                                                                                   : instrument->vendor;
            EXPECT_EQ(text, c.text.toStdString());
            return;
        }
        const RecordField& f = recordfields::get(table, e.field);
        // Every bound record must hold the value. The tolerance is 1e-6 relative plus 1e-6
        // absolute, so 0.35 allows a difference of 1.35e-6; a range row's high value must match
        // exactly.
        for (void* record : records)
        {
            EXPECT_NEAR(f.read(record), c.value, std::abs(c.value) * 1e-6 + 1e-6) << e.field;
            if (e.highField != nullptr)
                EXPECT_EQ(recordfields::get(table, e.highField).read(record), c.high);
        }
    }

    void checkDerived(Derived d, const EngineState& before)
    {
        const EngineState after = capture(*instrument, *group);
        switch (d)
        {
            case Derived::none:
                break;
            case Derived::selectedZones:
            case Derived::allZones:
                for (int i = 0; i < group->zoneCount(); ++i)
                {
                    // With zones 0-2 selected, a selectedZones edit must change those three
                    // envelopes and leave zone 3's equal.
                    const bool expectChange = d == Derived::allZones || group->isSelected(zone(i));
                    EXPECT_EQ(before.envelopes[(size_t) i] != after.envelopes[(size_t) i], expectChange)
                        << "zone " << i;
                }
                break;
            case Derived::master:
                // A change in any one of the three values is enough.
                EXPECT_TRUE(before.masterGain != after.masterGain || before.panLeft != after.panLeft
                            || before.panRight != after.panRight);
                break;
            case Derived::grid:
                EXPECT_NE(before.grid, after.grid);
                break;
            case Derived::region:
                // Regions were planted invalid everywhere, so validity must match selection zone
                // by zone.
                for (int i = 0; i < group->zoneCount(); ++i)
                    EXPECT_EQ(regionValid(zone(i)->params), group->isSelected(zone(i))) << "zone " << i;
                break;
        }
    }
};
} // namespace

TEST_F(SheetWalk, InstrumentSheet)
{
    // The instrument and effects sheets both write the instrument record table.
    walk(buildInstrumentSheet(*instrument, *listener), kInstrumentRows, recordfields::instrument(),
         { &instrument->params });
}

TEST_F(SheetWalk, EffectsSheet)
{
    walk(buildEffectsSheet(*instrument, *listener), kEffectsRows, recordfields::instrument(), { &instrument->params });
}

TEST_F(SheetWalk, GroupSheet)
{
    walk(buildGroupSheet(*group, *listener), kGroupRows, recordfields::group(), { &group->params });
}

TEST_F(SheetWalk, SampleSheetWithThreeZones)
{
    // Three records: the params of zones 0, 1 and 2.
    walk(buildSampleSheet(*group, *listener), kSampleRows, recordfields::zone(), selectedRecords());
}

TEST_F(SheetWalk, SampleSheetWithOneZone)
{
    // With one zone selected the sheet adds the four region rows.
    group->selectOnly(1);
    std::vector<Expect> expected = kSampleRows;
    // The region rows sit around the loop choices.
    expected.insert(expected.begin() + 4, kRegionRows.begin(), kRegionRows.begin() + 2);
    // After the first insertion, Sample Start and End sit at 4 and 5 and the loop choices move to
    // 6 and 7. Loop Start and End then go to 8 and 9, for 20 rows in all.
    expected.insert(expected.begin() + 8, kRegionRows.begin() + 2, kRegionRows.end());
    walk(buildSampleSheet(*group, *listener), expected, recordfields::zone(), selectedRecords());
}
