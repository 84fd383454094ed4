#include "editor/CEngineNotices.h"

CEngineNotices::CEngineNotices(std::function<void()> callback) : onGroupSelection(std::move(callback))
{
    startTimer(kPollMs);
}

CEngineNotices::~CEngineNotices()
{
    stopTimer();
}

void CEngineNotices::timerCallback()
{
    if (groupSelectionPending.exchange(false, std::memory_order_acq_rel) && onGroupSelection)
        onGroupSelection();
}
