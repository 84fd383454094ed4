#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

// Carries the engine's group-selection notice to the message thread. The
// notice may come from the audio or MIDI thread, so it only sets a flag (no
// allocation, no lock); a message-thread timer picks it up.
class CEngineNotices : private juce::Timer
{
public:
    static constexpr int kPollMs = 40;

    explicit CEngineNotices(std::function<void()> onGroupSelection);
    ~CEngineNotices() override;

    // Any thread, the audio thread included.
    void postGroupSelection() noexcept { groupSelectionPending.store(true, std::memory_order_release); }

private:
    void timerCallback() override;

    std::function<void()> onGroupSelection;
    std::atomic<bool> groupSelectionPending { false };
    static_assert(std::atomic<bool>::is_always_lock_free);
};
