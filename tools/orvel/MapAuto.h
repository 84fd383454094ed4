#pragma once

#include "Arguments.h"
#include "ProgressBar.h"

#include "model/AutoMapping.h"

#include <optional>
#include <string>
#include <vector>

// The --auto part of "orvel map": placing samples by their names and sounds.
namespace orvel
{
// The sample arguments with each folder replaced by its audio files (sorted,
// not recursive). Empty with a message on stderr when a folder holds none.
std::optional<std::vector<std::string>> expandSampleArguments(const std::vector<std::string>& arguments);

// Reads the options into `options` (whose key and velocity ranges the caller
// set), then the names and roots (with progress on the bar), and places the
// files. Empty with a message on stderr on bad options.
std::optional<AutoMapPlan> planAutoMapping(const Arguments& args, const std::vector<std::string>& samples,
                                           AutoMapOptions& options, ProgressBar& bar);

// The plan as JSON, zones in the order they are added.
std::string autoMapJson(const AutoMapPlan& plan, OctaveConvention octaves);
} // namespace orvel
