#pragma once

#include "engine/MSoundFile.h"

#include <cstdint>
#include <memory>
#include <string>

namespace juce
{
class AudioFormatReader;
}

// Any file the framework's basic formats read (WAV variants the engine's own
// parser refuses, AIFF, FLAC, Ogg Vorbis), picked by the file's content rather
// than its extension (SampleFileKind). Sources with more than two channels
// keep the first two. Loader, message and streaming threads; one at a time.
class MAudioFile : public MSoundFile
{
public:
    MAudioFile();
    ~MAudioFile() override;

    MAudioFile(const MAudioFile&) = delete;
    MAudioFile& operator=(const MAudioFile&) = delete;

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
    int64_t storedSize() const override { return 0; }
    int32_t sampleFormat() const override { return 0; }
    const std::string& path() const override { return filePath; }

private:
    // Reads up to `count` frames at the read position into the channel
    // buffers; returns the frames delivered.
    int readBlock(int count);

    std::unique_ptr<juce::AudioFormatReader> reader;
    std::unique_ptr<float[]> channelData; // two channels of kBlockFrames
    std::string filePath;
    int64_t readPosition = 0;
    int64_t frames = 0;
    int32_t numChannels = 0;
    int32_t rate = 0;
    bool opened = false;

    static constexpr int kBlockFrames = 16384;
};
