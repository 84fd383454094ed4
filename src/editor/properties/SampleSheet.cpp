/*
 * Builds the sample section for the current group's selected zones. With nothing selected it shows
 * a single label row. Otherwise it collects the selected zones and their parameter records in
 * selection order and builds the file row over all zones and the ordinary rows over all records.
 * The frame-position rows are built only when exactly one zone is selected, and each reads its
 * upper bound again at refresh.
 */
#include "editor/properties/SampleSheet.h"

#include "editor/properties/CLabelProperty.h"
#include "editor/properties/CPropertyReload.h"
#include "editor/properties/CSampleProperty.h"
#include "editor/properties/SheetRow.h"
#include "engine/MSoundFile.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"

namespace
{
using K = SheetRow::Kind;

// The custom File row has no field; reload entries are built here rather than by sheetrows::make.
const SheetRow kRows[] = {
    { "File", "", K::custom },
    { "Root Note", "The original key of this sample", K::note, "rootNote" },
    { "Key Range", "Note range", K::range, "keyLow", "keyHigh" },
    { "Vel. Range", "Velocity range", K::range, "velLow", "velHigh" },
    { "Sample Start", "Where to start playing", K::reload, "sampleStart" },
    { "Sample End", "Where to stop playing", K::reload, "sampleEnd" },
    { "Loop Mode", "Should this sample be looped or not?", K::zonesChoice, "loopMode" },
    { "Cross Fade", "Cross fade at loop point", K::zonesChoice, "crossFade" },
    { "Loop Start", "Where to start looping", K::reload, "loopStart" },
    { "Loop End", "Where to stop looping", K::reload, "loopEnd" },
    { "Gain", "how loud?", K::slider, "gain", nullptr, " dB" },
    { "Pan", "left or right?", K::slider, "pan" },
    { "Attack", "Attack Time", K::bar, "attack", nullptr, " ms" },
    { "Decay", "Decay Time", K::bar, "decay", nullptr, " ms" },
    { "Sustain", "Sustain Level", K::bar, "sustain", nullptr, " dB" },
    { "Release", "Release Time", K::bar, "release", nullptr, " ms" },
    { "Tune", "Microtune", K::slider, "tune", nullptr, " cent" },
    { "Static Pitch", "Constant Pitch", K::onOff, "staticPitch" },
    { "Static Vel.", "Constant Velocity", K::onOff, "staticVel" },
    { "Choke Cluster", "Exclusive Sample Cluster", K::zonesChoice, "chokeCluster" },
};

// The last frame of the zone's sample, read again at every refresh.
double lastFrame(const SampleZone* zone)
{
    const MSoundFile* source = zone->source();
    // A zone with no sample gives 0, so its position bar spans 0..0; a frame count of 44100 gives
    // 44099.
    return source != nullptr ? (double) (source->frameCount() - 1) : 0.0;
}

// A frame-position row of the single selected zone.
juce::PropertyComponent* makePositionRow(const SheetRow& row, SampleZone* zone, CUIListener& listener)
{
    // The reload row gets a single target, the zone's int64 field inside its params.
    const RecordField& f = recordfields::get(recordfields::zone(), row.field);
    // The lambda holds the raw zone pointer, so the row must not outlive the zone.
    return new CPropertyReload(listener, row.label, row.tooltip, row.suffix, 0.0, lastFrame(zone), 1.0,
                               { f.in<int64_t>(&zone->params) }, [zone] { return lastFrame(zone); });
}
} // namespace

juce::Array<juce::PropertyComponent*> buildSampleSheet(SampleGroup& group, CUIListener& listener)
{
    juce::Array<juce::PropertyComponent*> rows;
    if (group.selectionCount() == 0)
    {
        rows.add(new CLabelProperty("Name", "Sample Name", "No sample selected"));
        return rows;
    }
    std::vector<SampleZone*> zones;
    std::vector<void*> records;
    for (int i = 0; i < group.selectionCount(); ++i)
    {
        zones.push_back(group.selectionAt(i));
        // records follows zones index for index, so target i of a row belongs to zone i.
        records.push_back(&zones.back()->params);
    }
    for (const SheetRow& row : kRows)
    {
        if (row.kind == K::custom)
            rows.add(new CSampleProperty(listener, row.tooltip, zones));
        else if (row.kind == K::reload)
        {
            // With several zones selected, the four position rows are left out entirely.
            if (zones.size() == 1)
                rows.add(makePositionRow(row, zones.front(), listener));
        }
        else
            rows.add(sheetrows::make(row, recordfields::zone(), records, listener));
    }
    return rows;
}
