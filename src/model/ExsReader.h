#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Sequential reader of the objects of an EXS24 file. Every object is an 84-byte
// header (data size at offset 4, byte-order tag at 16, name at 20) followed by
// its data. The reader keeps track of how much of the current object is left, so
// a caller reads only the part it has room for and skips the rest; nothing is
// read beyond an object or written beyond a caller's buffer.
class ExsReader
{
public:
    static constexpr size_t kHeaderSize = 84;

    explicit ExsReader(FILE* file) : file(file) {}

    // Reads the first object's header and takes the byte order from its tag:
    // "TBOS" little-endian, "SOBT" big-endian. False (nothing more to read) when
    // the file is shorter than a header or carries neither tag.
    bool beginFirstObject(uint8_t* header);
    // Reads the next object's header into `header` (kHeaderSize bytes); false at
    // the end of the file. The data size is then available from dataSize().
    bool beginObject(uint8_t* header);
    // Reads up to `room` bytes of the current object's data into `dest`, never
    // more than the object holds. False when the file ended first; the part not
    // read is left as it was.
    bool readData(uint8_t* dest, size_t room);
    // Skips what is left of the current object.
    void endObject();

    uint32_t dataSize() const { return objectSize; }
    bool bigEndian() const { return big; }
    // True once a read came up short: the file ended inside an object.
    bool endedEarly() const { return ended; }

    // Field access into a record that holds `size` bytes of an object (header
    // included), in the file's byte order. Offsets outside the record read 0.
    uint8_t u8(const uint8_t* record, size_t size, size_t offset) const;
    int8_t i8(const uint8_t* record, size_t size, size_t offset) const;
    uint16_t u16(const uint8_t* record, size_t size, size_t offset) const;
    uint32_t u32(const uint8_t* record, size_t size, size_t offset) const;
    // A NUL-terminated text of at most `length` bytes; a text that fills the
    // whole field without a NUL is taken as it is.
    static std::string text(const uint8_t* record, size_t size, size_t offset, size_t length);

private:
    bool readRaw(uint8_t* dest, size_t count);

    FILE* file;
    uint64_t position = 0;     // file offset of the next byte read
    uint64_t objectEnd = 0;    // file offset just past the current object
    uint32_t objectSize = 0;
    bool big = false;
    bool ended = false;
};
