#pragma once

#include "player/layout/LayoutFormat.h"

// Size rules of the image-drawing controls, shared by the preview controls
// and the headless reader so that both give a control the same bounds.
namespace layout
{
// A film-strip knob's frames as it takes them from its image.
struct FilmStrip
{
    int frameCount = 0;
    int frameWidth = 0;  // on screen
    int frameHeight = 0; // on screen
    bool vertical = true; // frames stacked top to bottom
};

// setImage: square frames along the strip's longer side.
FilmStrip filmStripFor(ImageSize image, bool doubleRes);
// setFrames(n): n frames along the strip; `strip` unchanged when n < 1.
FilmStrip filmStripWithFrames(FilmStrip strip, ImageSize image, bool doubleRes, int frames);

// A VU meter's frame count from its image: square frames stacked vertically,
// at least 1 and never more than the image has rows.
int vuFramesFor(ImageSize image);
// setFrames(n) accepts n >= 2, at most one frame per row.
bool vuAcceptsFrames(int frames);
int vuClampFrames(ImageSize image, int frames);
// The on-screen size of one VU frame.
ImageSize vuFrameSize(ImageSize image, bool doubleRes, int frames);

// A level meter's on-screen size: the image's, halved for double resolution.
ImageSize meterSize(ImageSize image, bool doubleRes);
} // namespace layout
