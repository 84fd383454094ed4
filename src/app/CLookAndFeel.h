#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The application's look: light grey windows and menu bar, snow-white
// buttons, sky-blue progress bars and shaded combo boxes.
class CLookAndFeel : public juce::LookAndFeel_V3
{
public:
    static constexpr juce::uint32 kMenuBarColour = 0xFFD3D3D3;

    CLookAndFeel();

    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox& box) override;
    void drawMenuBarBackground(juce::Graphics& g, int width, int height, bool isMouseOverBar,
                               juce::MenuBarComponent& menuBar) override;
};
