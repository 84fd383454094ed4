/*
 * Reads a standard MIDI file into a flat list of channel messages, each timed in samples at the
 * given rate. JUCE parses the file and turns tick times into seconds. The events of all tracks are
 * then merged in time order, and each time is rounded to a sample position. On failure the
 * function answers false, leaves events empty and puts a message in error.
 */
#include "MidiSong.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace orvel
{
bool readMidiSong(const std::string& path, double sampleRate, std::vector<SongEvent>& events, std::string& error)
{
    events.clear();
    const juce::File file(juce::String::fromUTF8(path.c_str()));
    juce::FileInputStream in(file);
    if (!in.openedOk())
    {
        error = "cannot open the file";
        return false;
    }
    juce::MidiFile song;
    int format = -1;
    if (!song.readFrom(in, true, &format))
    {
        error = "not a standard MIDI file, or damaged";
        return false;
    }
    if (format == 2)
    {
        error = "a MIDI file of format 2 holds independent patterns; only formats 0 and 1 can be rendered";
        return false;
    }
    // Tempo events of every track apply to all of them (format 1 keeps them in the first).
    song.convertTimestampTicksToSeconds();

    struct Timed
    {
        double seconds;
        int track, index;
        SongEvent event;
    };
    std::vector<Timed> timed;
    for (int t = 0; t < song.getNumTracks(); ++t)
    {
        const juce::MidiMessageSequence& track = *song.getTrack(t);
        for (int i = 0; i < track.getNumEvents(); ++i)
        {
            const juce::MidiMessage& m = track.getEventPointer(i)->message;
            if (m.isSysEx() || m.isMetaEvent() || m.getRawDataSize() < 1)
                continue;
            const juce::uint8* raw = m.getRawData();
            const int status = raw[0];
            if (status < 0x80 || status >= 0xF0)
                continue; // only channel messages reach the instrument
            const int size = m.getRawDataSize();
            // Data bytes that a message lacks are filled in as 0.
            SongEvent e { 0, (uint8_t) status, size > 1 ? raw[1] : (uint8_t) 0, size > 2 ? raw[2] : (uint8_t) 0 };
            timed.push_back({ m.getTimeStamp(), t, i, e });
        }
    }
    // The stable sort keeps events with equal times in track order, and in file order within each
    // track.
    std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) { return a.seconds < b.seconds; });
    events.reserve(timed.size());
    for (auto& t : timed)
    {
        // Negative times are clamped to zero. At 48000 Hz, an event at 0.5 s lands on sample
        // 24000.
        t.event.sample = (int64_t) std::llround(std::max(t.seconds, 0.0) * sampleRate);
        events.push_back(t.event);
    }
    return true;
}
} // namespace orvel
