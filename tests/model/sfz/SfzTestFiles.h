#pragma once

// Small SFZ libraries written by the tests: text files and sine-tone samples.

#include "support/TestSupport.h"
#include "support/WavWriter.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace sfztest
{
inline void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A mono 16-bit sine at `hz` with peak `amplitude` (0..1), optionally with a
// sampler chunk (unity note and one loop).
inline void writeTone(const std::filesystem::path& path, int frames, double hz, double amplitude = 0.5,
                      int unityNote = -1, std::pair<uint32_t, uint32_t> loop = { 0, 0 })
{
    std::filesystem::create_directories(path.parent_path());
    std::vector<int16_t> v((size_t) frames);
    for (int i = 0; i < frames; ++i)
        v[(size_t) i] = (int16_t) std::lround(32767.0 * amplitude * std::sin(2.0 * std::numbers::pi * hz * i / 44100.0));
    testsupport::WavWriter w;
    w.format(1, 1, 44100, 16);
    if (unityNote >= 0)
        w.sampler((uint32_t) unityNote, loop.second > 0 ? std::vector<std::pair<uint32_t, uint32_t>> { loop }
                                                        : std::vector<std::pair<uint32_t, uint32_t>> {});
    w.data(testsupport::WavWriter::pcm16(v)).write(testsupport::utf8(path));
}
} // namespace sfztest
