#pragma once

#include "editor/CUIListener.h"
#include "editor/properties/PropertyTargets.h"

// A choice (list index) of one or more records as a combo box; item n is
// stored as n. Bound to several zones it always reloads the selection; bound
// to one field it reports a parameter edit (update set) or a zone edit with
// range change.
class CChoiceProperty : public juce::ChoicePropertyComponent
{
public:
    // Several zones: notifies reloadSelection.
    CChoiceProperty(CUIListener& listener, const juce::String& label, const juce::String& tooltip,
                    const juce::StringArray& items, IntTargets targets);
    // One field.
    CChoiceProperty(CUIListener& listener, const juce::String& label, const juce::String& tooltip,
                    const juce::StringArray& items, int32_t* target, bool update);

    void setIndex(int newIndex) override;
    int getIndex() const override;

    juce::ComboBox& getComboBox() { return *propertyrows::childWidget<juce::ComboBox>(*this); }

private:
    void setUp(const juce::String& tooltip, const juce::StringArray& items);

    CUIListener& listener;
    IntTargets targets;
    bool reload = false;
    bool update = false;
};
