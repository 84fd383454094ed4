// EXS24 files from outside, imported into a fresh instrument and played.

#include "FuzzSupport.h"

#include "engine/SoundFileCount.h"
#include "model/ExsImporter.h"
#include "model/MInstrument.h"

int fuzztarget::exsImport(const uint8_t* data, size_t size)
{
    // A single instrument is reused for every input, so the delegate and in-memory voices are set
    // up only once.
    static MInstrument* instrument = [] {
        auto* i = new MInstrument();
        i->setDelegate(&fuzzsupport::relocatingDelegate());
        fuzzsupport::useMemoryVoices(*i);
        return i;
    }();
    const std::string path = fuzzsupport::writeInput(data, size, "input.exs");
    // Resetting before each input means counts taken now reflect only this input's import.
    instrument->newInstrument();
    const int groupsBefore = instrument->groupCount();
    // The open sound file count is checked again after clear to catch files the import left open.
    const int openBefore = SoundFileCount::current();

    ExsImporter importer(*instrument);
    const bool imported = importer.import(path);
    const ExsImportReport& report = importer.report();
    if (imported)
    {
        // On success the report must agree with the groups and zones actually added, and the
        // loaded zones must then play.
        FUZZ_CHECK(report.failure == ExsImportReport::Failure::none);
        FUZZ_CHECK(instrument->groupCount() == groupsBefore + report.groupsCreated);
        int zones = 0;
        for (int g = 0; g < instrument->groupCount(); ++g)
            zones += instrument->groupAt(g)->zoneCount();
        FUZZ_CHECK(zones == report.zonesCreated);
        fuzzsupport::checkLoaded(*instrument);
        fuzzsupport::play(*instrument, fuzzsupport::playsLong(size));
    }
    else
    {
        FUZZ_CHECK(report.failure != ExsImportReport::Failure::none);
        // A failed import must leave no new groups and no zones in the first group.
        FUZZ_CHECK(instrument->groupCount() == groupsBefore && instrument->groupAt(0)->zoneCount() == 0);
    }
    instrument->clear();
    FUZZ_CHECK(SoundFileCount::current() == openBefore);
    return 0;
}
