/*
 * Reads a sample block stored at an offset inside a caller-owned open file. open reads the 24-byte
 * little-endian header, checks it, and checks that the stated frames fit in the file. readRaw then
 * seeks to the current frame and reads interleaved frames in their stored format, holding a stream
 * lock. read16 and readFloat pass straight through readRaw when the stored format matches, and
 * otherwise convert in chunks of kConvertFrames through a stack buffer. seek and every read share
 * one frame position.
 */
#include "engine/MEmbeddedSoundFile.h"

#include "engine/SampleConversion.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstring>

namespace
{
int32_t i32(const uint8_t* p)
{
    // Little-endian whatever the host order: the bytes 0x10, 0x27, 0, 0 give 10000.
    return (int32_t) ((uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24));
}

int64_t i64(const uint8_t* p)
{
    // The low 32-bit word comes first, as the header stores it.
    return (int64_t) ((uint64_t) (uint32_t) i32(p) | ((uint64_t) (uint32_t) i32(p + 4) << 32));
}

// Several sources may share one instrument file; each read seeks first and
// holds the stream for the seek and the read together.
struct StreamLock
{
    explicit StreamLock(FILE* f) : file(f)
    {
#ifdef _WIN32
        _lock_file(file);
#else
        flockfile(file);
#endif
    }
    ~StreamLock()
    {
#ifdef _WIN32
        _unlock_file(file);
#else
        funlockfile(file);
#endif
    }
    FILE* file;
};

constexpr int64_t kConvertFrames = 4096;
} // namespace

bool MEmbeddedSoundFile::open(const std::string& path, FILE* f, int64_t offset)
{
    opened = false;
    blockPath = path;
    name = path;
    fileName();
    if (f == nullptr || offset < 0)
        return false;

    uint8_t header[kHeaderBytes];
    int64_t fileSize;
    {
        StreamLock lock(f);
        // The stream's position is restored after the header read, whether or not that read
        // succeeded, so other users of the stream find it where they left it.
        const int64_t was = platform::tell(f);
        if (std::fseek(f, 0, SEEK_END) != 0)
            return false;
        fileSize = platform::tell(f);
        const bool read = platform::seek(f, offset) && std::fread(header, 1, sizeof(header), f) == sizeof(header);
        platform::seek(f, was);
        if (!read)
            return false;
    }

    const int32_t code = i32(header);
    const int32_t sr = i32(header + 4);
    const int32_t ch = i32(header + 8);
    const int64_t count = i64(header + 16);
    if ((code != kInt16Block && code != kFloatBlock) || sr <= 0 || ch < 1 || ch > 2 || count < 0)
        return false;
    // The frames must really follow in the file.
    const int64_t available = (fileSize - offset - kHeaderBytes) / (ch * (code == kInt16Block ? 2 : 4));
    // For example, a 1024-byte file with the block at offset 0 and stereo int16 frames gives (1024
    // - 24) / 4 = 250 available frames. A larger count is refused.
    if (count > available)
        return false;

    file = f;
    blockOffset = offset;
    format = code;
    rate = sr;
    numChannels = ch;
    frames = count;
    position = 0;
    opened = true;
    return true;
}

int64_t MEmbeddedSoundFile::storedSize() const
{
    return kHeaderBytes + frames * numChannels * bytesPerValue();
}

void MEmbeddedSoundFile::seek(int64_t frame)
{
    position = std::clamp<int64_t>(frame, 0, frames);
}

int64_t MEmbeddedSoundFile::readRaw(void* into, int64_t count)
{
    // Requests are clamped to the frames left. A negative count, or a position already at the end,
    // gives 0.
    const int64_t n = std::clamp<int64_t>(frames - position, 0, std::max<int64_t>(count, 0));
    if (!opened || n == 0)
        return 0;
    const int64_t frameBytes = numChannels * bytesPerValue();
    StreamLock lock(file);
    // The seek happens on every call because the shared stream may have been moved since the last
    // read.
    if (!platform::seek(file, blockOffset + kHeaderBytes + position * frameBytes))
        return 0;
    const int64_t got = (int64_t) std::fread(into, (size_t) frameBytes, (size_t) n, file);
    // After a short read the position counts only the frames actually read.
    position += got;
    return got;
}

// Blocks are little-endian, like the machines the engine runs on.
int64_t MEmbeddedSoundFile::read16(int16_t* out, int64_t count)
{
    if (format == kInt16Block)
        return readRaw(out, count);

    // A float block converts like a framework source does.
    float buffer[kConvertFrames * 2];
    int64_t done = 0;
    while (done < count)
    {
        // Each pass converts at most 4096 frames, which is what the two-channel buffer holds.
        const int64_t got = readRaw(buffer, std::min(kConvertFrames, count - done));
        sampleconversion::floatToInt16(buffer, out + done * numChannels, (size_t) (got * numChannels));
        done += got;
        // A zero read means the end of the block or a failed read, so the loop stops and returns
        // the frames done so far.
        if (got == 0)
            break;
    }
    return done;
}

int64_t MEmbeddedSoundFile::readFloat(float* out, int64_t count)
{
    if (format == kFloatBlock)
        return readRaw(out, count);

    int16_t buffer[kConvertFrames * 2];
    int64_t done = 0;
    while (done < count)
    {
        const int64_t got = readRaw(buffer, std::min(kConvertFrames, count - done));
        sampleconversion::int16ToFloat(buffer, out + done * numChannels, (size_t) (got * numChannels));
        done += got;
        if (got == 0)
            break;
    }
    return done;
}
