#pragma once

#include "engine/MVoice.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>

// A voice that plays a zone in disk-streaming mode: it reads the zone's preload
// first and then two buffers that the streaming thread refills in turn.
//
// The audio thread never waits for the streaming thread: it posts requests
// through atomics (a start serial and a count of refills since the start) and
// plays a buffer with whatever it holds. The streaming thread fills under the
// voice's mutex and publishes what it completed.
class MDSVoice : public MVoice
{
public:
    // Message thread: allocates two zeroed buffers of bufferFrames x 2 values.
    MDSVoice(MInstrument* instrument, int32_t bufferFrames, bool int16Buffers);
    ~MDSVoice() override;

    bool start(SampleZone* zone, int note, int velocity, int channel) noexcept override;
    void readInterpolated(double position, float& left, float& right) noexcept override;
    void readFrame(int64_t frame, float& left, float& right, bool otherBuffer) noexcept override;
    int renderSpan(const VoiceSpanInput& in, int count, float* left, float* right) noexcept override;

    // Streaming thread: carries out the requested fills. True when it filled anything.
    bool serviceRequests();
    // True while a requested fill has not been completed.
    bool refillPending() const noexcept;

    double streamPositionFrames() const noexcept { return streamPosition; }
    int32_t currentBuffer() const noexcept { return bufferIndex; }
    // Next file frame the streaming thread reads (its view; for tests).
    int64_t nextFileFrame() const noexcept { return fileNext; }

protected:
    void stopStream() noexcept override;

private:
    template <int Quality, bool Int16, bool Mono>
    void readStream(double step, float& left, float& right) noexcept;
    template <int Quality, bool Int16, bool Mono>
    struct StreamReader;
    void advanceStream(double step) noexcept;
    void enterBuffer(int buffer) noexcept;
    void postRequest(uint32_t serial, uint32_t count) noexcept;
    void waitForRefill() noexcept;
    // A buffer whose refill has not completed reads as silence: the streaming
    // thread may still be writing it (a late refill).
    const void* bufferData(int index) const noexcept { return ready[index] ? buffers[index] : silence(); }
    static const void* silence() noexcept;
    // Takes over which buffers' refills have completed; once per span, and
    // whenever a refill is posted.
    void refreshReadiness() noexcept;

    double streamPosition = 0.0;
    int32_t bufferIndex = -1;
    const int32_t capacityFrames;
    const bool int16Buffers;
    // Buffers come zeroed from calloc: large ones as fresh pages that cost
    // nothing until a fill first writes them (see the constructor).
    struct FreeBuffer
    {
        void operator()(void* p) const noexcept { std::free(p); }
    };
    std::unique_ptr<int16_t[], FreeBuffer> buffers16[2];
    std::unique_ptr<float[], FreeBuffer> buffersFloat[2];
    const void* buffers[2] = { nullptr, nullptr };
    uint32_t neededFill[2] = { 1, 1 }; // the refill count after which each buffer holds its frames
    bool ready[2] = { false, false };
    int64_t bufferLast = -1; // last readable frame of a streaming buffer, set at a start

    // Requests: serial of the current start in the high half, refills posted
    // since that start in the low half (the start's fill of both buffers counts 1).
    std::atomic<uint64_t> requestWord { 0 };
    std::atomic<uint64_t> completedWord { 0 };
    std::atomic<SampleZone*> streamZone { nullptr };
    std::atomic<int64_t> startFrame { 0 };
    uint32_t serial = 0;
    uint32_t requests = 0;

    // Streaming thread's side, under `mutex`.
    std::mutex mutex;
    int64_t fileNext = 0;
    uint32_t servicedSerial = 0;
    uint32_t servicedCount = 0;
    int nextFill = 0;
};
