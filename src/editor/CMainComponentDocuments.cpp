// The document lifecycle of the main component: new, open, save, save as,
// export, EXS24 import, the unsaved-changes question, quitting, and the
// instrument's delegate that reports from the job thread.

#include "editor/CMainComponent.h"

#include "app/AppInfo.h"
#include "app/AppSettings.h"
#include "app/CTask.h"
#include "app/CommandIds.h"
#include "app/FileChoosers.h"
#include "app/MessageBoxes.h"
#include "editor/MissingSampleLocator.h"
#include "player/editor/CGUIEditor.h"

#include <cstring>
#include <utility>

namespace
{
constexpr const char* kProjectExtension = ".qv2";
constexpr const char* kExportExtension = ".qve";

const char* failureMessage(FileJob::Kind kind)
{
    switch (kind)
    {
    case FileJob::Kind::saveProject:
        return "Unable to save project file";
    case FileJob::Kind::openProject:
        return "Unable to load this qv2 file.";
    case FileJob::Kind::exportInstrument:
        return "Unable to export instrument file";
    case FileJob::Kind::importExs:
        return "Unable to load this EXS24 sampler file";
    case FileJob::Kind::importSfz:
    case FileJob::Kind::exportSfz:
        break; // told with their reason by sfzJobFinished
    }
    return "";
}

bool confirmOverwrite(const juce::File& file)
{
    return messageboxes::ask(juce::MessageBoxIconType::WarningIcon, appinfo::kProductName,
                             "There is already a file called \"" + file.getFileName()
                                 + "\".\nDo you want to replace it?",
                             { "Yes", "No" })
           == 0;
}
} // namespace

// Must run before any job command: startJob and stopDocuments call through job without a null
// check. Making this component the instrument's delegate routes sample progress, sample lookups
// and group selection back here.
void CMainComponent::startDocuments()
{
    job = std::make_unique<CTask>(instrument, *this);
    instrument.setDelegate(this);
    // The history starts from the instrument as the editor opens it.
    undoHistory.reset();
}

void CMainComponent::stopDocuments()
{
    // A load stops at its next zone; a save or export runs to its end.
    job->requestStop();
    // Blocks the calling thread until the job has ended.
    job->waitUntilEnded();
}

bool CMainComponent::isJobRunning() const
{
    // False until startDocuments has created the job.
    return job != nullptr && job->isRunning();
}

// --- Commands ---

bool CMainComponent::isDocumentCommand(int commandId)
{
    // Beyond the eight fixed commands, an id counts only when commands::isRecentFile accepts it.
    switch (commandId)
    {
    case commands::newDocument:
    case commands::open:
    case commands::importExs:
    case commands::importSfz:
    case commands::exportSfz:
    case commands::save:
    case commands::saveAs:
    case commands::exportInstrument:
        return true;
    default:
        return commands::isRecentFile(commandId);
    }
}

bool CMainComponent::isDocumentCommandAvailable(int) const
{
    // Every document command, recent files included, is greyed out while a job runs. startJob and
    // jobFinished call commandsChanged so the menus ask again.
    return !isJobRunning();
}

void CMainComponent::performDocumentCommand(int commandId)
{
    switch (commandId)
    {
    case commands::newDocument:
        newDocument();
        break;
    case commands::open:
        // An empty path makes open show a chooser.
        open({});
        break;
    case commands::importExs:
        importExsFile();
        break;
    case commands::importSfz:
        importSfzFile();
        break;
    case commands::exportSfz:
        exportSfzFile();
        break;
    case commands::save:
        saveDocument(false);
        break;
    case commands::saveAs:
        saveDocument(true);
        break;
    case commands::exportInstrument:
        exportInstrument();
        break;
    // Example: if firstRecentFile were 100 and three recent files still exist, id 102 opens the
    // third one, while id 103 fails isPositiveAndBelow and does nothing.
    default:
        // Without the menu's own path (the window passes it): the entry now at that place.
        if (const auto files = existingRecentFiles(); juce::isPositiveAndBelow(commandId - commands::firstRecentFile,
                                                                                 files.size()))
            open(files[commandId - commands::firstRecentFile]);
        break;
    }
}

void CMainComponent::commandsChanged()
{
    // Only forwards when a handler is set, so the window can re-query which commands are
    // available.
    if (onCommandsChanged)
        onCommandsChanged();
}

// --- The unsaved-changes question and quitting ---

CMainComponent::SaveAnswer CMainComponent::askToSave(bool quitAfter)
{
    // An unmodified document goes ahead without a question.
    if (!modified)
        return SaveAnswer::proceed;
    // The buttons give 0 for Yes, 1 for No and 2 for Cancel.
    const int answer = messageboxes::ask(juce::MessageBoxIconType::NoIcon, appinfo::kProductName,
                                         "Do you want to save current instrument?", { "Yes", "No", "Cancel" });
    // No discards the changes and lets the caller go on.
    if (answer == 1)
        return SaveAnswer::proceed;
    // Any answer other than Yes or No counts as cancel.
    if (answer != 0)
        return SaveAnswer::cancelled;
    // Set before the save starts because jobFinished reads and clears it, quitting only if that
    // save succeeds. The caller gets saving and must not proceed itself.
    quitAfterSave = quitAfter;
    if (saveDocument(false))
        return SaveAnswer::saving;
    // The chooser was cancelled: so is whatever asked.
    quitAfterSave = false;
    return SaveAnswer::cancelled;
}

bool CMainComponent::prepareToQuit()
{
    // During a job, quitting is put off: jobFinished sees quitWhenJobEnds and quits once the job
    // ends, whatever its result.
    if (isJobRunning())
    {
        quitWhenJobEnds = true;
        return false;
    }
    // True only when nothing needs saving or the user chose No. With Yes, the save job quits on
    // success through quitAfterSave.
    return askToSave(true) == SaveAnswer::proceed;
}

// --- Document operations ---

void CMainComponent::newDocument()
{
    // Yes to the question starts a save and returns saving, so no new document is made in that
    // case.
    if (isJobRunning() || askToSave(false) != SaveAnswer::proceed)
        return;
    becomeNewDocument();
}

// Also used by jobFinished when a failed job has left the instrument half changed. modified is
// cleared after the views reload from the empty instrument.
void CMainComponent::becomeNewDocument()
{
    instrument.newInstrument();
    documentPath.clear();
    refreshWorkspace();
    guiEditor->reloadFromInstrument();
    modified = false;
    updateTitle();
}

bool CMainComponent::open(const juce::String& path)
{
    if (isJobRunning())
    {
        messageboxes::showAsync(juce::MessageBoxIconType::WarningIcon, appinfo::kProductName,
                                "A file is being read or written. Open " + path
                                    + " again once it has finished.");
        return false;
    }
    // The question comes before the chooser, so cancelling it shows no chooser.
    if (askToSave(false) != SaveAnswer::proceed)
        return false;

    auto target = path;
    if (target.isEmpty())
    {
        const auto chosen = filechoosers::browse(
            { false, "Open Instrument", juce::File(settings->getValue(appsettings::kProjectFolder)),
              juce::String("*") + kProjectExtension });
        // A default File means the chooser was cancelled.
        if (chosen == juce::File())
            return false;
        // The folder is remembered before the job starts, so even a failed open starts the next
        // browse there.
        settings->setValue(appsettings::kProjectFolder, chosen.getParentDirectory().getFullPathName());
        target = chosen.getFullPathName();
    }
    // Returns whether the job started. The path, title and recent list change only in jobFinished,
    // after a successful open.
    return startJob(FileJob::Kind::openProject, target);
}

void CMainComponent::openRecentFile(const juce::String& path)
{
    if (isJobRunning())
        return;
    const juce::File file(path);
    // Checked here because the file may have been removed since the menu was built.
    if (!file.existsAsFile())
    {
        // Gone since the menu was built: say so and drop it from the list.
        recentFiles.removeFile(file);
        settings->setValue(appsettings::kRecentFiles, recentFiles.toString());
        commandsChanged();
        messageboxes::showAsync(juce::MessageBoxIconType::NoIcon, appinfo::kProductName,
                                failureMessage(FileJob::Kind::openProject));
        return;
    }
    open(path);
}

juce::File CMainComponent::chooseFileToSave(const juce::String& title, const char* folderKey,
                                            const juce::String& extension)
{
    const juce::File folder(settings->getValue(folderKey));
    // Starts in the remembered folder, or in the user's documents folder when that is no longer a
    // directory. The proposed name is a legal file name made from the instrument name plus the
    // extension.
    const auto start = (folder.isDirectory() ? folder
                                             : juce::File::getSpecialLocation(juce::File::userDocumentsDirectory))
                           .getChildFile(juce::File::createLegalFileName(juce::String::fromUTF8(instrument.name.c_str()))
                                         + extension);
    auto chosen = filechoosers::browse({ true, title, start, "*" + extension });
    // Returns an empty File when the chooser is cancelled or an overwrite is refused; callers test
    // for that.
    if (chosen == juce::File())
        return {};
    settings->setValue(folderKey, chosen.getParentDirectory().getFullPathName());
    // Example: typing "Piano" for ".qv2" gives "Piano.qv2" beside it. The match ignores case, so
    // "Piano.QV2" stays as typed.
    if (!chosen.getFileName().endsWithIgnoreCase(extension))
    {
        chosen = chosen.getSiblingFile(chosen.getFileName() + extension);
        // The chooser warned about the name as typed, not about this one.
        if (chosen.exists() && !confirmOverwrite(chosen))
            return {};
    }
    return chosen;
}

bool CMainComponent::saveDocument(bool asNew)
{
    if (isJobRunning())
        return false;
    auto target = documentPath;
    // Asks for a target only for a never-saved document or for Save As. Returns true only when the
    // job started, which askToSave uses to tell a cancelled chooser from a running save.
    if (target.isEmpty() || asNew)
    {
        const auto chosen = chooseFileToSave(asNew ? "Save Instrument As" : "Save Instrument",
                                             appsettings::kProjectFolder, kProjectExtension);
        if (chosen == juce::File())
            return false;
        target = chosen.getFullPathName();
    }
    // documentPath, the title and `modified` change only when the save succeeded.
    return startJob(FileJob::Kind::saveProject, target);
}

// Export never touches documentPath or modified; its success branch in jobFinished does nothing.
bool CMainComponent::exportInstrument()
{
    if (isJobRunning())
        return false;
    const auto chosen = chooseFileToSave("Export Instrument", appsettings::kExportFolder, kExportExtension);
    if (chosen == juce::File())
        return false;
    return startJob(FileJob::Kind::exportInstrument, chosen.getFullPathName());
}

// Appends into the current instrument, so no unsaved-changes question comes first.
bool CMainComponent::importExsFile()
{
    if (isJobRunning())
        return false;
    const auto chosen = filechoosers::browse({ false, "Append EXS24 into current instrument",
                                               juce::File(settings->getValue(appsettings::kExsFolder)), "*.exs" });
    if (chosen == juce::File())
        return false;
    settings->setValue(appsettings::kExsFolder, chosen.getParentDirectory().getFullPathName());
    return startJob(FileJob::Kind::importExs, chosen.getFullPathName());
}

// --- Jobs ---

bool CMainComponent::startJob(FileJob::Kind kind, const juce::String& path, bool allowPartial)
{
    // The player design goes into the instrument on this thread, before the
    // job takes the instrument.
    if (kind == FileJob::Kind::saveProject || kind == FileJob::Kind::exportInstrument)
        guiEditor->writeLayoutToInstrument();
    // When the job refuses to start, no overlay is shown and the menus are not updated, though the
    // layout already written stays in the instrument.
    if (!job->start(kind, path.toStdString(), allowPartial))
        return false;
    // commandsChanged comes after the job is running so the menus see isJobRunning as true.
    showLoading();
    commandsChanged();
    return true;
}

void CMainComponent::showLoading()
{
    // Shown for the save before quitting too: that save may fail, and the
    // editor then stays open.
    loadingOverlay.setText("Please wait...");
    loadingOverlay.setProgress(-1.0);
    loadingOverlay.setBounds(getLocalBounds());
    loadingOverlay.setVisible(true);
    loadingOverlay.toFront(false);
    juce::MouseCursor::showWaitCursor();
}

void CMainComponent::jobFinished(const FileJob::Outcome& outcome)
{
    loadingOverlay.setVisible(false);
    juce::MouseCursor::hideWaitCursor();
    // Both quit flags are read and cleared at once, so neither can carry over to the next job,
    // whichever branch runs below.
    const bool quitAfterThisSave = std::exchange(quitAfterSave, false);
    const bool quitAskedMeanwhile = std::exchange(quitWhenJobEnds, false);
    const auto path = juce::String::fromUTF8(outcome.path.c_str());

    // SFZ jobs report through sfzJobFinished. They may not start another job when a quit is
    // waiting, because this method quits below.
    if (outcome.kind == FileJob::Kind::importSfz || outcome.kind == FileJob::Kind::exportSfz)
        sfzJobFinished(outcome, !quitAskedMeanwhile);
    else if (!outcome.result)
    {
        // Half a project must never be saved over the whole one.
        if (outcome.instrumentChanged)
            becomeNewDocument();
        messageboxes::showAsync(juce::MessageBoxIconType::NoIcon, appinfo::kProductName,
                                failureMessage(outcome.kind));
    }
    else
    {
        switch (outcome.kind)
        {
        // Only a successful save clears modified and marks the undo history's saved point.
        case FileJob::Kind::saveProject:
            documentPath = path;
            modified = false;
            undoHistory.markSaved();
            updateTitle();
            break;
        case FileJob::Kind::openProject:
            documentPath = path;
            refreshWorkspace();
            guiEditor->reloadFromInstrument();
            addRecentFile(path);
            updateTitle();
            modified = false;
            break;
        case FileJob::Kind::importExs:
            refreshWorkspace();
            modified = true;
            // The history starts at the import, which was never saved.
            undoHistory.forgetSavedState();
            updateTitle();
            break;
        case FileJob::Kind::exportInstrument:
        case FileJob::Kind::importSfz:
        case FileJob::Kind::exportSfz:
            break;
        }
    }
    commandsChanged();

    // Quits when the save asked for by the quit question succeeded, or at once when quit was asked
    // during the job. A failed save leaves the editor open with its changes.
    const bool saved = outcome.result && outcome.kind == FileJob::Kind::saveProject;
    if ((quitAfterThisSave && saved) || quitAskedMeanwhile)
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
}

juce::String CMainComponent::locateMissingSample(const juce::String& path)
{
    // Runs on the message thread and may show a native folder chooser. Empty means not found or
    // unusable.
    const juce::String located
        = MissingSampleLocator(*settings, MissingSampleLocator::chooseFolderNatively).locate(path);
    // The loader's buffer would cut the path, and a cut path can name another file.
    if (located.getNumBytesAsUTF8() >= QVEDelegate::kLocateBufferSize)
    {
        messageboxes::showAsync(juce::MessageBoxIconType::WarningIcon, appinfo::kProductName,
                                "The sample was found, but its path is too long to be used:\n" + located);
        return {};
    }
    return located;
}

// --- QVEDelegate ---

bool CMainComponent::loadingSample(float progress, const char*, const char* samplePath)
{
    // Returns what reportProgress answers, which the loader receives. savingSample drops it, in
    // line with a save running to its end.
    return job->reportProgress(progress, std::string("Loading Sample\n") + (samplePath != nullptr ? samplePath : ""));
}

void CMainComponent::savingSample(float progress, const char*, const char* samplePath)
{
    job->reportProgress(progress, std::string("Saving Sample\n") + (samplePath != nullptr ? samplePath : ""));
}

void CMainComponent::groupSelectionChanged()
{
    engineNotices.postGroupSelection();
}

void CMainComponent::locateSample(const char* path, char* replacement)
{
    // Cleared first, so every path that finds nothing leaves an empty, terminated string.
    replacement[0] = '\0';
    const std::string missing = path != nullptr ? path : "";
    // On the message thread the lookup runs directly; from the job thread it goes through
    // job->locate.
    const std::string answer = juce::MessageManager::existsAndIsCurrentThread()
                                   ? locateMissingSample(juce::String::fromUTF8(missing.c_str())).toStdString()
                                   : job->locate(missing);
    // A path cut to the buffer would name another file: treated as not found.
    if (answer.size() < QVEDelegate::kLocateBufferSize)
        std::memcpy(replacement, answer.c_str(), answer.size() + 1);
}

void CMainComponent::parametersChanged()
{
}
