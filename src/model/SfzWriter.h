#pragma once

#include "model/SfzReport.h"

#include <map>
#include <string>

class MInstrument;
class SampleGroup;
class SampleZone;

// Writes an instrument as an SFZ file: one <group> per group with its rules,
// one <region> per zone with every zone setting the format can express and the
// group's level, pan, tuning, envelope factors and ranges folded in. Samples
// are referenced relative to the SFZ file; embedded samples (of an exported
// instrument) are written out as WAV files. What cannot be expressed is listed
// in the report. Job thread or tools; the instrument must not change meanwhile.
class SfzWriter
{
public:
    struct Options
    {
        // When set, every sample is copied into this folder and referenced there.
        std::string copySamplesDir;
        // Where embedded samples are written; empty: "<sfz name> samples" beside the SFZ file
        // (or copySamplesDir when that is set).
        std::string extractDir;
    };

    explicit SfzWriter(MInstrument& instrument);

    // False when the SFZ file or a sample file could not be written (report().error).
    // The SFZ file is replaced only after it was written whole.
    bool write(const std::string& sfzPath, const Options& options);
    bool write(const std::string& sfzPath) { return write(sfzPath, Options()); }
    const SfzReport& report() const { return result; }

private:
    bool writeGroup(std::string& out, SampleGroup& group, int index, int switchLow, int switchHigh);
    bool writeRegion(std::string& out, SampleGroup& group, SampleZone& zone);
    // The path a region names for the zone's sample, after copying or extracting it.
    bool samplePathFor(SampleZone& zone, std::string& reference);
    std::string uniqueName(const std::string& folder, const std::string& fileName);
    void reportInstrumentSettings();

    MInstrument& instrument;
    Options options;
    SfzReport result;
    std::string sfzFolder;
    std::string extractFolder;
    std::map<std::string, std::string> referenceOfSource; // sample source path -> path in the SFZ
    std::map<std::string, int> namesTaken;                // per target folder + name
};
