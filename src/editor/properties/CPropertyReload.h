#pragma once

#include "editor/properties/CSliderRow.h"

#include <functional>

// A playback-region or loop position (signed 64-bit frame) of a zone: a bar
// whose completed change is reported as a reload of the selected zones.
class CPropertyReload : public CSliderRow
{
public:
    // maximumNow, when given, is asked at every refresh for the current upper
    // bound (the zone's sample may have been replaced since the row was built).
    CPropertyReload(CUIListener& listener, const juce::String& label, const juce::String& tooltip,
                    const juce::String& suffix, double minimum, double maximum, double interval,
                    PositionTargets targets, std::function<double()> maximumNow = {});

    void setValue(double newValue) override;
    double getValue() const override;
    void refresh() override;

private:
    void notifyEdit() override;

    PositionTargets targets;
    std::function<double()> maximumNow;
};
