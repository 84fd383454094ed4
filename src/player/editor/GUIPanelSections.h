#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CGUIEditor;

// The GUI editor's property panel: the "Player" section and the section of
// the selected control ("Selected " and its kind), both open.
namespace guipanel
{
void addSections(juce::PropertyPanel& panel, CGUIEditor& editor);
// The title of the selected control's section.
juce::String selectedSectionTitle(CGUIEditor& editor);
} // namespace guipanel
