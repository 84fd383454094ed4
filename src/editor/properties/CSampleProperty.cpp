/*
 * Implements the sample-file button row. The button text lists the bound zones' file names. A
 * click opens a chooser, or the test picker, at the first zone's file, then loads each picked file
 * into its zone through replaceSamples. It asks the listener to reload the selection when at least
 * one load worked, and warns about the files that failed. The test picker is one function-local
 * static shared by all rows.
 */
#include "editor/properties/CSampleProperty.h"

#include "editor/properties/PropertyTargets.h"

#include "app/AppInfo.h"
#include "app/MessageBoxes.h"
#include "engine/MSoundFile.h"
#include "model/SampleZone.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
// Empty until a test installs one; chooseFiles checks it before opening a native chooser.
CSampleProperty::FilePicker& testPicker()
{
    static CSampleProperty::FilePicker picker;
    return picker;
}

juce::Array<juce::File> chooseFiles(const juce::File& start, const juce::String& patterns)
{
    if (testPicker())
        return testPicker()(start, patterns);
    // The last argument asks for the platform's native dialog.
    juce::FileChooser chooser(CSampleProperty::kChooserTitle, start, patterns, true);
    if (!chooser.browseForMultipleFilesToOpen())
        return {};
    return chooser.getResults();
}
} // namespace

CSampleProperty::CSampleProperty(CUIListener& l, const juce::String& tooltip, std::vector<SampleZone*> z)
    : juce::ButtonPropertyComponent("File", false), listener(l), zones(std::move(z))
{
    setTooltip(tooltip);
    refresh();
    propertyrows::shareTooltip(*this, tooltip);
}

void CSampleProperty::setFilePickerForTesting(FilePicker picker)
{
    testPicker() = std::move(picker);
}

juce::String CSampleProperty::samplePatterns()
{
    // The engine parses WAV itself and opens the rest through the framework's
    // basic formats.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::StringArray patterns;
    // The wildcard list is split on ';' so that "*.wav" is added only when the basic formats did
    // not list it already.
    patterns.addTokens(formats.getWildcardForAllFormats(), ";", {});
    patterns.addIfNotAlreadyThere("*.wav");
    patterns.removeEmptyStrings();
    return patterns.joinIntoString(";");
}

juce::String CSampleProperty::getButtonText() const
{
    juce::String text;
    // Zones without a source add nothing; each name is followed by ';', the last one too.
    for (SampleZone* zone : zones)
        if (zone->source() != nullptr)
            text << juce::String::fromUTF8(zone->source()->fileName().c_str()) << ";";
    return text;
}

juce::StringArray CSampleProperty::replaceSamples(const std::vector<SampleZone*>& zones,
                                                  const juce::Array<juce::File>& files)
{
    juce::StringArray failed;
    // Stops at the shorter list; buttonClicked only calls it with equal counts.
    for (size_t i = 0; i < zones.size() && (int) i < files.size(); ++i)
    {
        const juce::File& file = files.getReference((int) i);
        if (!zones[i]->loadSample(file.getFullPathName().toStdString()))
            failed.add(file.getFullPathName());
    }
    return failed;
}

void CSampleProperty::buttonClicked()
{
    if (zones.empty())
        return;
    juce::File start;
    if (MSoundFile* source = zones.front()->source())
        start = juce::File::createFileWithoutCheckingPath(
            juce::String::fromUTF8(MSoundFile::nativePath(source->path()).c_str()));
    const juce::Array<juce::File> files = chooseFiles(start, samplePatterns());
    // A cancelled chooser gives an empty list, which never matches the non-empty zone list, so it
    // also ends here.
    if (files.size() != (int) zones.size())
        return; // another count than zones changes nothing

    const juce::StringArray failed = replaceSamples(zones, files);
    // The selection is reloaded only when at least one zone took its new file.
    if (failed.size() < (int) zones.size())
    {
        // The reload may rebuild the panel and delete this row; the safe pointer tells whether
        // refresh can still run.
        const juce::Component::SafePointer<CSampleProperty> self(this);
        // Validates the new regions, refreshes every row (their ranges too)
        // and marks the document changed.
        listener.reloadSelection();
        if (self != nullptr)
            refresh();
    }
    if (!failed.isEmpty())
        messageboxes::showAsync(juce::MessageBoxIconType::WarningIcon, appinfo::kProductName,
                                "These sample files could not be read; their zones were left as they were:\n"
                                    + failed.joinIntoString("\n"));
}
