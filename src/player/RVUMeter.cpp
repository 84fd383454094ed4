/*
 * Draws one frame of a vertical film strip, chosen by the level, instead of revealing part of an
 * image. It reuses RLevelMeter's level, decay and range with lowest at -20 dB. The frame count
 * comes from the image size, and setFrames resizes the component to one frame.
 */
#include "player/RVUMeter.h"

#include "player/layout/ControlGeometry.h"

#include <cmath>

RVUMeter::RVUMeter(const juce::Image& im) : RLevelMeter(im)
{
    lowest = -20.0f;
    frames = layout::vuFramesFor({ image.getWidth(), image.getHeight() });
}

void RVUMeter::setFrames(int n)
{
    if (!layout::vuAcceptsFrames(n))
        return;
    const layout::ImageSize size { image.getWidth(), image.getHeight() };
    frames = layout::vuClampFrames(size, n);
    const layout::ImageSize frame = layout::vuFrameSize(size, doubleRes, frames);
    setSize(frame.width, frame.height);
    repaint();
}

int RVUMeter::frameIndex() const
{
    const int H = image.getHeight();
    // For example, H 400 and 10 frames give fh 40. With range -20, a level of -5 gives g 0.25, and
    // 360 * 0.75 / 40 = 6.75 gives frame 6. A level of 0 gives the last frame and -20 gives frame
    // 0.
    const int fh = H / std::max(1, frames);
    const float range = lowest - highest;
    if (fh <= 0 || range == 0.0f || !std::isfinite(range))
        return 0;
    const float g = std::min(std::abs(level / range), 1.0f);
    return juce::jlimit(0, std::max(0, frames - 1), (int) ((float) (H - fh) * (1.0f - g) / (float) fh));
}

void RVUMeter::paint(juce::Graphics& g)
{
    if (!image.isValid())
        return;
    const int fh = image.getHeight() / std::max(1, frames);
    const int s = scale();
    // The source is one frame's band of the strip, drawn at half size for a double-resolution
    // image.
    g.drawImage(image, 0, 0, image.getWidth() / s, fh / s, 0, frameIndex() * fh, image.getWidth(), fh);
}
