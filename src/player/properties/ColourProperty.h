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

    // onChange gets the row after each change the user made.
    ColourProperty(const juce::String& name, juce::Component& target, int colourId,
                   std::function<void(const ColourProperty&)> onChange);

    juce::Colour getValue() const;
    void setValue(juce::Colour colour);

    // The changes made in one opening of the colour selector are one edit.
    int getEditGesture() const { return editGesture; }
    void startEditGesture();

    void refresh() override;
    void resized() override;

    class ColourPropEditorComponent;

private:
    juce::Component& target;
    int colourId;
    std::function<void(const ColourProperty&)> onChange;
    int editGesture = 0;
    std::unique_ptr<ColourPropEditorComponent> editor;
};
