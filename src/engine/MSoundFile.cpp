#include "engine/MSoundFile.h"

#include "platform/Platform.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr int64_t kWriteChunkFrames = 65536;

bool writeInt32(FILE* file, int32_t v)
{
    uint8_t b[4] = { (uint8_t) v, (uint8_t) (v >> 8), (uint8_t) (v >> 16), (uint8_t) (v >> 24) };
    return std::fwrite(b, 1, 4, file) == 4;
}

bool writeInt64(FILE* file, int64_t v)
{
    return writeInt32(file, (int32_t) (uint32_t) ((uint64_t) v & 0xFFFFFFFFu))
        && writeInt32(file, (int32_t) (uint32_t) ((uint64_t) v >> 32));
}
} // namespace

const std::string& MSoundFile::fileName()
{
    // Either separator counts: stored paths use backslashes, native ones may not.
    const std::string& p = path();
    const auto slash = p.find_last_of("\\/");
    name = slash != std::string::npos ? p.substr(slash + 1) : p;
    return name;
}

std::string MSoundFile::nativePath(const std::string& path)
{
    std::string native = path;
    for (char& c : native)
        if (c == '\\' || c == '/')
            c = platform::kSeparator;
    return native;
}

bool MSoundFile::writeTo(FILE* file, int32_t format)
{
    if (file == nullptr || (format != 2 && format != 4))
        return false;
    const bool openedHere = !isOpen();
    if (openedHere)
        open(path());
    // A source that cannot be read announces no frames, so readers of the
    // block still find the next item right after its header.
    const int64_t total = isOpen() ? frameCount() : 0;
    if (!writeInt32(file, format) || !writeInt32(file, sampleRate()) || !writeInt32(file, channels())
        || !writeInt32(file, 0) || !writeInt64(file, total))
        return false;
    if (!isOpen())
        return true;

    seek(0);
    const int ch = channels();
    const size_t frameBytes = (size_t) ch * (format == 2 ? sizeof(int16_t) : sizeof(float));
    bool ok = true;
    std::vector<int16_t> ints;
    std::vector<float> floats;
    for (int64_t done = 0; ok && done < total;)
    {
        const int64_t want = std::min(kWriteChunkFrames, total - done);
        // Frames the source fails to deliver are written as silence: the header
        // already promised them.
        void* data;
        if (format == 2)
        {
            ints.assign((size_t) (want * ch), 0);
            read16(ints.data(), want);
            data = ints.data();
        }
        else
        {
            floats.assign((size_t) (want * ch), 0.0f);
            readFloat(floats.data(), want);
            data = floats.data();
        }
        ok = std::fwrite(data, frameBytes, (size_t) want, file) == (size_t) want;
        done += want;
    }

    if (openedHere)
        close();
    return ok;
}
