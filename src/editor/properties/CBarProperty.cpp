/*
 * Writes a slider value straight into one float or int32 field and reads it back for display,
 * leaving the slider row mechanics to CSliderRow. The float form also takes a skew and an optional
 * RecordField that shownValue uses for display.
 */
#include "editor/properties/CBarProperty.h"

CBarProperty::CBarProperty(CUIListener& l, const juce::String& label, const juce::String& tooltip, double minimum,
                           double maximum, double interval, float* target, double skew, const RecordField* f)
    : CSliderRow(l, label, tooltip, minimum, maximum, interval, skew), floatTarget(target), field(f)
{
    refresh();
}

CBarProperty::CBarProperty(CUIListener& l, const juce::String& label, const juce::String& tooltip, double minimum,
                           double maximum, double interval, int32_t* target)
    : CSliderRow(l, label, tooltip, minimum, maximum, interval), intTarget(target)
{
    refresh();
}

void CBarProperty::setValue(double newValue)
{
    if (floatTarget != nullptr)
        *floatTarget = (float) newValue;
    else if (intTarget != nullptr)
        *intTarget = (int32_t) std::lround(newValue);
    valueWritten();
}

double CBarProperty::getValue() const
{
    const double stored = floatTarget != nullptr ? (double) *floatTarget
                          : intTarget != nullptr ? (double) *intTarget
                                                 : slider.getMinimum();
    return propertyrows::shownValue(stored, slider.getMinimum(), slider.getMaximum(), field);
}

void CBarProperty::notifyEdit()
{
    listener.zonesEdited(false);
}
