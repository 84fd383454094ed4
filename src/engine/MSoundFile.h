#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// An open audio source of one sample: reports its format and reads interleaved
// frames. Virtual operations keep the slot order of the engine's source interface.
class MSoundFile
{
public:
    virtual ~MSoundFile() = default;
    // file/offset: an open instrument file and a sample block position (embedded sources).
    virtual bool open(const std::string& path, FILE* file = nullptr, int64_t offset = 0) = 0;
    virtual void reopen() = 0;
    virtual void close() = 0;
    // Writes a sample block: 24-byte header, then all frames in `format` (2 = int16, 4 = float).
    virtual bool writeTo(FILE* file, int32_t format);
    virtual int64_t read16(int16_t* frames, int64_t count) = 0;
    virtual int64_t readFloat(float* frames, int64_t count) = 0;
    virtual void seek(int64_t frame) = 0;
    virtual bool isOpen() const = 0;
    virtual int32_t sampleRate() const = 0;
    virtual int32_t channels() const = 0;
    virtual int64_t frameCount() const = 0;
    virtual int64_t storedSize() const = 0;
    virtual int32_t sampleFormat() const = 0;
    virtual const std::string& path() const = 0;
    virtual const std::string& fileName();
    virtual bool hasSamplerChunk() const { return false; }
    virtual bool hasLoop() const { return false; }
    virtual int64_t loopStart() const { return 0; }
    virtual int64_t loopEnd() const { return 0; }
    virtual uint8_t unityNote() const { return 0; }

    // Stored paths may use either separator; this gives the form the OS opens.
    static std::string nativePath(const std::string& path);

    std::string name;
};
