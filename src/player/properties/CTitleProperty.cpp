/*
 * A text row for a button's caption or a label's text. setText updates whichever one the control
 * is, stores the text as its text property and reports the change.
 */
#include "player/properties/CTitleProperty.h"

#include "player/properties/GUIRowSupport.h"

CTitleProperty::CTitleProperty(const juce::String& name, juce::Component& c, CGUIEditorListener& l)
    : juce::TextPropertyComponent(name, 1024, false), control(c), listener(l)
{
}

juce::String CTitleProperty::getText() const
{
    if (auto* button = dynamic_cast<juce::Button*>(&control))
        return button->getButtonText();
    if (auto* label = dynamic_cast<juce::Label*>(&control))
        return label->getText();
    // Controls of other kinds show an empty text.
    return {};
}

void CTitleProperty::setText(const juce::String& text)
{
    if (auto* button = dynamic_cast<juce::Button*>(&control))
        button->setButtonText(text);
    else if (auto* label = dynamic_cast<juce::Label*>(&control))
        label->setText(text, juce::dontSendNotification);
    guirow::set(control, layout::PropertyId::text, text);
    listener.designEdited({ getName() });
}
