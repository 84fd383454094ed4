/*
 * Assembles instrument files in the order the reader expects: magic, version, export flag, name
 * and vendor, raw InstrumentParams, background name, image, layout, reserved texts, then for each
 * group its name, params and zones, and for each zone its path, an optional sample block and its
 * params. Texts end in NUL, integers are little-endian, and parameter structs are copied as they
 * lie in memory. Optional counts override list sizes, so a file can claim more or fewer entries
 * than it holds. findBytes then finds texts in the result.
 */
#pragma once

// Builds instrument files byte by byte, including damaged ones, so that tests
// can state exactly what a file holds. Header-only for any test program.

#include "model/GroupParams.h"
#include "model/InstrumentParams.h"
#include "model/ZoneParams.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace testsupport
{
// The header fields are written in this order, with a zero int32 between channels and frames, and
// the data follows straight after.
struct BlockSpec
{
    int32_t format = 2;
    int32_t sampleRate = 44100;
    int32_t channels = 1;
    int64_t frames = 0;
    std::vector<uint8_t> data; // written as given, whatever frames says
};

struct ZoneSpec
{
    std::string path;
    ZoneParams params {};
    // Without a block, the zone's params come straight after its path text.
    std::optional<BlockSpec> block;
};

struct GroupSpec
{
    std::string name = "G";
    GroupParams params {};
    std::vector<ZoneSpec> zones;
    std::optional<int32_t> zoneCount; // overrides zones.size()
};

// A zone over the whole keyboard that plays frames [0, frames - 1].
inline ZoneParams zoneParamsFor(int64_t frames)
{
    // The braces zero-initialize everything else. For 100 frames, sampleEnd and loopEnd are 99; 0
    // frames would give -1.
    ZoneParams p {};
    p.keyHigh = 127;
    p.velHigh = 127;
    p.sampleEnd = frames - 1;
    p.loopEnd = frames - 1;
    p.release = 100.0f;
    return p;
}

struct InstrumentFileBuilder
{
    std::string magic = "QVE ";
    int32_t version = 21003;
    uint8_t exportFlag = 0;
    std::string name = "Built";
    std::string vendor = "Tests";
    InstrumentParams params = defaultParams();
    std::string backgroundFileName;
    std::vector<uint8_t> image;
    std::optional<int32_t> imageSize; // overrides image.size()
    std::string layout = "<layout/>";
    std::vector<std::string> reserved;
    std::optional<int32_t> reservedCount;
    std::vector<GroupSpec> groups;
    std::optional<int32_t> groupCount;

    static InstrumentParams defaultParams()
    {
        InstrumentParams p {};
        // Each stored setting and its active copy are given the same value.
        p.activeBufferSize = p.bufferSize = 44100;
        p.activePrecision = p.precision = 1;
        p.activeDfd = p.dfd = 0;
        p.activeMaxVoice = p.maxVoice = 8;
        p.resample = 2;
        return p;
    }

    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> out(magic.begin(), magic.end());
        i32(out, version);
        out.push_back(exportFlag);
        text(out, name);
        text(out, vendor);
        raw(out, &params, sizeof params);
        text(out, backgroundFileName);
        // An overriding size lets the count disagree with the number of image bytes actually
        // written after it.
        i32(out, imageSize.value_or((int32_t) image.size()));
        out.insert(out.end(), image.begin(), image.end());
        text(out, layout);
        i32(out, reservedCount.value_or((int32_t) reserved.size()));
        for (const auto& r : reserved)
            text(out, r);
        i32(out, groupCount.value_or((int32_t) groups.size()));
        for (const auto& g : groups)
        {
            text(out, g.name);
            raw(out, &g.params, sizeof g.params);
            i32(out, g.zoneCount.value_or((int32_t) g.zones.size()));
            for (const auto& z : g.zones)
            {
                text(out, z.path);
                if (z.block)
                {
                    i32(out, z.block->format);
                    i32(out, z.block->sampleRate);
                    i32(out, z.block->channels);
                    i32(out, 0);
                    i64(out, z.block->frames);
                    out.insert(out.end(), z.block->data.begin(), z.block->data.end());
                }
                raw(out, &z.params, sizeof z.params);
            }
        }
        return out;
    }

    static void i32(std::vector<uint8_t>& out, int32_t v)
    {
        // The shift works on the unsigned value, so -1 is written as FF FF FF FF.
        for (int i = 0; i < 4; ++i)
            out.push_back((uint8_t) ((uint32_t) v >> (8 * i)));
    }
    static void i64(std::vector<uint8_t>& out, int64_t v)
    {
        for (int i = 0; i < 8; ++i)
            out.push_back((uint8_t) ((uint64_t) v >> (8 * i)));
    }
    static void text(std::vector<uint8_t>& out, const std::string& s)
    {
        out.insert(out.end(), s.begin(), s.end());
        // Every text gets a NUL terminator; an empty text is a single 0 byte.
        out.push_back(0);
    }
    static void raw(std::vector<uint8_t>& out, const void* p, size_t n)
    {
        // The struct is copied byte for byte, padding included, so the file matches memory
        // exactly.
        const auto* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }
};

// Position of the n-th (0-based) occurrence of `needle` in `haystack`, or -1.
inline long long findBytes(const std::vector<uint8_t>& haystack, const std::string& needle, int n = 0)
{
    for (size_t i = 0; i + needle.size() <= haystack.size(); ++i)
        if (std::memcmp(haystack.data() + i, needle.data(), needle.size()) == 0 && n-- == 0)
            return (long long) i;
    // Also reached when the needle is longer than the haystack.
    return -1;
}
} // namespace testsupport
