#pragma once

#include "model/AutoMapping.h"
#include "model/SampleArrangement.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <string>
#include <vector>

class CSampleMapping;
class MInstrument;
class SampleGroup;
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
    // Mapping by file name: the list shown before anything is added.
    static constexpr const char* kPreviewTitle = "Map by file name";
    static constexpr const char* kAddButton = "Add";
    static constexpr const char* kCancelButton = "Cancel";
    static constexpr int kAddResult = 1;

    // The modal steps, replaceable for tests. With message boxes suppressed
    // (scripted runs) the native chooser answers nothing and the dialog is
    // skipped, keeping the panel's values.
    struct Prompts
    {
        // The files to add, or none when cancelled.
        std::function<juce::StringArray(const juce::File& start)> chooseFiles = chooseFilesNatively;
        // Runs the dialog modally; however it is closed, the import goes on.
        std::function<void(juce::AlertWindow&)> runDialog = runDialogModally;
        // Runs the preview of a mapping by name modally; answers the button's
        // result (kAddResult: add the zones, anything else: add nothing).
        std::function<int(juce::AlertWindow&)> runPreview = runPreviewModally;
    };

    struct Outcome
    {
        bool filesChosen = false; // false: refused or cancelled, nothing changed
        int added = 0;
        std::vector<std::string> failed;
        bool cancelled = false;    // mapping by name was cancelled: nothing changed
        bool groupsChanged = false; // a group was added for round robins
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
    // Scripted runs answer the preview like a question ("Add" or "Cancel").
    static int runPreviewModally(juce::AlertWindow& dialog);

private:
    ArrangedZones loadWithProgress(const std::vector<std::string>& paths, const SampleArrangement& arrangement);
    // The files placed by their names, sampler chunks or pitch: roots found on
    // a worker (cancellable), a preview, then the zones added in one batch.
    Outcome addByName(SampleGroup& group, const std::vector<std::string>& paths, const SampleArrangement& arrangement);
    bool confirmPreview(const SampleGroup& group, const AutoMapPlan& plan, OctaveConvention octaves);
    // The folder of the last file that loaded, for the next chooser.
    void rememberFolder(const std::vector<std::string>& paths, const std::vector<std::string>& failed);

    MInstrument& instrument;
    CSampleMapping& panel;
    juce::PropertiesFile& settings;
    Prompts prompts;
};
