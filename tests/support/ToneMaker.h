#pragma once

// Recorded-note stand-ins for pitch tests and benchmarks: a tone with a short
// attack and a slow decay, optional harmonics and white noise, as float frames
// or a 16-bit WAV file. Header-only so that any test program can use it.

#include "WavWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace testsupport
{
struct Tone
{
    double frequency = 440.0;
    double sampleRate = 44100.0;
    double seconds = 1.5;
    // Amplitudes of partials 1, 2, 3...; {1} is a sine. Partials at or above
    // half the sample rate are left out.
    std::vector<double> partials { 1.0 };
    double noise = 0.0; // white noise level relative to the tone's peak
    uint32_t seed = 1;

    std::vector<float> frames() const
    {
        const int n = (int) (seconds * sampleRate);
        std::vector<float> out((size_t) n);
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> phase(0.0, 2.0 * std::numbers::pi);
        std::normal_distribution<double> white(0.0, 1.0);
        std::vector<double> phases;
        for (size_t k = 0; k < partials.size(); ++k)
            phases.push_back(phase(random));
        double total = 0.0;
        for (double a : partials)
            total += std::abs(a);
        for (int i = 0; i < n; ++i)
        {
            const double t = i / sampleRate;
            const double envelope = std::min(1.0, t / 0.005) * std::exp(-t * 1.2);
            double v = 0.0;
            for (size_t k = 0; k < partials.size(); ++k)
                if (frequency * (double) (k + 1) < sampleRate / 2)
                    v += partials[k] * std::sin(2.0 * std::numbers::pi * frequency * (double) (k + 1) * t + phases[k]);
            out[(size_t) i] = (float) (0.5 * (envelope * v / total + noise * white(random) * 0.3));
        }
        return out;
    }

    void write(const std::string& path) const
    {
        std::vector<int16_t> pcm;
        for (float f : frames())
            pcm.push_back((int16_t) std::lround(std::clamp(f, -1.0f, 1.0f) * 32767.0f));
        WavWriter().format(1, 1, (uint32_t) sampleRate, 16).data(WavWriter::pcm16(pcm)).write(path);
    }
};

inline std::vector<float> whiteNoise(int frames, uint32_t seed = 7)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> white(0.0, 0.2);
    std::vector<float> out((size_t) frames);
    for (float& f : out)
        f = (float) white(random);
    return out;
}
} // namespace testsupport
