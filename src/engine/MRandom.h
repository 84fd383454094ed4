#pragma once

#include <cstdint>

// The C runtime's linear congruential generator (state * 214013 + 2531011,
// value (state >> 16) & 0x7FFF), shared by the whole process so that random
// zone picks follow the same sequence as the runtime's rand(). Any thread;
// never blocks or allocates.
namespace MRandom
{
// Seeds with the current time in seconds, once per process (first instrument).
void seedOnce();
void seed(uint32_t value) noexcept;
// 0..32767.
int next() noexcept;
} // namespace MRandom
