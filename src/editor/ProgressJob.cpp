/*
 * Runs a job function on the progress window's thread, turning its counts into a progress fraction
 * and its cancel into a stop flag.
 */
#include "ProgressJob.h"

ProgressJob::ProgressJob(const juce::String& title, bool cancellable, Job j)
    : ThreadWithProgressWindow(title, true, cancellable), job(std::move(j))
{
}

bool ProgressJob::report(int done, int total, const juce::String& status)
{
    // A total of zero shows empty progress rather than dividing by zero.
    setProgress(total > 0 ? (double) done / (double) total : 0.0);
    setStatusMessage(status);
    return !threadShouldExit();
}

bool ProgressJob::runToEnd()
{
    return runThread();
}

void ProgressJob::run()
{
    if (job)
        job(*this);
}
