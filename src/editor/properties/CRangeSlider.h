#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A two-value horizontal slider whose text box shows and takes "low,high".
// Used by the range rows and the table's range cells.
class CRangeSlider : public juce::Slider
{
public:
    static constexpr int kTextBoxWidth = 60;
    static constexpr int kTextBoxHeight = 20;

    CRangeSlider();

    // Parses typed text and applies it to the two values (announced
    // asynchronously); answers the current value so that the framework sets
    // nothing more.
    double getValueFromText(const juce::String& text) override;
    // "low,high" as whole numbers; the argument is not used.
    juce::String getTextFromValue(double value) override;

    // "36,60" gives 36 and 60, "72" gives 72 and 72; text that is not a pair of
    // whole numbers gives nothing. The pair is put in order.
    static bool parseRange(const juce::String& text, int& low, int& high);

    // Keyboard: Return opens the text box; the arrow keys move the whole
    // range by one (the framework's keys would move a hidden third value).
    bool keyPressed(const juce::KeyPress& key) override;

    // Sets both values at once without notification and refreshes the text.
    void showRange(double low, double high);

private:
    void valueChanged() override;
};
