#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace juce
{
class File;
}

// What a sample file is, judged by its first bytes: users' files often carry
// the wrong extension (an AIFF named .wav in a drum kit), so the name is only a
// hint for formats without a recognisable header.
enum class SampleFileKind
{
    missing,    // no such file
    unreadable, // exists but cannot be opened or is empty
    wave,       // RIFF, RIFX (big-endian), RF64 or BW64 with WAVE
    aiff,       // FORM with AIFF or AIFC
    flac,       // fLaC, possibly after an ID3 tag
    ogg,        // OggS
    unknown,    // none of the above
};

// The kind of a file that starts with `bytes` (at least 12 are needed to tell
// every kind; an ID3 tag is looked past by sampleFileKindOf only).
SampleFileKind sampleFileKindOfHeader(const uint8_t* bytes, size_t count) noexcept;
// Any thread but the audio thread: reads the file's first bytes.
SampleFileKind sampleFileKindOf(const std::string& path);
// "WAV", "AIFF", "FLAC", "Ogg"; empty for the other kinds.
const char* sampleFileKindName(SampleFileKind kind) noexcept;
// Why a sample file did not load, naming what the file is (for messages
// after a failed load): "no such file", "an AIFF file that could not be
// decoded", "not a WAV, AIFF, FLAC or Ogg Vorbis file", ...
std::string sampleLoadProblem(const std::string& path);
// The framework's file for a stored or native path; a path that is not valid
// UTF-8 gives a file that does not exist.
juce::File sampleFileFor(const std::string& path);
