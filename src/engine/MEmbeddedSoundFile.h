#pragma once

#include "engine/MSoundFile.h"

#include <cstdint>
#include <cstdio>
#include <string>

// A sample block inside an exported instrument file: a 24-byte header (format
// code 2 = int16 or 4 = float, rate, channels, reserved, frame count) followed
// by the interleaved frames. The file belongs to the caller and stays open.
// Loader and streaming threads; one at a time per object.
class MEmbeddedSoundFile : public MSoundFile
{
public:
    static constexpr int32_t kInt16Block = 2;
    static constexpr int32_t kFloatBlock = 4;
    static constexpr int64_t kHeaderBytes = 24;

    bool open(const std::string& path, FILE* file = nullptr, int64_t offset = 0) override;
    void reopen() override {}
    void close() override {}
    int64_t read16(int16_t* frames, int64_t count) override;
    int64_t readFloat(float* frames, int64_t count) override;
    void seek(int64_t frame) override;
    bool isOpen() const override { return opened; }
    int32_t sampleRate() const override { return rate; }
    int32_t channels() const override { return numChannels; }
    int64_t frameCount() const override { return frames; }
    int64_t storedSize() const override;
    int32_t sampleFormat() const override { return format; }
    // The path given to open: the stored path of the sample the block holds.
    const std::string& path() const override { return blockPath; }

private:
    int64_t bytesPerValue() const { return format == kInt16Block ? 2 : 4; }
    // Reads `count` frames at the read position into `into` as stored; returns frames.
    int64_t readRaw(void* into, int64_t count);

    FILE* file = nullptr;
    std::string blockPath;
    int64_t blockOffset = 0;
    int64_t frames = 0;
    int64_t position = 0;
    int32_t format = 0;
    int32_t rate = 0;
    int32_t numChannels = 0;
    bool opened = false;
};
