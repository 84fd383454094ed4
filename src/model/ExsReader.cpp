/*
 * Implements the sequential EXS24 object reader. Raw reads advance a file position and set the
 * `ended` flag on the first short read. Each object header fixes the file offset where that
 * object's data ends, and readData and endObject use it to read a bounded prefix and then seek
 * past the rest. The field accessors decode bytes in the order chosen from the first header's tag,
 * and they read 0 outside the buffer.
 */
#include "model/ExsReader.h"

#include "platform/Platform.h"

#include <algorithm>
#include <cstring>

bool ExsReader::readRaw(uint8_t* dest, size_t count)
{
    // A zero-byte read succeeds even after the end, so an empty object or zero room never counts
    // as a failure.
    if (count == 0)
        return true;
    if (ended)
        return false;
    const size_t got = std::fread(dest, 1, count, file);
    // Position grows by what was actually read, so after a short read it still matches the real
    // file offset.
    position += got;
    if (got != count)
        ended = true;
    return got == count;
}

bool ExsReader::beginFirstObject(uint8_t* header)
{
    if (!readRaw(header, kHeaderSize))
        return false;
    // The tag sits at header offset 16. The size is decoded only after `big` is set, because u32
    // depends on it.
    if (std::memcmp(header + 16, "TBOS", 4) == 0)
        big = false;
    else if (std::memcmp(header + 16, "SOBT", 4) == 0)
        big = true;
    else
        return false;
    objectSize = u32(header, kHeaderSize, 4);
    objectEnd = position + objectSize;
    return true;
}

bool ExsReader::beginObject(uint8_t* header)
{
    if (!readRaw(header, kHeaderSize))
    {
        objectSize = 0;
        objectEnd = position;
        return false;
    }
    objectSize = u32(header, kHeaderSize, 4);
    objectEnd = position + objectSize;
    return true;
}

bool ExsReader::readData(uint8_t* dest, size_t room)
{
    // Example: the object ends at 600 and position is 184, so left is 416. Room 352 reads 352
    // bytes; room 500 reads 416.
    const uint64_t left = objectEnd > position ? objectEnd - position : 0;
    return readRaw(dest, (size_t) std::min<uint64_t>(room, left));
}

void ExsReader::endObject()
{
    // Nothing to skip when the data was read to its end. After a short read, position is left
    // where the file stopped.
    if (ended || position >= objectEnd)
        return;
    // Seeking past the end succeeds; the next read then reports the end.
    if (!platform::seek(file, (int64_t) objectEnd))
        ended = true;
    position = objectEnd;
}

uint8_t ExsReader::u8(const uint8_t* record, size_t size, size_t offset) const
{
    return offset < size ? record[offset] : 0;
}

int8_t ExsReader::i8(const uint8_t* record, size_t size, size_t offset) const
{
    return (int8_t) u8(record, size, offset);
}

uint16_t ExsReader::u16(const uint8_t* record, size_t size, size_t offset) const
{
    // Checking offset > size first keeps size - offset from wrapping. For example, size 84 and
    // offset 83 leave 1 byte, so 0 is returned.
    if (offset > size || size - offset < 2)
        return 0;
    const uint8_t* p = record + offset;
    return big ? (uint16_t) ((p[0] << 8) | p[1]) : (uint16_t) (p[0] | (p[1] << 8));
}

uint32_t ExsReader::u32(const uint8_t* record, size_t size, size_t offset) const
{
    if (offset > size || size - offset < 4)
        return 0;
    const uint8_t* p = record + offset;
    if (big)
        return ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | p[3];
    return ((uint32_t) p[3] << 24) | ((uint32_t) p[2] << 16) | ((uint32_t) p[1] << 8) | p[0];
}

std::string ExsReader::text(const uint8_t* record, size_t size, size_t offset, size_t length)
{
    if (offset >= size)
        return {};
    // Length is clamped to the record, so memchr never looks past `size` bytes.
    length = std::min(length, size - offset);
    const auto* start = reinterpret_cast<const char*>(record + offset);
    const void* nul = std::memchr(start, 0, length);
    return std::string(start, nul != nullptr ? (size_t) (static_cast<const char*>(nul) - start) : length);
}
