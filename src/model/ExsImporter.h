#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ExsReader;
class MInstrument;
class SampleGroup;

// What an EXS24 import did, for callers that show more than success or failure.
struct ExsImportReport
{
    struct SkippedZone
    {
        int index = 0;        // 0-based among the file's zones
        std::string name;     // the zone's name in the file
        std::string reason;
    };

    int groupsCreated = 0;
    int zonesCreated = 0;
    std::vector<SkippedZone> skippedZones;
    std::vector<std::string> warnings;
    // Why the import returned false.
    enum class Failure
    {
        none,
        cannotOpen,
        notExs, // neither byte-order tag
    };
    Failure failure = Failure::none;
    std::string error;
};

// Appends the groups and zones of an EXS24 instrument file to an instrument.
// Job thread, with the instrument's `busy` flag set by the caller. Structural
// changes go through MInstrument::createGroup and SampleGroup::addZone, which
// make their structural changes themselves; existing groups keep their settings.
class ExsImporter
{
public:
    // Bytes kept per object, header included; data beyond that is skipped.
    static constexpr size_t kInstrumentRoom = 124;
    static constexpr size_t kZoneRoom = 436;
    static constexpr size_t kGroupRoom = 432;
    static constexpr size_t kSampleRoom = 676;
    // The sample object's part before its file name field.
    static constexpr size_t kSampleRoomWithoutFileName = 420;

    explicit ExsImporter(MInstrument& instrument);
    ~ExsImporter();

    // False when the file cannot be opened or carries no byte-order tag (then
    // nothing is appended); true otherwise, also when no zone could be loaded.
    bool import(const std::string& path);
    const ExsImportReport& report() const { return result; }

    // Folder and file name joined by one separator of the kind the folder uses
    // (a file's folders are "/" paths, a folder chosen on Windows has "\\");
    // a folder that already ends in a separator gets none, an empty folder
    // leaves the name alone. Both kinds open on every system.
    static std::string joinPath(const std::string& folder, const std::string& fileName);

private:
    template <size_t Room>
    struct Record
    {
        std::array<uint8_t, Room> bytes {};
        bool complete = false; // false when the file ended inside the object
    };

    void readObjects(ExsReader& reader, uint32_t zoneCount, uint32_t groupCount, uint32_t sampleCount);
    template <size_t Room>
    bool readRecord(ExsReader& reader, Record<Room>& record);
    bool readSample(ExsReader& reader, Record<kSampleRoom>& record);
    void askForSamplesFolder();
    void createGroups(const ExsReader& reader);
    void createZones(const ExsReader& reader);
    void skip(int index, const Record<kZoneRoom>& zone, std::string reason);

    MInstrument& instrument;
    ExsImportReport result;
    std::string instrumentName;
    std::vector<Record<kZoneRoom>> zones;
    std::vector<Record<kGroupRoom>> groups;
    std::vector<Record<kSampleRoom>> samples;
    std::vector<SampleGroup*> groupForFileGroup; // null where the file's group was not created
    bool colonPaths = false;
    std::string samplesFolder;
};
