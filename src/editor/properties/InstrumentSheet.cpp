/*
 * Builds the Instrument Properties section from a table of rows. The two custom entries become
 * text rows on the instrument's name and vendor strings. Every other entry goes through
 * sheetrows::make, bound to the instrument's single parameter record, and rows keep table order.
 */
#include "editor/properties/InstrumentSheet.h"

#include "editor/properties/CTextProperty.h"
#include "editor/properties/SheetRow.h"
#include "model/MInstrument.h"

namespace
{
using K = SheetRow::Kind;

// Labels ending in '*' are values that need a restart, as their tooltips say.
const SheetRow kRows[] = {
    { "Name", "Name of the instrument", K::custom, "name" },
    { "Vendor", "Name of the vendor", K::custom, "vendor" },
    { "Max Voice*", "Max polyphony (need restart)", K::intBar, "maxVoice" },
    { "DFD*", "Disk streaming or memory (need restart)", K::onOff, "dfd" },
    { "Buffer Size*", "Disk streaming buffer size (need restart)", K::intBar, "bufferSize" },
    { "Precision*", "32 bit or 16 bit internal precision (need restart)", K::choice, "precision" },
    { "Resample", "Resample quality", K::choice, "resample" },
    { "Vel. Curve", "Velocity Curve", K::choice, "velCurve" },
    { "Amp Range", "The amplitude range in dB which velocity curve will modulate in", K::range, "ampRangeLow",
      "ampRangeHigh" },
    { "MIDI Velocity", "MIDI note input velocity override (0 means no override)", K::intBar, "midiVelocity" },
    { "Voice Mode", "Voice Mode", K::choice, "voiceMode" },
    { "Glide Time", "Glide time in ms for legato and mono mode", K::floatBar, "glideTime", nullptr, "", 0.2 },
    { "Volume", "how loud?", K::slider, "volume", nullptr, " dB", 2.0 },
    { "Pan", "left or right?", K::slider, "pan" },
    { "LFO Type", "LFO Waveform", K::updateChoice, "lfoType" },
    { "LFO Dest.", "LFO Destination", K::choice, "lfoDest" },
    { "LFO Source", "LFO Depth Control", K::choice, "lfoSource" },
    { "LFO Rate", "LFO Rate", K::slider, "lfoRate", nullptr, "Hz", 0.5 },
    { "LFO Depth", "LFO Depth", K::slider, "lfoDepth" },
    { "Filter Type", "Type of Filter", K::updateChoice, "filterType" },
    { "Filter Cutoff", "Filter Frequency", K::slider, "filterCutoff", nullptr, "", 0.2 },
    { "Output Limiting", "Clip the audio output if it is out of range", K::onOff, "outputLimiting" },
};
} // namespace

juce::Array<juce::PropertyComponent*> buildInstrumentSheet(MInstrument& instrument, CUIListener& listener)
{
    juce::Array<juce::PropertyComponent*> rows;
    // The one record: each ordinary row reads and writes instrument.params only.
    const std::vector<void*> records { &instrument.params };
    for (const SheetRow& row : kRows)
    {
        // Both custom entries have a field, so the comparison never sees a null pointer; any
        // custom field other than "name" is bound to the vendor string.
        if (row.kind == SheetRow::Kind::custom)
            rows.add(new CTextProperty(listener, row.label, row.tooltip,
                                       row.field == std::string_view("name") ? &instrument.name : &instrument.vendor));
        else
            rows.add(sheetrows::make(row, recordfields::instrument(), records, listener));
    }
    return rows;
}
