#pragma once

#include <cstddef>
#include <cstdint>

// Stored byte for byte in instrument files. Velocity range stores high before low.
struct ZoneParams
{
    int32_t rootNote;
    int32_t keyLow;
    int32_t keyHigh;
    int32_t velHigh;
    int32_t velLow;
    int32_t loopMode;       // 0 No Loop, 1 One Shot, 2 Loop Until End
    int64_t sampleStart;
    int64_t sampleEnd;
    int64_t loopStart;
    int64_t loopEnd;
    float gain;             // dB
    float pan;
    float attack;           // ms
    float decay;            // ms
    float sustain;          // dB
    float release;          // ms
    float tune;             // cents
    int32_t staticPitch;
    int32_t staticVel;
    int32_t chokeCluster;   // 0 none, 1..20
    int32_t crossFade;      // 0 none, 1 100ms, 2 200ms, 3 500ms
    uint8_t reserved[508];
};

static_assert(sizeof(ZoneParams) == 608);
static_assert(offsetof(ZoneParams, velHigh) == 12);
static_assert(offsetof(ZoneParams, velLow) == 16);
static_assert(offsetof(ZoneParams, loopMode) == 20);
static_assert(offsetof(ZoneParams, sampleStart) == 24);
static_assert(offsetof(ZoneParams, sampleEnd) == 32);
static_assert(offsetof(ZoneParams, loopStart) == 40);
static_assert(offsetof(ZoneParams, loopEnd) == 48);
static_assert(offsetof(ZoneParams, gain) == 56);
static_assert(offsetof(ZoneParams, attack) == 64);
static_assert(offsetof(ZoneParams, release) == 76);
static_assert(offsetof(ZoneParams, tune) == 80);
static_assert(offsetof(ZoneParams, staticPitch) == 84);
static_assert(offsetof(ZoneParams, chokeCluster) == 92);
static_assert(offsetof(ZoneParams, crossFade) == 96);
static_assert(offsetof(ZoneParams, reserved) == 100);
