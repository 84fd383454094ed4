#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Runs one job off the message thread behind the framework's progress window,
// so the editor keeps repainting while files are read.
class ProgressJob : public juce::ThreadWithProgressWindow
{
public:
    using Job = std::function<void(ProgressJob&)>;

    ProgressJob(const juce::String& title, bool cancellable, Job job);

    // From the job: shows `done` of `total` with the status text. False once
    // the user cancelled, for the job to stop.
    bool report(int done, int total, const juce::String& status);

    // Message thread: runs the job to its end in a modal loop; false when the
    // user cancelled it.
    bool runToEnd();

    void run() override;

private:
    Job job;
};
