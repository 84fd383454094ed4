/*
 * Declares the instrument's parameter record, which the writer and reader copy as raw bytes and
 * MInstrument edits and applies to its engine.
 */
#pragma once

#include <cstddef>
#include <cstdint>

// Stored byte for byte in instrument files: field order, widths and offsets are
// part of the file format. Switches are 0/1 int32, choices are list indexes.
struct InstrumentParams
{
    int32_t activeBufferSize;
    int32_t bufferSize;
    int32_t activePrecision;
    int32_t precision;          // 0 "32 bit", 1 "16 bit"
    int32_t activeDfd;
    int32_t dfd;                // 1 streams from disk
    int32_t activeMaxVoice;
    int32_t maxVoice;
    int32_t resample;           // 0 Low, 1 Mid, 2 High
    int32_t velCurve;           // 0 Normal, 1 Strong, 2 Weak
    int32_t voiceMode;          // 0 Polyphony, 1 Monophony, 2 Legato
    float glideTime;
    float volume;
    float pan;
    int32_t lfoType;
    int32_t lfoDest;
    int32_t lfoSource;
    float lfoRate;
    float lfoDepth;
    float reverbSend;
    int32_t ampRangeLow;
    int32_t ampRangeHigh;
    // Keeps offset 88 taken, between ampRangeHigh and filterType.
    int32_t reserved88;
    int32_t filterType;
    float filterCutoff;
    uint32_t themeColour;
    int32_t outputLimiting;
    int32_t distortionOn;
    float drive;
    float distortionGain;
    float distortionMix;
    int32_t midiVelocity;
    int32_t cabOn;
    int32_t delaySyncRight;
    int32_t delayOn;
    float delayTime;
    int32_t delaySyncLeft;
    float delayFeedback;
    float delayMix;
    int32_t chorusOn;
    float chorusFrequency;
    float chorusModDepth;
    float chorusMix;
    int32_t reverbOn;
    float reverbSize;
    float reverbDamping;
    float reverbWidth;
    float reverbMix;
    // Pads the record to 592 bytes. The size check below fails unless a new field takes its bytes
    // from here.
    uint8_t reserved[400];
};

// 48 four-byte fields make 192 bytes, plus the 400 reserved bytes, for 592 in all.
static_assert(sizeof(InstrumentParams) == 592);
// Each offset check breaks the build if a field moves. A moved field would make existing files
// load their values into the wrong fields.
static_assert(offsetof(InstrumentParams, activeBufferSize) == 0);
static_assert(offsetof(InstrumentParams, maxVoice) == 28);
static_assert(offsetof(InstrumentParams, resample) == 32);
static_assert(offsetof(InstrumentParams, glideTime) == 44);
static_assert(offsetof(InstrumentParams, lfoType) == 56);
static_assert(offsetof(InstrumentParams, reverbSend) == 76);
static_assert(offsetof(InstrumentParams, ampRangeLow) == 80);
static_assert(offsetof(InstrumentParams, reserved88) == 88);
static_assert(offsetof(InstrumentParams, filterType) == 92);
static_assert(offsetof(InstrumentParams, themeColour) == 100);
static_assert(offsetof(InstrumentParams, outputLimiting) == 104);
static_assert(offsetof(InstrumentParams, midiVelocity) == 124);
static_assert(offsetof(InstrumentParams, cabOn) == 128);
static_assert(offsetof(InstrumentParams, delaySyncRight) == 132);
static_assert(offsetof(InstrumentParams, delayTime) == 140);
static_assert(offsetof(InstrumentParams, delaySyncLeft) == 144);
static_assert(offsetof(InstrumentParams, delayMix) == 152);
static_assert(offsetof(InstrumentParams, chorusOn) == 156);
static_assert(offsetof(InstrumentParams, chorusMix) == 168);
static_assert(offsetof(InstrumentParams, reverbOn) == 172);
static_assert(offsetof(InstrumentParams, reverbMix) == 188);
static_assert(offsetof(InstrumentParams, reserved) == 192);
