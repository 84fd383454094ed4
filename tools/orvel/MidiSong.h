#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvel
{
// One channel message of a song at its position in output samples.
struct SongEvent
{
    int64_t sample;
    uint8_t status; // type | channel
    uint8_t data1;
    uint8_t data2;
};

// Reads a standard MIDI file of format 0 or 1: the channel messages of all
// tracks merged in time order (ties keep track order, then file order), their
// times taken through the file's tempo map and placed at `sampleRate`.
// Meta events and system messages are left out. False with a message when the
// file cannot be read, is no standard MIDI file, or is of format 2.
bool readMidiSong(const std::string& path, double sampleRate, std::vector<SongEvent>& events, std::string& error);
} // namespace orvel
