#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A colour row: shows a control's colour for one identifier over a
// checkerboard and edits it in a colour selector pop-up. Setting stores
// the colour in the control and as hexadecimal text under identifier + 100.
class ColourProperty : public juce::PropertyComponent
{
public:
    static constexpr int kRowHeight = 25;
    static constexpr int kSelectorWidth = 300;
    static constexpr int kSelectorHeight = 400;

    ColourProperty(const juce::String& name, juce::Component& target, int colourId, std::function<void()> onChange);

    juce::Colour getValue() const;
    void setValue(juce::Colour colour);

    void refresh() override;
    void resized() override;

    class ColourPropEditorComponent;

private:
    juce::Component& target;
    int colourId;
    std::function<void()> onChange;
    std::unique_ptr<ColourPropEditorComponent> editor;
};
