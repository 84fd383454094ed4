#pragma once

#include "model/QVEDelegate.h"
#include "support/TestSupport.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <numbers>
#include <string>
#include <vector>

// A tiny writer of EXS24 instrument files in either byte order, with only the
// fields the importer reads, plus small WAV files and a recording delegate.
namespace exstest
{
struct ZoneSpec
{
    std::string name = "zone";
    uint8_t options = 0;
    uint8_t rootKey = 60;
    int8_t fineTune = 0;
    int8_t pan = 0;
    int8_t volume = 0;
    uint8_t keyLow = 0, keyHigh = 127, velLow = 0, velHigh = 127;
    uint32_t sampleStart = 0, sampleEnd = 999, loopStart = 0, loopEnd = 999;
    uint16_t loopOn = 0;
    uint32_t group = 0;
    uint32_t sample = 0;
    uint32_t dataSize = 128;
};

struct GroupSpec
{
    std::string name = "group";
    int8_t volume = 0;
    uint8_t velLow = 0, velHigh = 127;
    uint16_t releaseTrigger = 0;
    uint8_t selectType = 0, selectValue = 0, ccLow = 0, ccHigh = 0;
    uint8_t keyLow = 0, keyHigh = 127;
    uint32_t dataSize = 120;
};

struct SampleSpec
{
    std::string name;      // the header name
    std::string folder;
    std::string fileName;
    uint32_t dataSize = 592;
};

struct ExsSpec
{
    bool bigEndian = false;
    std::string name = "Piano";
    uint32_t instrumentDataSize = 40;
    std::vector<ZoneSpec> zones;
    std::vector<GroupSpec> groups;
    std::vector<SampleSpec> samples;
    // Counts written into the instrument object; -1 writes the list sizes.
    int64_t zoneCount = -1, groupCount = -1, sampleCount = -1;
};

class ObjectWriter
{
public:
    ObjectWriter(std::vector<uint8_t>& out, bool big, uint32_t type, uint32_t dataSize, const std::string& name)
        : out(out), big(big), start(out.size()), size(dataSize)
    {
        out.resize(start + 84 + dataSize, 0);
        put32(0, type);
        put32(4, dataSize);
        std::memcpy(&out[start + 16], big ? "SOBT" : "TBOS", 4);
        putText(20, name, 64);
    }

    // Fields beyond the object's data are left out, as in a short object.
    void put8(size_t offset, uint8_t v)
    {
        if (offset < 84 + size)
            out[start + offset] = v;
    }
    void put16(size_t offset, uint16_t v)
    {
        put8(offset + (big ? 0 : 1), (uint8_t) (v >> 8));
        put8(offset + (big ? 1 : 0), (uint8_t) v);
    }
    void put32(size_t offset, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            put8(offset + (size_t) (big ? 3 - i : i), (uint8_t) (v >> (8 * i)));
    }
    // Copies at most `field` bytes; a text that fills the field has no NUL.
    void putText(size_t offset, const std::string& text, size_t field)
    {
        for (size_t i = 0; i < text.size() && i < field; ++i)
            put8(offset + i, (uint8_t) text[i]);
    }

private:
    std::vector<uint8_t>& out;
    bool big;
    size_t start;
    uint32_t size;
};

// A file's sample folders are Mac paths, in which ':' marks the old
// colon-separated form. So a test file names a folder from the root of its
// drive, without a Windows drive letter, and the test runs on that drive
// (SampleFolderDrive).
inline std::string exsFolder(const std::filesystem::path& path)
{
    return testsupport::utf8(path.root_directory() / path.relative_path());
}

// Makes the folder current while it lives, so that paths from the root of a
// drive lead to the folder's drive.
class SampleFolderDrive
{
public:
    explicit SampleFolderDrive(const std::filesystem::path& folder) : previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~SampleFolderDrive()
    {
        std::error_code ec;
        std::filesystem::current_path(previous, ec);
    }
    SampleFolderDrive(const SampleFolderDrive&) = delete;
    SampleFolderDrive& operator=(const SampleFolderDrive&) = delete;

private:
    std::filesystem::path previous;
};

inline std::vector<uint8_t> buildExs(const ExsSpec& shape)
{
    std::vector<uint8_t> out;
    const bool big = shape.bigEndian;
    {
        ObjectWriter o(out, big, 0x101, shape.instrumentDataSize, shape.name);
        o.put32(88, (uint32_t) (shape.zoneCount >= 0 ? shape.zoneCount : (int64_t) shape.zones.size()));
        o.put32(92, (uint32_t) (shape.groupCount >= 0 ? shape.groupCount : (int64_t) shape.groups.size()));
        o.put32(96, (uint32_t) (shape.sampleCount >= 0 ? shape.sampleCount : (int64_t) shape.samples.size()));
    }
    for (const ZoneSpec& z : shape.zones)
    {
        ObjectWriter o(out, big, 0x1000101, z.dataSize, z.name);
        o.put8(84, z.options);
        o.put8(85, z.rootKey);
        o.put8(86, (uint8_t) z.fineTune);
        o.put8(87, (uint8_t) z.pan);
        o.put8(88, (uint8_t) z.volume);
        o.put8(90, z.keyLow);
        o.put8(91, z.keyHigh);
        o.put8(93, z.velLow);
        o.put8(94, z.velHigh);
        o.put32(96, z.sampleStart);
        o.put32(100, z.sampleEnd);
        o.put32(104, z.loopStart);
        o.put32(108, z.loopEnd);
        o.put16(116, z.loopOn);
        o.put32(172, z.group);
        o.put32(176, z.sample);
        // Whatever lies beyond the importer's room must not reach it.
        for (size_t i = 436; i < 84 + (size_t) z.dataSize; ++i)
            o.put8(i, 0xEE);
    }
    for (const GroupSpec& g : shape.groups)
    {
        ObjectWriter o(out, big, 0x2000101, g.dataSize, g.name);
        o.put8(84, (uint8_t) g.volume);
        o.put8(89, g.velLow);
        o.put8(90, g.velHigh);
        o.put16(156, g.releaseTrigger);
        o.put8(168, g.selectType);
        o.put8(169, g.selectValue);
        o.put8(170, g.ccLow);
        o.put8(171, g.ccHigh);
        o.put8(172, g.keyLow);
        o.put8(173, g.keyHigh);
        for (size_t i = 432; i < 84 + (size_t) g.dataSize; ++i)
            o.put8(i, 0xEE);
    }
    for (const SampleSpec& s : shape.samples)
    {
        ObjectWriter o(out, big, 0x3000101, s.dataSize, s.name);
        o.putText(164, s.folder, 256);
        o.putText(420, s.fileName, 256);
        for (size_t i = 676; i < 84 + (size_t) s.dataSize; ++i)
            o.put8(i, 0xEE);
    }
    // A parameter object follows the samples in real files; it is never read.
    ObjectWriter(out, big, 0x4000101, 64, "Default Param");
    return out;
}

// A 16-bit mono PCM WAV file holding a sine of `frames` frames.
inline void writeWav(const std::string& path, int frames, int rate = 44100, double hz = 441.0)
{
    std::vector<uint8_t> b;
    const auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back((uint8_t) (v >> (8 * i)));
    };
    const auto put16 = [&](uint16_t v) {
        b.push_back((uint8_t) v);
        b.push_back((uint8_t) (v >> 8));
    };
    const auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            b.push_back((uint8_t) t[i]);
    };
    const uint32_t dataBytes = (uint32_t) frames * 2;
    tag("RIFF");
    put32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);
    put16(1);
    put32((uint32_t) rate);
    put32((uint32_t) rate * 2);
    put16(2);
    put16(16);
    tag("data");
    put32(dataBytes);
    for (int i = 0; i < frames; ++i)
        put16((uint16_t) (int16_t) std::lround(16000.0 * std::sin(2.0 * std::numbers::pi * hz * i / rate)));
    testsupport::writeBytes(path, b);
}

// Records what the importer asks and answers from a table.
class RecordingDelegate : public QVEDelegate
{
public:
    std::string folderAnswer;                       // answer to the samples-folder question
    std::map<std::string, std::string> replacements; // missing path -> replacement
    int folderQuestions = 0;
    std::vector<std::string> located;  // missing paths asked for, in order
    std::vector<std::string> loading;  // paths announced by loadingSample
    std::vector<float> progress;
    int selectionChanges = 0;
    int parameterChanges = 0;

    bool loadingSample(float p, const char*, const char* samplePath) override
    {
        progress.push_back(p);
        loading.emplace_back(samplePath);
        return true;
    }
    void savingSample(float, const char*, const char*) override {}
    void groupSelectionChanged() override { ++selectionChanges; }
    void locateSample(const char* path, char* replacement) override
    {
        std::string answer;
        if (path[0] == '\0')
        {
            ++folderQuestions;
            answer = folderAnswer;
        }
        else
        {
            located.emplace_back(path);
            auto it = replacements.find(path);
            if (it != replacements.end())
                answer = it->second;
        }
        std::strncpy(replacement, answer.c_str(), kLocateBufferSize - 1);
    }
    void parametersChanged() override { ++parameterChanges; }
};
} // namespace exstest
