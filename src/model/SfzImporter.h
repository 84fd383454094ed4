#pragma once

#include "model/SfzReader.h"
#include "model/SfzRegionMapper.h"
#include "model/SfzReport.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class MInstrument;
class SampleGroup;
class SampleZone;

// Appends the regions of an SFZ file to an instrument as groups and zones.
// Job thread, with the instrument's `busy` flag set by the caller; existing
// groups, zones and settings stay (the instrument filter is set only when it
// is off and every region asks for the same one). What cannot be carried over
// is listed in the report with the file and line it came from.
class SfzImporter
{
public:
    struct Options
    {
        // Import what was read before reading stopped (a malformed, cyclic or
        // oversized file); otherwise such a file appends nothing.
        bool allowPartial = false;
        SfzReader::Limits limits;
    };

    explicit SfzImporter(MInstrument& instrument);
    ~SfzImporter();

    // False when reading stopped and partial imports are not allowed (nothing
    // appended; report().error says why). True otherwise, also when samples
    // were missing (report().missingSamples).
    bool import(const std::string& path, const Options& options);
    bool import(const std::string& path) { return import(path, Options()); }
    const SfzReport& report() const { return result; }

private:
    void planRegions(const SfzDocument& doc);
    void assignChokeClusters();
    void createGroupsAndZones(const SfzDocument& doc);
    std::unique_ptr<SampleZone> loadZone(const SfzRegionPlan& plan, float progress, const std::string& groupName);
    void reportSoundingSwitchKeys();
    void applyInstrumentFilter();
    void selectInitialGroups(const SfzDocument& doc);

    MInstrument& instrument;
    SfzReport result;
    std::vector<SfzRegionPlan> plans;
    int octaveOffset = 0, noteOffset = 0;
    std::map<int, int> initialControllers;
    std::optional<int> switchDefault;
    std::vector<SampleGroup*> created;
};
