/*
 * Builds small instruments entirely in memory so playback tests can drive them without sample
 * files. makeInstrument sets both the active and the stored copy of each engine parameter and then
 * rebuilds the voices. addZone turns a ZoneSetup into a zone with generated 16-bit or float frames
 * and hands it to a group. render and processBlock then play whatever events the test queued, and
 * activeVoices and playingZones read the resulting voice state back.
 */
#pragma once

// Small instruments built in memory for playback tests: zones whose frames
// are generated in the test, events through addEvent/addEventAt and blocks
// through processBlock.

#include "engine/MVoice.h"
#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace playbacktest
{
// A test clock the instrument reads instead of the system clock.
struct ManualClock
{
    double ms = 1000.0;
    // Static, so the instrument can hold it as a plain function pointer with the clock object
    // passed back as its context.
    static double read(void* self) { return static_cast<ManualClock*>(self)->ms; }
};

struct Rendered
{
    std::vector<float> left, right;
};

// A memory-mode instrument (16-bit) with its first group cleared of zones.
inline std::unique_ptr<MInstrument> makeInstrument(int voices = 8, bool streaming = false, int bufferFrames = 44100)
{
    auto inst = std::make_unique<MInstrument>();
    // Both copies are set, so the rebuilt voices use these values at once rather than waiting for
    // the stored settings to be applied.
    inst->params.activeDfd = inst->params.dfd = streaming ? 1 : 0;
    inst->params.activeMaxVoice = inst->params.maxVoice = voices;
    inst->params.activeBufferSize = inst->params.bufferSize = bufferFrames;
    inst->params.outputLimiting = 0;
    inst->rebuildVoices();
    return inst;
}

// One zone with frames value(i) (mono) or value(i), -value(i) (stereo), 16-bit.
struct ZoneSetup
{
    int keyLow = 0, keyHigh = 127, velLow = 0, velHigh = 127, root = 60;
    int frames = 1000;
    bool stereo = false;
    int loopMode = 0;
    // A negative loopEnd means the loop ends at the last frame; addZone resolves it to sampleEnd.
    int64_t loopStart = 0, loopEnd = -1;
    float release = 0.0f;
    int chokeCluster = 0;
    bool floatData = false;
    // Each frame is 0.5 by default, which becomes 16384 after the 16-bit rounding in addZone.
    std::function<float(int)> value = [](int) { return 0.5f; };
};

inline SampleZone* addZone(MInstrument& inst, SampleGroup& group, const ZoneSetup& setup)
{
    auto z = std::make_unique<SampleZone>(&inst);
    ZoneParams& p = z->params;
    p.rootNote = setup.root;
    p.keyLow = setup.keyLow;
    p.keyHigh = setup.keyHigh;
    p.velLow = setup.velLow;
    p.velHigh = setup.velHigh;
    p.loopMode = setup.loopMode;
    p.sampleStart = 0;
    p.sampleEnd = setup.frames - 1;
    p.loopStart = setup.loopStart;
    // With frames 1000 and loopEnd -1, both sampleEnd and loopEnd become 999.
    p.loopEnd = setup.loopEnd < 0 ? p.sampleEnd : setup.loopEnd;
    p.release = setup.release;
    p.chokeCluster = setup.chokeCluster;
    const int channels = setup.stereo ? 2 : 1;
    z->mono = !setup.stereo;
    z->int16Data = !setup.floatData;
    z->storedFrames = setup.frames;
    const size_t values = (size_t) setup.frames * channels;
    if (setup.floatData)
        z->dataFloat.resize(values);
    else
        z->data16.resize(values);
    for (int i = 0; i < setup.frames; ++i)
    {
        for (int c = 0; c < channels; ++c)
        {
            // A stereo zone stores each frame as left value(i) and right -value(i), interleaved,
            // so the two channels can be told apart in the output.
            const float v = c == 0 ? setup.value(i) : -setup.value(i);
            const size_t at = (size_t) i * channels + c;
            if (setup.floatData)
                z->dataFloat[at] = v;
            else
                z->data16[at] = (int16_t) std::lround(v * 32767.0f);
        }
    }
    // The group takes ownership, so the returned pointer stays valid only while the zone remains
    // in that group.
    SampleZone* raw = z.get();
    group.addZone(std::move(z));
    return raw;
}

inline Rendered render(MInstrument& inst, int samples, int block = 64)
{
    Rendered out;
    out.left.resize((size_t) samples);
    out.right.resize((size_t) samples);
    for (int done = 0; done < samples; done += block)
    {
        // The last block may be shorter: 200 samples in blocks of 64 are played as 64, 64, 64 and
        // 8.
        const int n = std::min(block, samples - done);
        // Each block writes straight into the result vectors at its offset, so the caller gets one
        // continuous buffer.
        float* channels[2] = { out.left.data() + done, out.right.data() + done };
        inst.processBlock(channels, 2, n);
    }
    return out;
}

inline int activeVoices(const MInstrument& inst)
{
    int n = 0;
    for (int i = 0; i < inst.voiceCount(); ++i)
        n += inst.voiceAt(i)->isActive() ? 1 : 0;
    return n;
}

// The zones of the active voices, in voice order.
inline std::vector<const SampleZone*> playingZones(const MInstrument& inst)
{
    std::vector<const SampleZone*> zones;
    for (int i = 0; i < inst.voiceCount(); ++i)
        if (inst.voiceAt(i)->isActive())
            zones.push_back(inst.voiceAt(i)->zone());
    return zones;
}
} // namespace playbacktest
