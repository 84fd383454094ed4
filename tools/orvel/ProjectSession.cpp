#include "ProjectSession.h"

#include "Command.h"

#include "engine/SampleFileKind.h"
#include "model/InstrumentFileReader.h"

#include <iostream>

namespace orvel
{
bool ToolDelegate::loadingSample(float progress, const char*, const char* samplePath)
{
    bar.update(progress, std::string("loading ") + samplePath);
    return true;
}

void ToolDelegate::savingSample(float progress, const char*, const char* samplePath)
{
    bar.update(progress, std::string("saving ") + samplePath);
}

int loadProject(MInstrument& instrument, const std::string& path, bool allowMissing, const std::string& command)
{
    // Reading the structure first gives a precise message for a damaged file
    // and the stored paths to tell which samples did not load.
    instrumentfile::StoredInstrument stored;
    InstrumentFileReader reader;
    using Result = InstrumentFileReader::Result;
    const Result result = reader.read(path, InstrumentFileReader::Kind::project, stored);
    if (result != Result::ok)
    {
        std::cerr << "orvel " << command << ": " << path << ": " << reader.error() << "\n";
        return result == Result::malformed || result == Result::notInstrumentFile ? kExitMalformed : kExitFailure;
    }

    ProgressBar bar;
    ToolDelegate delegate(bar);
    instrument.setDelegate(&delegate);
    const bool loaded = instrument.load(path);
    instrument.setDelegate(nullptr);
    bar.clear();
    if (!loaded)
    {
        std::cerr << "orvel " << command << ": " << path << ": " << instrument.fileError << "\n";
        return kExitFailure;
    }

    // Zones keep their order, so the loaded zones of a group match its stored
    // zones in turn; a stored zone without its match was dropped.
    int missing = 0;
    for (size_t j = 0; j < stored.groups.size(); ++j)
    {
        const SampleGroup* group = instrument.groupAt((int) j);
        int next = 0;
        for (const auto& z : stored.groups[j].zones)
        {
            const std::string resolved = MInstrument::resolvePath(z.path, path);
            if (group != nullptr && next < group->zoneCount() && group->zoneAt(next)->samplePath() == resolved)
                ++next;
            else
            {
                // A file that is there but does not load says what it is.
                if (sampleFileKindOf(resolved) == SampleFileKind::missing)
                    std::cerr << "orvel " << command << ": missing sample: " << resolved << "\n";
                else
                    std::cerr << "orvel " << command << ": unable to load sample: " << resolved << ": "
                              << sampleLoadProblem(resolved) << "\n";
                ++missing;
            }
        }
    }
    if (missing > 0 && !allowMissing)
    {
        std::cerr << "orvel " << command << ": " << missing
                  << " sample(s) could not be loaded; nothing was written (--allow-missing drops them)\n";
        return kExitFailure;
    }
    return kExitOk;
}

int saveInstrument(MInstrument& instrument, const std::string& path, bool exportInstrument, const std::string& command)
{
    ProgressBar bar;
    ToolDelegate delegate(bar);
    instrument.setDelegate(&delegate);
    const bool saved = instrument.save(path, exportInstrument);
    instrument.setDelegate(nullptr);
    bar.clear();
    if (!saved)
    {
        std::cerr << "orvel " << command << ": " << path << ": " << instrument.fileError << "\n";
        return kExitFailure;
    }
    return kExitOk;
}
} // namespace orvel
