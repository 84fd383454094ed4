/*
 * Makes the two-value slider editable as text and by keyboard. Typed "low,high" is parsed by
 * parseRange and applied in getValueFromText, while getTextFromValue and valueChanged keep the
 * text box showing both thumbs. keyPressed shifts both ends together, and showRange lets a row
 * display stored values without notifying.
 */
#include "editor/properties/CRangeSlider.h"

CRangeSlider::CRangeSlider()
    : juce::Slider(juce::Slider::TwoValueHorizontal, juce::Slider::TextBoxRight)
{
    setTextBoxStyle(juce::Slider::TextBoxRight, false, kTextBoxWidth, kTextBoxHeight);
    setWantsKeyboardFocus(true);
}

bool CRangeSlider::parseRange(const juce::String& text, int& low, int& high)
{
    auto whole = [](const juce::String& part, int& out)
    {
        const juce::String t = part.trim();
        // Only digits with an optional leading minus pass, so "+5" or "3.5" is refused.
        if (t.isEmpty() || !(t.containsOnly("0123456789") || (t[0] == '-' && t.substring(1).containsOnly("0123456789"))))
            return false;
        // More than nine characters is refused, so getIntValue stays within int: "999999999"
        // passes, "1000000000" does not.
        if (t.length() > 9)
            return false;
        out = t.getIntValue();
        return true;
    };
    const int comma = text.indexOfChar(',');
    if (comma < 0)
    {
        if (!whole(text, low))
            return false;
        high = low;
        return true;
    }
    if (!whole(text.substring(0, comma), low) || !whole(text.substring(comma + 1), high))
        return false;
    // Example: "60,36" gives low 36 and high 60.
    if (high < low)
        std::swap(low, high);
    return true;
}

double CRangeSlider::getValueFromText(const juce::String& text)
{
    int low = 0, high = 0;
    // Unparsable text, or text naming the pair already shown, leaves both values untouched.
    if (parseRange(text, low, high)
        && ((double) low != getMinValue() || (double) high != getMaxValue()))
    {
        // Both together: setting one first would be clamped by the other.
        setMinAndMaxValues(low, high, juce::sendNotificationAsync);
    }
    return getValue();
}

juce::String CRangeSlider::getTextFromValue(double)
{
    return juce::String(juce::roundToInt(getMinValue())) + "," + juce::String(juce::roundToInt(getMaxValue()));
}

void CRangeSlider::showRange(double low, double high)
{
    setMinAndMaxValues(low, high, juce::dontSendNotification);
    updateText();
}

void CRangeSlider::valueChanged()
{
    // The framework refreshes the text box only for the single value.
    updateText();
}

bool CRangeSlider::keyPressed(const juce::KeyPress& key)
{
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;
    if (key == juce::KeyPress::returnKey)
    {
        showTextBox();
        return true;
    }
    // Right and Up add one, Left and Down subtract one; any other key goes back to the framework.
    const int step = key == juce::KeyPress::rightKey || key == juce::KeyPress::upKey    ? 1
                     : key == juce::KeyPress::leftKey || key == juce::KeyPress::downKey ? -1
                                                                                      : 0;
    if (step == 0)
        return false;
    const double low = getMinValue() + step, high = getMaxValue() + step;
    // A step that would push either end past the limits is swallowed without moving: in 0..127
    // with the range at 120,127, Right does nothing but still counts as handled.
    if (low >= getMinimum() && high <= getMaximum())
        setMinAndMaxValues(low, high, juce::sendNotificationSync);
    return true;
}
