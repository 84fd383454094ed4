#pragma once

#include "engine/PitchDetector.h"

#include <optional>
#include <string>

// What a sample file says about its own root: the unity note of a sampler
// chunk and, when asked, the pitch of its sound.
struct SampleProbe
{
    bool readable = false;
    std::optional<int> unityNote;
    PitchEstimate pitch;
};

// Opens the file through the engine's sources (the WAV parser first, then the
// framework's readers) and reads at most the first seconds the pitch detector
// needs, mixed to mono. Any thread but the audio thread; files are opened and
// closed within the call.
SampleProbe probeSample(const std::string& path, bool detectPitch);
