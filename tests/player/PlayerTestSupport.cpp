/*
 * Helpers for the player tests: a display check, a message-loop pump, PNG builders, the element
 * text that wraps an encoded image, a screenshot writer and a synthetic mouse event. Both PNG
 * builders draw into a juce::Image and pass it to encode, whose bytes imageElement can then
 * base64-encode inside an element named by an id.
 */
#include "PlayerTestSupport.h"
#include "support/GuiTestEnvironment.h"

#include "app/CEditorApp.h"
#include "app/MessageBoxes.h"

#include <cmath>

namespace playertest
{
namespace
{
// Registers the GUI test environment during static initialisation, before any test runs; the flag
// itself is never read.
[[maybe_unused]] const bool registered = guitest::registerEnvironment();

juce::MemoryBlock encode(const juce::Image& image)
{
    juce::MemoryBlock data;
    juce::MemoryOutputStream out(data, false);
    juce::PNGImageFormat().writeImageToStream(image, out);
    // Flushing before the return makes the block hold the complete PNG.
    out.flush();
    return data;
}
} // namespace

bool guiAvailable()
{
    return guitest::displayReachable();
}

void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

void saveScreenshot(juce::Component& component, const std::string& name)
{
    const juce::Image shot = component.createComponentSnapshot(component.getLocalBounds());
    const juce::File file = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                                    .getSiblingFile("screenshots")
                                    .getChildFile(name);
    file.getParentDirectory().createDirectory();
    // FileOutputStream appends to an existing file, so the old screenshot is deleted first.
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk()) << file.getFullPathName();
    EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(shot, out));
}

juce::MemoryBlock filmStripPng(int side, int frames)
{
    juce::Image strip(juce::Image::ARGB, side, side * frames, true);
    juce::Graphics g(strip);
    for (int f = 0; f < frames; ++f)
    {
        // t runs from 0 on the first frame to 1 on the last; a single frame gets 0 instead of a
        // division by zero.
        const float t = frames > 1 ? (float) f / (float) (frames - 1) : 0.0f;
        const juce::Rectangle<float> face(0.0f, (float) (f * side), (float) side, (float) side);
        g.setColour(juce::Colour::fromHSV(0.6f * t, 0.8f, 0.9f, 1.0f));
        g.fillEllipse(face.reduced(2.0f));
        // The pointer sweeps from -0.75 pi at t 0 to +0.75 pi at t 1. Since x uses sin and y
        // subtracts cos, angle 0 points straight up: a 100-pixel frame at t 0.5 gets a 40-pixel
        // line upward from its centre.
        const float angle = juce::MathConstants<float>::pi * (1.5f * t - 0.75f);
        const auto centre = face.getCentre();
        g.setColour(juce::Colours::black);
        g.drawLine(centre.x, centre.y, centre.x + 0.4f * (float) side * std::sin(angle),
                   centre.y - 0.4f * (float) side * std::cos(angle), 3.0f);
    }
    return encode(strip);
}

juce::MemoryBlock solidPng(int width, int height, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, width, height, false);
    image.clear(image.getBounds(), colour);
    return encode(image);
}

std::string imageElement(int id, const juce::MemoryBlock& png, bool doubleRes)
{
    const std::string name = std::to_string(id);
    // Id 5 with doubleRes false gives <5 2x="0">, then the base64 PNG, then </5>.
    return "<" + name + " 2x=\"" + (doubleRes ? "1" : "0") + "\">" + png.toBase64Encoding().toStdString() + "</"
           + name + ">";
}

juce::MouseEvent mouseAt(juce::Component& component, float x, float y, float downX, float downY, int clicks)
{
    const juce::Time now = juce::Time::getCurrentTime();
    // The event and its press both carry the current time, and the event counts as dragged only
    // when (x, y) differs from (downX, downY).
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), { x, y }, juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &component, &component, now, { downX, downY },
                            now, clicks, x != downX || y != downY);
}
} // namespace playertest
