/*
 * Shares one timer among all live meters. add starts it with the first meter, remove stops it with
 * the last, and each tick calls decayStep on every registered meter. timerCallback takes the lock
 * only to fetch each entry and checks the size again every step.
 */
#include "player/RLevelMeterDriver.h"

#include "player/RLevelMeter.h"

#include <algorithm>

JUCE_IMPLEMENT_SINGLETON(RLevelMeterDriver)

RLevelMeterDriver::~RLevelMeterDriver()
{
    stopTimer();
    // Clears the singleton pointer, so getInstanceWithoutCreating returns null afterwards, as
    // RLevelMeter's destructor relies on.
    clearSingletonInstance();
}

void RLevelMeterDriver::add(RLevelMeter* meter)
{
    const juce::ScopedLock sl(lock);
    if (meters.empty())
        startTimer(kTickMs);
    meters.push_back(meter);
}

void RLevelMeterDriver::remove(RLevelMeter* meter)
{
    const juce::ScopedLock sl(lock);
    meters.erase(std::remove(meters.begin(), meters.end(), meter), meters.end());
    if (meters.empty())
        stopTimer();
}

int RLevelMeterDriver::meterCount() const
{
    const juce::ScopedLock sl(lock);
    return (int) meters.size();
}

void RLevelMeterDriver::timerCallback()
{
    for (size_t i = 0;; ++i)
    {
        RLevelMeter* meter = nullptr;
        {
            const juce::ScopedLock sl(lock);
            if (i >= meters.size())
                return;
            meter = meters[i];
        }
        meter->decayStep();
    }
}
