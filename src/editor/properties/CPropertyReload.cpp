/*
 * A slider row over one or more int64 sample positions. It writes the rounded frame to every
 * target and calls reloadSelection. Its maximum can follow a callback that is re-read on each
 * refresh.
 */
#include "editor/properties/CPropertyReload.h"

CPropertyReload::CPropertyReload(CUIListener& l, const juce::String& label, const juce::String& tooltip,
                                 const juce::String& suffix, double minimum, double maximum, double interval,
                                 PositionTargets t, std::function<double()> maximumSource)
    : CSliderRow(l, label, tooltip, minimum, maximum, interval), targets(std::move(t)),
      maximumNow(std::move(maximumSource))
{
    slider.setTextValueSuffix(suffix);
    refresh();
}

void CPropertyReload::setValue(double newValue)
{
    // Rounded to the nearest whole frame: 1000.5 is stored as 1001.
    const auto frame = (int64_t) std::llround(newValue);
    for (int64_t* target : targets)
        *target = frame;
    valueWritten();
}

double CPropertyReload::getValue() const
{
    if (targets.empty())
        return slider.getMinimum();
    // The first target is shown, limited through shownValue to the slider's range.
    return propertyrows::shownValue((double) *targets.front(), slider.getMinimum(), slider.getMaximum(), nullptr);
}

void CPropertyReload::refresh()
{
    if (maximumNow)
    {
        // An empty range would be no slider at all: at least one step.
        const double top = juce::jmax(slider.getMinimum() + 1.0, maximumNow());
        // The range is reset only when the top changed, so a refresh with the same maximum leaves
        // the slider as it is.
        if (top != slider.getMaximum())
            slider.setRange(slider.getMinimum(), top, slider.getInterval());
    }
    CSliderRow::refresh();
}

void CPropertyReload::notifyEdit()
{
    listener.reloadSelection();
}
