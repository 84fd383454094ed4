#pragma once

#include <cstdint>

class MInstrument;
class SampleZone;

// Per-sample instrument values that a voice reads while it renders a span of
// samples (filled by processBlock for the samples between two events).
struct VoiceSpanInput
{
    const float* bendRatio;    // pitch-bend ratio of each sample
    const float* bendMoving;   // nonzero where the bend ratio changed at that sample
    const float* lfoValue;     // LFO output of each sample
    float lfoDepth;            // constant across the span
    int32_t lfoDest;           // constant across the span
    bool bendSteady = false;   // no sample of the span has bendMoving set
};

// Plays one zone held in memory: interpolated reading, envelope, gains, glide.
// Audio thread, except construction and destruction (before the voices are
// exchanged in, after they are exchanged out: MInstrument::rebuildVoices).
// Virtual operations keep the slot order of the engine's voice interface;
// renderSpan follows them.
class MVoice
{
public:
    explicit MVoice(MInstrument* instrument);
    virtual ~MVoice();

    virtual bool start(SampleZone* zone, int note, int velocity, int channel) noexcept;
    virtual bool render(float& left, float& right) noexcept;
    virtual SampleZone* zone() const noexcept { return currentZone; }
    virtual bool isActive() const noexcept { return active; }
    virtual bool isReleasing() const noexcept { return releasing; }
    virtual void release() noexcept;
    virtual void kill() noexcept;
    virtual void finish() noexcept;
    virtual void steal() noexcept;
    virtual void cancelPending() noexcept;
    virtual int note() const noexcept { return currentNote; }
    virtual int channel() const noexcept { return currentChannel; }
    virtual double startTime() const noexcept { return startedAt; }
    virtual void setStartTime(double ms) noexcept { startedAt = ms; }
    virtual bool isSustained() const noexcept { return sustained; }
    virtual void setSustained(bool s) noexcept { sustained = s; }
    virtual bool matchesPending(int note, int channel) const noexcept;
    virtual void stepEnvelope() noexcept;
    virtual void readInterpolated(double position, float& left, float& right) noexcept;
    virtual void readFrame(int64_t frame, float& left, float& right, bool otherBuffer) noexcept;

    // Renders samples [0, count) of `in` into left/right, exactly as `count`
    // calls of render would with those instrument values. Stops after the
    // sample at which the voice finished (possibly starting its pending note),
    // so the caller can route the rest by the new zone. Returns the number of
    // samples written (0 when the voice is idle); silent samples are written as 0.
    virtual int renderSpan(const VoiceSpanInput& in, int count, float* left, float* right) noexcept;

    bool isPending() const noexcept { return pending; }
    bool isKilled() const noexcept { return killed; }
    bool isAttacking() const noexcept { return attacking; }
    float envelopeLevel() const noexcept { return envelope; }
    double playPosition() const noexcept { return position; }
    double currentIncrement() const noexcept { return increment; }
    float currentVelocityGain() const noexcept { return velocityGain; }
    SampleZone* pendingStartZone() const noexcept { return pendingZone; }

protected:
    void updateIncrement() noexcept;
    void updateIncrement(float bend, float lfo, float lfoDepth, int32_t lfoDest) noexcept;
    // Called by finish: a streaming voice withdraws its refill requests.
    virtual void stopStream() noexcept {}

    // Memory-mode frame access shared by both voice kinds (preload in streaming mode).
    void readZoneFrame(int64_t frame, float& left, float& right) const noexcept;

    // The per-sample work after the read: envelope, gains, glide, advance.
    // Shared by render and the span loops so that both produce the same values.
    struct SpanConstants;
    void loadConstants(SpanConstants& k) const noexcept;
    template <int Quality, bool Int16, bool Mono>
    void readMemory(double x, float& left, float& right) const noexcept;
    template <int Quality, bool Int16, bool Mono>
    struct MemoryReader;
    // Points data/stride/lastFrame at the zone's stored frames (whole sample or preload).
    void bindZoneData(const SampleZone* z, int64_t maxFrames) noexcept;
    template <class Reader>
    int renderLoop(Reader& reader, const VoiceSpanInput& in, int count, float* left, float* right) noexcept;
    template <class Reader>
    bool renderOne(Reader& reader, const SpanConstants& k, float bend, bool bendMoving, float lfo,
                   float lfoDepth, int32_t lfoDest, float& left, float& right) noexcept;

    MInstrument* instrument;
    SampleZone* currentZone = nullptr;

    bool mono = false;
    bool streamed = false;
    bool int16Data = true;
    int32_t bufferFrames = 0;
    int32_t quality = 2;

    bool active = false;
    bool releasing = false;
    bool attacking = false;
    bool sustained = false;
    bool pending = false;
    bool killed = false;

    double startedAt = 0.0;

    SampleZone* pendingZone = nullptr;
    uint8_t pendingNote = 0;
    uint8_t pendingVelocity = 0;
    uint8_t pendingChannel = 0;

    double increment = 1.0;
    double baseRatio = 1.0;
    double position = 0.0;
    uint8_t currentNote = 0;
    uint8_t firstNote = 0;
    uint8_t currentChannel = 0;
    double gainLeft = 0.0;
    double gainRight = 0.0;
    float envelope = 0.0f;
    float velocityGain = 1.0f;
    float glideRatio = 1.0f;
    float glideTarget = 1.0f;
    float glideStep = 0.0f;
    float glideTime = 0.0f;
    float previousLeft = 0.0f;
    float previousRight = 0.0f;

    uint32_t finishSerial = 0;    // counts finish calls; lets span loops notice a finish

    // Zone data as seen by the reader: set at a fresh start.
    const void* data = nullptr;   // int16_t or float, interleaved by `stride`
    int32_t stride = 2;           // values per stored frame
    int64_t lastFrame = -1;       // last readable frame of `data`
};
