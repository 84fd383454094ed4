/*
 * Checks and parses an instrument file front to back through BinaryReader, filling a
 * StoredInstrument that is reset at the start of each read. The header comes first: four magic
 * bytes at offset 0, the int32 version at 4 and the export flag byte at 8, which is matched
 * against the expected Kind. Then come the texts, the raw parameter record, the background image,
 * the layout and a list of reserved texts that is thrown away. readGroups reads each group's
 * zones, and in exported files readBlock checks each sample block's header and skips its audio.
 * The first failure ends the read and leaves BinaryReader's message for error().
 */
#include "model/InstrumentFileReader.h"

#include "model/BinaryReader.h"
#include "platform/Platform.h"

#include <bit>
#include <cstring>
#include <unordered_map>

// Parameter blocks are stored as the in-memory records.
static_assert(std::endian::native == std::endian::little);

using namespace instrumentfile;

namespace
{
std::string quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

// Reads the header: format, rate, channels, a reserved int32, then an int64 frame count at +16. It
// then skips the frames. b.offset keeps where the header starts, so each failAt points at the
// field that is wrong.
bool readBlock(BinaryReader& r, const std::string& path, StoredBlock& b)
{
    b.offset = r.position();
    int32_t reserved = 0;
    if (!r.readI32(b.format, "sample block format") || !r.readI32(b.sampleRate, "sample block rate")
        || !r.readI32(b.channels, "sample block channels") || !r.readI32(reserved, "sample block header")
        || !r.readI64(b.frames, "sample block frame count"))
        return false;
    const std::string of = " in the sample block of " + quoted(path);
    // The format code is also the number of bytes per sample, since frameBytes below multiplies by
    // it.
    if (b.format != kBlockInt16 && b.format != kBlockFloat)
        return r.failAt(b.offset, "format code " + std::to_string(b.format) + of + " (2 or 4 expected)");
    // Zero channels is accepted only for an empty block, which the writer emits for a zone with no
    // source.
    if (b.channels < 0 || b.channels > kMaxBlockChannels || (b.channels == 0 && b.frames != 0))
        return r.failAt(b.offset + 8, "channel count " + std::to_string(b.channels) + of);
    if (b.frames < 0)
        return r.failAt(b.offset + 16, "negative frame count" + of);
    if (b.frames == 0)
        return true;
    const int64_t frameBytes = (int64_t) b.channels * b.format;
    // The check divides instead of multiplying, so a huge frame count cannot overflow, and
    // channels is at least 1 here, so frameBytes is not zero. For example, 2 float channels make 8
    // bytes a frame, so 1000 frames need 8000 remaining bytes.
    if (b.frames > r.remaining() / frameBytes)
        return r.failAt(b.offset + 16, "frame count " + std::to_string(b.frames) + of + " needs more than the "
                                           + std::to_string(r.remaining()) + " bytes that remain");
    return r.skip(b.frames * frameBytes, "sample data");
}

bool readGroups(BinaryReader& r, StoredInstrument& out)
{
    int32_t groupCount = 0;
    if (!r.readCount(groupCount, kMinGroupBytes, "group count"))
        return false;
    // Per path text, the block of the first zone that named it.
    std::unordered_map<std::string, int64_t> blocks;
    out.groups.resize((size_t) groupCount);
    for (StoredGroup& g : out.groups)
    {
        int32_t zoneCount = 0;
        if (!r.readText(g.name, kTextLimit, "group name") || !r.read(&g.params, sizeof g.params, "group parameters")
            || !r.readCount(zoneCount, kMinZoneBytes, "zone count"))
            return false;
        g.zones.resize((size_t) zoneCount);
        for (StoredZone& z : g.zones)
        {
            if (!r.readText(z.path, kTextLimit, "sample path"))
                return false;
            if (out.exported)
            {
                // A path seen before takes the first zone's block offset and has no block of its
                // own. This matches the writer, which writes a block only for the first zone with
                // each stored path text.
                auto known = blocks.find(z.path);
                if (known == blocks.end())
                {
                    if (!readBlock(r, z.path, z.block))
                        return false;
                    z.carriesBlock = true;
                    known = blocks.emplace(z.path, z.block.offset).first;
                }
                z.blockOffset = known->second;
            }
            if (!r.read(&z.params, sizeof z.params, "zone parameters"))
                return false;
        }
    }
    // Bytes after the last group are left alone: later versions may append.
    return true;
}
} // namespace

InstrumentFileReader::Result InstrumentFileReader::read(const std::string& path, Kind expected,
                                                         StoredInstrument& out)
{
    FILE* file = platform::openFile(path, "rb");
    if (file == nullptr)
    {
        message = "cannot open " + path;
        return Result::cannotOpen;
    }
    const Result result = read(file, expected, out);
    std::fclose(file);
    return result;
}

InstrumentFileReader::Result InstrumentFileReader::read(FILE* file, Kind expected, StoredInstrument& out)
{
    message.clear();
    // The reset comes first, so a failed read never leaves fields of an earlier file in out.
    out = StoredInstrument();
    BinaryReader r(file);
    auto failed = [&](Result result) {
        message = r.errorMessage();
        return result;
    };

    char magic[4] {};
    if (!r.read(magic, 4, "magic"))
        return failed(Result::notInstrumentFile);
    if (std::memcmp(magic, kMagic, 4) != 0)
    {
        r.failAt(0, "not an instrument file: wrong magic");
        return failed(Result::notInstrumentFile);
    }
    uint8_t flag = 0;
    if (!r.readI32(out.version, "version"))
        return failed(Result::malformed);
    // Only versions below kMinVersion are refused; any higher version is read with this layout.
    if (out.version < kMinVersion)
    {
        r.failAt(4, "unsupported version " + std::to_string(out.version));
        return failed(Result::notInstrumentFile);
    }
    if (!r.readU8(flag, "export flag"))
        return failed(Result::malformed);
    if (flag > 1)
    {
        r.failAt(8, "export flag " + std::to_string(flag) + " (0 or 1 expected)");
        return failed(Result::malformed);
    }
    out.exported = flag == 1;
    if (expected == Kind::project && out.exported)
    {
        r.failAt(8, "an exported instrument, not a project");
        return failed(Result::wrongKind);
    }
    if (expected == Kind::exported && !out.exported)
    {
        r.failAt(8, "a project, not an exported instrument");
        return failed(Result::wrongKind);
    }

    int32_t imageSize = 0;
    if (!r.readText(out.name, kTextLimit, "name") || !r.readText(out.vendor, kTextLimit, "vendor")
        || !r.read(&out.params, sizeof out.params, "instrument parameters")
        || !r.readText(out.backgroundFileName, kTextLimit, "background file name")
        || !r.readCount(imageSize, 1, "background image size"))
        return failed(Result::malformed);
    out.backgroundImage.resize((size_t) imageSize);
    if (!r.read(out.backgroundImage.data(), imageSize, "background image")
        || !r.readText(out.layoutXml, kLayoutLimit, "layout"))
        return failed(Result::malformed);

    int32_t reservedCount = 0;
    if (!r.readCount(reservedCount, 1, "reserved list count"))
        return failed(Result::malformed);
    // The writer always stores an empty list here; any texts found are read only to get past them.
    std::string discarded;
    for (int32_t i = 0; i < reservedCount; ++i)
        if (!r.readText(discarded, kTextLimit, "reserved text"))
            return failed(Result::malformed);

    if (!readGroups(r, out))
        return failed(Result::malformed);
    return Result::ok;
}
