/*
 * Imports an EXS24 instrument through ExsReader. First it reads the file's objects into fixed-size
 * byte records for zones, groups and samples, then it turns those records into groups and zones of
 * an MInstrument. import sets the order: read the instrument header, read every record, ask for a
 * samples folder when paths use colons, create the groups, select the first one, create the zones,
 * apply the parameters, then free the records. Problems are gathered in result as warnings and as
 * skipped zones with their reasons, so one bad zone does not stop the import.
 */
#include "model/ExsImporter.h"

#include "model/ExsReader.h"
#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
// Field offsets from the start of an object (header included).
namespace Obj
{
constexpr size_t kName = 20, kNameLength = 64;
}
namespace Inst
{
constexpr size_t kZoneCount = 88, kGroupCount = 92, kSampleCount = 96;
}
namespace Zone
{
constexpr size_t kOptions = 84, kRootKey = 85, kFineTune = 86, kPan = 87, kVolume = 88;
constexpr size_t kKeyLow = 90, kKeyHigh = 91, kVelLow = 93, kVelHigh = 94;
constexpr size_t kSampleStart = 96, kSampleEnd = 100, kLoopStart = 104, kLoopEnd = 108;
constexpr size_t kLoopOn = 116, kGroupIndex = 172, kSampleIndex = 176;
constexpr uint8_t kOneShot = 0x01, kFixedPitch = 0x02;
// Caps the zone volume read from the file: a stored 20 becomes 15, while negative values pass
// unchanged.
constexpr float kMaxGainDb = 15.0f;
}
namespace Group
{
constexpr size_t kVolume = 84, kVelLow = 89, kVelHigh = 90, kReleaseTrigger = 156;
constexpr size_t kSelectType = 168, kSelectValue = 169, kCcLow = 170, kCcHigh = 171;
constexpr size_t kKeyLow = 172, kKeyHigh = 173;
}
namespace Sample
{
constexpr size_t kFolder = 164, kFolderLength = 256, kFileName = 420, kFileNameLength = 256;
}

// Closes the file on every return path of import once it is open; import only builds it after
// checking that the file is not null.
class FileCloser
{
public:
    explicit FileCloser(FILE* f) : file(f) {}
    ~FileCloser() { std::fclose(file); }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    FILE* file;
};

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// strnlen is bounded by the buffer size, so a buffer the delegate filled without a NUL still gives
// at most kLocateBufferSize characters.
std::string bufferText(const char* buffer)
{
    return std::string(buffer, strnlen(buffer, QVEDelegate::kLocateBufferSize));
}
} // namespace

ExsImporter::ExsImporter(MInstrument& inst) : instrument(inst) {}

ExsImporter::~ExsImporter() = default;

// Picks the folder's own separator: "C:\S" with "a.wav" gives "C:\S\a.wav", "/s" gives "/s/a.wav",
// and a folder that mixes both separators gets '/'. A folder that already ends in a separator is
// joined directly, and an empty folder returns the name alone.
std::string ExsImporter::joinPath(const std::string& folder, const std::string& fileName)
{
    if (folder.empty())
        return fileName;
    if (isSeparator(folder.back()))
        return folder + fileName;
    const bool backslashes = folder.find('\\') != std::string::npos && folder.find('/') == std::string::npos;
    return folder + (backslashes ? '\\' : '/') + fileName;
}

bool ExsImporter::import(const std::string& path)
{
    FILE* file = platform::openFile(path, "rb");
    if (file == nullptr)
    {
        result.failure = ExsImportReport::Failure::cannotOpen;
        result.error = "cannot open " + path;
        return false;
    }
    FileCloser closer(file);
    // Controllers are reset as soon as the file opens, before its format is checked.
    instrument.resetControllers();

    ExsReader reader(file);
    // The header buffer starts zeroed, so any byte the read leaves untouched reads as zero.
    std::array<uint8_t, kInstrumentRoom> head {};
    if (!reader.beginFirstObject(head.data()))
    {
        result.failure = ExsImportReport::Failure::notExs;
        result.error = "not an EXS24 file (no byte-order tag): " + path;
        return false;
    }
    reader.readData(head.data() + ExsReader::kHeaderSize, kInstrumentRoom - ExsReader::kHeaderSize);
    reader.endObject();

    instrumentName = ExsReader::text(head.data(), head.size(), Obj::kName, Obj::kNameLength);
    // These counts come straight from the file; readObjects reads zones, then groups, then
    // samples, in that order.
    readObjects(reader, reader.u32(head.data(), head.size(), Inst::kZoneCount),
                reader.u32(head.data(), head.size(), Inst::kGroupCount),
                reader.u32(head.data(), head.size(), Inst::kSampleCount));

    askForSamplesFolder();
    createGroups(reader);
    // The first group is selected before any zone exists, so it is also where zones with no usable
    // group go.
    if (instrument.groupCount() > 0)
        instrument.selectGroup(instrument.groupAt(0));
    createZones(reader);

    instrument.applyParameters();
    // Release the records now: the import may be followed by long work on the job thread.
    zones = {};
    groups = {};
    samples = {};
    return true;
}

// Returns false only when no object begins at this point, which stops the reading. A record cut
// short is still kept, with complete false, so that its zone can be reported as skipped.
template <size_t Room>
bool ExsImporter::readRecord(ExsReader& reader, Record<Room>& record)
{
    if (!reader.beginObject(record.bytes.data()))
        return false;
    record.complete = reader.readData(record.bytes.data() + ExsReader::kHeaderSize,
                                      Room - ExsReader::kHeaderSize);
    reader.endObject();
    return true;
}

// Reads the sample object without its file-name field first. Once any folder holds a ':',
// colonPaths stays true for every later sample, and their file-name field is left unread.
bool ExsImporter::readSample(ExsReader& reader, Record<kSampleRoom>& record)
{
    uint8_t* bytes = record.bytes.data();
    if (!reader.beginObject(bytes))
        return false;
    record.complete = reader.readData(bytes + ExsReader::kHeaderSize,
                                      kSampleRoomWithoutFileName - ExsReader::kHeaderSize);
    // From the first classic colon-separated folder on, the file stores no file name.
    const std::string folder = ExsReader::text(bytes, record.bytes.size(), Sample::kFolder, Sample::kFolderLength);
    if (folder.find(':') != std::string::npos)
        colonPaths = true;
    // The file name is read only if the rest of the record arrived in full.
    if (!colonPaths && record.complete)
        record.complete = reader.readData(bytes + Sample::kFileName, Sample::kFileNameLength);
    reader.endObject();
    return true;
}

void ExsImporter::readObjects(ExsReader& reader, uint32_t zoneCount, uint32_t groupCount,
                              uint32_t sampleCount)
{
    // The counts come from the file: records are added only for objects that are
    // really there, so a count the file cannot hold costs nothing.
    const auto readAll = [&](auto& records, uint32_t count, auto&& readOne) {
        // Each record is appended before it is read and removed again when no object begins there,
        // so the vector sizes count only the objects actually present.
        for (uint32_t i = 0; i < count; ++i)
        {
            records.emplace_back();
            if (!readOne(records.back()))
            {
                records.pop_back();
                return;
            }
        }
    };
    readAll(zones, zoneCount, [&](Record<kZoneRoom>& r) { return readRecord(reader, r); });
    readAll(groups, groupCount, [&](Record<kGroupRoom>& r) { return readRecord(reader, r); });
    readAll(samples, sampleCount, [&](Record<kSampleRoom>& r) { return readSample(reader, r); });

    const auto incomplete = [](const auto& records) {
        return std::count_if(records.begin(), records.end(), [](const auto& r) { return !r.complete; });
    };
    // The number in parentheses counts records that were kept but are incomplete.
    if (reader.endedEarly() || zones.size() < zoneCount || groups.size() < groupCount
        || samples.size() < sampleCount)
    {
        char text[256];
        std::snprintf(text, sizeof(text),
                      "the file ends early: read %zu of %u zones, %zu of %u groups, %zu of %u samples"
                      " (%ld cut short)",
                      zones.size(), (unsigned) zoneCount, groups.size(), (unsigned) groupCount,
                      samples.size(), (unsigned) sampleCount,
                      (long) (incomplete(zones) + incomplete(groups) + incomplete(samples)));
        result.warnings.emplace_back(text);
    }
}

// Asks only when paths use colons. The delegate is asked with an empty path, and its answer
// replaces every sample's stored folder when zones are created.
void ExsImporter::askForSamplesFolder()
{
    QVEDelegate* delegate = instrument.getDelegate();
    if (!colonPaths || delegate == nullptr)
        return;
    char answer[QVEDelegate::kLocateBufferSize] = {};
    delegate->locateSample("", answer);
    samplesFolder = bufferText(answer);
}

void ExsImporter::createGroups(const ExsReader& reader)
{
    // Has one slot per group in the file, left null for groups that are not created, so a zone's
    // group index still maps by its position in the file.
    groupForFileGroup.assign(groups.size(), nullptr);
    for (size_t g = 0; g < groups.size(); ++g)
    {
        const Record<kGroupRoom>& record = groups[g];
        const uint8_t* r = record.bytes.data();
        const size_t n = record.bytes.size();
        // Groups that are incomplete, or whose 32-bit value at offset 4 is zero, are not created;
        // their zones fall back to the instrument's first group.
        if (!record.complete || reader.u32(r, n, 4) == 0)
            continue;

        char name[Obj::kNameLength + 32];
        // Numbers by position in the file, starting at 1, so the names skip numbers where groups
        // were not created.
        std::snprintf(name, sizeof(name), "%s #%d", instrumentName.c_str(), (int) g + 1);
        SampleGroup* group = instrument.createGroup(name);
        groupForFileGroup[g] = group;
        ++result.groupsCreated;

        GroupParams& p = group->params;
        const uint8_t keyHigh = reader.u8(r, n, Group::kKeyHigh);
        const uint8_t velHigh = reader.u8(r, n, Group::kVelHigh);
        p.keyLow = reader.u8(r, n, Group::kKeyLow);
        // A stored 0 for the high key or the high velocity becomes 127.
        p.keyHigh = keyHigh != 0 ? keyHigh : 127;
        p.velHigh = velHigh != 0 ? velHigh : 127;
        p.velLow = reader.u8(r, n, Group::kVelLow);
        p.gain = (float) reader.i8(r, n, Group::kVolume);
        p.releaseTrigger = reader.u16(r, n, Group::kReleaseTrigger) != 0 ? 1 : 0;

        const uint8_t value = reader.u8(r, n, Group::kSelectValue);
        // Any select type other than these three leaves the group with selection 0.
        switch (reader.u8(r, n, Group::kSelectType))
        {
            case 1: // key switch
                p.selection = 2;
                p.keySwitch = value;
                break;
            case 3: // controller range
                p.selection = 3;
                p.ccNumber = value;
                p.ccRangeLow = reader.u8(r, n, Group::kCcLow);
                p.ccRangeHigh = reader.u8(r, n, Group::kCcHigh);
                break;
            case 5: // MIDI channel
                p.selection = 1;
                p.midiChannel = value;
                break;
            default:
                p.selection = 0;
                break;
        }
    }
}

void ExsImporter::skip(int index, const Record<kZoneRoom>& zone, std::string reason)
{
    result.skippedZones.push_back(
        { index, ExsReader::text(zone.bytes.data(), zone.bytes.size(), Obj::kName, Obj::kNameLength),
          std::move(reason) });
}

void ExsImporter::createZones(const ExsReader& reader)
{
    QVEDelegate* delegate = instrument.getDelegate();
    const size_t zoneCount = zones.size();
    // Each group's grid is rebuilt once, when its zones are all in, rather
    // than once per zone over every zone so far.
    std::vector<std::unique_ptr<SampleGroup::ZoneBatch>> batches;
    // The batches are created before the loop and destroyed when createZones returns, after every
    // zone has been added.
    for (SampleGroup* group : groupForFileGroup)
        if (group != nullptr)
            batches.push_back(std::make_unique<SampleGroup::ZoneBatch>(*group));
    if (instrument.groupAt(0) != nullptr)
        batches.push_back(std::make_unique<SampleGroup::ZoneBatch>(*instrument.groupAt(0)));
    for (size_t k = 0; k < zoneCount; ++k)
    {
        const Record<kZoneRoom>& record = zones[k];
        const uint8_t* r = record.bytes.data();
        const size_t n = record.bytes.size();
        const int index = (int) k;
        // The checks run in this order, and each failure records the zone's name and the reason,
        // then moves on to the next zone.
        if (!record.complete)
        {
            skip(index, record, "the zone is cut short by the end of the file");
            continue;
        }
        if (reader.u32(r, n, 4) == 0)
        {
            skip(index, record, "the zone has no data");
            continue;
        }
        const uint32_t sampleIndex = reader.u32(r, n, Zone::kSampleIndex);
        if (sampleIndex >= samples.size())
        {
            skip(index, record, "sample index " + std::to_string(sampleIndex) + " is out of range ("
                                    + std::to_string(samples.size()) + " samples in the file)");
            continue;
        }
        if (!samples[sampleIndex].complete)
        {
            skip(index, record, "sample " + std::to_string(sampleIndex) + " is cut short by the end of the file");
            continue;
        }

        const auto& sample = samples[sampleIndex].bytes;
        std::string fileName = ExsReader::text(sample.data(), sample.size(), Sample::kFileName,
                                               Sample::kFileNameLength);
        // When the sample has no file name, the sample object's own name is tried next.
        if (fileName.empty())
            fileName = ExsReader::text(sample.data(), sample.size(), Obj::kName, Obj::kNameLength);
        if (fileName.empty())
        {
            skip(index, record, "sample " + std::to_string(sampleIndex) + " has no file name");
            continue;
        }

        // Zones name their group by its place among the file's groups, created or not.
        const uint32_t groupIndex = reader.u32(r, n, Zone::kGroupIndex);
        // An index out of range, or one pointing to a group that was not created, sends the zone
        // to the instrument's first group.
        SampleGroup* target = groupIndex < groupForFileGroup.size() ? groupForFileGroup[groupIndex] : nullptr;
        if (target == nullptr)
            target = instrument.groupAt(0);
        if (target == nullptr)
        {
            skip(index, record, "the instrument has no group to take the zone");
            continue;
        }

        // A folder given by the delegate takes precedence over the folder stored in the sample.
        const std::string folder = !samplesFolder.empty()
            ? samplesFolder
            : ExsReader::text(sample.data(), sample.size(), Sample::kFolder, Sample::kFolderLength);
        const std::string path = joinPath(folder, fileName);
        if (delegate != nullptr)
            delegate->loadingSample((float) k / (float) zoneCount, "", path.c_str());

        auto zone = std::make_unique<SampleZone>(&instrument);
        // If loading fails, the delegate is asked once for a replacement path. An empty answer, or
        // a second failure, skips the zone.
        if (!zone->loadSample(path))
        {
            zone.reset();
            std::string answer;
            if (delegate != nullptr)
            {
                char replacement[QVEDelegate::kLocateBufferSize] = {};
                delegate->locateSample(path.c_str(), replacement);
                answer = bufferText(replacement);
            }
            if (answer.empty())
            {
                skip(index, record, "sample file not found: " + path);
                continue;
            }
            // The retry uses a fresh zone, because the one that failed was discarded.
            zone = std::make_unique<SampleZone>(&instrument);
            if (!zone->loadSample(answer))
            {
                skip(index, record, "sample file not found: " + path + " (nor " + answer + ")");
                continue;
            }
        }

        ZoneParams& p = zone->params;
        const uint8_t options = reader.u8(r, n, Zone::kOptions);
        p.rootNote = reader.u8(r, n, Zone::kRootKey);
        p.keyLow = reader.u8(r, n, Zone::kKeyLow);
        p.keyHigh = reader.u8(r, n, Zone::kKeyHigh);
        p.velHigh = reader.u8(r, n, Zone::kVelHigh);
        p.velLow = reader.u8(r, n, Zone::kVelLow);
        if ((options & Zone::kFixedPitch) != 0)
            p.staticPitch = 1;
        if ((options & Zone::kOneShot) != 0)
            p.loopMode = 1;
        // A loop flag that is set overrides the one-shot value set just above.
        if (reader.u16(r, n, Zone::kLoopOn) != 0)
            p.loopMode = 2;
        p.loopStart = reader.u32(r, n, Zone::kLoopStart);
        p.loopEnd = reader.u32(r, n, Zone::kLoopEnd);
        p.sampleStart = reader.u32(r, n, Zone::kSampleStart);
        p.sampleEnd = reader.u32(r, n, Zone::kSampleEnd);
        p.gain = std::min((float) reader.i8(r, n, Zone::kVolume), Zone::kMaxGainDb);
        // Pan is divided by 100: a stored -50 becomes -0.5.
        p.pan = (float) reader.i8(r, n, Zone::kPan) / 100.0f;
        p.tune = (float) reader.i8(r, n, Zone::kFineTune);
        // The zone is complete before it becomes visible to the engine; addZone
        // computes its envelope and gains with the group's settings.
        zone->validateRegion();
        target->addZone(std::move(zone));
        ++result.zonesCreated;
    }
}

bool MInstrument::importExs(const std::string& path)
{
    // Each call builds a new importer, so colonPaths, samplesFolder and the records never carry
    // over from one file to the next.
    ExsImporter importer(*this);
    return importer.import(path);
}
