#pragma once

#include "player/layout/LayoutFormat.h"

#include <cstddef>
#include <string>

// The pixel size an image file claims in its header (PNG, JPEG and GIF, the
// formats the framework decodes), read without decoding, so that a file that
// claims an absurd size is refused before anything allocates for it.
namespace layout
{
enum class ImageFormat
{
    unknown,
    png,
    jpeg,
    gif
};

struct ImageHeader
{
    ImageFormat format = ImageFormat::unknown;
    ImageSize size { 0, 0 };
};

// format unknown when the bytes are none of the three or the header is cut short.
ImageHeader readImageHeader(const void* data, std::size_t size);

// Empty when an image of this size may be decoded; otherwise why not.
std::string checkImageSize(ImageSize size);
} // namespace layout
