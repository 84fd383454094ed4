#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Little-endian reads from an open stdio file. Every read is checked against
// the bytes that remain in the file, so a count or size read from the file can
// be vetted before anything is allocated for it. The first failure is kept as
// a message naming what was being read and at which byte; after it every read
// fails. Any thread, one at a time per object.
class BinaryReader
{
public:
    // Reads from the file's current position; the file stays the caller's.
    explicit BinaryReader(FILE* file);

    bool ok() const { return error.empty(); }
    const std::string& errorMessage() const { return error; }

    int64_t position() const { return pos; }
    int64_t size() const { return total; }
    int64_t remaining() const { return total - pos; }

    bool read(void* into, int64_t count, const char* what);
    bool readU8(uint8_t& v, const char* what);
    bool readI32(int32_t& v, const char* what);
    bool readI64(int64_t& v, const char* what);
    // A NUL-terminated text of at most limit - 1 bytes before its NUL.
    bool readText(std::string& text, size_t limit, const char* what);
    bool skip(int64_t count, const char* what);
    // A count of items that each take at least minItemBytes: refused when
    // negative or larger than the remaining bytes can hold.
    bool readCount(int32_t& count, int64_t minItemBytes, const char* what);

    // Records a failure at the current position (the first one wins); returns false.
    bool fail(const std::string& message);
    bool failAt(int64_t at, const std::string& message);

private:
    bool need(int64_t count, const char* what);

    FILE* file;
    int64_t pos = 0;
    int64_t total = 0;
    std::string error;
};
