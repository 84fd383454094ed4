/*
 * Opens a sample through the engine's WAV parser or, failing that, the framework reader, and
 * reports the unity note of its sampler chunk. When asked, it also reports a detected pitch.
 * Detection runs only when no usable unity note was found and the rate and channel count are
 * plausible. It reads at most PitchDetector::kSecondsNeeded seconds from the start, averages
 * stereo to mono and passes the result to PitchDetector.
 */
#include "engine/SampleProbe.h"

#include "engine/MAudioFile.h"
#include "engine/MWaveFile.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
std::unique_ptr<MSoundFile> openSource(const std::string& path)
{
    std::unique_ptr<MSoundFile> source = std::make_unique<MWaveFile>();
    // A file the WAV parser refuses gets a second try through the framework reader.
    if (source->open(path))
        return source;
    source = std::make_unique<MAudioFile>();
    if (source->open(path))
        return source;
    return nullptr;
}

// Rates outside this are damaged headers, not recordings.
constexpr int kMinRate = 4000, kMaxRate = 768000;
} // namespace

SampleProbe probeSample(const std::string& path, bool detectPitch)
{
    SampleProbe probe;
    const auto source = openSource(path);
    if (source == nullptr)
        return probe;
    probe.readable = true;
    // A unity note past 127 is no MIDI note: the chunk is damaged, not a root.
    if (source->hasSamplerChunk() && source->unityNote() <= 127)
        probe.unityNote = source->unityNote();

    const int rate = source->sampleRate();
    const int channels = source->channels();
    if (detectPitch && !probe.unityNote && rate >= kMinRate && rate <= kMaxRate && channels >= 1 && channels <= 2)
    {
        // At 44100 Hz the read is capped at 88200 frames, fewer for a shorter file.
        const int64_t frames = std::min<int64_t>(source->frameCount(), (int64_t) (rate * PitchDetector::kSecondsNeeded));
        if (frames > 0)
        {
            std::vector<float> interleaved((size_t) (frames * channels));
            source->seek(0);
            // A negative read result becomes 0, so the mono buffer is sized by the frames actually
            // read rather than those requested.
            const int64_t got = std::max<int64_t>(0, source->readFloat(interleaved.data(), frames));
            std::vector<float> mono((size_t) got);
            for (int64_t i = 0; i < got; ++i)
                mono[(size_t) i] = channels == 1 ? interleaved[(size_t) i]
                                                 : 0.5f * (interleaved[(size_t) (2 * i)] + interleaved[(size_t) (2 * i + 1)]);
            PitchDetector detector(rate);
            probe.pitch = detector.analyse(mono.data(), got);
        }
    }
    source->close();
    return probe;
}
