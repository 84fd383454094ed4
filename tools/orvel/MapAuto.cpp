/*
 * Turns the sample arguments of "orvel map --auto" into a placement plan and prints that plan as
 * JSON. expandSampleArguments makes each argument absolute and replaces each folder with its
 * sorted audio files. planAutoMapping then reads the command-line options into AutoMapOptions and
 * has AutoMapping read the names, find the roots and place the rows. autoMapJson writes the
 * finished plan, including the rows the caller spread by the manual values between planning and
 * printing.
 */
#include "MapAuto.h"

#include "JsonWriter.h"
#include "platform/Utf8Path.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>

namespace orvel
{
namespace
{
bool isAudioFile(const std::filesystem::path& path)
{
    std::string extension = platform::utf8FromPath(path.extension());
    // The extension is lowercased so that ".WAV" or ".Aiff" also match.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return (char) std::tolower(c); });
    for (const char* known : { ".wav", ".aif", ".aiff", ".flac", ".ogg", ".caf" })
        if (extension == known)
            return true;
    return false;
}
} // namespace

std::optional<std::vector<std::string>> expandSampleArguments(const std::vector<std::string>& arguments)
{
    std::vector<std::string> samples;
    for (const std::string& argument : arguments)
    {
        const std::string path = absolutePath(argument);
        std::error_code ec;
        // A path that is not a directory is kept as a sample, including a missing path, because
        // is_directory answers false on error. Such a file fails later, when it is loaded.
        if (!std::filesystem::is_directory(platform::pathFromUtf8(path), ec))
        {
            samples.push_back(path);
            continue;
        }
        std::vector<std::string> files;
        // Only a folder's direct entries are listed. If the iterator cannot open the folder, it
        // yields nothing, and the folder is then reported as holding no audio files.
        for (const auto& entry : std::filesystem::directory_iterator(platform::pathFromUtf8(path), ec))
            if (entry.is_regular_file(ec) && isAudioFile(entry.path()))
                files.push_back(platform::utf8FromPath(entry.path()));
        if (files.empty())
        {
            std::cerr << "orvel map: no audio files in folder " << path << "\n";
            return std::nullopt;
        }
        // Sorting the full paths gives an order that does not depend on how the system lists the
        // folder.
        std::sort(files.begin(), files.end());
        samples.insert(samples.end(), files.begin(), files.end());
    }
    return samples;
}

std::optional<AutoMapPlan> planAutoMapping(const Arguments& args, const std::vector<std::string>& samples,
                                           AutoMapOptions& options, ProgressBar& bar)
{
    // Only C3/c3 and C4/c4 are accepted. Without --octave, the convention already in options
    // stays.
    if (const std::string* octave = args.value("--octave"))
    {
        if (*octave == "c3" || *octave == "C3")
            options.octaves = OctaveConvention::middleCIsC3;
        else if (*octave == "c4" || *octave == "C4")
            options.octaves = OctaveConvention::middleCIsC4;
        else
        {
            std::cerr << "orvel map: --octave needs C3 or C4 (the name of middle C, note 60), got \"" << *octave << "\"\n";
            return std::nullopt;
        }
    }
    options.halfwayRanges = !args.has("--notes-alone");
    options.detectPitch = !args.has("--no-pitch");

    std::vector<AutoMapRow> rows = AutoMapping::readNames(samples, options.octaves);
    AutoMapping::findRoots(rows, options, [&](int done, int total) {
        // max(total, 1) keeps the fraction defined when there are no files to read.
        bar.update((float) done / (float) std::max(total, 1), "reading " + std::to_string(done) + " of " + std::to_string(total));
        return true;
    });
    bar.clear();
    return AutoMapping::placeRows(std::move(rows), options);
}

std::string autoMapJson(const AutoMapPlan& plan, OctaveConvention octaves)
{
    const SampleNameParser names(octaves);
    JsonWriter json;
    json.beginObject();
    json.key("octaves").value(octaves == OctaveConvention::middleCIsC3 ? "C3=60" : "C4=60");
    json.key("velocityLayers").value(plan.velocityLayers);
    json.key("roundRobinPositions").value(plan.roundRobinPositions);
    json.key("roundRobin").value(plan.roundRobin);
    json.key("zones").beginArray();
    for (int index : plan.zoneOrder)
    {
        const AutoMapRow& row = plan.rows[(size_t) index];
        json.beginObject();
        json.key("path").value(row.path);
        json.key("placed").value(row.placed);
        json.key("decidedBy").value(AutoMapping::describe(row.rootFrom));
        json.key("rootNote").value(row.rootNote);
        json.key("note").value(names.noteName(row.rootNote));
        json.key("keyLow").value(row.keyLow);
        json.key("keyHigh").value(row.keyHigh);
        json.key("velLow").value(row.velLow);
        json.key("velHigh").value(row.velHigh);
        json.key("velocityLayer").value(row.velocityLayer);
        json.key("roundRobin").value(row.roundRobin);
        json.key("tokens").beginObject();
        json.key("note").value(row.name.noteToken);
        json.key("velocity").value(row.name.velocityToken);
        json.key("roundRobin").value(row.name.roundRobinToken);
        json.endObject();
        if (row.rootFrom == RootSource::pitch)
        {
            // Frequency is rounded to hundredths and confidence to thousandths before the
            // conversion to float, so 261.6256 is printed as 261.63.
            json.key("frequency").value((float) (std::round(row.frequency * 100.0) / 100.0));
            json.key("confidence").value((float) (std::round(row.confidence * 1000.0) / 1000.0));
        }
        json.endObject();
    }
    json.endArray();
    // Placed by the manual values.
    json.key("unplaced").beginArray();
    // Unreadable files appear only in "unreadable", so no path is listed in both arrays.
    for (const AutoMapRow& row : plan.rows)
        if (!row.placed && row.readable)
            json.value(row.path);
    json.endArray();
    json.key("unreadable").beginArray();
    for (const AutoMapRow& row : plan.rows)
        if (!row.readable)
            json.value(row.path);
    json.endArray();
    json.endObject();
    return json.text();
}
} // namespace orvel
