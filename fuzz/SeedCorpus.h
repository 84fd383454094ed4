#pragma once

#include <string>

namespace fuzzsupport
{
// The fuzz targets' folders of seed inputs.
constexpr const char* kProjectSeeds = "project_file";
constexpr const char* kExportedSeeds = "exported_instrument";
constexpr const char* kExsSeeds = "exs_import";
constexpr const char* kSfzSeeds = "sfz_import";
constexpr const char* kWaveSeeds = "wave_file";
constexpr const char* kLayoutSeeds = "layout_reader";

// Writes small valid inputs for every target into one sub-folder per target
// of `folder`, made by the project's own writers (instrument files through
// MInstrument::save). Instruments name their samples by kSampleNames. False
// when a file could not be written.
bool writeSeeds(const std::string& folder);
} // namespace fuzzsupport
