/*
 * Builds the Effects section from a fixed table. Each entry names a field of the instrument's
 * parameter record and a row kind, and sheetrows::make turns it into a property row bound to that
 * record. Rows come out in table order, so distortion, delay, chorus and reverb each start with
 * their on-off switch, followed by their settings.
 */
#include "editor/properties/EffectsSheet.h"

#include "editor/properties/SheetRow.h"
#include "model/MInstrument.h"

namespace
{
using K = SheetRow::Kind;

// Labels such as "Mix" repeat; only the field name tells those rows apart.
const SheetRow kRows[] = {
    { "Distortion", "on or off", K::onOff, "distortionOn" },
    { "Drive", "", K::bar, "drive" },
    { "Gain", "", K::bar, "distortionGain" },
    { "Mix", "", K::floatBar, "distortionMix" },
    { "Cab", "Guitar cabinet emulation", K::onOff, "cabOn" },
    { "Delay", "on or off", K::onOff, "delayOn" },
    { "Time", "seconds", K::floatBar, "delayTime" },
    { "Sync Left", "sync host tempo with delay time left", K::choice, "delaySyncLeft" },
    { "Sync Right", "sync host tempo with delay time right", K::choice, "delaySyncRight" },
    { "Feedback", "", K::floatBar, "delayFeedback" },
    { "Mix", "", K::floatBar, "delayMix" },
    { "Chorus", "on or off", K::onOff, "chorusOn" },
    { "Frequency", "seconds", K::floatBar, "chorusFrequency" },
    { "Mod Depth", "", K::floatBar, "chorusModDepth" },
    { "Mix", "", K::floatBar, "chorusMix" },
    { "Reverb", "on or off", K::onOff, "reverbOn" },
    { "Size", "", K::floatBar, "reverbSize" },
    { "Damping", "", K::floatBar, "reverbDamping" },
    { "Width", "", K::floatBar, "reverbWidth" },
    { "Mix", "", K::floatBar, "reverbMix" },
};
} // namespace

juce::Array<juce::PropertyComponent*> buildEffectsSheet(MInstrument& instrument, CUIListener& listener)
{
    juce::Array<juce::PropertyComponent*> rows;
    // One record only: every row shows and writes the instrument's own parameters.
    const std::vector<void*> records { &instrument.params };
    for (const SheetRow& row : kRows)
        rows.add(sheetrows::make(row, recordfields::instrument(), records, listener));
    return rows;
}
