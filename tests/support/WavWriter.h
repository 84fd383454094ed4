/*
 * Assembles a RIFF/WAVE image in memory from settings chained on a WavWriter: the format fields,
 * the data bytes, extra chunks queued before or after the data chunk, and switches that break the
 * file on purpose (a different block align, missing pad bytes, a false RIFF size). bytes() lays
 * out the RIFF header, fmt, the chunks queued before data, data, then the chunks queued after, and
 * write() saves that image. The static encoders turn sample values into little-endian bytes for
 * data(), and rampFrames makes samples whose values show their frame index.
 */
#pragma once

// Builds small RIFF/WAVE files byte by byte, including malformed ones, for
// tests and benchmarks. Header-only so that any test program can use it.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace testsupport
{
class WavWriter
{
public:
    WavWriter& format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
    {
        formatTag = tag;
        numChannels = channels;
        sampleRate = rate;
        bitsPerSample = bits;
        // This is recomputed on every call, so align() must come after format() for its value to
        // survive. For example, 2 channels of 24 bits give 2 * 24 / 8 = 6.
        blockAlign = (uint16_t) (channels * bits / 8);
        return *this;
    }
    WavWriter& align(uint16_t bytes)
    {
        blockAlign = bytes;
        return *this;
    }
    WavWriter& data(std::vector<uint8_t> bytes)
    {
        dataBytes = std::move(bytes);
        return *this;
    }
    // A smpl chunk with the unity note and loops (start, end), placed before data.
    WavWriter& sampler(uint32_t unityNote, std::vector<std::pair<uint32_t, uint32_t>> loops = {})
    {
        std::vector<uint8_t> s;
        // There are nine header words; the fourth is the unity note and the eighth the loop count.
        // Six words follow for each loop, with start third and end fourth.
        for (uint32_t v : { 0u, 0u, 22675u, unityNote, 0u, 0u, 0u, (uint32_t) loops.size(), 0u })
            put32(s, v);
        for (const auto& [start, end] : loops)
            for (uint32_t v : { 0u, 0u, start, end, 0u, 0u })
                put32(s, v);
        return chunk("smpl", s);
    }
    // Any chunk, before the data chunk (or after it once `afterData` was called).
    WavWriter& chunk(const std::string& id, std::vector<uint8_t> body)
    {
        (dataWritten ? after : before).push_back({ id, std::move(body) });
        return *this;
    }
    WavWriter& afterData()
    {
        // This only moves chunks added after the call; chunks queued earlier stay before data, and
        // nothing switches back.
        dataWritten = true;
        return *this;
    }
    // Writers that forget the pad byte after odd-sized chunks.
    WavWriter& omitPadBytes()
    {
        pad = false;
        return *this;
    }
    WavWriter& riffSize(uint32_t size)
    {
        // The value is written as given, so the RIFF size can disagree with the bytes that follow
        // it.
        riffSizeOverride = size;
        hasRiffSizeOverride = true;
        return *this;
    }

    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> body;
        body.insert(body.end(), { 'W', 'A', 'V', 'E' });
        std::vector<uint8_t> fmt;
        put16(fmt, formatTag);
        put16(fmt, numChannels);
        put32(fmt, sampleRate);
        // The byte rate is the rate times the block align, so an align() override changes it too;
        // 44100 Hz mono 16-bit gives 88200.
        put32(fmt, sampleRate * blockAlign);
        put16(fmt, blockAlign);
        put16(fmt, bitsPerSample);
        appendChunk(body, "fmt ", fmt);
        for (const auto& c : before)
            appendChunk(body, c.first, c.second);
        appendChunk(body, "data", dataBytes);
        for (const auto& c : after)
            appendChunk(body, c.first, c.second);

        std::vector<uint8_t> out { 'R', 'I', 'F', 'F' };
        // Without an override, the size counts everything after this field: "WAVE" plus every
        // chunk, pad bytes included.
        put32(out, hasRiffSizeOverride ? riffSizeOverride : (uint32_t) body.size());
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

    // path: UTF-8, whatever the system's narrow character set.
    void write(const std::string& path) const
    {
        const auto b = bytes();
        // The UTF-8 bytes are taken as char8_t, so the path is not decoded with the system's
        // narrow character set.
        std::ofstream(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), (std::streamsize) b.size());
    }

    // Little-endian sample encoders.
    static std::vector<uint8_t> pcm8(const std::vector<uint8_t>& v) { return v; }
    static std::vector<uint8_t> pcm16(const std::vector<int16_t>& v)
    {
        std::vector<uint8_t> out;
        for (int16_t s : v)
            put16(out, (uint16_t) s);
        return out;
    }
    // 24-bit values in the low three bytes of each int32.
    static std::vector<uint8_t> pcm24(const std::vector<int32_t>& v)
    {
        std::vector<uint8_t> out;
        for (int32_t s : v)
            out.insert(out.end(), { (uint8_t) s, (uint8_t) (s >> 8), (uint8_t) (s >> 16) });
        return out;
    }
    static std::vector<uint8_t> pcm32(const std::vector<int32_t>& v)
    {
        std::vector<uint8_t> out;
        for (int32_t s : v)
            put32(out, (uint32_t) s);
        return out;
    }
    static std::vector<uint8_t> float32(const std::vector<float>& v)
    {
        std::vector<uint8_t> out;
        for (float s : v)
        {
            uint32_t u;
            std::memcpy(&u, &s, 4);
            put32(out, u);
        }
        return out;
    }

    static void put16(std::vector<uint8_t>& out, uint16_t v)
    {
        out.insert(out.end(), { (uint8_t) v, (uint8_t) (v >> 8) });
    }
    static void put32(std::vector<uint8_t>& out, uint32_t v)
    {
        out.insert(out.end(), { (uint8_t) v, (uint8_t) (v >> 8), (uint8_t) (v >> 16), (uint8_t) (v >> 24) });
    }

private:
    void appendChunk(std::vector<uint8_t>& out, const std::string& id, const std::vector<uint8_t>& body) const
    {
        // The id must have at least four characters, and only the first four are written.
        out.insert(out.end(), id.begin(), id.begin() + 4);
        put32(out, (uint32_t) body.size());
        out.insert(out.end(), body.begin(), body.end());
        // Chunks keep even sizes: an odd body gets one zero byte after it, which its size field
        // does not count.
        if (pad && (body.size() & 1) != 0)
            out.push_back(0);
    }

    uint16_t formatTag = 1;
    uint16_t numChannels = 1;
    uint32_t sampleRate = 44100;
    uint16_t bitsPerSample = 16;
    uint16_t blockAlign = 2;
    std::vector<uint8_t> dataBytes;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> before, after;
    bool dataWritten = false;
    bool pad = true;
    bool hasRiffSizeOverride = false;
    uint32_t riffSizeOverride = 0;
};

// A mono 16-bit ramp: frame i holds the value i (handy for checking which
// frames a read delivered).
inline std::vector<int16_t> rampFrames(int count, int channels = 1)
{
    // Frames are interleaved: channel 0 gets i and every other channel gets -i, so with 2 channels
    // frame 3 is {3, -3}.
    std::vector<int16_t> v;
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < channels; ++c)
            v.push_back((int16_t) (c == 0 ? i : -i));
    return v;
}
} // namespace testsupport
