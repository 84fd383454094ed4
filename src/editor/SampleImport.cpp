/*
 * Runs the whole "add samples" flow on the message thread. It refuses without a current group,
 * takes the given files or asks through the replaceable prompts starting in the remembered folder,
 * and shows the shared mapping panel inside a dialog. It then either hands the files to the
 * by-name path or loads them on a worker and adds the zones to the group. The folder of the last
 * file that loaded is stored for the next chooser, and all failures are reported in one warning.
 */
#include "SampleImport.h"

#include "CSampleMapping.h"
#include "ProgressJob.h"
#include "app/AppInfo.h"
#include "app/MessageBoxes.h"
#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
constexpr const char* kNoGroupMessage = "There is no group to add samples to. Add a group first.";
constexpr const char* kUnableToLoad = "Unable to load sample:\n";
constexpr const char* kUnableToLoadSeveral = "Unable to load these samples:\n";
constexpr const char* kProgressMessage = "Loading samples...";
constexpr const char* kProgressTitle = "Add Samples";

} // namespace

SampleImport::SampleImport(MInstrument& i, CSampleMapping& p, juce::PropertiesFile& s)
    : SampleImport(i, p, s, Prompts())
{
}

SampleImport::SampleImport(MInstrument& i, CSampleMapping& p, juce::PropertiesFile& s, Prompts pr)
    : instrument(i), panel(p), settings(s), prompts(std::move(pr))
{
}

juce::String SampleImport::folderOf(const juce::String& path)
{
    // The later of either separator wins, so mixed paths work: "C:\a/b.wav" splits at the '/',
    // giving "C:\a".
    const int separator = juce::jmax(path.lastIndexOfChar('/'), path.lastIndexOfChar('\\'));
    if (separator < 0)
        return path;
    // A separator at index 0 keeps just that character: "/x.wav" gives "/", not an empty string.
    return separator == 0 ? path.substring(0, 1) : path.substring(0, separator);
}

juce::String SampleImport::failureMessage(const std::vector<std::string>& failed)
{
    if (failed.size() == 1)
        return kUnableToLoad + juce::String::fromUTF8(failed.front().c_str());
    juce::String message = kUnableToLoadSeveral;
    // The list is capped: with 23 failures and kMaxListedFailures at 20, twenty names are listed,
    // then "and 3 more".
    const size_t listed = juce::jmin(failed.size(), (size_t) kMaxListedFailures);
    for (size_t i = 0; i < listed; ++i)
        message << juce::String::fromUTF8(failed[i].c_str()) << "\n";
    if (failed.size() > listed)
        message << "and " << (int) (failed.size() - listed) << " more\n";
    // trimEnd drops the newline after the last listed line.
    return message.trimEnd();
}

juce::StringArray SampleImport::chooseFilesNatively(const juce::File& start)
{
    // Scripted runs show no windows that wait for a person: as if cancelled.
    if (messageboxes::suppressed())
        return {};
    juce::FileChooser chooser(kChooserTitle, start, kChooserFilter);
    if (!chooser.browseForMultipleFilesToOpen())
        return {};
    juce::StringArray paths;
    for (const juce::File& file : chooser.getResults())
        paths.add(file.getFullPathName());
    return paths;
}

void SampleImport::runDialogModally(juce::AlertWindow& dialog)
{
    // Scripted runs take the panel's values as they stand.
    if (messageboxes::suppressed())
        return;
    dialog.runModalLoop();
}

ArrangedZones SampleImport::loadWithProgress(const std::vector<std::string>& paths,
                                             const SampleArrangement& arrangement)
{
    // Off the message thread, so the window keeps repainting and the progress
    // shows; the dialog chose the places already, so nothing cancels.
    ArrangedZones result;
    // The job is not cancellable and report's answer is ignored. runToEnd blocks in a modal loop
    // until the worker ends, so result is filled before it is returned.
    ProgressJob(kProgressTitle, false, [&](ProgressJob& job) {
        result = sampleArrangement::loadZones(instrument, paths, arrangement, [&](int done, int total) {
            // The counter shows done + 1, the sample now loading: a callback with done 0 and total
            // 5 reads "Loading samples... 1 / 5".
            job.report(done, total, juce::String(kProgressMessage) + " " + juce::String(done + 1) + " / " + juce::String(total));
        });
    }).runToEnd();
    return result;
}

void SampleImport::rememberFolder(const std::vector<std::string>& paths, const std::vector<std::string>& failed)
{
    // Walking backwards, the first path that did not fail is the last one that loaded. When every
    // file failed, the stored folder stays as it was.
    for (auto it = paths.rbegin(); it != paths.rend(); ++it)
        if (std::find(failed.begin(), failed.end(), *it) == failed.end())
        {
            settings.setValue(kSampleFolderKey, folderOf(juce::String::fromUTF8(it->c_str())));
            return;
        }
}

SampleImport::Outcome SampleImport::run(int note, const juce::StringArray& files)
{
    Outcome outcome;
    SampleGroup* group = instrument.getCurrentGroup();
    if (group == nullptr)
    {
        // filesChosen stays false here, telling the caller nothing changed.
        messageboxes::showModal(juce::MessageBoxIconType::WarningIcon, appinfo::kProductName, kNoGroupMessage, "OK");
        return outcome;
    }

    juce::StringArray chosen = files;
    if (chosen.isEmpty())
    {
        const juce::String folder = settings.getValue(kSampleFolderKey);
        // A missing or relative stored folder opens the chooser at a default File.
        const juce::File start = juce::File::isAbsolutePath(folder) ? juce::File(folder) : juce::File();
        chosen = prompts.chooseFiles(start);
        if (chosen.isEmpty())
            return outcome;
    }
    // From here on, filesChosen stays true even if the by-name mapping is later cancelled.
    outcome.filesChosen = true;

    panel.prepareFor(chosen.size(), note);
    {
        juce::AlertWindow dialog(kDialogTitle, kDialogMessage, juce::MessageBoxIconType::QuestionIcon);
        // The panel belongs to the caller and outlives this dialog, so it is added for the run and
        // detached before the dialog's scope ends.
        dialog.addCustomComponent(&panel);
        dialog.addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
        // The dialog's result is not read: however it closes, the panel's current values are used.
        prompts.runDialog(dialog);
        dialog.removeChildComponent(&panel);
    }
    // The arrangement is taken before loading, because both branches need it.
    const SampleArrangement arrangement = panel.takeArrangement();

    std::vector<std::string> paths;
    for (const juce::String& file : chosen)
        paths.push_back(file.toStdString());
    if (panel.mapsByName())
    {
        // Only the counts and flags are copied, so the filesChosen set above is kept.
        const Outcome byName = addByName(*group, paths, arrangement);
        outcome.added = byName.added;
        outcome.failed = byName.failed;
        outcome.cancelled = byName.cancelled;
        outcome.groupsChanged = byName.groupsChanged;
    }
    else
    {
        ArrangedZones loaded = loadWithProgress(paths, arrangement);
        outcome.added = sampleArrangement::addZones(*group, loaded);
        outcome.failed = std::move(loaded.failed);
    }
    // A cancelled mapping by name changed nothing, so no folder is remembered and no failure is
    // reported.
    if (outcome.cancelled)
        return outcome;

    rememberFolder(paths, outcome.failed);
    if (!outcome.failed.empty())
        messageboxes::showModal(juce::MessageBoxIconType::WarningIcon, appinfo::kProductName,
                                failureMessage(outcome.failed), "OK");
    return outcome;
}
