/*
 * A choice row for a label's alignment. getIndex maps the label's justification flags to left,
 * right or centred. setIndex applies the chosen flag value to the label and stores it as the
 * justification property.
 */
#include "player/properties/CJustificationProperty.h"

#include "player/properties/GUIRowSupport.h"

CJustificationProperty::CJustificationProperty(const juce::String& name, juce::Label& l, CGUIEditorListener& li)
    : juce::ChoicePropertyComponent(name), label(l), listener(li)
{
    choices.add("left");
    choices.add("right");
    choices.add("centred");
}

int CJustificationProperty::getIndex() const
{
    const int flags = label.getJustificationType().getFlags();
    // Right is tested first, so flags carrying both a right and a centred bit show as right.
    // Anything with neither shows as left.
    if ((flags & juce::Justification::right) != 0)
        return 1;
    if ((flags & (juce::Justification::horizontallyCentred | juce::Justification::verticallyCentred)) != 0)
        return 2;
    return 0;
}

void CJustificationProperty::setIndex(int index)
{
    const int value = index == 1 ? kRight : index == 2 ? kCentred : kLeft;
    label.setJustificationType(juce::Justification(value));
    guirow::set(label, layout::PropertyId::justification, value);
    listener.designEdited({ getName() });
}
