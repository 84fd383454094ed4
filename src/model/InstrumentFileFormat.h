#pragma once

#include "model/GroupParams.h"
#include "model/InstrumentParams.h"
#include "model/ZoneParams.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The binary instrument file shared by projects (.qv2) and exported
// instruments (.qve): constants, and the file's content short of sample audio.
namespace instrumentfile
{
constexpr char kMagic[4] = { 'Q', 'V', 'E', ' ' };
constexpr int32_t kWriterVersion = 21003;
constexpr int32_t kMinVersion = 200;

// Reading limits: a text may hold at most limit - 1 bytes before its NUL.
constexpr size_t kTextLimit = 1024;
constexpr size_t kLayoutLimit = 52428800;

// Sample blocks of exported files: a 24-byte header, then the frames.
constexpr int32_t kBlockInt16 = 2;
constexpr int32_t kBlockFloat = 4;
constexpr int64_t kBlockHeaderBytes = 24;
// More channels than any sample source delivers: a larger count is damage.
constexpr int32_t kMaxBlockChannels = 64;

// The smallest a group or zone can be in a file (an empty text is one NUL).
constexpr int64_t kMinGroupBytes = 1 + (int64_t) sizeof(GroupParams) + 4;
constexpr int64_t kMinZoneBytes = 1 + (int64_t) sizeof(ZoneParams);

inline int32_t blockFormatFor(int32_t precision)
{
    return precision == 1 ? kBlockInt16 : kBlockFloat;
}

// A sample block header and where the block starts in the file.
struct StoredBlock
{
    int64_t offset = -1;
    int32_t format = 0;
    int32_t sampleRate = 0;
    int32_t channels = 0;
    int64_t frames = 0;
};

struct StoredZone
{
    std::string path; // as stored
    ZoneParams params {};
    // Exported files: the block this zone plays (its own or that of the
    // first zone with the same path text).
    int64_t blockOffset = -1;
    bool carriesBlock = false;
    StoredBlock block; // valid when carriesBlock
};

struct StoredGroup
{
    std::string name;
    GroupParams params {};
    std::vector<StoredZone> zones;
};

struct StoredInstrument
{
    int32_t version = 0;
    bool exported = false;
    std::string name;
    std::string vendor;
    InstrumentParams params {};
    std::string backgroundFileName;
    std::vector<uint8_t> backgroundImage;
    std::string layoutXml;
    std::vector<StoredGroup> groups;
};
} // namespace instrumentfile
