#pragma once

#include "model/SampleArrangement.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <string>
#include <vector>

class CSampleMapping;
class MInstrument;
namespace juce
{
class AlertWindow;
}

// Adds audio files to the current group as zones: asks for files (unless
// given), lets the user arrange them in the "Sample Mapping" dialog, loads them
// on a worker thread with progress and reports every failure in one message.
class SampleImport
{
public:
    static constexpr const char* kSampleFolderKey = "sample folder";
    static constexpr const char* kChooserTitle = "Add Samples";
    static constexpr const char* kChooserFilter = "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.caf";
    static constexpr const char* kDialogTitle = "Sample Mapping";
    static constexpr const char* kDialogMessage = "How do you want to arrange the samples?";
    static constexpr int kMaxListedFailures = 20;

    // The modal steps, replaceable for tests. With message boxes suppressed
    // (scripted runs) the native chooser answers nothing and the dialog is
    // skipped, keeping the panel's values.
    struct Prompts
    {
        // The files to add, or none when cancelled.
        std::function<juce::StringArray(const juce::File& start)> chooseFiles = chooseFilesNatively;
        // Runs the dialog modally; however it is closed, the import goes on.
        std::function<void(juce::AlertWindow&)> runDialog = runDialogModally;
    };

    struct Outcome
    {
        bool filesChosen = false; // false: refused or cancelled, nothing changed
        int added = 0;
        std::vector<std::string> failed;
    };

    SampleImport(MInstrument& instrument, CSampleMapping& panel, juce::PropertiesFile& settings);
    SampleImport(MInstrument& instrument, CSampleMapping& panel, juce::PropertiesFile& settings, Prompts prompts);

    // Message thread. note: -1 or a key that presets the key range.
    Outcome run(int note, const juce::StringArray& files);

    // The folder of a stored or native path, with either separator: a
    // separator in first place stands for the root, no separator gives the path.
    static juce::String folderOf(const juce::String& path);
    // The one message for all files that failed to load.
    static juce::String failureMessage(const std::vector<std::string>& failed);

    static juce::StringArray chooseFilesNatively(const juce::File& start);
    static void runDialogModally(juce::AlertWindow& dialog);

private:
    ArrangedZones loadWithProgress(const std::vector<std::string>& paths, const SampleArrangement& arrangement);

    MInstrument& instrument;
    CSampleMapping& panel;
    juce::PropertiesFile& settings;
    Prompts prompts;
};
