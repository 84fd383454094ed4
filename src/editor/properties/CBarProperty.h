#pragma once

#include "editor/properties/CSliderRow.h"

// A bar slider over one float or one int field whose value the engine reads as
// it is (effect settings, glide, release-trigger decay, restart values). The
// completed change is reported as a zone edit without range change, which
// reapplies the instrument values and marks the document changed.
class CBarProperty : public CSliderRow
{
public:
    CBarProperty(CUIListener& listener, const juce::String& label, const juce::String& tooltip, double minimum,
                 double maximum, double interval, float* target, double skew = 1.0,
                 const RecordField* field = nullptr);
    CBarProperty(CUIListener& listener, const juce::String& label, const juce::String& tooltip, double minimum,
                 double maximum, double interval, int32_t* target);

    void setValue(double newValue) override;
    double getValue() const override;

private:
    void notifyEdit() override;

    float* floatTarget = nullptr;
    int32_t* intTarget = nullptr;
    const RecordField* field = nullptr;
};
