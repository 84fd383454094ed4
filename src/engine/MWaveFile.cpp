#include "engine/MWaveFile.h"

#include "engine/SampleConversion.h"
#include "engine/SoundFileCount.h"
#include "platform/Platform.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <type_traits>

namespace
{
constexpr size_t kHeaderBufferBytes = 4096;
uint16_t u16(const uint8_t* p)
{
    return (uint16_t) (p[0] | (p[1] << 8));
}

uint32_t u32(const uint8_t* p)
{
    return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
}

bool isId(const uint8_t* p, const char* id)
{
    return std::memcmp(p, id, 4) == 0;
}

// Allocated on first use by each thread that reads WAV data.
uint8_t* scratchBuffer()
{
    thread_local std::unique_ptr<uint8_t[]> scratch;
    if (scratch == nullptr)
        scratch = std::make_unique<uint8_t[]>((size_t) MWaveFile::kScratchBytes);
    return scratch.get();
}

} // namespace

MWaveFile::~MWaveFile()
{
    close();
}

bool MWaveFile::open(const std::string& path, FILE*, int64_t)
{
    close();
    filePath = path;
    // A small stdio buffer serves the chunk walk; sample reads are larger and
    // go straight into the zone's or voice's buffer.
    file = platform::openFile(nativePath(path), "rb", kHeaderBufferBytes);
    if (file == nullptr)
        return false;
    const int64_t size = platform::fileSize(file);
    if (size < 0 || !parse(size))
    {
        std::fclose(file);
        file = nullptr;
        return false;
    }
    opened = true;
    SoundFileCount::opened();
    seek(0);
    return true;
}

void MWaveFile::reopen()
{
    if (!opened)
        open(filePath);
}

void MWaveFile::close()
{
    if (!opened)
        return;
    std::fclose(file);
    file = nullptr;
    opened = false;
    SoundFileCount::closed();
}

bool MWaveFile::readAt(int64_t at, void* into, size_t bytes)
{
    if (head != nullptr && at >= 0 && at + (int64_t) bytes <= head->length)
    {
        std::memcpy(into, head->bytes + at, bytes);
        return true;
    }
    return platform::seek(file, at) && std::fread(into, 1, bytes, file) == bytes;
}

// Whether a chunk plausibly starts here: an id of letters, digits, spaces or
// underscores, and a size that fits in what remains.
bool MWaveFile::chunkIdAt(int64_t at, int64_t end)
{
    uint8_t h[8];
    if (at + 8 > end || !readAt(at, h, sizeof(h)))
        return false;
    const bool idOk = std::all_of(h, h + 4, [](uint8_t c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '_';
    });
    return idOk && (int64_t) u32(h + 4) <= end - at - 8;
}

bool MWaveFile::parse(int64_t fileSize)
{
    frames = dataBytes = dataOffset = 0;
    rate = 44100;
    numChannels = 2;
    blockAlign = bytesPerSample = 0;
    samplerChunk = loop = false;
    loopStartFrame = loopEndFrame = 0;
    unity = 0;

    Head firstBytes;
    firstBytes.length = platform::seek(file, 0)
        ? (int64_t) std::fread(firstBytes.bytes, 1, (size_t) std::min<int64_t>(fileSize, sizeof(firstBytes.bytes)), file)
        : 0;
    head = &firstBytes;
    const bool ok = walkChunks(fileSize);
    head = nullptr;
    return ok;
}

bool MWaveFile::walkChunks(int64_t fileSize)
{
    uint8_t header[12];
    if (!readAt(0, header, sizeof(header)) || !isId(header, "RIFF") || !isId(header + 8, "WAVE"))
        return false;
    riffSize = u32(header + 4);
    // Every size below is checked against the bytes the file really has, so a
    // lying header can neither make us read outside it nor allocate for it.
    // One byte over is a writer that counted a pad byte it never wrote.
    if (riffSize + 8 > fileSize + 1)
        return false;

    const int64_t end = std::min(riffSize + 8, fileSize);
    bool haveFormat = false, haveData = false;
    for (int64_t at = 12; at + 8 <= end;)
    {
        uint8_t chunk[8];
        if (!readAt(at, chunk, sizeof(chunk)))
            return false;
        const uint32_t size = u32(chunk + 4);
        const int64_t body = at + 8;
        if ((int64_t) size > end - body)
            return false;

        if (isId(chunk, "fmt "))
        {
            if (!parseFormat(body, size))
                return false;
            haveFormat = true;
        }
        else if (isId(chunk, "data"))
        {
            dataOffset = body;
            dataBytes = size;
            haveData = true;
        }
        else if (isId(chunk, "smpl"))
        {
            parseSampler(body, size);
        }
        // "cue ", "inst" and everything else carry nothing we use.

        // Odd-sized chunks are followed by a pad byte. A few writers omit it:
        // when the padded position holds no chunk id but the unpadded one does,
        // trust the unpadded one.
        int64_t next = body + size;
        if ((size & 1) != 0)
        {
            const bool padded = next + 1 >= end || chunkIdAt(next + 1, end);
            if (padded || !chunkIdAt(next, end))
                ++next;
        }
        at = next;
    }

    if (!haveFormat || !haveData)
        return false;
    frames = dataBytes / blockAlign;
    return frames > 0;
}

bool MWaveFile::parseFormat(int64_t body, uint32_t size)
{
    uint8_t f[16];
    if (size < sizeof(f) || !readAt(body, f, sizeof(f)))
        return false;
    const uint16_t tag = u16(f);
    const uint16_t ch = u16(f + 2);
    const uint32_t sr = u32(f + 4);
    const uint16_t align = u16(f + 12);
    const uint16_t bits = u16(f + 14);
    // Integer PCM of whole bytes, one or two channels; the framework takes the rest.
    if (tag != 1 || ch < 1 || ch > 2 || sr == 0 || sr > 0x7FFFFFFF || bits == 0 || bits % 8 != 0 || bits > 32)
        return false;
    const int32_t frameBytes = ch * (bits / 8);
    if (align != 0 && align != frameBytes)
        return false;
    numChannels = ch;
    rate = (int32_t) sr;
    bytesPerSample = bits / 8;
    blockAlign = frameBytes;
    return true;
}

void MWaveFile::parseSampler(int64_t body, uint32_t size)
{
    uint8_t s[36 + 24];
    if (size < 36 || !readAt(body, s, 36))
        return;
    samplerChunk = true;
    unity = (uint8_t) (u32(s + 12) & 0xFF);
    const uint32_t loops = u32(s + 28);
    // Only the first loop is used; it must lie inside the chunk.
    if (loops == 0 || size < 36 + 24 || !readAt(body + 36, s + 36, 24))
        return;
    loop = true;
    loopStartFrame = u32(s + 36 + 8);
    loopEndFrame = u32(s + 36 + 12);
}

void MWaveFile::seek(int64_t frame)
{
    if (!opened)
        return;
    position = std::clamp<int64_t>(frame, 0, frames);
    platform::seek(file, dataOffset + position * blockAlign);
}

int64_t MWaveFile::framesToRead(int64_t count) const
{
    return opened ? std::clamp<int64_t>(frames - position, 0, std::max<int64_t>(count, 0)) : 0;
}

template <typename T>
int64_t MWaveFile::readFrames(T* out, int64_t count)
{
    const int64_t total = framesToRead(count);
    if (total == 0)
        return 0;
    if constexpr (std::is_same_v<T, int16_t> && std::endian::native == std::endian::little)
    {
        // 16-bit data is stored as it is read: straight into the destination.
        if (bytesPerSample == 2)
        {
            const int64_t got = (int64_t) std::fread(out, (size_t) blockAlign, (size_t) total, file);
            position += got;
            return got;
        }
    }
    uint8_t* scratch = scratchBuffer();
    const int64_t perPass = kScratchBytes / blockAlign;
    int64_t done = 0;
    while (done < total)
    {
        const int64_t want = std::min(perPass, total - done);
        const int64_t got = (int64_t) std::fread(scratch, (size_t) blockAlign, (size_t) want, file);
        const size_t values = (size_t) (got * numChannels);
        T* dst = out + done * numChannels;
        if constexpr (std::is_same_v<T, int16_t>)
            sampleconversion::pcmToInt16(scratch, bytesPerSample, dst, values);
        else
            sampleconversion::pcmToFloat(scratch, bytesPerSample, dst, values);
        done += got;
        position += got;
        if (got < want)
            break;
    }
    return done;
}

int64_t MWaveFile::read16(int16_t* out, int64_t count)
{
    return readFrames(out, count);
}

int64_t MWaveFile::readFloat(float* out, int64_t count)
{
    return readFrames(out, count);
}
