/*
 * Runs FileJob work while a 20 ms message-thread timer carries progress, missing-sample lookups
 * and the final outcome to the editor; the timer starts only when the base start succeeds and
 * stops on the outcome or on destruction.
 */
#include "app/CTask.h"

#include "editor/CMainComponent.h"

CTask::CTask(MInstrument& instrument, CMainComponent& o) : FileJob(instrument, kThreadName), owner(o)
{
}

CTask::~CTask()
{
    stopTimer();
}

bool CTask::start(Kind kind, const std::string& path, bool allowPartial)
{
    if (!FileJob::start(kind, path, allowPartial))
        return false;
    startTimer(kPollMs);
    return true;
}

void CTask::timerCallback()
{
    float progress = 0.0f;
    std::string text;
    if (takeProgress(progress, text))
    {
        auto& overlay = owner.getLoadingOverlay();
        overlay.setProgress(progress);
        if (!text.empty())
            overlay.setText(juce::String::fromUTF8(text.c_str()));
    }

    if (!locating)
        if (auto missing = takeLocateRequest())
        {
            const juce::ScopedValueSetter<bool> guard(locating, true);
            answerLocate(owner.locateMissingSample(juce::String::fromUTF8(missing->c_str())).toStdString());
        }

    // In a nested tick during the search, the outcome waits, so jobFinished is never reached from
    // inside the modal loop.
    if (locating)
        return;
    if (auto outcome = collect())
    {
        stopTimer();
        owner.jobFinished(*outcome);
    }
}
