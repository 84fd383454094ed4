#pragma once

#include <cstddef>

// Sizes the audio thread works with, allocated up front (rebuildVoices).
namespace playbacklimits
{
// Samples rendered per voice pass between two events.
constexpr int kSpanSamples = 256;
// Per-sample control rows of a span plus one voice's output (see processBlock).
constexpr int kSpanRows = 9;
constexpr size_t kSpanScratchValues = (size_t) kSpanSamples * kSpanRows;
} // namespace playbacklimits
