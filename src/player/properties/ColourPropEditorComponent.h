#pragma once

#include "player/properties/ColourProperty.h"

// The colour row's face: the colour over a checkerboard with its hex value;
// a press opens the colour selector below the row.
class ColourProperty::ColourPropEditorComponent : public juce::Component
{
public:
    static constexpr juce::uint32 kFrame = 0xff808080;
    static constexpr juce::uint32 kChecker = 0xffdddddd;
    static constexpr int kInset = 2;
    static constexpr int kCheckerSize = 10;
    static constexpr float kTextScale = 0.6f;

    explicit ColourPropEditorComponent(ColourProperty& owner);

    void refresh();
    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent&) override;
    // The selector's colour while the user drags in it.
    void takeColour(juce::Colour colour);

private:

    ColourProperty& owner;
    juce::Colour shown;
};
