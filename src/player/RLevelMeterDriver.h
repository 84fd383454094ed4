#pragma once

#include <juce_events/juce_events.h>

#include <vector>

class RLevelMeter;

// The one timer that lets every meter's level fall, 1 dB per 50 ms tick. It
// runs only while meters exist. Message thread.
class RLevelMeterDriver : private juce::Timer, public juce::DeletedAtShutdown
{
public:
    ~RLevelMeterDriver() override;

    void add(RLevelMeter* meter);
    void remove(RLevelMeter* meter);
    bool isRunning() const { return isTimerRunning(); }
    int meterCount() const;

    static constexpr int kTickMs = 50;

    JUCE_DECLARE_SINGLETON(RLevelMeterDriver, false)

private:
    RLevelMeterDriver() = default;
    void timerCallback() override;

    std::vector<RLevelMeter*> meters;
    juce::CriticalSection lock;
};
