#pragma once

#include "model/FileJob.h"

#include <juce_events/juce_events.h>

class CMainComponent;

// The editor's job thread ("Orvel Sampler Editor Loading Thread"). While a job
// runs, a message-thread timer carries its progress to the "Please wait..."
// overlay, hands requests for missing samples to the editor's search and
// passes the job's end to CMainComponent::jobFinished.
class CTask : public FileJob, private juce::Timer
{
public:
    static constexpr const char* kThreadName = "Orvel Sampler Editor Loading Thread";
    static constexpr int kPollMs = 20;

    CTask(MInstrument& instrument, CMainComponent& owner);
    ~CTask() override;

    // Message thread: false while a job runs.
    bool start(Kind kind, const std::string& path, bool allowPartial = false);

private:
    void timerCallback() override;

    CMainComponent& owner;
    // The editor's search runs modal loops, in which this timer fires again.
    bool locating = false;
};
