// SFZ files from outside, imported into a fresh instrument and played; what
// was imported is written back as SFZ, which must read back whole.

#include "FuzzSupport.h"

#include "engine/SoundFileCount.h"
#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/SfzImporter.h"
#include "model/SfzWriter.h"

namespace
{
int zonesIn(const MInstrument& instrument)
{
    int zones = 0;
    for (int g = 0; g < instrument.groupCount(); ++g)
        zones += instrument.groupAt(g)->zoneCount();
    return zones;
}

// Instruments live for the whole process: building one (voices, effect
// buffers, the cabinet's convolution) costs far more than most inputs.
MInstrument* makeInstrument()
{
    auto* i = new MInstrument();
    i->setDelegate(&fuzzsupport::relocatingDelegate());
    fuzzsupport::useMemoryVoices(*i);
    return i;
}
} // namespace

int fuzztarget::sfzImport(const uint8_t* data, size_t size)
{
    static MInstrument* instrument = makeInstrument();
    static MInstrument* again = makeInstrument();
    const std::string path = fuzzsupport::writeInput(data, size, "input.sfz");
    instrument->newInstrument();
    const int groupsBefore = instrument->groupCount();
    const int openBefore = SoundFileCount::current();

    // Small limits, so that the fuzzer reaches them.
    SfzImporter::Options options;
    options.limits.maxFileBytes = 1 << 16;
    options.limits.maxRegions = 256;
    options.limits.maxLineBytes = 4096;
    options.allowPartial = size % 2 == 0;
    SfzImporter importer(*instrument);
    const bool imported = importer.import(path, options);
    const SfzReport& report = importer.report();
    if (imported)
    {
        FUZZ_CHECK(instrument->groupCount() == groupsBefore + report.groupsCreated);
        FUZZ_CHECK(zonesIn(*instrument) == report.zonesCreated);
        fuzzsupport::checkLoaded(*instrument);
        fuzzsupport::play(*instrument, fuzzsupport::playsLong(size));

        SfzWriter writer(*instrument);
        const std::string written = fuzzsupport::workspace() + "/written.sfz";
        FUZZ_CHECK(writer.write(written));
        again->newInstrument();
        SfzImporter reread(*again);
        FUZZ_CHECK(reread.import(written));
        FUZZ_CHECK(reread.report().missingSamples == 0);
        FUZZ_CHECK(reread.report().zonesCreated == writer.report().zonesCreated);
        again->clear();
    }
    else
    {
        FUZZ_CHECK(!report.error.empty() && !options.allowPartial);
        FUZZ_CHECK(instrument->groupCount() == groupsBefore && zonesIn(*instrument) == 0);
    }
    instrument->clear();
    FUZZ_CHECK(SoundFileCount::current() == openBefore);
    return 0;
}
