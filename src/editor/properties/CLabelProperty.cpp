/*
 * A read-only row that shows one fixed text with its tooltip in the property content area; refresh
 * does nothing.
 */
#include "editor/properties/CLabelProperty.h"

CLabelProperty::CLabelProperty(const juce::String& name, const juce::String& tooltip, const juce::String& text)
    : juce::PropertyComponent(name, kRowHeight)
{
    setTooltip(tooltip);
    label.setText(text, juce::dontSendNotification);
    label.setTooltip(tooltip);
    addAndMakeVisible(label);
}

void CLabelProperty::resized()
{
    // Fills the same content area that editable rows use, so the text lines up with their widgets.
    label.setBounds(getLookAndFeel().getPropertyComponentContentPosition(*this));
}
