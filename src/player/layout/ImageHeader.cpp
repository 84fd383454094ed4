/*
 * Reads the pixel size from the first bytes of a PNG, JPEG or GIF file without decoding it. It
 * tries the three readers in turn and takes the first that recognises the data. checkImageSize
 * then tests a size against the side and pixel-count limits. Each reader checks the byte count
 * before it reads, so a truncated buffer yields an unknown format.
 */
#include "player/layout/ImageHeader.h"

#include <cstdint>
#include <cstring>

namespace layout
{
namespace
{
uint32_t bigEndian32(const uint8_t* p)
{
    return (uint32_t) p[0] << 24 | (uint32_t) p[1] << 16 | (uint32_t) p[2] << 8 | p[3];
}

int bigEndian16(const uint8_t* p)
{
    return p[0] << 8 | p[1];
}

int clampSide(uint32_t side)
{
    // PNG stores sides as unsigned 32-bit numbers; values beyond int range become the int maximum,
    // so the size check refuses them instead of seeing a negative.
    return side > 0x7fffffffu ? 0x7fffffff : (int) side;
}

ImageHeader png(const uint8_t* d, std::size_t n)
{
    static const uint8_t signature[8] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    ImageHeader h;
    // The IHDR chunk must come first; its big-endian width and height sit at offsets 16 and 20.
    if (n < 24 || std::memcmp(d, signature, 8) != 0 || std::memcmp(d + 12, "IHDR", 4) != 0)
        return h;
    h.format = ImageFormat::png;
    h.size = { clampSide(bigEndian32(d + 16)), clampSide(bigEndian32(d + 20)) };
    return h;
}

ImageHeader jpeg(const uint8_t* d, std::size_t n)
{
    ImageHeader h;
    if (n < 4 || d[0] != 0xff || d[1] != 0xd8)
        return h;
    std::size_t i = 2;
    // Walks the marker segments; four bytes are needed to read a marker and its length.
    while (i + 4 <= n)
    {
        if (d[i] != 0xff)
            return h;
        const uint8_t marker = d[i + 1];
        if (marker == 0xff)
        {
            ++i; // fill byte
            continue;
        }
        // Markers without a length field (0x01 and 0xd0 to 0xd9) are followed directly by the next
        // marker.
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd9))
        {
            i += 2;
            continue;
        }
        const std::size_t length = (std::size_t) bigEndian16(d + i + 2);
        // Start-of-frame markers; 0xc4, 0xc8 and 0xcc lie in the range but are not frames.
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame)
        {
            if (i + 9 > n)
                return h;
            h.format = ImageFormat::jpeg;
            // After the marker and length comes one precision byte, then height at offset 5 and
            // width at offset 7.
            h.size = { bigEndian16(d + i + 7), bigEndian16(d + i + 5) };
            return h;
        }
        if (length < 2)
            return h;
        // The length counts its own two bytes but not the marker's two.
        i += 2 + length;
    }
    return h;
}

ImageHeader gif(const uint8_t* d, std::size_t n)
{
    ImageHeader h;
    if (n < 10 || (std::memcmp(d, "GIF87a", 6) != 0 && std::memcmp(d, "GIF89a", 6) != 0))
        return h;
    h.format = ImageFormat::gif;
    // Little-endian width, then height, after the six-byte signature.
    h.size = { d[6] | d[7] << 8, d[8] | d[9] << 8 };
    return h;
}
} // namespace

ImageHeader readImageHeader(const void* data, std::size_t size)
{
    const auto* d = static_cast<const uint8_t*>(data);
    if (d == nullptr)
        return {};
    for (auto reader : { png, jpeg, gif })
    {
        const ImageHeader h = reader(d, size);
        if (h.format != ImageFormat::unknown)
            return h;
    }
    return {};
}

std::string checkImageSize(ImageSize size)
{
    const std::string claimed = std::to_string(size.width) + " x " + std::to_string(size.height) + " pixels";
    if (size.width > kMaxImageSide || size.height > kMaxImageSide)
        return "it claims " + claimed + "; at most " + std::to_string(kMaxImageSide) + " pixels a side are allowed";
    // Multiplied in 64 bits so the product cannot overflow. 8192 x 8192 is exactly 64 M and
    // allowed, while 16384 x 16384 passes the side test but is refused here.
    if ((int64_t) size.width * size.height > kMaxImagePixels)
        return "it claims " + claimed + "; at most 64 M pixels are allowed";
    return {};
}
} // namespace layout
