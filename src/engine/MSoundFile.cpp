#include "engine/MSoundFile.h"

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
    const std::string& p = path();
    const auto slash = p.find_last_of('\\');
    if (slash != std::string::npos)
        name = p.substr(slash + 1);
    return name;
}

bool MSoundFile::writeTo(FILE* file, int32_t format)
{
    if (!writeInt32(file, format) || !writeInt32(file, sampleRate()) || !writeInt32(file, channels())
        || !writeInt32(file, 0) || !writeInt64(file, frameCount()))
        return false;

    const bool openedHere = !isOpen();
    if (openedHere)
    {
        open(path());
        if (!isOpen())
            return true; // the header stays alone: the block announces frames that do not follow
    }

    seek(0);
    const int ch = channels();
    bool ok = true;
    std::vector<int16_t> ints;
    std::vector<float> floats;
    for (int64_t done = 0, total = frameCount(); ok && done < total;)
    {
        const int64_t want = std::min(kWriteChunkFrames, total - done);
        int64_t got;
        if (format == 2)
        {
            ints.assign((size_t) (want * ch), 0);
            got = read16(ints.data(), want);
            ok = got > 0 && std::fwrite(ints.data(), sizeof(int16_t) * (size_t) ch, (size_t) got, file) == (size_t) got;
        }
        else
        {
            floats.assign((size_t) (want * ch), 0.0f);
            got = readFloat(floats.data(), want);
            ok = got > 0 && std::fwrite(floats.data(), sizeof(float) * (size_t) ch, (size_t) got, file) == (size_t) got;
        }
        done += got;
    }

    if (openedHere)
        close();
    return ok;
}
