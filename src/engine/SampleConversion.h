#pragma once

// Per-sample conversions between the forms sample data is stored in and the
// forms zones and voices hold. Kept apart from the file parsers: these loops
// branch only on their counts, so fuzzing builds compile them without the
// comparison feedback that the parsers keep (see src/CMakeLists.txt).

#include <cstddef>
#include <cstdint>

namespace sampleconversion
{
// Little-endian integer PCM of 1 (unsigned) to 4 bytes per value into 16-bit
// values: the upper bits kept, 24-bit truncated towards zero.
void pcmToInt16(const uint8_t* src, int bytesPerValue, int16_t* dst, size_t values) noexcept;
// The same into floats in [-1, 1).
void pcmToFloat(const uint8_t* src, int bytesPerValue, float* dst, size_t values) noexcept;
// Floats scaled by 2^31 (not 2^31 - 1) with their upper 16 bits kept, so
// that 16-bit data comes back bit for bit; NaN (damaged data) has no integer
// value and reads as silence.
int16_t floatToInt16(float value) noexcept;
void floatToInt16(const float* src, int16_t* dst, size_t values) noexcept;
void int16ToFloat(const int16_t* src, float* dst, size_t values) noexcept;
} // namespace sampleconversion
