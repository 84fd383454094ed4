#pragma once

#include <juce_graphics/juce_graphics.h>

// The player's fallback images, drawn once per process at the sizes the
// layout format fixes; each carries the property "2x" = false.
namespace builtinimages
{
juce::Image background();  // 593 x 242 skin
juce::Image buttonStrip(); // 34 x 17: normal half, then pressed half
juce::Image faderThumb();  // 31 x 34
juce::Image meter();       // 2 x 14
juce::Image vuStrip();     // 100 x 6000: 60 square frames, needle from left to right
} // namespace builtinimages
