#include "player/properties/COptionProperty.h"

#include "player/CPlayerKeyboard.h"
#include "player/RFader.h"
#include "player/RLevelMeter.h"
#include "player/properties/GUIRowSupport.h"

// A yes/no row whose meaning depends on the control's type: a button's click toggling, a
// keyboard's labels, a level meter's alpha mode, or a fader being horizontal. getState and
// setState test the types in the same order, so a control matching several casts takes the first.
// setState then stores the flag as the option property and notifies the listener.
COptionProperty::COptionProperty(const juce::String& name, juce::Component& c, CGUIEditorListener& l)
    : juce::BooleanPropertyComponent(name, "Yes", "No"), control(c), listener(l)
{
}

bool COptionProperty::getState() const
{
    if (auto* button = dynamic_cast<juce::Button*>(&control))
        return button->getClickingTogglesState();
    if (auto* keyboard = dynamic_cast<CPlayerKeyboard*>(&control))
        return keyboard->getShowLabels();
    if (auto* meter = dynamic_cast<RLevelMeter*>(&control))
        return meter->isAlphaMode();
    // On means horizontal, so the vertical flag is inverted both when reading and when writing.
    if (auto* fader = dynamic_cast<RFader*>(&control))
        return !fader->isVertical();
    return false;
}

void COptionProperty::setState(bool on)
{
    if (auto* button = dynamic_cast<juce::Button*>(&control))
        button->setClickingTogglesState(on);
    else if (auto* keyboard = dynamic_cast<CPlayerKeyboard*>(&control))
    {
        keyboard->setShowLabels(on);
        keyboard->repaint();
    }
    else if (auto* meter = dynamic_cast<RLevelMeter*>(&control))
        meter->setAlphaMode(on);
    else if (auto* fader = dynamic_cast<RFader*>(&control))
        fader->setVertical(!on);
    // The property is stored even when none of the casts matched the control.
    guirow::set(control, layout::PropertyId::option, on);
    refresh();
    listener.controlChanged();
    listener.designEdited({ getName() });
}
