#pragma once

#include <algorithm>
#include <cstdint>

// Frames of a zone's preload and of each streaming voice buffer. Both sides
// derive them from activeBufferSize through this one function, so a fill
// never writes more than a voice buffer holds, whatever a file stored.
constexpr int32_t kMinStreamBufferFrames = 1024;
constexpr int32_t kMaxStreamBufferFrames = 88200;

constexpr int32_t streamBufferFrames(int32_t activeBufferSize)
{
    return std::clamp(activeBufferSize, kMinStreamBufferFrames, kMaxStreamBufferFrames);
}
