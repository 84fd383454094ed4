#include "editor/CEngineNotices.h"

CEngineNotices::CEngineNotices(std::function<void()> callback, std::function<bool()> poll)
    : onGroupSelection(std::move(callback)), pollEngine(std::move(poll))
{
    startTimer(kPollMs);
}

CEngineNotices::~CEngineNotices()
{
    stopTimer();
}

void CEngineNotices::timerCallback()
{
    // Both are taken every tick, so neither notice stays behind for the next.
    const bool posted = groupSelectionPending.exchange(false, std::memory_order_acq_rel);
    const bool fromEngine = pollEngine && pollEngine();
    if ((posted || fromEngine) && onGroupSelection)
        onGroupSelection();
}
