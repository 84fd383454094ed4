#pragma once

#include "ProgressBar.h"

#include "model/MInstrument.h"
#include "model/QVEDelegate.h"

#include <string>
#include <vector>

namespace orvel
{
// The instrument's host for a command: progress on the bar, no relocation
// (a sample not found where the stored path says is reported instead).
class ToolDelegate : public QVEDelegate
{
public:
    explicit ToolDelegate(ProgressBar& b) : bar(b) {}

    bool loadingSample(float progress, const char*, const char* samplePath) override;
    void savingSample(float progress, const char*, const char* samplePath) override;
    void groupSelectionChanged() override {}
    void locateSample(const char*, char*) override {}
    void parametersChanged() override {}

private:
    ProgressBar& bar;
};

// Loads the project at `path` (absolute) into the instrument. A file that
// cannot be read, is damaged or is an export is refused with a message on
// stderr; so is a project whose samples could not all be loaded (each one is
// listed), unless allowMissing. Returns an exit code, kExitOk when loaded.
int loadProject(MInstrument& instrument, const std::string& path, bool allowMissing, const std::string& command);

// Saves and reports a failure on stderr; returns an exit code.
int saveInstrument(MInstrument& instrument, const std::string& path, bool exportInstrument,
                   const std::string& command);
} // namespace orvel
