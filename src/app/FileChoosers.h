#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Every file chooser of the application goes through here. In automated runs
// (message boxes suppressed, see MessageBoxes.h) no chooser is shown: the
// request is written to stderr and kept in a history, and it takes the next
// queued answer, or counts as cancelled when none is queued.
namespace filechoosers
{
struct Request
{
    bool save = false;
    juce::String title;
    // The folder to start in, or the file to propose (save choosers).
    juce::File start;
    juce::String filter;
};

// Modal; the chosen file, or a default File when the user cancelled. Save
// choosers warn before an existing file is overwritten.
juce::File browse(const Request& request);

const std::vector<Request>& history();
void clearHistory();
// A default File answers "cancelled".
void queueAnswer(const juce::File& file);
} // namespace filechoosers
