// SFZ import and export from the File menu: both run as file jobs; what did
// not carry over is shown in a read-only report window afterwards.

#include "editor/CMainComponent.h"

#include "app/AppInfo.h"
#include "app/AppSettings.h"
#include "app/CDialogWindow.h"
#include "app/FileChoosers.h"
#include "app/MessageBoxes.h"

namespace
{
// Serves as both the chooser filter and the suffix added to typed names.
constexpr const char* kSfzExtension = ".sfz";
constexpr const char* kImportTitle = "Append SFZ into current instrument";
constexpr const char* kExportTitle = "Export SFZ";
constexpr const char* kImportReportTitle = "SFZ Import Report";
constexpr const char* kExportReportTitle = "SFZ Export Report";
// Report size in pixels, used for both the text editor and its dialog.
constexpr int kReportWidth = 640;
constexpr int kReportHeight = 420;

juce::String fromUtf8(const std::string& text)
{
    // Engine strings are UTF-8 std::string; every report text goes through this.
    return juce::String::fromUTF8(text.c_str());
}

// A summary line, then one line per entry ("where: text").
juce::String reportText(const FileJob::Outcome& outcome)
{
    // Example: an import of 2 groups and 10 zones with 1 skipped region reads "Imported 2 group(s)
    // and 10 zone(s), 1 region(s) skipped." Zero counts beyond groups and zones are left out.
    const auto& report = outcome.sfzReport;
    const bool import = outcome.kind == FileJob::Kind::importSfz;
    juce::String text = fromUtf8(outcome.path) + "\n";
    text << (import ? "Imported " : "Wrote ") << report.groupsCreated << " group(s) and " << report.zonesCreated
         << (import ? " zone(s)" : " region(s)");
    if (report.regionsSkipped > 0)
        text << ", " << report.regionsSkipped << " region(s) skipped";
    if (report.missingSamples > 0)
        text << ", " << report.missingSamples << " sample(s) missing";
    if (report.samplesWritten > 0)
        text << ", " << report.samplesWritten << " sample file(s) written";
    text << ".\n\nNot carried over or changed:\n" << fromUtf8(report.format());
    return text;
}
} // namespace

bool CMainComponent::importSfzFile()
{
    // The SFZ is appended into the current instrument, so no unsaved-changes question is asked.
    // The folder is remembered before the job starts.
    if (isJobRunning())
        return false;
    const auto chosen = filechoosers::browse({ false, kImportTitle,
                                               juce::File(settings->getValue(appsettings::kSfzFolder)),
                                               juce::String("*") + kSfzExtension });
    if (chosen == juce::File())
        return false;
    settings->setValue(appsettings::kSfzFolder, chosen.getParentDirectory().getFullPathName());
    return startJob(FileJob::Kind::importSfz, chosen.getFullPathName());
}

bool CMainComponent::exportSfzFile()
{
    if (isJobRunning())
        return false;
    // Shares the SFZ folder setting with import.
    const auto chosen = chooseFileToSave(kExportTitle, appsettings::kSfzFolder, kSfzExtension);
    if (chosen == juce::File())
        return false;
    return startJob(FileJob::Kind::exportSfz, chosen.getFullPathName());
}

// A failed export only warns. A failed import appends nothing and may offer a partial retry. A
// successful import marks the document modified, while a successful export leaves the document as
// it was.
void CMainComponent::sfzJobFinished(const FileJob::Outcome& outcome, bool mayStartAnother)
{
    const bool import = outcome.kind == FileJob::Kind::importSfz;
    const auto& report = outcome.sfzReport;
    if (!outcome.result)
    {
        const auto reason = fromUtf8(outcome.error.empty() ? "the file could not be written" : outcome.error);
        if (!import)
        {
            messageboxes::showAsync(juce::MessageBoxIconType::WarningIcon, appinfo::kProductName,
                                    "Unable to write this SFZ file:\n" + reason);
            return;
        }
        // Nothing was appended. What was read before the stop is imported only when the user says so.
        if (report.regionsBeforeStop > 0 && !outcome.partialAllowed && mayStartAnother)
        {
            const int answer = messageboxes::ask(
                juce::MessageBoxIconType::WarningIcon, appinfo::kProductName,
                "Reading the SFZ file stopped:\n" + reason + "\n\nImport the "
                    + juce::String(report.regionsBeforeStop) + " region(s) read before the stop?",
                { "Yes", "No" });
            if (answer == 0)
                startJob(FileJob::Kind::importSfz, fromUtf8(outcome.path), true);
            return;
        }
        messageboxes::showAsync(juce::MessageBoxIconType::WarningIcon, appinfo::kProductName,
                                "Unable to load this SFZ file:\n" + reason);
        return;
    }

    if (import)
    {
        refreshWorkspace();
        modified = true;
        updateTitle();
    }
    // A run with no entries and no error shows no report.
    if (!report.entries().empty() || !report.error.empty())
        showSfzReport(import ? kImportReportTitle : kExportReportTitle, reportText(outcome));
}

void CMainComponent::showSfzReport(const juce::String& title, const juce::String& text)
{
    // Built once and reused, so later reports replace both the title and the text in the same
    // window.
    if (sfzReportWindow == nullptr)
    {
        auto* editor = new juce::TextEditor("report");
        editor->setMultiLine(true, false);
        editor->setReadOnly(true);
        editor->setScrollbarsShown(true);
        editor->setCaretVisible(false);
        editor->setFont(juce::Font(juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain));
        editor->setSize(kReportWidth, kReportHeight);
        sfzReportWindow = std::make_unique<CDialogWindow>(title, editor, kReportWidth, kReportHeight);
    }
    sfzReportWindow->setName(title);
    // The cast guards against content that is not the text editor; the text is then left
    // unchanged.
    if (auto* editor = dynamic_cast<juce::TextEditor*>(sfzReportWindow->getContentComponent()))
        editor->setText(text, false);
    sfzReportWindow->setVisible(true);
    sfzReportWindow->toFront(true);
}
