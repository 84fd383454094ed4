#pragma once

#include "model/SfzReader.h"
#include "model/SfzReport.h"
#include "model/ZoneParams.h"

#include <cstdint>
#include <optional>
#include <string>

// Our zone and group values that one region maps to.
struct SfzRegionPlan
{
    const SfzRegion* region = nullptr;
    std::string samplePath;
    std::string where;
    // Zone values; optional ones keep what the sample file gave when absent.
    ZoneParams zone {};
    std::optional<int> rootNote;
    std::optional<int32_t> loopMode;
    std::optional<int64_t> sampleStart, sampleEnd, loopStart, loopEnd;
    // Group rules.
    int headerGroup = 0;
    std::string groupLabel;
    int releaseTrigger = 0;
    int selection = 0, selectionValue = 0, ccLow = 0, ccHigh = 127;
    int overlap = 0;
    int output = 0;
    int seqLength = 1, seqPosition = 1;
    int chokeGroup = 0, offBy = 0;
    std::optional<int> switchLow, switchHigh; // sw_lokey, sw_hikey
    // Filter wish: 0 none, 1 low pass, 2 high pass; cutoff Hz.
    int filterType = 0;
    double cutoffHz = 0.0;
};

// Maps one SFZ region (its opcodes merged from the levels above) to our zone
// values and group rules. Everything it cannot carry over, clamps or
// approximates goes to the report with the line of the opcode.
class SfzRegionMapper
{
public:
    SfzRegionMapper(SfzReport& report, int octaveOffset, int noteOffset);

    // Nothing when the region cannot become a zone (reported).
    std::optional<SfzRegionPlan> map(const SfzRegion& region, const SfzDocument& doc);
    // The last sw_default met: the key switch an SFZ player starts with.
    const std::optional<int>& defaultSwitch() const { return switchDefault; }

private:
    SfzReport& result;
    int octaveOffset, noteOffset;
    std::optional<int> switchDefault;
};
