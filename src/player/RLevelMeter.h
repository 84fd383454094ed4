#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A level meter that reveals its image in proportion to the level (from the
// left for a wide image, from the bottom for a tall one), or in alpha mode
// fades the whole image in. Levels in dB rise at once and fall 1 dB per tick
// of the shared RLevelMeterDriver.
class RLevelMeter : public juce::Component
{
public:
    explicit RLevelMeter(const juce::Image& image);
    ~RLevelMeter() override;

    // Takes the image's "2x" property and resizes the meter to the image
    // (halved at double resolution), keeping its position. An invalid image
    // leaves the meter without one, 0 x 0.
    virtual void setImage(const juce::Image& image);
    // Only rises.
    void setLevel(float dB);
    void setLowest(float dB);
    // Ignored while the current range is empty (highest not above lowest).
    void setHighest(float dB);
    // Both ends at once; ignored unless low < high.
    void setRange(float low, float high);
    void setAlphaMode(bool on);
    void freeze();

    float getLevel() const { return level; }
    float getLowest() const { return lowest; }
    float getHighest() const { return highest; }
    bool isAlphaMode() const { return alphaMode; }
    bool isFrozen() const { return frozen; }
    bool isHorizontal() const { return horizontal; }
    const juce::Image& getImage() const { return image; }

    // One tick of the driver: 1 dB down until below the lowest level.
    void decayStep();

    // Shown fraction in normal mode and opacity in alpha mode, 0..1.
    float filledFraction() const;
    float opacity() const;

    void paint(juce::Graphics& g) override;

protected:
    int scale() const { return doubleRes ? 2 : 1; }

    juce::Image image;
    bool alphaMode = false;
    bool frozen = false;
    float lowest = -30.0f;
    float highest = 0.0f;
    float level = -1000.0f;
    bool horizontal = false;
    bool doubleRes = false;
};
