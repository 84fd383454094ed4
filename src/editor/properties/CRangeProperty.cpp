/*
 * Binds a two-value CRangeSlider to paired low and high int fields. refresh shows the first pair
 * without notification, and each slider change writes every high target, then every low one,
 * before telling the listener that zones were edited with a range change.
 */
#include "editor/properties/CRangeProperty.h"

CRangeProperty::CRangeProperty(CUIListener& l, const juce::String& label, const juce::String& tooltip, int minimum,
                               int maximum, IntTargets low, IntTargets high)
    : juce::PropertyComponent(label, kRowHeight), listener(l), lowTargets(std::move(low)),
      highTargets(std::move(high))
{
    setTooltip(tooltip);
    slider.setTooltip(tooltip);
    slider.setRange(minimum, maximum, 1.0);
    slider.setPopupDisplayEnabled(true, true, nullptr, kPopupMs);
    slider.addListener(this);
    addAndMakeVisible(slider);
    refresh();
}

CRangeProperty::~CRangeProperty()
{
    slider.removeListener(this);
}

void CRangeProperty::refresh()
{
    // With either side unbound, the slider keeps the range it was built with.
    if (lowTargets.empty() || highTargets.empty())
        return;
    const double lo = slider.getMinimum(), hi = slider.getMaximum();
    slider.showRange(propertyrows::shownValue(*lowTargets.front(), lo, hi, nullptr),
                     propertyrows::shownValue(*highTargets.front(), lo, hi, nullptr));
}

void CRangeProperty::resized()
{
    slider.setBounds(getLookAndFeel().getPropertyComponentContentPosition(*this));
}

void CRangeProperty::sliderValueChanged(juce::Slider*)
{
    // The values are cast to int32; the range is set with an interval of 1, so they are whole.
    const auto low = (int32_t) slider.getMinValue();
    const auto high = (int32_t) slider.getMaxValue();
    for (int32_t* target : highTargets)
        *target = high;
    for (int32_t* target : lowTargets)
        *target = low;
    listener.zonesEdited(true);
}
