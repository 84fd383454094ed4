#pragma once

#include "editor/properties/CSliderRow.h"

// A level, pan, tuning or envelope value (float) of one or more records whose
// change needs the envelope and gain values recomputed: reported as a
// parameter edit, group-level for the group's envelope, gain and pan.
class CPropertyUpdate : public CSliderRow
{
public:
    static constexpr int kTextBoxWidth = 50;
    static constexpr int kTextBoxHeight = 20;
    static constexpr int kPopupMs = 2000;

    // plain: the framework's bar with a skew of 1; otherwise a horizontal
    // slider with a text box, the given skew and a double click back to 0.
    CPropertyUpdate(CUIListener& listener, const juce::String& label, const juce::String& tooltip,
                    const juce::String& suffix, double minimum, double maximum, double interval,
                    FloatTargets targets, bool plain, double skew, bool groupLevel,
                    const RecordField* field = nullptr);

    void setValue(double newValue) override;
    double getValue() const override;

private:
    void notifyEdit() override;

    FloatTargets targets;
    bool groupLevel;
    const RecordField* field;
};
