#pragma once

#include "model/SampleArrangement.h"
#include "model/SampleNameParser.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class MInstrument;
class SampleGroup;
class SampleZone;
// Places sample files by what their names and their sound say: root note, key
// range, velocity layer and round-robin position. Three steps, so that an
// editor can run the slow middle one on a thread of its own and show the
// result before anything is added:
//   1. readNames   (fast)  parses the names, folder by folder;
//   2. findRoots   (slow)  reads sampler chunks and detects pitch where the
//                          name gives no note; cancellable, with progress;
//   3. placeRows   (fast)  computes key and velocity ranges and the zone order.
// None of them touches an instrument; addZones then adds the plan's zones.

enum class RootSource
{
    none,         // nothing found: placed by the manual ranges
    name,         // a note token of the file name
    samplerChunk, // the unity note of the file's sampler chunk
    pitch,        // detected from the sound
};

// How a folder is placed.
struct AutoMapOptions
{
    OctaveConvention octaves = OctaveConvention::middleCIsC3;
    // Each root reaches halfway to its neighbours; off: each note alone.
    bool halfwayRanges = true;
    bool detectPitch = true;
    // The manual values: the outer bounds of the placed files, and the ranges
    // of the files nothing places.
    int lowKey = 0, highKey = 127, lowVelocity = 0, highVelocity = 127;
};

// One file, from its name to its place.
struct AutoMapRow
{
    std::string path;
    SampleNameInfo name;

    // Step 2.
    bool readable = true;     // false: the file could not be opened (never placed)
    RootSource rootFrom = RootSource::none;
    int rootNote = -1;
    float frequency = 0.0f;   // detected pitch, Hz (RootSource::pitch)
    float confidence = 0.0f;  // 0..1

    // Step 3.
    bool placed = false;      // false: the caller places it by its manual values
    int keyLow = 0, keyHigh = 127, velLow = 0, velHigh = 127;
    int velocityLayer = -1;   // 0-based among the folder's layers; -1 none
    int roundRobin = -1;      // 0-based position; -1 none
};

struct AutoMapPlan
{
    std::vector<AutoMapRow> rows;   // in the order the files were given
    std::vector<int> zoneOrder;     // row indexes in the order to add the zones
    bool roundRobin = false;        // the target group needs "Round Robin Trigger"
    int velocityLayers = 0;
    int roundRobinPositions = 0;
};

// Called after each file with (done, total); answering false cancels.
using AutoMapProgress = std::function<bool(int done, int total)>;

class AutoMapping
{
public:
    // Parses the names; files are grouped by folder, for the tokens a folder
    // shares are told apart from those that vary within it.
    static std::vector<AutoMapRow> readNames(const std::vector<std::string>& paths, OctaveConvention octaves);

    // Opens every file (whether it can be read) and, for each row whose name
    // gives no note, takes the sampler chunk's unity note, else (when
    // detectPitch) the detected pitch. progress gets (files done, total) after
    // each file. Any thread but the audio thread; answers false when cancelled
    // (rows done so far keep their results, the others keep none).
    static bool findRoots(std::vector<AutoMapRow>& rows, const AutoMapOptions& options,
                          const AutoMapProgress& progress = {});

    // Rows with a root (and a readable file) are placed: key ranges per velocity layer (halfway between neighbouring roots, the
    // outer ones reaching the manual bounds), velocity ranges split by layer
    // order, round-robin positions ordered within each cell.
    static AutoMapPlan placeRows(std::vector<AutoMapRow> rows, const AutoMapOptions& options);

    // The rows nothing placed (readable ones) get the manual arrangement, as
    // an import of just them would: spread in plan order when it says so.
    static void spreadUnplaced(AutoMapPlan& plan, const SampleArrangement& arrangement);

    // Round robins take turns only under "Round Robin Trigger", which would
    // make every overlapping zone of a group take turns: they need a group of
    // their own (named after `group` plus kRoundRobinSuffix) when `group`
    // holds zones already or the plan adds zones that are no round robins.
    static bool roundRobinsNeedOwnGroup(const SampleGroup& group, const AutoMapPlan& plan);

    // The plan's zones created and loaded, in its order, touching no group:
    // any thread but the audio thread, so an editor loads them on a worker.
    // progress gets (files done, total) before each file; false stops.
    struct Loaded
    {
        struct Zone
        {
            int row;   // index into plan.rows
            std::unique_ptr<SampleZone> zone;
        };
        std::vector<Zone> zones;
        std::vector<std::string> failed;   // paths that could not be loaded
    };
    static Loaded loadZones(MInstrument& instrument, const AutoMapPlan& plan, const AutoMapProgress& progress = {});

    // Adds the loaded zones: round robins to `group` with the round-robin
    // rule, or to a new group (roundRobinsNeedOwnGroup); the others to
    // `group`, which stays current. Each group's zone grid is rebuilt once.
    // Message or job thread, like any zone edit.
    struct Added
    {
        std::vector<std::string> failed;           // paths that could not be loaded (skipped)
        int zones = 0;                             // zones added
        SampleGroup* roundRobinGroup = nullptr;    // the group the round robins went to, if any
        bool createdGroup = false;                 // that group is new
    };
    static Added addLoaded(MInstrument& instrument, SampleGroup& group, const AutoMapPlan& plan, Loaded loaded);

    // loadZones then addLoaded, on one thread.
    static Added addZones(MInstrument& instrument, SampleGroup& group, const AutoMapPlan& plan,
                          const AutoMapProgress& progress = {});
    static constexpr const char* kRoundRobinSuffix = " Round Robin";

    // "name", "sampler chunk", "pitch" or "manual".
    static const char* describe(RootSource source);
};
