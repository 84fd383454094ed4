#pragma once

#include <cstdint>

class MInstrument;
class SampleZone;

// Plays one zone held in memory: interpolated reading, envelope, gains, glide.
// Audio thread, except construction and destruction (structure lock held).
// Virtual operations keep the slot order of the engine's voice interface.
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
    virtual void readInterpolated(float position, float& left, float& right) noexcept;
    virtual void readFrame(int64_t frame, float& left, float& right, bool otherBuffer) noexcept;

    bool isPending() const noexcept { return pending; }
    float envelopeLevel() const noexcept { return envelope; }

protected:
    void updateIncrement() noexcept;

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
};
