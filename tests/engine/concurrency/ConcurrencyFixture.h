#pragma once

// Threads that use one instrument the way the editor does: an audio thread in
// processBlock, a MIDI thread in addEvent, the process's streaming thread
// refilling disk-streaming voices, and the calling (message or job) thread
// editing. Every test runs for a bounded time; ThreadSanitizer builds run the
// same tests to find races (tsan.supp lists the record fields that are written
// plainly by design).

#include "engine/MDSVoice.h"
#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"
#include "support/TestSupport.h"
#include "support/WavWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace concurrencytest
{
using Clock = std::chrono::steady_clock;

// A record field changed the way the property sheets change it: one plain
// store that the audio and streaming threads may be reading at that moment.
// tsan.supp names this function.
template <class T, class V>
[[gnu::noinline]] void writeRecordField(T& field, V value)
{
    field = (T) value;
}

// How long each scenario keeps its threads busy.
constexpr auto kRunTime = std::chrono::milliseconds(400);

// Sample files long enough that notes outlive several refills of small stream buffers.
class SampleFolder
{
public:
    SampleFolder()
    {
        using testsupport::WavWriter;
        std::vector<int16_t> mono, stereo;
        for (int i = 0; i < 30000; ++i)
        {
            const auto v = (int16_t) std::lround(9000.0 * std::sin(i * 0.031));
            mono.push_back(v);
            stereo.push_back(v);
            stereo.push_back((int16_t) -v);
        }
        WavWriter().format(1, 1, 44100, 16).sampler(60, { { 5000, 25000 } }).data(WavWriter::pcm16(mono)).write(mono16());
        WavWriter().format(1, 2, 48000, 16).data(WavWriter::pcm16(stereo)).write(stereo16());
    }
    std::string mono16() const { return dir.file("mono.wav"); }
    std::string stereo16() const { return dir.file("stereo.wav"); }
    std::string file(const std::string& name) const { return dir.file(name); }

private:
    testsupport::TempDir dir;
};

// A streaming instrument with small buffers (frequent refills), every tone
// stage on, and two groups of zones loaded from disk. Optionally from memory,
// and with float sample data instead of 16-bit.
inline std::unique_ptr<MInstrument> makeStreamingInstrument(const SampleFolder& samples, bool streaming = true,
                                                            bool int16 = true)
{
    auto inst = std::make_unique<MInstrument>();
    // The streaming thread already serves the new instrument.
    InstrumentParams& p = inst->params;
    for (int32_t* field : { &p.dfd, &p.activeDfd, &p.precision, &p.activePrecision, &p.distortionOn, &p.delayOn,
                            &p.chorusOn, &p.reverbOn, &p.filterType })
        writeRecordField(*field, 1);
    for (int32_t* field : { &p.dfd, &p.activeDfd })
        writeRecordField(*field, streaming ? 1 : 0);
    for (int32_t* field : { &p.precision, &p.activePrecision })
        writeRecordField(*field, int16 ? 1 : 0);
    writeRecordField(p.bufferSize, 1024);
    writeRecordField(p.activeBufferSize, 1024);
    writeRecordField(p.maxVoice, 12);
    writeRecordField(p.activeMaxVoice, 12);
    writeRecordField(p.filterCutoff, 0.7f);
    writeRecordField(p.lfoDepth, 0.2f);
    inst->rebuildVoices();
    inst->applyParameters();
    SampleGroup* first = inst->groupAt(0);
    SampleGroup* second = inst->createGroup("second");
    second->params.overlap = 1;
    inst->selectGroup(second);
    for (int k = 0; k < 4; ++k)
    {
        const bool mono = k % 2 == 0;
        auto zone = inst->createZone(mono ? samples.mono16() : samples.stereo16(), k * 32, k * 32 + 31, 0, 127,
                                     k * 32 + 16);
        EXPECT_NE(zone, nullptr);
        zone->params.loopMode = mono ? 2 : 0;
        zone->params.release = 15.0f;
        zone->validateRegion();
        (k < 2 ? first : second)->addZone(std::move(zone));
    }
    return inst;
}

// Runs the audio thread (processBlock in 256-sample blocks, as fast as it
// can, or with `irregularBlocks` at uneven intervals: often one right after
// another, sometimes after a pause of up to a few periods; `afterBlock` runs
// on it after each block) and a MIDI thread (notes, controllers, pitch bend through addEvent)
// while `edit` runs on the calling thread, again and again until it returns
// false or the run is over (the run time, and on a loaded machine longer until
// the threads, and `edit` at least `minimumEdits` times, have done some work);
// what the threads did goes into `result`.
struct RunResult
{
    std::atomic<long> blocks { 0 };
    long nonFinite = 0;  // blocks with a sample that is not finite
    std::atomic<long> midiEvents { 0 };
    int mostActiveVoices = 0;
};

inline void runAlongside(RunResult& result, MInstrument& inst, const std::function<bool(std::mt19937&)>& edit,
                         std::chrono::milliseconds runTime = kRunTime, bool irregularBlocks = false,
                         const std::function<void()>& afterBlock = {}, int minimumEdits = 0)
{
    std::atomic<bool> stop { false };
    std::thread audio([&] {
        std::vector<float> l(256), r(256);
        float* outs[2] = { l.data(), r.data() };
        std::mt19937 pauses(3);
        while (!stop.load(std::memory_order_relaxed))
        {
            if (irregularBlocks)
            {
                const unsigned kind = pauses() % 10;
                if (kind >= 4 && kind < 8)
                    std::this_thread::sleep_for(std::chrono::microseconds(200 + pauses() % 2000));
                else if (kind >= 8)
                    std::this_thread::sleep_for(std::chrono::microseconds(5000 + pauses() % 15000));
            }
            inst.processBlock(outs, 2, 256);
            ++result.blocks;
            // Looked at as a block would: no change is made meanwhile.
            if (inst.structureLock.beginBlock(0.0))
            {
                int active = 0;
                for (int i = 0; i < inst.voiceCount(); ++i)
                    active += inst.voiceAt(i)->isActive() ? 1 : 0;
                result.mostActiveVoices = std::max(result.mostActiveVoices, active);
                if (afterBlock)
                    afterBlock();
                inst.structureLock.endBlock();
            }
            for (int i = 0; i < 256; ++i)
                if (!std::isfinite(l[(size_t) i]) || !std::isfinite(r[(size_t) i]))
                {
                    ++result.nonFinite;
                    break;
                }
        }
    });
    std::thread midi([&] {
        std::mt19937 rng(7);
        while (!stop.load(std::memory_order_relaxed))
        {
            const int note = (int) (rng() % 128);
            switch (rng() % 6)
            {
                case 0: case 1: inst.addEvent(0x90, 0, note, 1 + (int) (rng() % 127)); break;
                case 2: inst.addEvent(0x80, 0, note, 0); break;
                case 3: inst.addEvent(0xB0, 0, (int) (rng() % 2) != 0 ? 64 : 1, (int) (rng() % 128)); break;
                case 4: inst.addEvent(0xE0, 0, (int) (rng() % 128), (int) (rng() % 128)); break;
                default: inst.addEvent(0xB0, 0, 123, 0); break;
            }
            ++result.midiEvents;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::mt19937 rng(11);
    const auto start = Clock::now();
    int edits = 0;
    const auto busyEnough = [&] {
        return result.blocks.load() >= 20 && result.midiEvents.load() >= 20 && edits >= minimumEdits;
    };
    while (edit(rng))
    {
        ++edits;
        const auto elapsed = Clock::now() - start;
        if ((elapsed >= runTime && busyEnough()) || elapsed >= 10 * runTime)
            break;
    }
    stop = true;
    midi.join();
    audio.join();
}

inline int zoneCount(const MInstrument& inst)
{
    int zones = 0;
    for (int g = 0; g < inst.groupCount(); ++g)
        zones += inst.groupAt(g)->zoneCount();
    return zones;
}
} // namespace concurrencytest
