/*
 * Converts little-endian integer PCM of one to four bytes per value into 16-bit integers or
 * floats, and converts between those two forms. Each public call picks a template instance by byte
 * width once, so the per-value loops hold no width branch. 8-bit data is unsigned and centred on
 * 128; wider data is signed.
 */
#include "engine/SampleConversion.h"

#include <algorithm>
#include <type_traits>

namespace sampleconversion
{
namespace
{
uint16_t u16(const uint8_t* p) noexcept
{
    // Byte 0 is the low byte.
    return (uint16_t) (p[0] | (p[1] << 8));
}

uint32_t u32(const uint8_t* p) noexcept
{
    return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
}

// Sample value as a signed 32-bit integer with the sample in the top bits.
// One instance per sample width, so that the loops below hold no branch on it.
template <int Bytes>
int32_t topAligned(const uint8_t* p) noexcept
{
    if constexpr (Bytes == 1)
        return (int32_t) ((uint32_t) (p[0] ^ 0x80) << 24); // unsigned, 128 is zero
    else if constexpr (Bytes == 2)
        return (int32_t) ((uint32_t) u16(p) << 16);
    else if constexpr (Bytes == 3)
        return (int32_t) (((uint32_t) p[0] << 8) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 24));
    else
        return (int32_t) u32(p);
}

template <int Bytes>
int16_t toInt16(const uint8_t* p) noexcept
{
    if constexpr (Bytes == 1)
        return (int16_t) ((p[0] - 128) * 256);
    else if constexpr (Bytes == 2)
        return (int16_t) u16(p);
    else if constexpr (Bytes == 3)
        return (int16_t) (topAligned<3>(p) / 65536); // truncated towards zero, as a float conversion would be
    else
        return (int16_t) (topAligned<4>(p) >> 16); // 32-bit integers keep their upper 16 bits
}

template <int Bytes>
float toFloat(const uint8_t* p) noexcept
{
    if constexpr (Bytes == 1)
        return (float) (p[0] - 128) / 128.0f;
    else if constexpr (Bytes == 2)
        return (float) (int16_t) u16(p) / 32768.0f;
    else
        return (float) ((double) topAligned<Bytes>(p) / 2147483648.0);
}

template <int Bytes, typename T>
void convert(const uint8_t* src, T* dst, size_t values) noexcept
{
    for (size_t i = 0; i < values; ++i)
    {
        if constexpr (std::is_same_v<T, int16_t>)
            dst[i] = toInt16<Bytes>(src + i * Bytes);
        else
            dst[i] = toFloat<Bytes>(src + i * Bytes);
    }
}

template <typename T>
void convertPcm(const uint8_t* src, int bytesPerValue, T* dst, size_t values) noexcept
{
    switch (bytesPerValue)
    {
        case 1: convert<1>(src, dst, values); break;
        case 2: convert<2>(src, dst, values); break;
        case 3: convert<3>(src, dst, values); break;
        // Any width other than 1 to 3 is read as 4 bytes.
        default: convert<4>(src, dst, values); break;
    }
}
} // namespace

void pcmToInt16(const uint8_t* src, int bytesPerValue, int16_t* dst, size_t values) noexcept
{
    convertPcm(src, bytesPerValue, dst, values);
}

void pcmToFloat(const uint8_t* src, int bytesPerValue, float* dst, size_t values) noexcept
{
    convertPcm(src, bytesPerValue, dst, values);
}

int16_t floatToInt16(float value) noexcept
{
    // The self-comparison is false only for NaN.
    const float s = value == value ? value : 0.0f;
    // Clamping before the integer cast keeps out-of-range input representable: 1.0 scales to 2^31,
    // clamps to 2147483647 and gives 32767; 0.5 gives 1073741824 >> 16 = 16384.
    const double v = std::clamp((double) s * 2147483648.0, -2147483648.0, 2147483647.0);
    return (int16_t) ((int32_t) v >> 16);
}

void floatToInt16(const float* src, int16_t* dst, size_t values) noexcept
{
    for (size_t i = 0; i < values; ++i)
        dst[i] = floatToInt16(src[i]);
}

void int16ToFloat(const int16_t* src, float* dst, size_t values) noexcept
{
    // This scale inverts floatToInt16's: v / 32768 times 2^31 is v * 65536, whose upper 16 bits
    // are v again.
    for (size_t i = 0; i < values; ++i)
        dst[i] = src[i] * (1.0f / 32768.0f);
}
} // namespace sampleconversion
