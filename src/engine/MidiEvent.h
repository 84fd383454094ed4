#pragma once

#include <cstdint>

// A queued MIDI event: status (type | channel 0-15), two data bytes, a spare
// byte and the sample offset inside the block at which it applies.
struct MidiEvent
{
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
    uint8_t spare;
    int32_t offset;

    int type() const noexcept { return status & 0xF0; }
    int channel() const noexcept { return status & 0x0F; }
};

static_assert(sizeof(MidiEvent) == 8);
