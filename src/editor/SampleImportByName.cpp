// The "Map by file name" path of the sample import.

#include "SampleImport.h"

#include "CAutoMapPreview.h"
#include "CSampleMapping.h"
#include "ProgressJob.h"
#include "app/MessageBoxes.h"
#include "model/MInstrument.h"
#include "model/SampleGroup.h"

namespace
{
constexpr const char* kReadingTitle = "Add Samples";
constexpr const char* kReadingMessage = "Reading samples...";
constexpr const char* kLoadingTitle = "Add Samples";
constexpr const char* kLoadingMessage = "Loading samples...";

// ofTotal("Reading samples...", 3, 10) gives "Reading samples... 3 / 10". Callers choose whether
// done is shown as is or plus one.
juce::String ofTotal(const char* what, int done, int total)
{
    return juce::String(what) + " " + juce::String(done) + " / " + juce::String(total);
}
} // namespace

int SampleImport::runPreviewModally(juce::AlertWindow& dialog)
{
    // Without windows, the preview's text (or the dialog name when no preview component is found)
    // is asked as a question. Answer 0, the first button "Add", maps to kAddResult; every other
    // answer maps to 0.
    if (messageboxes::suppressed())
    {
        auto* preview = dynamic_cast<CAutoMapPreview*>(dialog.getCustomComponent(0));
        const juce::String message = preview != nullptr ? preview->asText() : dialog.getName();
        const int answer = messageboxes::ask(juce::MessageBoxIconType::QuestionIcon, dialog.getName(), message,
                                             { kAddButton, kCancelButton });
        return answer == 0 ? kAddResult : 0;
    }
    return dialog.runModalLoop();
}

bool SampleImport::confirmPreview(const SampleGroup& group, const AutoMapPlan& plan, OctaveConvention octaves)
{
    // The preview names the group the round robins will land in: the group's name plus the suffix
    // when they need a group of their own, otherwise the group itself.
    const std::string robinGroup = AutoMapping::roundRobinsNeedOwnGroup(group, plan)
                                       ? group.name + AutoMapping::kRoundRobinSuffix
                                       : group.name;
    CAutoMapPreview preview(CAutoMapPreview::summary(plan), CAutoMapPreview::linesFor(plan, octaves, group.name, robinGroup));
    juce::AlertWindow dialog(kPreviewTitle, preview.summaryText(), juce::MessageBoxIconType::QuestionIcon);
    dialog.addCustomComponent(&preview);
    dialog.addButton(kAddButton, kAddResult, juce::KeyPress(juce::KeyPress::returnKey));
    // Escape and Cancel both give 0, so only the Add button confirms.
    dialog.addButton(kCancelButton, 0, juce::KeyPress(juce::KeyPress::escapeKey));
    const int result = prompts.runPreview(dialog);
    dialog.removeChildComponent(&preview);
    // Any result other than kAddResult, including a window closed some other way, adds nothing.
    return result == kAddResult;
}

SampleImport::Outcome SampleImport::addByName(SampleGroup& group, const std::vector<std::string>& paths,
                                              const SampleArrangement& arrangement)
{
    Outcome outcome;
    const AutoMapOptions options = panel.autoMapOptions(arrangement);
    // Names are read first on the message thread. The slower root finding below refines these rows
    // in place.
    std::vector<AutoMapRow> rows = AutoMapping::readNames(paths, options.octaves);
    // Sampler chunks and pitch detection read every file: slow for large
    // folders, so on a worker the user may cancel.
    const bool read = ProgressJob(kReadingTitle, true, [&](ProgressJob& job) {
                          AutoMapping::findRoots(rows, options, [&](int done, int total) {
                              // report turns false once the user cancels. That value is passed
                              // back to findRoots, which can then stop early.
                              return job.report(done, total, ofTotal(kReadingMessage, done, total));
                          });
                      }).runToEnd();
    // A cancelled read returns before any placement, so the group is untouched.
    if (!read)
    {
        outcome.cancelled = true;
        return outcome;
    }
    AutoMapPlan plan = AutoMapping::placeRows(std::move(rows), options);
    // Rows the names could not place are spread according to the dialog's arrangement before the
    // preview shows them.
    AutoMapping::spreadUnplaced(plan, arrangement);
    if (!confirmPreview(group, plan, options.octaves))
    {
        outcome.cancelled = true;
        return outcome;
    }

    AutoMapping::Loaded loaded;
    // Loading comes after confirmation and cannot be cancelled, so the callback always answers
    // true. The counter shows done + 1, the file currently loading.
    ProgressJob(kLoadingTitle, false, [&](ProgressJob& job) {
        loaded = AutoMapping::loadZones(instrument, plan, [&](int done, int total) {
            job.report(done, total, ofTotal(kLoadingMessage, done + 1, total));
            return true;
        });
    }).runToEnd();
    // Adding happens in one batch on the message thread, after the worker has finished. It reports
    // the zone count, the failed files and whether a round robin group was created.
    const AutoMapping::Added added = AutoMapping::addLoaded(instrument, group, plan, std::move(loaded));
    outcome.added = added.zones;
    outcome.failed = added.failed;
    outcome.groupsChanged = added.createdGroup;
    return outcome;
}
