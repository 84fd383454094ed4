/*
 * Binds a CSliderRow to float fields of one or more records. The constructor styles the slider and
 * shows the first target. setValue writes every target, puts the shown text in the tooltip and
 * hands off to valueWritten. notifyEdit reports the completed change as a parameter edit,
 * group-level or not as chosen when the row is built.
 */
#include "editor/properties/CPropertyUpdate.h"

CPropertyUpdate::CPropertyUpdate(CUIListener& l, const juce::String& label, const juce::String& tooltip,
                                 const juce::String& suffix, double minimum, double maximum, double interval,
                                 FloatTargets t, bool plain, double skew, bool group, const RecordField* f)
    : CSliderRow(l, label, tooltip, minimum, maximum, interval), targets(std::move(t)), groupLevel(group), field(f)
{
    slider.setTextValueSuffix(suffix);
    if (!plain)
    {
        slider.setSliderStyle(juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, kTextBoxWidth, kTextBoxHeight);
        slider.setPopupDisplayEnabled(true, true, nullptr, kPopupMs);
        // Alt-click as well as a double click (the framework's default key).
        slider.setDoubleClickReturnValue(true, 0.0, juce::ModifierKeys::altModifier);
        slider.setSkewFactor(skew, false);
    }
    refresh();
}

void CPropertyUpdate::setValue(double newValue)
{
    // Every bound record gets the same value, narrowed to float; an empty target list writes
    // nothing.
    for (float* target : targets)
        *target = (float) newValue;
    slider.setTooltip(slider.getTextFromValue(newValue));
    valueWritten();
}

double CPropertyUpdate::getValue() const
{
    if (targets.empty())
        return slider.getMinimum();
    // A NaN in the first target shows the field's default when a field was given, else the
    // minimum, and the result is held inside the slider range.
    return propertyrows::shownValue(*targets.front(), slider.getMinimum(), slider.getMaximum(), field);
}

void CPropertyUpdate::notifyEdit()
{
    listener.parametersEdited(groupLevel);
}
