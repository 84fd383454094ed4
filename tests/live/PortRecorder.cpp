/*
 * Opens a JACK client with two audio inputs and judges audio as it arrives, on JACK's own threads.
 * The process and xrun callbacks write counters, the peak and rings of recent times into atomics,
 * which the header's accessors read from another thread. Construction activates the client, so
 * connect must follow to wire the sources. Destruction deactivates the client before closing it.
 */
#include "live/PortRecorder.h"

#include "platform/Platform.h"

#include <algorithm>
#include <cmath>

namespace livetest
{
PortRecorder::PortRecorder()
{
    jack_status_t status {};
    // With JackNoStartServer the open fails rather than starting a server; client stays null and
    // connect reports it.
    client = jack_client_open("orvel-soak-recorder", JackNoStartServer, &status);
    if (client == nullptr)
        return;
    inputs[0] = jack_port_register(client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    inputs[1] = jack_port_register(client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    // Both callbacks are set before jack_activate, since JACK takes them only on an inactive
    // client.
    jack_set_process_callback(client, &PortRecorder::process, this);
    jack_set_xrun_callback(client, &PortRecorder::xrun, this);
    jack_activate(client);
}

PortRecorder::~PortRecorder()
{
    if (client != nullptr)
    {
        // Deactivating first stops the callbacks before the client they use is closed.
        jack_deactivate(client);
        jack_client_close(client);
    }
}

std::string PortRecorder::connect(const std::string& left, const std::string& right)
{
    // Also catches a port that failed to register, which would leave a null buffer in process.
    if (client == nullptr || inputs[0] == nullptr || inputs[1] == nullptr)
        return "the recorder could not join the JACK server";
    for (int c = 0; c < 2; ++c)
    {
        const std::string& source = c == 0 ? left : right;
        if (jack_connect(client, source.c_str(), jack_port_name(inputs[c])) != 0)
            return "cannot connect " + source + " to the recorder";
    }
    return {};
}

int PortRecorder::process(jack_nframes_t frames, void* arg)
{
    auto& self = *static_cast<PortRecorder*>(arg);
    float peak = 0.0f;
    int64_t bad = 0;
    for (auto* port : self.inputs)
    {
        const auto* in = static_cast<const float*>(jack_port_get_buffer(port, frames));
        for (jack_nframes_t i = 0; i < frames; ++i)
        {
            if (!std::isfinite(in[i]))
                ++bad;
            else
                peak = std::max(peak, std::abs(in[i]));
        }
    }
    if (bad > 0)
        self.nonFinite.store(self.nonFinite.load(std::memory_order_relaxed) + bad, std::memory_order_release);
    if (peak > self.peakLevel.load(std::memory_order_relaxed))
        self.peakLevel.store(peak, std::memory_order_release);
    // Unarmed, silence between notes is expected and not counted.
    if (self.armedFlag.load(std::memory_order_acquire) && peak < kSilence)
        note(self.silentAt, self.silentCount);
    self.blockCount.store(self.blockCount.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    return 0;
}

int PortRecorder::xrun(void* arg)
{
    auto& self = *static_cast<PortRecorder*>(arg);
    note(self.xrunAt, self.xrunCount);
    return 0;
}

void PortRecorder::note(std::array<std::atomic<double>, kKeptTimes>& times, std::atomic<int64_t>& count)
{
    const int64_t index = count.load(std::memory_order_relaxed);
    // A ring of 65,536 slots: the event with index 65536 overwrites slot 0.
    times[(size_t) (index % kKeptTimes)].store(platform::millisecondClock(), std::memory_order_relaxed);
    // The release store publishes the time written above to recent's acquire load.
    count.store(index + 1, std::memory_order_release);
}

std::vector<double> PortRecorder::recent(const std::array<std::atomic<double>, kKeptTimes>& times,
                                         const std::atomic<int64_t>& count)
{
    const int64_t n = count.load(std::memory_order_acquire);
    std::vector<double> out;
    // Only the latest kKeptTimes survive: with n = 70000 the copy starts at index 4464.
    for (int64_t i = std::max<int64_t>(0, n - kKeptTimes); i < n; ++i)
        out.push_back(times[(size_t) (i % kKeptTimes)].load(std::memory_order_relaxed));
    return out;
}
} // namespace livetest
