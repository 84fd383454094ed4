#pragma once

#include "model/SampleBuffer.h"
#include "model/ZoneParams.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class MInstrument;
class MSoundFile;
class SampleGroup;

// One sample of a group: its stored parameters, its audio source and data, and
// the envelope and gain values the voices read.
class SampleZone
{
public:
    explicit SampleZone(MInstrument* instrument);
    ~SampleZone();

    SampleZone(const SampleZone&) = delete;
    SampleZone& operator=(const SampleZone&) = delete;

    ZoneParams params {};

    MInstrument* instrument() const { return owner; }
    SampleGroup* group() const { return parentGroup; }
    void setGroup(SampleGroup* g) { parentGroup = g; }

    // Envelope coefficients and linear gains from this zone's and its group's
    // parameters at the instrument's output rate. Message thread.
    void computeEnvelope();

    // --- Sample data (message or job thread unless noted) ---

    // Creates and opens the source (embedded when file is given) and loads the
    // audio in the instrument's active form. False when nothing could be opened.
    bool loadSample(const std::string& path, FILE* file = nullptr, int64_t offset = 0);
    void loadWhole();
    void preload();
    // Clamps playback and loop points to the source, refreshes crossfade tail and preload.
    void validateRegion();
    // Writes preloadFrames frames starting at file frame `start` into `buffer`
    // (int16 or float by int16Data, interleaved by the source's channel count) and
    // returns the file frame where the next fill continues. Streaming thread too.
    int64_t fill(int64_t start, void* buffer);
    // Frames of crossfade for the current crossFade choice (0 when off).
    int crossfadeLength() const;

    MSoundFile* source() const { return soundFile.get(); }
    const std::string& samplePath() const;

    bool mono = false;
    // The source's format as loaded, for the audio thread: the streaming
    // thread reopens (and so re-parses) the source while voices start.
    int32_t sourceRate = 0;
    int32_t sourceChannels = 0;
    bool streamed = false;
    bool int16Data = true;
    int32_t preloadFrames = 0;
    // Interleaved by the source's channel count: the whole sample (memory mode)
    // or the preload (streaming mode).
    SampleBuffer<int16_t> data16;
    SampleBuffer<float> dataFloat;
    int64_t storedFrames = 0; // frames held in data16/dataFloat
    std::vector<float> crossfadeTail; // kMaxCrossfadeFrames x channels
    int64_t crossfadeFrames = 0;      // frames held in crossfadeTail, ending just before loopStart
    double lastUse = 0.0;
    bool loaded = false;

    // Derived by computeEnvelope; single 32-bit values read by the audio thread.
    float attackCoef = 1.0f;
    float decayCoef = 0.0f;
    float releaseCoef = 0.0f;
    float sustainGain = 1.0f;
    float panLeft = 1.0f;
    float panRight = 1.0f;
    float gainLinear = 1.0f;

    static constexpr int kMaxCrossfadeFrames = 48000;

    // Serialises the source, its file position and the crossfade tail between
    // the loader, the editor and the streaming thread. Never taken by the audio
    // thread. Lock order: structure lock, then a voice's mutex, then this.
    std::recursive_mutex sourceMutex;

private:
    // What the preload was filled from; validateRegion refills only when it changed.
    struct PreloadSource
    {
        int64_t sampleStart = -1, loopStart = -1, loopEnd = -1;
        int64_t tailFrames = -1; // the crossfade tail in use
        int32_t loopMode = -1, crossFade = -1, frames = -1;
        bool int16 = false;
        bool operator==(const PreloadSource&) const = default;
    };
    PreloadSource currentPreloadSource() const;
    PreloadSource preloadSource;
    // Set while a fill writes a freshly allocated buffer: frames a short read
    // leaves out are zeroed rather than left uninitialised.
    bool fillingFreshBuffer = false;

    // Makes `src` this zone's source and reads its data (no structure lock).
    bool takeSource(std::unique_ptr<MSoundFile> src, bool firstLoad);
    // Swaps everything loading a sample sets; inside a structure change.
    void exchangeSampleData(SampleZone& other) noexcept;

    void crossfade(void* buffer, int64_t position, int64_t count);

    MInstrument* owner;
    SampleGroup* parentGroup = nullptr;
    std::unique_ptr<MSoundFile> soundFile;
};
