// Instrument files from outside: projects through MInstrument::load and
// exported instruments through ExportedInstrumentReader, each followed by
// playback of what was loaded.

#include "FuzzSupport.h"

#include "engine/SoundFileCount.h"
#include "engine/StreamLimits.h"
#include "model/ExportedInstrumentReader.h"
#include "model/InstrumentFileReader.h"
#include "model/MInstrument.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <list>
#include <memory>

namespace
{
// The voices a file asks for. A load that changes them builds every voice
// anew, with two stream buffers each (up to hundreds of megabytes); a load
// that keeps them keeps the voices.
struct VoiceKey
{
    int count = 0;
    bool streaming = false;
    int bufferFrames = 0;
    bool int16 = false;
    bool operator==(const VoiceKey&) const = default;
    bool sameKind(const VoiceKey& o) const
    {
        return streaming == o.streaming && bufferFrames == o.bufferFrames && int16 == o.int16;
    }
    // The voices' two stereo stream buffers each.
    size_t bufferBytes() const
    {
        return (size_t) count * 2 * (size_t) bufferFrames * 2 * (int16 ? sizeof(int16_t) : sizeof(float));
    }
};

VoiceKey keyOf(const InstrumentParams& p)
{
    const bool streaming = p.dfd != 0;
    return { std::clamp(p.maxVoice, 1, 256), streaming, streaming ? streamBufferFrames(p.bufferSize) : 0,
             streaming && p.precision == 1 };
}

// Instruments that live for the whole process, each holding the voices of a
// layout met recently: building an instrument (voices, effects) costs more
// than most inputs, and so does building voices with large stream buffers;
// every load replaces the whole content anyway. An input goes to the
// instrument whose voices fit it, else to a new one while there is room, else
// to the one with voices of the same kind and the nearest number (the load
// keeps them and builds or frees only the difference), else to the least
// recently used one, whose voices the load then rebuilds.
class InstrumentPool
{
public:
    MInstrument& forKey(const VoiceKey& key)
    {
        auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.key == key; });
        if (it == entries.end() && entries.size() < kInstruments)
        {
            auto* instrument = new MInstrument();
            instrument->setDelegate(&fuzzsupport::relocatingDelegate());
            it = entries.insert(entries.end(), { key, std::unique_ptr<MInstrument>(instrument) });
        }
        if (it == entries.end())
        {
            // Full: the instrument with voices of the same kind and the nearest
            // number, else the least recently used one.
            auto cost = [&](const Entry& e) {
                return e.key.sameKind(key) ? std::abs(e.key.count - key.count) : std::numeric_limits<int>::max();
            };
            it = std::min_element(entries.begin(), entries.end(),
                                  [&](const Entry& a, const Entry& b) { return cost(a) < cost(b); });
            if (!it->key.sameKind(key))
                it = std::prev(entries.end());
        }
        it->key = key;
        entries.splice(entries.begin(), entries, it);
        // The least recently used instruments go while their buffers together
        // pass the budget; never the one returned.
        size_t bytes = 0;
        for (const auto& e : entries)
            bytes += e.key.bufferBytes();
        while (entries.size() > 1 && bytes > kBufferBudget)
        {
            bytes -= entries.back().key.bufferBytes();
            entries.pop_back();
        }
        return *entries.front().instrument;
    }

    // An instrument for an input that is refused before it names its voices.
    MInstrument& any() { return entries.empty() ? forKey(VoiceKey {}) : *entries.front().instrument; }

private:
    // Enough for the voice kinds a corpus keeps coming back to; their stream
    // buffers together stay within a budget well inside the fuzzers' memory
    // limit (one instrument at the largest layout the engine allows holds
    // about 360 MB).
    static constexpr size_t kInstruments = 8;
    static constexpr size_t kBufferBudget = size_t { 800 } << 20;

    struct Entry
    {
        VoiceKey key;
        std::unique_ptr<MInstrument> instrument;
    };
    std::list<Entry> entries;
};

InstrumentPool& pool()
{
    // Never destroyed: instruments outlive every input.
    static InstrumentPool* instance = new InstrumentPool();
    return *instance;
}

MInstrument& instrumentFor(const std::string& path, InstrumentFileReader::Kind kind)
{
    instrumentfile::StoredInstrument stored;
    InstrumentFileReader reader;
    if (reader.read(path, kind, stored) != InstrumentFileReader::Result::ok)
        return pool().any();
    return pool().forKey(keyOf(stored.params));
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
    const std::string path = fuzzsupport::writeInput(data, size, "input.qv2");
    MInstrument& instrument = instrumentFor(path, InstrumentFileReader::Kind::project);
    prepare(instrument);
    const int openBefore = SoundFileCount::current();
    if (instrument.load(path))
    {
        fuzzsupport::checkLoaded(instrument);
        fuzzsupport::play(instrument, fuzzsupport::playsLong(size));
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
    const std::string path = fuzzsupport::writeInput(data, size, "input.qve");
    MInstrument& instrument = instrumentFor(path, InstrumentFileReader::Kind::exported);
    prepare(instrument);
    const int openBefore = SoundFileCount::current();
    {
        // Declared after the instrument's content is cleared and destroyed
        // after it is cleared again: zones play from the reader's open file.
        ExportedInstrumentReader reader;
        if (reader.load(instrument, path))
        {
            fuzzsupport::checkLoaded(instrument);
            fuzzsupport::play(instrument, fuzzsupport::playsLong(size));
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
