/*
 * Draws the player's fallback images with juce::Graphics, at the sizes the layout constants give.
 * Each image is drawn only the first time it is requested, then kept in a function-local static
 * array. Every public getter maps to a fixed slot index from 0 to 4, and every later call returns
 * the same cached image.
 */
#include "player/BuiltInImages.h"

#include "player/layout/LayoutFormat.h"

#include <cmath>

namespace builtinimages
{
namespace
{
using layout::ImageSize;

juce::Image blank(ImageSize size)
{
    // The final `true` clears the pixels to transparent, so anything left undrawn stays
    // see-through.
    juce::Image image(juce::Image::ARGB, size.width, size.height, true);
    // `CKnob::setImage` reads this property, so these images are treated as single resolution.
    image.getProperties()->set("2x", false);
    return image;
}

juce::Image drawBackground()
{
    juce::Image image = blank(layout::kBuiltInBackground);
    juce::Graphics g(image);
    const auto area = image.getBounds().toFloat();
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff3a3f47), 0, 0, juce::Colour(0xff16181c), 0,
                                           area.getHeight(), false));
    g.fillRoundedRectangle(area, 8.0f);
    g.setColour(juce::Colour(0x33ffffff));
    g.drawRoundedRectangle(area.reduced(1.5f), 7.0f, 1.0f);
    // Display panel behind the two list labels, and a strip for the keyboard.
    g.setColour(juce::Colour(0xff0d1a24));
    // The panel and strip use fixed pixel positions inside the 593 x 242 background the header
    // lists.
    g.fillRoundedRectangle(140, 56, 370, 54, 5.0f);
    g.setColour(juce::Colour(0x5540c0ff));
    g.drawRoundedRectangle(140.5f, 56.5f, 369, 53, 5.0f, 1.0f);
    g.setColour(juce::Colour(0xff0b0c0e));
    g.fillRect(6, 176, 581, 64);
    // Captions under the six knob places.
    g.setColour(juce::Colour(0xffc8ccd2));
    g.setFont(11.0f);
    const struct
    {
        int x;
        const char* text;
    } captions[] = { { 75, "ATTACK" }, { 148, "DECAY" }, { 222, "SUSTAIN" },
                     { 309, "RELEASE" }, { 393, "GAIN" }, { 477, "PAN" } };
    for (const auto& c : captions)
        g.drawText(c.text, c.x - 20, 164, 80, 12, juce::Justification::centred);
    return image;
}

juce::Image drawButtonStrip()
{
    juce::Image image = blank(layout::kBuiltInButtonStrip);
    juce::Graphics g(image);
    // The strip has two 17-pixel halves: dark red for normal, bright red for pressed. The
    // 1.5-pixel inset keeps the 1-pixel outline inside each half.
    for (int half = 0; half < 2; ++half)
    {
        const juce::Rectangle<float> r(half * 17.0f + 1.5f, 1.5f, 14.0f, 14.0f);
        g.setColour(half == 0 ? juce::Colour(0xff5a1e1e) : juce::Colour(0xffff3b30));
        g.fillEllipse(r);
        g.setColour(juce::Colour(0xffd0d0d0));
        g.drawEllipse(r, 1.0f);
    }
    return image;
}

juce::Image drawFaderThumb()
{
    juce::Image image = blank(layout::kBuiltInFaderThumb);
    juce::Graphics g(image);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xffe8e8e8), 0, 0, juce::Colour(0xff8a8a8a), 0, 34, false));
    g.fillRoundedRectangle(1.0f, 1.0f, 29.0f, 32.0f, 3.0f);
    g.setColour(juce::Colour(0xff202020));
    g.drawRoundedRectangle(1.0f, 1.0f, 29.0f, 32.0f, 3.0f, 1.0f);
    // The grip line takes the dark colour still set from the outline.
    g.fillRect(15, 4, 1, 26);
    return image;
}

juce::Image drawMeter()
{
    juce::Image image = blank(layout::kBuiltInMeter);
    juce::Graphics g(image);
    // The gradient runs from red at the top to green at y = 14 and fills the whole image.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xffff3030), 0, 0, juce::Colour(0xff30e040), 0, 14, false));
    g.fillRect(image.getBounds());
    return image;
}

juce::Image drawVuStrip()
{
    const ImageSize size = layout::kBuiltInVuStrip;
    // Frames are square, so their count is height divided by width: 6000 / 100 = 60.
    const int frames = size.height / size.width;
    juce::Image image = blank(size);
    juce::Graphics g(image);
    for (int f = 0; f < frames; ++f)
    {
        const float top = (float) (f * size.width);
        const juce::Rectangle<float> face(2.0f, top + 2.0f, 96.0f, 96.0f);
        g.setColour(juce::Colour(0xfff2e6c4));
        g.fillRoundedRectangle(face, 6.0f);
        g.setColour(juce::Colour(0xff303030));
        g.drawRoundedRectangle(face, 6.0f, 1.5f);
        const juce::Point<float> pivot(50.0f, top + 86.0f);
        g.setColour(juce::Colour(0xffb03020));
        juce::Path scale;
        scale.addCentredArc(pivot.x, pivot.y, 62.0f, 62.0f, 0.0f, -0.8f, 0.8f, true);
        g.strokePath(scale, juce::PathStrokeType(2.0f));
        // The needle sweeps from -0.8 to +0.8 radians across the frames. With 60 frames each step
        // is 1.6 / 59, about 0.027 radians, and frame 0 points furthest left.
        const float angle = -0.8f + 1.6f * (float) f / (float) (frames - 1);
        // The tip lies 70 pixels from the pivot. The cosine term is subtracted, so the needle
        // points upward.
        const juce::Point<float> tip(pivot.x + 70.0f * std::sin(angle), pivot.y - 70.0f * std::cos(angle));
        g.setColour(juce::Colour(0xff101010));
        g.drawLine(juce::Line<float>(pivot, tip), 1.5f);
    }
    return image;
}

juce::Image cached(juce::Image (*draw)(), int index)
{
    // An unfilled slot holds a default, invalid image, and that is what triggers the first draw.
    static juce::Image images[5];
    if (!images[index].isValid())
        images[index] = draw();
    return images[index];
}
} // namespace

juce::Image background() { return cached(drawBackground, 0); }
juce::Image buttonStrip() { return cached(drawButtonStrip, 1); }
juce::Image faderThumb() { return cached(drawFaderThumb, 2); }
juce::Image meter() { return cached(drawMeter, 3); }
juce::Image vuStrip() { return cached(drawVuStrip, 4); }
} // namespace builtinimages
