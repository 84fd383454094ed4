/*
 * Keeps a dB level that setLevel can only raise and decayStep lowers, and paints the part of its
 * image matching where that level lies between lowest and highest. In alpha mode it instead paints
 * the whole image faded by the level. Each meter registers with the shared RLevelMeterDriver when
 * built and leaves it when destroyed, and the driver's tick calls decayStep. scale() halves the
 * drawn size of double-resolution images.
 */
#include "player/RLevelMeter.h"

#include "player/RLevelMeterDriver.h"
#include "player/layout/ControlGeometry.h"

#include <cmath>

RLevelMeter::RLevelMeter(const juce::Image& im)
{
    // Qualified so the constructor names this class's version. A subclass override would not be
    // dispatched here during construction anyway.
    RLevelMeter::setImage(im);
    // The level starts at -1000, so this raises it to 0 dB. The meter starts full and then decays.
    setLevel(0.0f);
    setOpaque(false);
    RLevelMeterDriver::getInstance()->add(this);
}

RLevelMeter::~RLevelMeter()
{
    // At shutdown the driver may be gone already; never bring it back.
    if (auto* driver = RLevelMeterDriver::getInstanceWithoutCreating())
        driver->remove(this);
}

void RLevelMeter::setImage(const juce::Image& im)
{
    image = im;
    if (!image.isValid())
    {
        doubleRes = horizontal = false;
        setSize(0, 0);
        repaint();
        return;
    }
    doubleRes = (bool) image.getProperties()->getWithDefault("2x", false);
    const layout::ImageSize size = layout::meterSize({ image.getWidth(), image.getHeight() }, doubleRes);
    setSize(size.width, size.height);
    horizontal = image.getWidth() > image.getHeight();
    repaint();
}

void RLevelMeter::setLevel(float dB)
{
    if (dB > level)
    {
        level = dB;
        repaint();
    }
}

void RLevelMeter::setLowest(float dB)
{
    lowest = dB;
    repaint();
}

void RLevelMeter::setHighest(float dB)
{
    // Tests the range as it stands before the change, not the new value.
    if (!(highest > lowest))
        return;
    highest = dB;
    repaint();
}

void RLevelMeter::setRange(float low, float high)
{
    if (!(low < high))
        return;
    lowest = low;
    highest = high;
    repaint();
}

void RLevelMeter::setAlphaMode(bool on)
{
    alphaMode = on;
    repaint();
}

void RLevelMeter::freeze()
{
    frozen = true;
    repaint();
}

void RLevelMeter::decayStep()
{
    // Stops once the level falls below lowest. For example, from 0 dB with lowest -30, it takes 31
    // ticks to reach -31.
    if (level >= lowest && !frozen)
    {
        level -= 1.0f;
        repaint();
    }
}

float RLevelMeter::filledFraction() const
{
    // Negative while highest is above lowest, so the absolute value is taken. For example, lowest
    // -30, highest 0 and level -12 give 18 / 30 = 0.6.
    const float range = lowest - highest;
    if (range == 0.0f || !std::isfinite(range))
        return 0.0f;
    return std::min(std::abs(std::max(level - lowest, 0.0f) / range), 1.0f);
}

float RLevelMeter::opacity() const
{
    if (lowest == 0.0f)
        return level >= 0.0f ? 1.0f : 0.0f;
    // For example, lowest -30 and level -12 give 1 - 0.4 = 0.6. Any level at or below lowest gives
    // 0.
    return 1.0f - std::min(std::abs(level / lowest), 1.0f);
}

void RLevelMeter::paint(juce::Graphics& g)
{
    if (!image.isValid())
        return;
    const int s = scale();
    const float W = (float) image.getWidth(), H = (float) image.getHeight();
    if (alphaMode)
    {
        g.setOpacity(opacity());
        g.drawImageAt(image, 0, 0);
        return;
    }
    const float f = filledFraction();
    if (horizontal)
    {
        // l is in component pixels, and the source rectangle is s times wider. For example, a 200
        // px wide 2x image at fraction 0.5 draws 50 px from 100 source pixels.
        const float l = W * f / (float) s;
        g.drawImage(image, 0, 0, juce::roundToInt(l), juce::roundToInt(H / (float) s), 0, 0,
                    juce::roundToInt((float) s * l), (int) H);
    }
    else
    {
        const float l = H * f / (float) s;
        // A tall meter fills from the bottom up, so the revealed strip starts below the unfilled
        // top part.
        const float top = H / (float) s - l;
        g.drawImage(image, 0, juce::roundToInt(top), juce::roundToInt(W / (float) s), juce::roundToInt(l), 0,
                    juce::roundToInt(top * (float) s), (int) W, juce::roundToInt((float) s * l));
    }
}
