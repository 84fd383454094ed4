/*
 * Applies a StoredInstrument that was fully read and checked to an MInstrument. load reads the
 * project file first; applyToInstrument then sets `busy` for the scope and runs a Loader. The
 * Loader clears the instrument, moves in the stored texts and parameters, and builds each group
 * with its zones. Zones play either blocks of an open exported file or samples on disk resolved
 * against the instrument path. Missing disk samples are offered to the delegate for relocation
 * until three relocations have failed. Each zone reports progress to the delegate, and a false
 * answer stops the load with earlier groups left in place.
 */
#include "model/InstrumentFileLoader.h"

#include "model/InstrumentFileReader.h"
#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"

using namespace instrumentfile;

namespace
{
// Relocation stops asking after this many missing samples in one file.
constexpr int kMaxRelocationFailures = 3;

// The stored records, written in place (the audio and streaming threads may
// still be reading them: the caller set `busy`, which they see at their next
// block or round).
void adoptParameters(InstrumentParams& p, const InstrumentParams& stored)
{
    // The engine bounds what these size (voices, stream buffers) itself,
    // so damaged values cannot make it allocate without limit.
    p = stored;
    // Each active field is overwritten from its stored counterpart, replacing whatever the file
    // held in it.
    p.activeBufferSize = p.bufferSize;
    p.activePrecision = p.precision;
    p.activeDfd = p.dfd;
    p.activeMaxVoice = p.maxVoice;
}

void adoptParameters(GroupParams& p, const GroupParams& stored)
{
    p = stored;
}

class Loader
{
public:
    Loader(MInstrument& i, const std::string& path, FILE* file)
        : instrument(i), instrumentPath(path), embedded(file), delegate(i.getDelegate())
    {
    }

    bool run(StoredInstrument& stored)
    {
        // The old content is cleared first. The stored strings are then moved out, which leaves
        // `stored` emptied; this is why it is taken non-const.
        instrument.clear();
        instrument.resetControllers();

        instrument.name = std::move(stored.name);
        instrument.vendor = std::move(stored.vendor);
        instrument.backgroundFileName = std::move(stored.backgroundFileName);
        instrument.backgroundImage = std::move(stored.backgroundImage);
        instrument.layoutXml = std::move(stored.layoutXml);
        adoptParameters(instrument.params, stored.params);
        // Voices are rebuilt only once the new parameters are in place.
        instrument.rebuildVoices();

        const size_t groupCount = stored.groups.size();
        for (size_t j = 0; j < groupCount; ++j)
            if (!loadGroup(stored.groups[j], j, groupCount))
                return false;

        // When no stored group was marked selected, the first group is selected, so a non-empty
        // instrument always has a selection.
        if (instrument.getSelectedGroups().empty() && instrument.groupCount() > 0)
            instrument.selectGroup(instrument.groupAt(0));
        instrument.setCurrentGroup(0);
        instrument.applyParameters();
        return true;
    }

private:
    bool loadGroup(StoredGroup& stored, size_t j, size_t groupCount)
    {
        SampleGroup* group = instrument.createGroup(stored.name);
        adoptParameters(group->params, stored.params);
        // Membership of selectedGroups decides `selected`; selectGroup sets it again.
        const bool wasSelected = group->params.selected == 1;
        group->params.selected = 0;

        const size_t zoneCount = stored.zones.size();
        const SampleGroup::ZoneBatch batch(*group);
        for (size_t k = 0; k < zoneCount; ++k)
        {
            const StoredZone& z = stored.zones[k];
            // Exported files keep the path text as stored, since zone and block are matched by it.
            // Projects resolve it against the instrument file's path.
            const std::string working = embedded != nullptr ? z.path : MInstrument::resolvePath(z.path, instrumentPath);
            instrument.closeIdleSources();
            auto zone = std::make_unique<SampleZone>(&instrument);
            const bool loaded = embedded != nullptr ? zone->loadSample(z.path, embedded, z.blockOffset)
                                                    : zone->loadSample(working);
            // Overall fraction across all groups. Example: j = 1, groupCount = 2, k = 3, zoneCount
            // = 4 gives 3/4/2 + 1/2 = 0.875.
            const float progress = (float) k / (float) zoneCount / (float) groupCount + (float) j / (float) groupCount;
            // Asked after the load attempt. On false, this zone is dropped and run stops with
            // earlier groups kept.
            if (delegate != nullptr && !delegate->loadingSample(progress, group->name.c_str(), z.path.c_str()))
                return false;
            if (loaded)
                place(*group, std::move(zone), z.params);
            else if (embedded == nullptr)
                relocate(*group, working, z.params);
        }

        group->recomputeGroup();
        if (wasSelected)
            instrument.selectGroup(group);
        return true;
    }

    void relocate(SampleGroup& group, const std::string& working, const ZoneParams& params)
    {
        // Once three relocations have failed, further missing samples are dropped without asking.
        if (delegate == nullptr || failures >= kMaxRelocationFailures)
            return;
        char replacement[QVEDelegate::kLocateBufferSize] {};
        delegate->locateSample(working.c_str(), replacement);
        // Ensures termination even if the delegate filled the whole buffer.
        replacement[sizeof replacement - 1] = '\0';
        if (replacement[0] != '\0')
        {
            auto zone = std::make_unique<SampleZone>(&instrument);
            if (zone->loadSample(replacement))
            {
                place(group, std::move(zone), params);
                return;
            }
        }
        // Only failures count: an empty answer or a replacement that would not load. Successful
        // relocations do not use up the limit.
        ++failures;
    }

    static void place(SampleGroup& group, std::unique_ptr<SampleZone> zone, const ZoneParams& params)
    {
        // The stored parameters replace the zone's own before validateRegion runs on them.
        zone->params = params;
        zone->validateRegion();
        group.addZone(std::move(zone));
    }

    MInstrument& instrument;
    const std::string& instrumentPath;
    FILE* embedded;
    QVEDelegate* delegate;
    int failures = 0;
};
} // namespace

bool instrumentfile::applyToInstrument(MInstrument& instrument, StoredInstrument& stored,
                                       const std::string& instrumentPath, FILE* embedded)
{
    // ScopedBusy restores the previous value, so a FileJob that set `busy` around the whole job
    // keeps it set after this returns.
    ScopedBusy busy(instrument.busy);
    return Loader(instrument, instrumentPath, embedded).run(stored);
}

bool MInstrument::load(const std::string& path)
{
    // The whole file is read and checked before the instrument is touched:
    // a file that is refused leaves the current instrument as it was.
    StoredInstrument stored;
    InstrumentFileReader reader;
    // A refused file returns here before anything is applied, with the reader's message as
    // fileError.
    if (reader.read(path, InstrumentFileReader::Kind::project, stored) != InstrumentFileReader::Result::ok)
    {
        fileError = reader.error();
        return false;
    }
    fileError.clear();
    if (!applyToInstrument(*this, stored, path, nullptr))
    {
        // The only false result of applyToInstrument is a delegate stop, so the message names the
        // abort.
        fileError = "loading was aborted";
        return false;
    }
    return true;
}
