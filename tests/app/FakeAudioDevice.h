/*
 * Provides an output-only juce::AudioIODevice and a device type for it. The type lists one output
 * device, "Fake Out", and creates it at 48000 Hz with 256-sample blocks and two outputs. open()
 * records the requested output channels and rate. start() tells the callback it is about to start
 * and then stores it. Nothing is rendered until the test calls pull(), which runs one callback on
 * zeroed buffers for the active channels. stop() detaches the callback before notifying it, so
 * isPlaying() already returns false during audioDeviceStopped.
 */
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <utility>
#include <vector>

namespace apptest
{
// An output-only device that renders only when the test pulls a block, as a
// device thread would.
class FakeAudioDevice : public juce::AudioIODevice
{
public:
    FakeAudioDevice(double rate, int blockSize, int outputs)
        : juce::AudioIODevice("Fake Out", "Fake"), sampleRate(rate), block(blockSize), outputCount(outputs)
    {
    }

    juce::StringArray getOutputChannelNames() override
    {
        juce::StringArray names;
        for (int i = 0; i < outputCount; ++i)
            names.add("Out " + juce::String(i + 1));
        return names;
    }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { block }; }
    int getDefaultBufferSize() override { return block; }

    // Inputs and the requested buffer size are ignored, because the block size is fixed by the
    // constructor. A rate of zero or less keeps the previous one, and the empty string returned
    // means the open succeeded.
    juce::String open(const juce::BigInteger&, const juce::BigInteger& outputs, double rate, int) override
    {
        active = outputs;
        if (rate > 0)
            sampleRate = rate;
        opened = true;
        return {};
    }
    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    void start(juce::AudioIODeviceCallback* cb) override
    {
        // The callback is stored only after it has been told to start, so a stored callback has
        // always been prepared before pull() reaches it.
        if (cb != nullptr)
            cb->audioDeviceAboutToStart(this);
        callback = cb;
    }
    void stop() override
    {
        // std::exchange clears the member first, so a second stop() does nothing and isPlaying()
        // is false while audioDeviceStopped runs.
        if (auto* cb = std::exchange(callback, nullptr))
            cb->audioDeviceStopped();
    }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return block; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return active; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    // One block of every active output channel, through the started callback.
    std::vector<std::vector<float>> pull()
    {
        // One vector is made per set bit in active, each holding block zeros; with two outputs
        // active and a block of 256, that is 2 by 256. Before any open(), active is empty and no
        // channels are passed.
        std::vector<std::vector<float>> out((size_t) active.countNumberOfSetBits(),
                                            std::vector<float>((size_t) block, 0.0f));
        std::vector<float*> pointers;
        for (auto& channel : out)
            pointers.push_back(channel.data());
        if (callback != nullptr)
            callback->audioDeviceIOCallbackWithContext(nullptr, 0, pointers.data(), (int) pointers.size(), block, {});
        return out;
    }

private:
    double sampleRate;
    int block;
    int outputCount;
    // Holds the output channel bits from the last open(); pull() uses only the count of set bits.
    juce::BigInteger active;
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

class FakeAudioDeviceType : public juce::AudioIODeviceType
{
public:
    FakeAudioDeviceType() : juce::AudioIODeviceType("Fake") {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool wantInputNames) const override
    {
        // Only outputs are listed; asking for an input index gives -1, the usual "not found"
        // value.
        return wantInputNames ? juce::StringArray() : juce::StringArray("Fake Out");
    }
    int getDefaultDeviceIndex(bool) const override { return 0; }
    int getIndexOfDevice(juce::AudioIODevice*, bool asInput) const override { return asInput ? -1 : 0; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& outputName, const juce::String&) override
    {
        // Any other output name yields null.
        return outputName == "Fake Out" ? new FakeAudioDevice(48000.0, 256, 2) : nullptr;
    }
};
} // namespace apptest
