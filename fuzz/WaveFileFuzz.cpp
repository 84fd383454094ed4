// WAV files from outside through the engine's own parser: every frame the
// header promises is read in both sample forms, then the file is loaded into
// zones in memory and streaming form with its loop and a crossfade.

#include "FuzzSupport.h"

#include "engine/MWaveFile.h"
#include "engine/SoundFileCount.h"
#include "model/MInstrument.h"
#include "model/SampleZone.h"

#include <algorithm>
#include <vector>

namespace
{
void readEverything(MWaveFile& wav)
{
    const int64_t frames = wav.frameCount();
    const int ch = wav.channels();
    FUZZ_CHECK(frames > 0 && (ch == 1 || ch == 2) && wav.sampleRate() > 0);
    FUZZ_CHECK(wav.sampleFormat() >= 1 && wav.sampleFormat() <= 4);

    // In odd-sized pieces, so that conversion passes end inside frames of the file.
    std::vector<int16_t> whole16((size_t) (frames * ch));
    int64_t done = 0;
    while (done < frames)
    {
        const int64_t got = wav.read16(whole16.data() + done * ch, std::min<int64_t>(frames - done, 777));
        FUZZ_CHECK(got > 0);
        done += got;
    }
    FUZZ_CHECK(wav.read16(whole16.data(), 1) == 0);

    std::vector<float> tail((size_t) (frames * ch));
    const int64_t from = frames / 3;
    wav.seek(from);
    FUZZ_CHECK(wav.readFloat(tail.data(), frames) == frames - from);
    wav.seek(-5);
    FUZZ_CHECK(wav.readFloat(tail.data(), 1) == 1);
    wav.seek(frames + 5);
    FUZZ_CHECK(wav.read16(whole16.data(), 1) == 0);
}

void loadIntoZone(MInstrument& instrument, const std::string& path, bool streaming, bool int16, int crossFade)
{
    InstrumentParams& ip = instrument.params;
    ip.activeDfd = streaming ? 1 : 0;
    ip.activePrecision = int16 ? 1 : 0;
    ip.activeBufferSize = 1024;

    SampleZone zone(&instrument);
    FUZZ_CHECK(zone.loadSample(path));
    zone.params.loopMode = 2;
    zone.params.crossFade = crossFade;
    zone.validateRegion();
    const ZoneParams& p = zone.params;
    const int64_t last = std::max<int64_t>(zone.source()->frameCount() - 1, 1);
    FUZZ_CHECK(p.sampleStart >= 0 && p.sampleStart < p.sampleEnd && p.sampleEnd <= last);
    FUZZ_CHECK(p.loopStart >= 0 && p.loopStart < p.loopEnd && p.loopEnd <= p.sampleEnd);
    if (!streaming)
    {
        FUZZ_CHECK(zone.storedFrames == zone.source()->frameCount());
        return;
    }
    // Streaming fills just before, across and after the loop, as voices ask for them.
    const size_t values = (size_t) zone.preloadFrames * (size_t) zone.source()->channels();
    std::vector<int16_t> buffer16(values);
    std::vector<float> bufferFloat(values);
    void* buffer = int16 ? (void*) buffer16.data() : (void*) bufferFloat.data();
    int64_t next = std::max<int64_t>(p.loopEnd - 10, 0);
    for (int pass = 0; pass < 3; ++pass)
        next = zone.fill(next, buffer);
    zone.fill(p.sampleStart, buffer);
}
} // namespace

int fuzztarget::waveFile(const uint8_t* data, size_t size)
{
    static MInstrument* instrument = new MInstrument();
    const std::string path = fuzzsupport::writeInput(data, size, "input.wav");
    const int openBefore = SoundFileCount::current();
    {
        MWaveFile wav;
        if (!wav.open(path))
        {
            FUZZ_CHECK(!wav.isOpen());
            return 0;
        }
        readEverything(wav);
    }
    const int crossFade = size > 0 ? data[size - 1] % 4 : 0;
    loadIntoZone(*instrument, path, false, true, crossFade);
    loadIntoZone(*instrument, path, true, size % 2 == 0, crossFade);
    FUZZ_CHECK(SoundFileCount::current() == openBefore);
    return 0;
}
