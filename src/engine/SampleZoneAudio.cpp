// Sample data of a zone: loading a source, the preload and streaming fills with
// loop unrolling and crossfade, and region validation.

#include "model/SampleZone.h"

#include "engine/MAudioFile.h"
#include "engine/MEmbeddedSoundFile.h"
#include "engine/MWaveFile.h"
#include "engine/StreamLimits.h"
#include "model/MInstrument.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
// Largest number of values one zone may hold in memory (8 GiB of floats).
constexpr int64_t kMaxValues = int64_t(1) << 31;

// Reads `count` frames to frame `at` of an interleaved buffer. In a fresh
// buffer the frames a short read leaves out are zeroed; an old buffer keeps
// its previous contents there.
int64_t readInto(MSoundFile& src, void* buffer, bool int16Data, int64_t at, int64_t count, bool fresh)
{
    const int ch = src.channels();
    const int64_t got = int16Data ? src.read16(static_cast<int16_t*>(buffer) + at * ch, count)
                                  : src.readFloat(static_cast<float*>(buffer) + at * ch, count);
    if (fresh && got < count)
    {
        const int64_t from = (at + std::max<int64_t>(got, 0)) * ch, to = (at + count) * ch;
        if (int16Data)
            std::fill(static_cast<int16_t*>(buffer) + from, static_cast<int16_t*>(buffer) + to, int16_t(0));
        else
            std::fill(static_cast<float*>(buffer) + from, static_cast<float*>(buffer) + to, 0.0f);
    }
    return got;
}

// Makes room for `values` values in whichever of the two buffers is in use
// (left for the caller's read to fill) and frees the other; false when the
// memory cannot be had.
bool allocate(SampleZone& zone, int64_t values)
{
    if (values < 0 || values > kMaxValues)
        return false;
    try
    {
        if (zone.int16Data)
        {
            zone.data16.clear();
            zone.data16.resize((size_t) values);
            SampleBuffer<float>().swap(zone.dataFloat);
        }
        else
        {
            zone.dataFloat.clear();
            zone.dataFloat.resize((size_t) values);
            SampleBuffer<int16_t>().swap(zone.data16);
        }
    }
    catch (const std::bad_alloc&)
    {
        SampleBuffer<int16_t>().swap(zone.data16);
        SampleBuffer<float>().swap(zone.dataFloat);
        return false;
    }
    return true;
}

// Playback and loop points inside a source of n frames. Record fields written
// in place while voices and the streaming thread read them.
void clampRegion(ZoneParams& p, int64_t n)
{
    // Negative starts only come from damaged files; they would read before the data.
    p.sampleStart = std::max<int64_t>(p.sampleStart, 0);
    p.sampleEnd = std::min(p.sampleEnd, n - 1);
    p.sampleStart = std::min(p.sampleStart, n - 1);
    p.sampleEnd = std::max<int64_t>(p.sampleEnd, 1);
    p.sampleStart = std::min(p.sampleStart, p.sampleEnd - 1);
    p.loopEnd = std::min(p.loopEnd, p.sampleEnd);
    p.loopStart = std::max(p.loopStart, p.sampleStart);
    p.loopEnd = std::max<int64_t>(p.loopEnd, 1);
    p.loopStart = std::min(p.loopStart, p.loopEnd - 1);
}

std::unique_ptr<MSoundFile> openSource(const std::string& path, FILE* file, int64_t offset)
{
    std::unique_ptr<MSoundFile> src;
    if (file != nullptr)
        src = std::make_unique<MEmbeddedSoundFile>();
    else
        src = std::make_unique<MWaveFile>();
    if (src->open(path, file, offset))
        return src;
    if (file != nullptr)
        return nullptr;
    // Everything the engine's own parser refuses goes to the framework.
    src = std::make_unique<MAudioFile>();
    return src->open(path) ? std::move(src) : nullptr;
}
} // namespace

int SampleZone::crossfadeLength() const
{
    switch (params.crossFade)
    {
        case 1: return 4800;
        case 2: return 9600;
        case 3: return kMaxCrossfadeFrames;
        default: return 0;
    }
}

bool SampleZone::loadSample(const std::string& path, FILE* file, int64_t offset)
{
    // The new source is opened first: a file that cannot be read leaves the
    // zone as it was (a playing zone keeps its sample).
    std::unique_ptr<MSoundFile> src = openSource(path, file, offset);
    if (src == nullptr || src->frameCount() < 1)
        return false;
    if (parentGroup == nullptr)
        return takeSource(std::move(src), soundFile == nullptr);

    // A zone that plays in a group is read into a stand-in away from the audio
    // thread; only the exchange happens between two blocks, so the blocks
    // around it play on. A failed read leaves the zone as it was.
    SampleZone standIn(owner);
    standIn.params = params;
    if (!standIn.takeSource(std::move(src), soundFile == nullptr))
        return false;
    {
        // The streaming thread reads the sample's layout without the source
        // lock: it stays out meanwhile.
        ScopedStructureEdit edit(owner->structureLock);
        // Held here for whichever thread makes the exchange: the loader and
        // closeIdleSources keep out meanwhile.
        std::scoped_lock locks(sourceMutex, standIn.sourceMutex);
        owner->changeStructure([&]() noexcept {
            owner->stopVoicesOf(nullptr, this);
            exchangeSampleData(standIn);
            computeEnvelope();
        });
    }
    return true; // the stand-in frees the old data here, after the change
}

void SampleZone::exchangeSampleData(SampleZone& other) noexcept
{
    std::swap(params, other.params);
    std::swap(soundFile, other.soundFile);
    std::swap(mono, other.mono);
    std::swap(sourceRate, other.sourceRate);
    std::swap(sourceChannels, other.sourceChannels);
    std::swap(streamed, other.streamed);
    std::swap(int16Data, other.int16Data);
    std::swap(preloadFrames, other.preloadFrames);
    data16.swap(other.data16);
    dataFloat.swap(other.dataFloat);
    std::swap(storedFrames, other.storedFrames);
    crossfadeTail.swap(other.crossfadeTail);
    std::swap(crossfadeFrames, other.crossfadeFrames);
    std::swap(lastUse, other.lastUse);
    std::swap(loaded, other.loaded);
    std::swap(preloadSource, other.preloadSource);
}

bool SampleZone::takeSource(std::unique_ptr<MSoundFile> src, bool firstLoad)
{
    std::lock_guard<std::recursive_mutex> lock(sourceMutex);
    soundFile = std::move(src);
    loaded = false;
    const InstrumentParams& ip = owner->params;
    streamed = ip.activeDfd != 0;
    int16Data = ip.activePrecision == 1;
    preloadFrames = streamBufferFrames(ip.activeBufferSize);
    mono = soundFile->channels() == 1;
    sourceRate = soundFile->sampleRate();
    sourceChannels = soundFile->channels();

    params.sampleEnd = soundFile->frameCount() - 1;
    if (firstLoad)
    {
        params.loopMode = 0;
        params.attack = 0.0f;
        params.decay = 0.0f;
        params.sustain = 0.0f;
        params.release = 100.0f;
    }
    if (soundFile->hasLoop())
    {
        if (firstLoad)
            params.loopMode = 2;
        params.loopStart = soundFile->loopStart();
        params.loopEnd = soundFile->loopEnd();
    }
    else
    {
        params.loopStart = 0;
        params.loopEnd = params.sampleEnd;
    }
    if (soundFile->hasSamplerChunk() && firstLoad)
        params.rootNote = soundFile->unityNote();

    storedFrames = 0;
    crossfadeFrames = 0;
    preloadSource = {};
    if (streamed)
        preload();
    else
        loadWhole();
    loaded = storedFrames > 0;
    if (loaded)
        computeEnvelope();
    return loaded;
}

void SampleZone::loadWhole()
{
    std::lock_guard<std::recursive_mutex> lock(sourceMutex);
    MSoundFile* src = soundFile.get();
    if (src == nullptr || !src->isOpen())
        return;
    src->seek(0);
    const int64_t frames = src->frameCount();
    storedFrames = 0;
    if (!allocate(*this, frames * src->channels()))
    {
        src->close();
        return;
    }
    void* buffer = int16Data ? (void*) data16.data() : (void*) dataFloat.data();
    readInto(*src, buffer, int16Data, 0, frames, true);
    src->close();
    storedFrames = frames;
}

void SampleZone::preload()
{
    std::unique_lock<std::recursive_mutex> lock(sourceMutex);
    MSoundFile* src = soundFile.get();
    if (src == nullptr)
        return;
    src->reopen();
    if (!src->isOpen() || preloadFrames < 1)
        return;

    const int64_t values = (int64_t) preloadFrames * src->channels();
    const size_t held = int16Data ? data16.size() : dataFloat.size();
    if ((int64_t) held != values || storedFrames != preloadFrames)
    {
        // New size: only at load time, before voices can see the zone.
        storedFrames = 0;
        if (!allocate(*this, values))
        {
            src->close();
            return;
        }
        fillingFreshBuffer = true;
        fill(params.sampleStart, int16Data ? (void*) data16.data() : (void*) dataFloat.data());
        fillingFreshBuffer = false;
        storedFrames = preloadFrames;
    }
    else if (parentGroup == nullptr)
    {
        // In no group yet (a zone being loaded, whose stored region differs
        // from its source's): no voice can be reading the preload, so it is
        // refilled where it is, as a fresh buffer would be.
        fillingFreshBuffer = true;
        fill(params.sampleStart, int16Data ? (void*) data16.data() : (void*) dataFloat.data());
        fillingFreshBuffer = false;
    }
    else
    {
        // Voices may be reading the preload: refill a copy, then write it over
        // the buffer in place rather than freeing the one they read, between
        // two audio blocks. This zone's lock is let go meanwhile: a refill
        // round waiting for it would hold up the change's end (callers hold
        // no source lock here: validateRegion lets its own go first).
        std::vector<int16_t> fresh16((size_t) (int16Data ? values : 0), 0);
        std::vector<float> freshFloat((size_t) (int16Data ? 0 : values), 0.0f);
        fill(params.sampleStart, int16Data ? (void*) fresh16.data() : (void*) freshFloat.data());
        auto copy = [&]() noexcept {
            if (int16Data)
                std::copy(fresh16.begin(), fresh16.end(), data16.begin());
            else
                std::copy(freshFloat.begin(), freshFloat.end(), dataFloat.begin());
        };
        lock.unlock();
        owner->changeStructure(copy);
        lock.lock();
    }
    // storedFrames already holds preloadFrames on the in-place path, where
    // voices read it: it is not written again there.
    src->close();
    preloadSource = currentPreloadSource();
    lastUse = platform::millisecondClock();
}

SampleZone::PreloadSource SampleZone::currentPreloadSource() const
{
    return { params.sampleStart, params.loopStart, params.loopEnd, crossfadeFrames,
             params.loopMode, params.crossFade, preloadFrames, int16Data };
}

void SampleZone::validateRegion()
{
    bool refresh = false;
    {
        std::lock_guard<std::recursive_mutex> lock(sourceMutex);
        MSoundFile* src = soundFile.get();
        if (src == nullptr)
            return;

        ZoneParams& p = params;
        clampRegion(p, src->frameCount());

        if (p.crossFade >= 1)
        {
            // The tail holds the frames just before the loop start. When fewer
            // than the crossfade length precede it, the tail stays silent and the
            // loop's end fades towards silence, as the player does with the same
            // instrument: the editor must preview what the player will play.
            const int ch = src->channels();
            const int64_t frames = crossfadeLength();
            crossfadeTail.assign((size_t) (frames * ch), 0.0f);
            crossfadeFrames = frames;
            if (frames > 0 && p.loopStart >= frames)
            {
                src->reopen();
                if (src->isOpen())
                {
                    src->seek(p.loopStart - frames);
                    src->readFloat(crossfadeTail.data(), frames);
                    src->close();
                }
            }
        }

        // Loading validates right after loadSample preloaded: skip the second
        // read when nothing the preload depends on has changed.
        refresh = streamed && !(storedFrames == preloadFrames && preloadSource == currentPreloadSource());
    }
    if (refresh)
        preload();
}

void SampleZone::crossfade(void* buffer, int64_t position, int64_t count)
{
    const int ch = soundFile->channels();
    const float* tail = crossfadeTail.data() + (crossfadeFrames - count) * ch;
    for (int64_t i = 0; i < count; ++i)
    {
        const float c = (float) i / (float) count;
        const int64_t at = (position + i) * ch;
        for (int k = 0; k < ch; ++k)
        {
            const float t = tail[i * ch + k];
            if (int16Data)
            {
                int16_t& v = static_cast<int16_t*>(buffer)[at + k];
                const float mixed = (float) v * (1.0f - c) + t * 32768.0f * c;
                v = (int16_t) std::clamp(mixed, -32768.0f, 32767.0f);
            }
            else
            {
                float& v = static_cast<float*>(buffer)[at + k];
                v = v * (1.0f - c) + t * c;
            }
        }
    }
}

int64_t SampleZone::fill(int64_t a, void* buffer)
{
    std::lock_guard<std::recursive_mutex> lock(sourceMutex);
    MSoundFile* src = soundFile.get();
    if (src == nullptr)
        return a;
    src->reopen();
    if (!src->isOpen())
        return a;

    const int64_t b = preloadFrames;
    const int ch = src->channels();
    // The editor may rewrite the loop while we run: take one consistent copy.
    const int64_t loopStart = params.loopStart;
    const int64_t loopEnd = params.loopEnd;
    const int64_t loopLength = loopEnd - loopStart;
    const int64_t x = std::min<int64_t>(crossfadeLength(), crossfadeFrames);

    int64_t result;
    src->seek(a);
    // A loop end exactly at the end of this window is handled here too, so
    // that the pass ending there is blended like every other.
    if (params.loopMode == 2 && loopLength > 0 && loopStart >= 0 && loopEnd <= a + b)
    {
        // A stream position past the loop end (the loop moved) restarts the loop.
        const int64_t d = std::max<int64_t>(loopEnd - a, 0);
        const int64_t passes = (b - d) / loopLength;
        const int64_t rest = (b - d) % loopLength;
        if (d > 0)
        {
            readInto(*src, buffer, int16Data, 0, d, fillingFreshBuffer);
            if (x > 0)
                crossfade(buffer, std::max<int64_t>(0, d - x), std::min(d, x));
        }
        const int64_t blend = std::min(loopLength, x);
        const size_t frameBytes = (size_t) ch * (int16Data ? sizeof(int16_t) : sizeof(float));
        char* bytes = static_cast<char*>(buffer);
        int64_t at = d;
        int64_t repeatFrom = -1; // first frame of the whole passes written so far
        for (int64_t k = 0; k < passes;)
        {
            if (repeatFrom >= 0)
            {
                // Every whole pass is the same frames with the same blend: copy
                // the passes written so far, doubling them each time, so that a
                // short loop in a long buffer costs a few copies, not one per pass.
                const int64_t copies = std::min((at - repeatFrom) / loopLength, passes - k);
                const int64_t frames = copies * loopLength;
                std::memcpy(bytes + (size_t) at * frameBytes, bytes + (size_t) repeatFrom * frameBytes,
                            (size_t) frames * frameBytes);
                at += frames;
                k += copies;
                continue;
            }
            src->seek(loopStart);
            const bool whole = readInto(*src, buffer, int16Data, at, loopLength, fillingFreshBuffer) == loopLength;
            if (x > 0)
                crossfade(buffer, at + loopLength - blend, blend);
            if (whole)
                repeatFrom = at;
            at += loopLength;
            ++k;
        }
        src->seek(loopStart);
        result = loopStart;
        if (rest > 0)
            result += readInto(*src, buffer, int16Data, at, rest, fillingFreshBuffer);
    }
    else
    {
        result = a + readInto(*src, buffer, int16Data, 0, b, fillingFreshBuffer);
    }

    src->close();
    lastUse = platform::millisecondClock();
    return result;
}
