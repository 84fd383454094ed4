/*
 * Holds back a slider row's listener call until its change is complete. The drag callbacks frame a
 * drag. valueWritten marks a change made inside a drag or reports it at once outside one. The end
 * of a drag reports once, only if something changed.
 */
#include "editor/properties/CSliderRow.h"

CSliderRow::CSliderRow(CUIListener& l, const juce::String& label, const juce::String& tooltip, double minimum,
                       double maximum, double interval, double skew)
    : juce::SliderPropertyComponent(label, minimum, maximum, interval, skew), listener(l)
{
    setTooltip(tooltip);
    slider.setTooltip(tooltip);
    propertyrows::makeKeyboardReachable(slider);
    slider.onDragStart = [this]
    {
        dragging = true;
        changedDuringDrag = false;
    };
    slider.onDragEnd = [this]
    {
        dragging = false;
        if (std::exchange(changedDuringDrag, false))
            notifyEdit(); // may rebuild the panel: nothing of this row is touched after it
    };
}

void CSliderRow::valueWritten()
{
    if (dragging)
        changedDuringDrag = true;
    else
        notifyEdit();
}
