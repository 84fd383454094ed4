#include "player/properties/CGUITextProperty.h"

#include "player/CPlayerGUI.h"

// A text row, up to 1024 characters, showing and editing the player's website. An unchanged value
// is dropped, so no design edit is reported for it.
CGUITextProperty::CGUITextProperty(const juce::String& name, CPlayerGUI& p, CGUIEditorListener& l)
    : juce::TextPropertyComponent(name, 1024, false), player(p), listener(l)
{
}

juce::String CGUITextProperty::getText() const
{
    return player.getWebsite();
}

void CGUITextProperty::setText(const juce::String& text)
{
    if (text == player.getWebsite())
        return;
    player.setWebsite(text);
    listener.designEdited({ getName() });
}
