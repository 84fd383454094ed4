#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

// Carries the engine's group-selection notice to the message thread. The
// notice may come from the audio or MIDI thread, so it only sets a flag (no
// allocation, no lock); a message-thread timer picks it up, together with the
// notices the audio thread leaves in the instrument (pollEngine).
class CEngineNotices : private juce::Timer
{
public:
    static constexpr int kPollMs = 40;

    // pollEngine: takes the instrument's pending group-selection notice.
    CEngineNotices(std::function<void()> onGroupSelection, std::function<bool()> pollEngine = {});
    ~CEngineNotices() override;

    // Any thread, the audio thread included.
    void postGroupSelection() noexcept { groupSelectionPending.store(true, std::memory_order_release); }

private:
    void timerCallback() override;

    std::function<void()> onGroupSelection;
    std::function<bool()> pollEngine;
    std::atomic<bool> groupSelectionPending { false };
    static_assert(std::atomic<bool>::is_always_lock_free);
};
