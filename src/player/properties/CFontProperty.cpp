/*
 * A choice row for a label's typeface: three generic names, an empty separator entry, then the
 * installed fonts. setIndex changes the label's font only when the name differs, then records the
 * name as the font-name property.
 */
#include "player/properties/CFontProperty.h"

#include "player/properties/GUIRowSupport.h"

CFontProperty::CFontProperty(const juce::String& name, juce::Label& l, CGUIEditorListener& li)
    : juce::ChoicePropertyComponent(name), label(l), listener(li)
{
    choices.add("<Sans-Serif>");
    choices.add("<Serif>");
    choices.add("<Monospaced>");
    choices.add({}); // separator
    choices.addArray(fontList());
}

const juce::StringArray& CFontProperty::fontList()
{
    // Collecting the installed fonts is slow enough to do once; every row shares this static list.
    static const juce::StringArray names = juce::Font::findAllTypefaceNames();
    return names;
}

int CFontProperty::getIndex() const
{
    // A typeface missing from the list shows as the first entry, because indexOf returns -1.
    return juce::jmax(0, choices.indexOf(label.getFont().getTypefaceName()));
}

void CFontProperty::setIndex(int index)
{
    const juce::String chosen = choices[index];
    // Choosing the empty separator entry does nothing.
    if (chosen.isEmpty())
        return;
    if (chosen != label.getFont().getTypefaceName())
        // Keeps the height the size row shows and property 7 stores.
        label.setFont(juce::Font(chosen, label.getFont().getHeight(), juce::Font::plain));
    guirow::set(label, layout::PropertyId::fontName, chosen);
    listener.designEdited({ getName() });
}
