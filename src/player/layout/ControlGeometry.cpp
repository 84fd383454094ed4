/*
 * Computes frame counts and on-screen frame sizes of film-strip knobs, VU meters and level meters
 * from their image sizes, halving for double-resolution images. Every division except meterSize's
 * goes through divide, which yields 0 instead of dividing by zero or a negative.
 */
#include "player/layout/ControlGeometry.h"

#include <algorithm>
#include <cstdint>

namespace layout
{
namespace
{
int scaleOf(bool doubleRes)
{
    return doubleRes ? 2 : 1;
}

int divide(int64_t value, int64_t by)
{
    return by <= 0 ? 0 : (int) (value / by);
}
} // namespace

FilmStrip filmStripFor(ImageSize image, bool doubleRes)
{
    FilmStrip strip;
    // A square image counts as vertical with one frame. E.g. 64 x 640 gives 10 frames of 64, or of
    // 32 at double resolution.
    strip.vertical = image.width <= image.height;
    const int side = strip.vertical ? image.width : image.height;
    strip.frameCount = divide(strip.vertical ? image.height : image.width, side);
    strip.frameWidth = strip.frameHeight = side / scaleOf(doubleRes);
    return strip;
}

FilmStrip filmStripWithFrames(FilmStrip strip, ImageSize image, bool doubleRes, int frames)
{
    if (frames < 1)
        return strip;
    const int64_t s = scaleOf(doubleRes);
    strip.frameCount = frames;
    if (strip.vertical)
    {
        strip.frameWidth = divide(image.width, s);
        // E.g. 64 x 640 with 5 frames at double resolution gives frames 32 wide and 640 / 10 = 64
        // tall.
        strip.frameHeight = divide(image.height, s * frames);
    }
    else
    {
        strip.frameHeight = divide(image.height, s);
        strip.frameWidth = divide(image.width, s * frames);
    }
    return strip;
}

int vuFramesFor(ImageSize image)
{
    // E.g. the built-in 100 x 6000 strip gives 60 frames; a zero width gives 0, which is raised to
    // 1.
    return std::clamp(divide(image.height, image.width), 1, std::max(1, image.height));
}

bool vuAcceptsFrames(int frames)
{
    return frames >= 2;
}

int vuClampFrames(ImageSize image, int frames)
{
    return std::clamp(frames, 1, std::max(1, image.height));
}

ImageSize vuFrameSize(ImageSize image, bool doubleRes, int frames)
{
    const int64_t s = scaleOf(doubleRes);
    // E.g. 100 x 6000 with 60 frames gives 100 x 100; a frame count below 1 counts as 1.
    return { divide(image.width, s), divide(image.height, (int64_t) std::max(1, frames) * s) };
}

ImageSize meterSize(ImageSize image, bool doubleRes)
{
    return { image.width / scaleOf(doubleRes), image.height / scaleOf(doubleRes) };
}
} // namespace layout
