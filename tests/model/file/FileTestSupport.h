#pragma once

// Helpers shared by the instrument file tests: sample files, a delegate that
// records what the instrument reports, and byte-level comparisons.

#include "model/MInstrument.h"
#include "model/QVEDelegate.h"
#include "support/WavWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace testsupport
{
// A 16-bit WAV file whose frame i holds the value i (and -i on a second channel).
inline void writeRampWav(const std::string& path, int frames, int channels = 1)
{
    WavWriter()
        .format(1, (uint16_t) channels, 44100, 16)
        .data(WavWriter::pcm16(rampFrames(frames, channels)))
        .write(path);
}

// Names the first differing byte, which memcmp alone would not.
inline ::testing::AssertionResult sameBytes(const void* a, const void* b, size_t size)
{
    const auto* x = static_cast<const uint8_t*>(a);
    const auto* y = static_cast<const uint8_t*>(b);
    for (size_t i = 0; i < size; ++i)
        if (x[i] != y[i])
            return ::testing::AssertionFailure()
                << "first difference at byte " << i << ": " << (int) x[i] << " vs " << (int) y[i];
    return ::testing::AssertionSuccess();
}

struct RecordingDelegate : QVEDelegate
{
    struct Call
    {
        float progress;
        std::string group;
        std::string path;
        bool busy;
    };

    MInstrument* instrument = nullptr;
    std::vector<Call> loading, saving;
    std::vector<std::string> located;
    // Answers locateSample; empty leaves the buffer empty.
    std::function<std::string(const std::string&)> answer;
    int abortAtLoad = -1; // index of the loadingSample call that answers false

    bool loadingSample(float progress, const char* group, const char* path) override
    {
        loading.push_back({ progress, group, path, instrument != nullptr && instrument->busy.load() });
        return (int) loading.size() - 1 != abortAtLoad;
    }
    void savingSample(float progress, const char* group, const char* path) override
    {
        saving.push_back({ progress, group, path, instrument != nullptr && instrument->busy.load() });
    }
    void groupSelectionChanged() override {}
    void locateSample(const char* path, char* replacement) override
    {
        located.push_back(path);
        if (answer)
        {
            const std::string a = answer(path);
            std::strncpy(replacement, a.c_str(), QVEDelegate::kLocateBufferSize - 1);
        }
    }
    void parametersChanged() override {}
};

// Adds a zone for the sample at `path` to `group`; fails the test when it does not load.
inline SampleZone* addSample(MInstrument& instrument, SampleGroup* group, const std::string& path)
{
    auto zone = instrument.createZone(path, 0, 127, 0, 127, 60);
    EXPECT_NE(zone, nullptr) << path;
    if (zone == nullptr)
        return nullptr;
    SampleZone* added = zone.get();
    group->addZone(std::move(zone));
    return added;
}
} // namespace testsupport
