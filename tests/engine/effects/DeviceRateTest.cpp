// Effects at the device's rate: the cabinet, the delay, the LFO and the filter
// measure the same in seconds and hertz at 44.1, 48 and 96 kHz, prepared by the
// rate change alone (no parameter change afterwards).

#include "SignalAnalysis.h"
#include "engine/EffectChain.h"
#include "engine/BiquadFilter.h"
#include "model/InstrumentParams.h"
#include "model/MInstrument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

namespace
{
constexpr double kRates[] = { 44100.0, 48000.0, 96000.0 };

InstrumentParams effectsOff()
{
    InstrumentParams p;
    std::memset(&p, 0, sizeof p);
    return p;
}

// The chain's answer to a unit impulse on the left channel.
std::vector<float> leftImpulseResponse(EffectChain& chain, size_t length)
{
    std::vector<float> out(length);
    for (size_t i = 0; i < length; ++i)
    {
        float left = i == 0 ? 1.0f : 0.0f, right = 0.0f;
        chain.processSample(left, right);
        out[i] = left;
    }
    return out;
}

// Level in decibels of the impulse response's transfer function at `hz`.
double responseDb(const std::vector<float>& h, double hz, double rate)
{
    std::complex<double> sum;
    for (size_t n = 0; n < h.size(); ++n)
        sum += (double) h[n] * std::polar(1.0, -2.0 * std::numbers::pi * hz * (double) n / rate);
    return effecttest::decibels(std::abs(sum));
}
} // namespace

TEST(DeviceRate, CabinetMeasuresTheSameAtEveryRate)
{
    // Third-octave points over the cabinet's range.
    std::vector<double> points;
    for (double hz = 80.0; hz < 12000.0; hz *= std::pow(2.0, 1.0 / 3.0))
        points.push_back(hz);

    std::vector<double> reference;
    double loudest = -1e9;
    for (double rate : kRates)
    {
        SCOPED_TRACE(rate);
        auto chain = std::make_unique<EffectChain>();
        chain->setSampleRate(96000.0); // from another rate, as a device change does
        chain->setSampleRate(rate);
        InstrumentParams p = effectsOff();
        p.cabOn = 1;
        chain->updateParameters(p);
        const std::vector<float> h = leftImpulseResponse(*chain, (size_t) (0.2 * rate));
        std::vector<double> measured;
        for (double hz : points)
            measured.push_back(responseDb(h, hz, rate));
        if (reference.empty())
        {
            reference = measured;
            for (double db : reference)
                loudest = std::max(loudest, db);
            continue;
        }
        for (size_t i = 0; i < points.size(); ++i)
        {
            if (reference[i] < loudest - 40.0)
                continue; // far below the response's body: rounding, not tone
            EXPECT_NEAR(measured[i], reference[i], 0.5) << points[i] << " Hz";
        }
    }
}

TEST(DeviceRate, DelayEchoKeepsItsTimeWhenTheRateChanges)
{
    for (double rate : kRates)
    {
        SCOPED_TRACE(rate);
        auto chain = std::make_unique<EffectChain>();
        chain->setSampleRate(44100.0);
        InstrumentParams p = effectsOff();
        p.delayOn = 1;
        p.delayTime = 0.1f;
        p.delayFeedback = 0.0f;
        p.delayMix = 1.0f;
        chain->updateParameters(p);
        chain->setSampleRate(rate); // no parameter change after it
        // Let the mix ramp settle (10 ms), then the impulse.
        for (int i = 0; i < 2000; ++i)
        {
            float left = 0.0f, right = 0.0f;
            chain->processSample(left, right);
        }
        const std::vector<float> out = leftImpulseResponse(*chain, (size_t) (0.15 * rate));
        const size_t expected = (size_t) std::lround(0.1 * rate);
        const size_t peak = effecttest::peakIndex(out, 0, out.size());
        EXPECT_LE(std::abs((long) peak - (long) expected), 2L);
    }
}

TEST(DeviceRate, LfoPeriodAndFilterCutoffFollowTheRateChangeAtOnce)
{
    std::vector<double> reference;
    for (double rate : kRates)
    {
        SCOPED_TRACE(rate);
        auto instrument = std::make_unique<MInstrument>();
        instrument->params.lfoRate = 3.0f;
        instrument->params.filterType = 1;      // low-pass
        instrument->params.filterCutoff = 0.049f; // about 1 kHz
        instrument->setSampleRate(44100.0);
        instrument->applyParameters();
        instrument->setSampleRate(rate);

        // 3 Hz: one period of 2^32 phase steps lasts rate / 3 samples.
        const double period = 4294967296.0 / instrument->lfo.getPhaseIncrement();
        EXPECT_NEAR(period, rate / 3.0, 1.0);

        // The filter's levels at its cutoff and an octave above, as at 44.1 kHz.
        const double cutoff = BiquadFilter::cutoffHz(0.049f);
        std::vector<double> levels;
        for (double hz : { cutoff, 2.0 * cutoff })
        {
            const size_t n = (size_t) rate / 2;
            std::vector<float> tone = effecttest::sine(hz, rate, n);
            for (float& v : tone)
            {
                float right = 0.0f;
                instrument->filter.process(v, right);
            }
            levels.push_back(effecttest::decibels(effecttest::amplitudeAt(tone, n / 2, n / 2, hz, rate)));
        }
        if (reference.empty())
        {
            reference = levels;
            EXPECT_LT(reference[1], -8.0) << "an octave above the cutoff is well down";
            continue;
        }
        for (size_t i = 0; i < levels.size(); ++i)
            EXPECT_NEAR(levels[i], reference[i], 0.3) << i;
    }
}
