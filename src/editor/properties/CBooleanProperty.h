#pragma once

#include "editor/CUIListener.h"
#include "editor/properties/PropertyTargets.h"

class SampleGroup;

// A switch (0 or 1) of one or more records as a "Yes"/"No" toggle, reported as
// a zone edit with range change; or a group's selection for playing
// ("Selected"/"Not selected"), which the listener toggles.
class CBooleanProperty : public juce::BooleanPropertyComponent
{
public:
    CBooleanProperty(CUIListener& listener, const juce::String& label, const juce::String& tooltip,
                     IntTargets targets);
    CBooleanProperty(CUIListener& listener, const juce::String& label, const juce::String& tooltip,
                     SampleGroup* group);

    void setState(bool newState) override;
    bool getState() const override;

    juce::Button& getButton() { return *propertyrows::childWidget<juce::ToggleButton>(*this); }

private:
    CUIListener& listener;
    IntTargets targets;
    SampleGroup* group = nullptr;
};
