/*
 * Implements checked little-endian reads from an open stdio file. The constructor records the
 * starting position and the file's end, and the object tracks its own position in pos from then on
 * instead of asking the stream again. Every read and skip passes through need, which compares the
 * request with the bytes between pos and the end. The first failure is stored in error with the
 * byte it happened at, and since need and readText check ok() first, every later call returns
 * false without touching the file.
 */
#include "model/BinaryReader.h"

#include "platform/Platform.h"

namespace
{
// Texts are read byte by byte; the stream is used by one thread at a time.
int nextByte(FILE* file)
{
#ifdef _WIN32
    return _getc_nolock(file);
#else
    return getc_unlocked(file);
#endif
}
} // namespace

// Seeks to the end to learn the size, then seeks back, so reads start where the caller left the
// stream. For example, a stream at byte 10 of a 100-byte file gives pos 10, total 100 and
// remaining() 90.
BinaryReader::BinaryReader(FILE* f) : file(f)
{
    if (file == nullptr)
    {
        error = "no file";
        return;
    }
    pos = platform::tell(file);
    if (pos < 0 || std::fseek(file, 0, SEEK_END) != 0)
    {
        error = "cannot determine the file size";
        return;
    }
    total = platform::tell(file);
    if (total < pos || !platform::seek(file, pos))
        error = "cannot determine the file size";
}

bool BinaryReader::failAt(int64_t at, const std::string& message)
{
    // Only the first message is kept, so the reported error names the cause and not the failures
    // that follow from it.
    if (error.empty())
        error = message + " at byte " + std::to_string(at);
    return false;
}

bool BinaryReader::fail(const std::string& message)
{
    return failAt(pos, message);
}

bool BinaryReader::need(int64_t count, const char* what)
{
    if (!ok())
        return false;
    // A negative count is refused here before it can reach the size_t cast in read or the seek in
    // skip.
    if (count < 0 || count > remaining())
        return fail(std::string("truncated file: ") + what + " needs " + std::to_string(count) + " bytes, "
                    + std::to_string(remaining()) + " remain");
    return true;
}

bool BinaryReader::read(void* into, int64_t count, const char* what)
{
    if (!need(count, what))
        return false;
    // A zero-byte read does not call fread, and pos advances only after the bytes really arrived.
    if (count > 0 && std::fread(into, 1, (size_t) count, file) != (size_t) count)
        return fail(std::string("read error in ") + what);
    pos += count;
    return true;
}

bool BinaryReader::readU8(uint8_t& v, const char* what)
{
    return read(&v, 1, what);
}

bool BinaryReader::readI32(int32_t& v, const char* what)
{
    uint8_t b[4];
    if (!read(b, 4, what))
        return false;
    // b[0] is the least significant byte: the bytes 01 00 00 80 give 0x80000001, which is
    // -2147483647 as int32_t.
    v = (int32_t) ((uint32_t) b[0] | ((uint32_t) b[1] << 8) | ((uint32_t) b[2] << 16) | ((uint32_t) b[3] << 24));
    return true;
}

bool BinaryReader::readI64(int64_t& v, const char* what)
{
    uint8_t b[8];
    if (!read(b, 8, what))
        return false;
    uint64_t u = 0;
    // Walks from the last byte down, so b[7] ends up in the top eight bits, as in readI32.
    for (int i = 7; i >= 0; --i)
        u = (u << 8) | b[i];
    v = (int64_t) u;
    return true;
}

bool BinaryReader::readText(std::string& text, size_t limit, const char* what)
{
    text.clear();
    if (!ok())
        return false;
    const int64_t start = pos;
    // Bytes are appended as they arrive, so memory follows what the file holds.
    for (;;)
    {
        // Checking against total first reports a text that runs into the end of the file as
        // truncated, not as a read error; every message points at the text's first byte.
        if (pos >= total)
            return failAt(start, std::string("truncated file: ") + what + " has no terminating NUL");
        const int c = nextByte(file);
        if (c == EOF)
            return failAt(start, std::string("read error in ") + what);
        ++pos;
        // The NUL is consumed, since pos has advanced, but it is not stored.
        if (c == 0)
            return true;
        // The limit counts the NUL: with limit 4, three bytes are accepted and a fourth non-NUL
        // byte fails.
        if (text.size() + 1 >= limit)
            return failAt(start, std::string("malformed text: ") + what + " has no NUL within "
                                     + std::to_string(limit - 1) + " bytes");
        text.push_back((char) c);
    }
}

bool BinaryReader::skip(int64_t count, const char* what)
{
    if (!need(count, what))
        return false;
    // Seeks instead of reading; need has already kept the target inside the file.
    if (!platform::seek(file, pos + count))
        return fail(std::string("seek error in ") + what);
    pos += count;
    return true;
}

bool BinaryReader::readCount(int32_t& count, int64_t minItemBytes, const char* what)
{
    const int64_t at = pos;
    if (!readI32(count, what))
        return false;
    if (count < 0)
        return failAt(at, std::string("negative ") + what + " " + std::to_string(count));
    // Dividing avoids overflowing count * minItemBytes. With 100 bytes remaining and 8 bytes per
    // item, at most 12 items fit, so 13 is refused. A minItemBytes of 0 or less skips this bound.
    if (minItemBytes > 0 && count > remaining() / minItemBytes)
        return failAt(at, std::string(what) + " " + std::to_string(count) + " exceeds what the remaining "
                              + std::to_string(remaining()) + " bytes can hold");
    return true;
}
