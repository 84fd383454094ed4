#pragma once

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace livetest
{
// A JACK client that listens to the editor's two output ports as the sound
// card would and judges every block as it arrives (an hour of audio is not
// kept): silent blocks while a note is known to be held, non-finite samples,
// the peak; and the xruns the server reports, with the time of each.
class PortRecorder
{
public:
    // Below this peak a block counts as silence (about -100 dB).
    static constexpr float kSilence = 1.0e-5f;
    static constexpr int kKeptTimes = 1 << 16; // an hour of xruns on a loaded machine

    PortRecorder();
    ~PortRecorder();
    PortRecorder(const PortRecorder&) = delete;
    PortRecorder& operator=(const PortRecorder&) = delete;

    // Connects the two inputs to the given source ports; empty on success, else why not.
    std::string connect(const std::string& left, const std::string& right);

    // While armed, a silent block counts as a dropout (a note is held throughout).
    void setArmed(bool armed) { armedFlag.store(armed, std::memory_order_release); }

    int64_t blocks() const { return blockCount.load(std::memory_order_acquire); }
    int64_t silentBlocks() const { return silentCount.load(std::memory_order_acquire); }
    int64_t nonFiniteSamples() const { return nonFinite.load(std::memory_order_acquire); }
    float peak() const { return peakLevel.load(std::memory_order_acquire); }
    int64_t xruns() const { return xrunCount.load(std::memory_order_acquire); }
    // Times (platform::millisecondClock) of the latest xruns and silent blocks.
    std::vector<double> xrunTimes() const { return recent(xrunAt, xrunCount); }
    std::vector<double> silentBlockTimes() const { return recent(silentAt, silentCount); }

private:
    static int process(jack_nframes_t frames, void* self);
    static int xrun(void* self);
    static std::vector<double> recent(const std::array<std::atomic<double>, kKeptTimes>& times,
                                      const std::atomic<int64_t>& count);
    static void note(std::array<std::atomic<double>, kKeptTimes>& times, std::atomic<int64_t>& count);

    jack_client_t* client = nullptr;
    jack_port_t* inputs[2] {};
    std::atomic<bool> armedFlag { false };
    std::atomic<int64_t> blockCount { 0 }, silentCount { 0 }, nonFinite { 0 }, xrunCount { 0 };
    std::atomic<float> peakLevel { 0.0f };
    std::array<std::atomic<double>, kKeptTimes> xrunAt {}, silentAt {};
};
} // namespace livetest
