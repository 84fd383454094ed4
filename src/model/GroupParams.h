#pragma once

#include <cstddef>
#include <cstdint>

// Stored byte for byte in instrument files. Velocity ranges store high before
// low, key ranges low before high.
struct GroupParams
{
    int32_t selection;      // 0 Always, 1 MIDI Channel, 2 Key Switch, 3 CC, 4 Program, 5 Manual
    int32_t midiChannel;    // 0..15
    int32_t keySwitch;
    int32_t ccNumber;
    int32_t ccRangeLow;
    int32_t ccRangeHigh;
    int32_t programNumber;
    int32_t overlap;        // 0 Stack, 1 Round Robin, 2 Random Robin, 3 Total Random
    float attack;           // factors applied to the zones' envelope times
    float decay;
    float sustain;
    float release;
    int32_t keyLow;
    int32_t keyHigh;
    int32_t velHigh;
    int32_t velLow;
    int32_t releaseTrigger;
    float rtDecay;          // ms
    float gain;             // dB; -30 or lower silences the group
    int32_t disabled;
    int32_t output;         // 0 main only, n = aux n
    float pan;
    int32_t selected;
    float tune;             // semitones
    uint8_t reserved[484];
};

static_assert(sizeof(GroupParams) == 580);
static_assert(offsetof(GroupParams, ccNumber) == 12);
static_assert(offsetof(GroupParams, overlap) == 28);
static_assert(offsetof(GroupParams, release) == 44);
static_assert(offsetof(GroupParams, keyLow) == 48);
static_assert(offsetof(GroupParams, velHigh) == 56);
static_assert(offsetof(GroupParams, velLow) == 60);
static_assert(offsetof(GroupParams, releaseTrigger) == 64);
static_assert(offsetof(GroupParams, rtDecay) == 68);
static_assert(offsetof(GroupParams, gain) == 72);
static_assert(offsetof(GroupParams, output) == 80);
static_assert(offsetof(GroupParams, selected) == 88);
static_assert(offsetof(GroupParams, tune) == 92);
static_assert(offsetof(GroupParams, reserved) == 96);
