// Cost of the voices: one processBlock of 512 samples with N sounding voices,
// reported per voice and output sample. Effects, filter and limiter are off,
// so the block's fixed per-sample work is small against the voices.

#include "engine/MVoice.h"
#include "engine/MVoiceKernels.h"
#include "engine/VoiceRunKernel.h"
#include "model/MInstrument.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace
{
constexpr int kBlock = 512;
constexpr int kFrames = 200000;

// A long stereo 16-bit sample with a loop, written once per run.
const std::string& samplePath()
{
    static const std::string path = []
    {
        const auto p = std::filesystem::temp_directory_path() / "orvel-voice-bench.wav";
        std::vector<int16_t> v;
        v.reserve((size_t) kFrames * 2);
        for (int i = 0; i < kFrames; ++i)
        {
            v.push_back((int16_t) (12000.0 * std::sin(i * 0.0314)));
            v.push_back((int16_t) (12000.0 * std::sin(i * 0.0271)));
        }
        std::ofstream out(p, std::ios::binary);
        auto put32 = [&](uint32_t x) { out.write(reinterpret_cast<const char*>(&x), 4); };
        auto put16 = [&](uint16_t x) { out.write(reinterpret_cast<const char*>(&x), 2); };
        const uint32_t dataBytes = (uint32_t) (v.size() * 2);
        out.write("RIFF", 4);
        put32(36 + dataBytes);
        out.write("WAVEfmt ", 8);
        put32(16);
        put16(1);
        put16(2);
        put32(44100);
        put32(44100 * 4);
        put16(4);
        put16(16);
        out.write("data", 4);
        put32(dataBytes);
        out.write(reinterpret_cast<const char*>(v.data()), dataBytes);
        return p.string();
    }();
    return path;
}

// range(0): voices; range(1): quality 0..2; range(2): 1 = disk streaming.
void BM_Voices(benchmark::State& state)
{
    const int voices = (int) state.range(0);
    MInstrument inst;
    inst.params.activeMaxVoice = voices;
    inst.params.activeDfd = (int) state.range(2);
    inst.params.activeBufferSize = 44100;
    inst.params.resample = (int) state.range(1);
    inst.params.outputLimiting = 0;
    inst.params.lfoDepth = 0.0f;
    inst.rebuildVoices();
    inst.applyParameters();
    auto zone = inst.createZone(samplePath(), 0, 127, 0, 127, 60);
    if (zone == nullptr)
    {
        state.SkipWithError("sample could not be loaded");
        return;
    }
    zone->params.loopMode = 2;
    zone->params.loopStart = 1000;
    zone->params.loopEnd = kFrames - 1000;
    zone->params.release = 100.0f;
    zone->validateRegion();
    inst.groupAt(0)->addZone(std::move(zone));
    // Keys around the root: fractional increments, as in play.
    for (int i = 0; i < voices; ++i)
        inst.addEventAt(0x90, 0, 48 + (i * 7) % 25, 100, 0);

    std::vector<float> left(kBlock), right(kBlock);
    float* outs[2] = { left.data(), right.data() };
    inst.processBlock(outs, 2, kBlock);
    int sounding = 0;
    for (int i = 0; i < inst.voiceCount(); ++i)
        sounding += inst.voiceAt(i)->isActive() ? 1 : 0;
    if (sounding != voices)
    {
        state.SkipWithError("not every voice sounds");
        return;
    }
    for (auto _ : state)
    {
        inst.processBlock(outs, 2, kBlock);
        benchmark::DoNotOptimize(left.data());
    }
    state.counters["ns_per_voice_sample"] = benchmark::Counter(
        (double) kBlock * voices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
        benchmark::Counter::kIs1000);
    state.counters["x_realtime"] = benchmark::Counter(
        (double) kBlock / 44100.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Voices)
    ->ArgNames({ "voices", "quality", "streaming" })
    ->ArgsProduct({ { 1, 32, 256 }, { 0, 1, 2 }, { 0, 1 } })
    ->Unit(benchmark::kMicrosecond);

// The same on the baseline (SSE2) kernels, where the processor would pick AVX2.
void BM_VoicesBaselineKernels(benchmark::State& state)
{
    voicerun::forcePath(voicerun::Path::sse2);
    BM_Voices(state);
    voicerun::forcePath(voicerun::Path::automatic);
}
BENCHMARK(BM_VoicesBaselineKernels)
    ->ArgNames({ "voices", "quality", "streaming" })
    ->ArgsProduct({ { 256 }, { 0, 1, 2 }, { 0, 1 } })
    ->Unit(benchmark::kMicrosecond);

// The floor to compare with: a plain loop of the "High" kernel over the same
// kind of data (stereo int16, fractional step, envelope and gain multiply).
void BM_PlainHighKernelLoop(benchmark::State& state)
{
    std::vector<int16_t> data((size_t) kFrames * 2);
    for (int i = 0; i < kFrames * 2; ++i)
        data[(size_t) i] = (int16_t) (12000.0 * std::sin(i * 0.0157));
    double position = 1.0;
    const double step = 1.0594630943592953;
    float envelope = 0.5f;
    std::vector<float> left(kBlock), right(kBlock);
    for (auto _ : state)
    {
        for (int s = 0; s < kBlock; ++s)
        {
            const int64_t i = (int64_t) position;
            const float f = (float) (position - (double) i);
            const int16_t* p = data.data() + (i - 1) * 2;
            constexpr float k = 1.0f / 32768.0f;
            left[(size_t) s] += voicekernel::optimal(f, p[0] * k, p[2] * k, p[4] * k, p[6] * k) * envelope * 0.8f;
            right[(size_t) s] += voicekernel::optimal(f, p[1] * k, p[3] * k, p[5] * k, p[7] * k) * envelope * 0.8f;
            envelope += (0.7f - envelope) * 0.0001f;
            position += step;
            if (position >= kFrames - 4)
                position = 1.0;
        }
        benchmark::DoNotOptimize(left.data());
    }
    state.counters["ns_per_voice_sample"] = benchmark::Counter(
        (double) kBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
        benchmark::Counter::kIs1000);
}
BENCHMARK(BM_PlainHighKernelLoop)->Unit(benchmark::kMicrosecond);
} // namespace
