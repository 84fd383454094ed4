/*
 * Writes a 16-bit mono PCM WAV file of `frames` frames holding a sine of `hz` cycles per second at
 * `rate`, with amplitude 16000, building the 44-byte RIFF header and the samples little-endian
 * byte by byte before saving them with writeBytes.
 */
#include "model/exs/ExsTestFiles.h"

#include "support/TestSupport.h"

#include <cmath>

namespace exstest
{
void writeWav(const std::string& path, int frames, int rate, double hz)
{
    std::vector<uint8_t> b;
    const auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back((uint8_t) (v >> (8 * i)));
    };
    const auto put16 = [&](uint16_t v) {
        b.push_back((uint8_t) v);
        b.push_back((uint8_t) (v >> 8));
    };
    const auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            b.push_back((uint8_t) t[i]);
    };
    const uint32_t dataBytes = (uint32_t) frames * 2;
    tag("RIFF");
    // The RIFF size counts everything after this field: the 36 header bytes that follow plus the
    // sample data.
    put32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);
    put16(1);
    put32((uint32_t) rate);
    // The byte rate is rate × 2, because each mono 16-bit frame takes two bytes; the 2 after it is
    // that block alignment.
    put32((uint32_t) rate * 2);
    put16(2);
    put16(16);
    tag("data");
    put32(dataBytes);
    for (int i = 0; i < frames; ++i)
        put16((uint16_t) (int16_t) std::lround(16000.0 * std::sin(2.0 * M_PI * hz * i / rate)));
    testsupport::writeBytes(path, b);
}
} // namespace exstest
