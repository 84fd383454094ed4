// Instrument files from outside: projects through MInstrument::load and
// exported instruments through ExportedInstrumentReader, each followed by
// playback of what was loaded.

#include "FuzzSupport.h"

#include "engine/SoundFileCount.h"
#include "model/ExportedInstrumentReader.h"
#include "model/MInstrument.h"

namespace
{
// One instrument per process: building one (voices, effects) costs more than
// most inputs, and every load replaces the whole content anyway.
MInstrument& sharedInstrument()
{
    static MInstrument* instrument = [] {
        auto* i = new MInstrument();
        i->setDelegate(&fuzzsupport::relocatingDelegate());
        return i;
    }();
    return *instrument;
}

// A refused file leaves the instrument as it was.
constexpr const char* kUntouched = "untouched";

void prepare(MInstrument& instrument)
{
    instrument.clear();
    instrument.name = kUntouched;
}

void finish(MInstrument& instrument, int openBefore)
{
    instrument.clear();
    FUZZ_CHECK(SoundFileCount::current() == openBefore);
}
} // namespace

int fuzztarget::projectFile(const uint8_t* data, size_t size)
{
    MInstrument& instrument = sharedInstrument();
    const std::string path = fuzzsupport::writeInput(data, size, "input.qv2");
    prepare(instrument);
    const int openBefore = SoundFileCount::current();
    if (instrument.load(path))
    {
        fuzzsupport::checkLoaded(instrument);
        fuzzsupport::play(instrument);
    }
    else
    {
        FUZZ_CHECK(!instrument.fileError.empty());
        FUZZ_CHECK(instrument.name == kUntouched && instrument.groupCount() == 0);
    }
    finish(instrument, openBefore);
    return 0;
}

int fuzztarget::exportedInstrument(const uint8_t* data, size_t size)
{
    MInstrument& instrument = sharedInstrument();
    const std::string path = fuzzsupport::writeInput(data, size, "input.qve");
    prepare(instrument);
    const int openBefore = SoundFileCount::current();
    {
        // Declared after the instrument's content is cleared and destroyed
        // after it is cleared again: zones play from the reader's open file.
        ExportedInstrumentReader reader;
        if (reader.load(instrument, path))
        {
            fuzzsupport::checkLoaded(instrument);
            fuzzsupport::play(instrument);
        }
        else
        {
            FUZZ_CHECK(!reader.error().empty());
            FUZZ_CHECK(instrument.name == kUntouched && instrument.groupCount() == 0);
        }
        instrument.clear();
    }
    finish(instrument, openBefore);
    return 0;
}
