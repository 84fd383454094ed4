#pragma once

#include "engine/MSoundFile.h"

#include <cstdint>
#include <cstdio>
#include <string>

// A WAV file read by the engine's own RIFF parser: integer PCM, 8 to 32 bits,
// one or two channels, with the loop and unity note of a `smpl` chunk. Anything
// else is refused so that the framework reader can try it.
// Loader, message and streaming threads; one thread at a time per object.
class MWaveFile : public MSoundFile
{
public:
    MWaveFile() = default;
    ~MWaveFile() override;

    MWaveFile(const MWaveFile&) = delete;
    MWaveFile& operator=(const MWaveFile&) = delete;

    bool open(const std::string& path, FILE* file = nullptr, int64_t offset = 0) override;
    void reopen() override;
    void close() override;
    int64_t read16(int16_t* frames, int64_t count) override;
    int64_t readFloat(float* frames, int64_t count) override;
    void seek(int64_t frame) override;
    bool isOpen() const override { return opened; }
    int32_t sampleRate() const override { return rate; }
    int32_t channels() const override { return numChannels; }
    int64_t frameCount() const override { return frames; }
    int64_t storedSize() const override { return riffSize; }
    int32_t sampleFormat() const override { return bytesPerSample; }
    const std::string& path() const override { return filePath; }
    bool hasSamplerChunk() const override { return samplerChunk; }
    bool hasLoop() const override { return loop; }
    int64_t loopStart() const override { return loopStartFrame; }
    int64_t loopEnd() const override { return loopEndFrame; }
    uint8_t unityNote() const override { return unity; }

    // Bytes converted per pass. The buffer belongs to the calling thread, so the
    // loader and the streaming thread never share one.
    static constexpr int32_t kScratchBytes = 264600;

private:
    bool parse(int64_t fileSize);
    bool walkChunks(int64_t fileSize);
    bool parseFormat(int64_t body, uint32_t size);
    void parseSampler(int64_t body, uint32_t size);
    bool readAt(int64_t position, void* into, size_t bytes);
    // The file's first bytes, read once while parsing: the chunk walk of a
    // usual file is served from here instead of a seek and read per field.
    struct Head
    {
        uint8_t bytes[4096];
        int64_t length = 0;
    };
    const Head* head = nullptr;
    bool chunkIdAt(int64_t position, int64_t end);
    template <typename T>
    int64_t readFrames(T* out, int64_t count);
    // Frames that may still be read from the data chunk, at most `count`.
    int64_t framesToRead(int64_t count) const;

    FILE* file = nullptr;
    std::string filePath;
    int64_t dataOffset = 0;
    int64_t dataBytes = 0;
    int64_t riffSize = 0;
    int64_t frames = 0;
    int64_t position = 0; // frame the next read starts at
    int64_t loopStartFrame = 0;
    int64_t loopEndFrame = 0;
    int32_t rate = 44100;
    int32_t numChannels = 2;
    int32_t blockAlign = 0;
    int32_t bytesPerSample = 0;
    uint8_t unity = 0;
    bool opened = false;
    bool samplerChunk = false;
    bool loop = false;
};
