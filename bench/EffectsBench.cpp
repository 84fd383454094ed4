// Cost of the effects per output sample at 44.1 kHz. x_realtime is seconds of
// audio processed per second of CPU (20 means 5 % of one core).

#include "engine/DspTables.h"
#include "engine/EffectChain.h"
#include "engine/convolution/ImprovConv.h"
#include "model/InstrumentParams.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
// Sample rate given to the chain, and used to turn a block length into seconds of audio.
constexpr double kRate = 44100.0;
// 4410 / 44100 = 0.1 s of stereo audio per benchmark iteration.
constexpr size_t kBlock = 4410; // 0.1 s per iteration

std::vector<float> noise(unsigned seed)
{
    // A fixed seed makes every run feed the same samples, so results compare across runs; runChain
    // uses seeds 1 and 2 so the two channels differ.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-0.3f, 0.3f);
    std::vector<float> v(kBlock);
    for (auto& x : v)
        x = dist(rng);
    return v;
}

InstrumentParams paramsWith(uint32_t effects)
{
    InstrumentParams p;
    // Zeroing first leaves every field not set below at zero.
    std::memset(&p, 0, sizeof(p));
    p.drive = 1.0f;
    p.distortionGain = 0.7f;
    p.distortionMix = 0.5f;
    p.delayTime = 0.25f;
    p.delayFeedback = 0.4f;
    p.delayMix = 0.5f;
    p.chorusFrequency = 0.5f;
    p.chorusModDepth = 0.5f;
    p.chorusMix = 0.5f;
    p.reverbSize = 0.6f;
    p.reverbDamping = 1.0f;
    p.reverbWidth = 0.7f;
    p.reverbMix = 0.5f;
    // Each flag tests its own bit of the mask: Distortion | Reverb turns on only distortionOn and
    // reverbOn.
    p.distortionOn = (effects & EffectChain::Distortion) != 0;
    p.cabOn = (effects & EffectChain::Cabinet) != 0;
    p.delayOn = (effects & EffectChain::Delay) != 0;
    p.chorusOn = (effects & EffectChain::Chorus) != 0;
    p.reverbOn = (effects & EffectChain::Reverb) != 0;
    return p;
}

void runChain(benchmark::State& state, uint32_t effects)
{
    // The chain is set up once, outside the timed loop, so only processSample is measured.
    EffectChain chain;
    chain.setSampleRate(kRate);
    InstrumentParams p = paramsWith(effects);
    chain.updateParameters(p);
    const std::vector<float> left = noise(1), right = noise(2);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kBlock; ++i)
        {
            // Working on copies leaves left and right as they are, so every iteration feeds the
            // same input.
            float l = left[i], r = right[i];
            chain.processSample(l, r);
            // Keeps the compiler from dropping the processing whose outputs are otherwise unused.
            benchmark::DoNotOptimize(l);
            benchmark::DoNotOptimize(r);
        }
    }
    // One item per stereo sample, so items_per_second is samples per second.
    state.SetItemsProcessed((int64_t) state.iterations() * (int64_t) kBlock);
    // The value is 0.1 s per iteration, and kIsIterationInvariantRate multiplies it by the
    // iteration count and divides by the elapsed time: 1000 iterations in 5 s give 100 s / 5 s =
    // 20.
    state.counters["x_realtime"] = benchmark::Counter((double) kBlock / kRate,
                                                      benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Distortion(benchmark::State& state) { runChain(state, EffectChain::Distortion); }
void BM_Cabinet(benchmark::State& state) { runChain(state, EffectChain::Cabinet); }
void BM_Delay(benchmark::State& state) { runChain(state, EffectChain::Delay); }
void BM_Chorus(benchmark::State& state) { runChain(state, EffectChain::Chorus); }
void BM_Reverb(benchmark::State& state) { runChain(state, EffectChain::Reverb); }
void BM_WholeChain(benchmark::State& state)
{
    runChain(state, EffectChain::Distortion | EffectChain::Cabinet | EffectChain::Delay
                        | EffectChain::Chorus | EffectChain::Reverb);
}
// An empty mask turns every effect off: the cost of the chain with nothing enabled.
void BM_ChainAllOff(benchmark::State& state) { runChain(state, 0); }

// One channel of the cabinet convolution, one sample per call.
void BM_CabinetConvolutionOneChannel(benchmark::State& state)
{
    fftconvolver::ImprovConv conv;
    conv.init(128, 4096, kCabinetImpulse, kCabinetImpulseSize);
    const std::vector<float> input = noise(3);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kBlock; ++i)
        {
            float x = input[i];
            // The same variable is input and output, one sample per call.
            conv.process(&x, &x, 1);
            benchmark::DoNotOptimize(x);
        }
    }
    state.SetItemsProcessed((int64_t) state.iterations() * (int64_t) kBlock);
    state.counters["x_realtime"] = benchmark::Counter((double) kBlock / kRate,
                                                      benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK(BM_Distortion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Cabinet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Delay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Chorus)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reverb)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeChain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChainAllOff)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CabinetConvolutionOneChannel)->Unit(benchmark::kMicrosecond);
