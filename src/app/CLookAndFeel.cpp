/*
 * Sets a few colours on top of the V3 look and overrides two drawings. Combo boxes get a vertical
 * gradient whose brightness follows the mouse, an outline, and a down-pointing arrow that dims
 * when the box is disabled. The menu bar is filled with one flat colour.
 */
#include "app/CLookAndFeel.h"

CLookAndFeel::CLookAndFeel()
{
    setColour(juce::TextButton::buttonColourId, juce::Colour(0xFFFFFAFA));
    setColour(juce::ScrollBar::thumbColourId, juce::Colour(0xFFD3D3D3));
    setColour(juce::ProgressBar::backgroundColourId, juce::Colour(0xFF00FFFF));
    setColour(juce::ProgressBar::foregroundColourId, juce::Colour(0xFF87CEEB));
}

void CLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool /*isButtonDown*/, int buttonX,
                                int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    const auto area = juce::Rectangle<int>(0, 0, width, height).toFloat();
    // A box under the mouse is drawn at 1.3 times its background brightness, any other box at 0.9;
    // the gradient then runs from slightly brighter at the top to slightly darker at the bottom.
    const auto background = box.findColour(juce::ComboBox::backgroundColourId)
                                .withMultipliedBrightness(box.isMouseOver(true) ? 1.3f : 0.9f);
    g.setGradientFill(juce::ColourGradient::vertical(background.brighter(0.15f), area.getY(),
                                                     background.darker(0.1f), area.getBottom()));
    g.fillRect(area);

    g.setColour(box.findColour(juce::ComboBox::outlineColourId));
    g.drawRect(area, 1.0f);

    // Each side is trimmed by 30% of the button's width and 35% of its height, so a 20×20 button
    // gives an arrow area of 8×6.
    const auto arrowArea = juce::Rectangle<int>(buttonX, buttonY, buttonW, buttonH).toFloat().reduced(buttonW * 0.3f,
                                                                                                         buttonH * 0.35f);
    juce::Path arrow;
    // The top edge spans the area and the apex sits at the bottom centre, so the arrow points
    // down.
    arrow.addTriangle(arrowArea.getX(), arrowArea.getY(), arrowArea.getRight(), arrowArea.getY(),
                      arrowArea.getCentreX(), arrowArea.getBottom());
    // A disabled box keeps its arrow colour at 30% of its opacity.
    g.setColour(box.findColour(juce::ComboBox::arrowColourId).withMultipliedAlpha(box.isEnabled() ? 1.0f : 0.3f));
    g.fillPath(arrow);
}

void CLookAndFeel::drawMenuBarBackground(juce::Graphics& g, int, int, bool, juce::MenuBarComponent&)
{
    g.fillAll(juce::Colour(kMenuBarColour));
}
