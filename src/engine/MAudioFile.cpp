/*
 * Opens a sample file through a reader for its kind and serves its frames as interleaved 16-bit or
 * float data. A successful open caches the channel count (at most two), rate and length, and
 * allocates a two-channel block buffer. read16 and readFloat then pull blocks through readBlock
 * into that buffer and interleave them into the caller's array. Every read advances the shared
 * readPosition, which seek sets directly. open and close keep SoundFileCount balanced through the
 * opened flag.
 */
#include "engine/MAudioFile.h"

#include "engine/SampleConversion.h"
#include "engine/SampleFileKind.h"
#include "engine/SoundFileCount.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <climits>

namespace
{
// A reader from the format the file's content names; the extension decides
// only for content without a known header (the platform's media formats).
std::unique_ptr<juce::AudioFormatReader> readerFor(const juce::File& f, const std::string& path)
{
    std::unique_ptr<juce::AudioFormat> format;
    // Known kinds get their own format below. Unknown content lets the basic formats try the file
    // and returns that reader directly. Any other kind yields no reader.
    switch (sampleFileKindOf(path))
    {
        case SampleFileKind::wave: format = std::make_unique<juce::WavAudioFormat>(); break;
        case SampleFileKind::aiff: format = std::make_unique<juce::AiffAudioFormat>(); break;
        case SampleFileKind::flac: format = std::make_unique<juce::FlacAudioFormat>(); break;
        case SampleFileKind::ogg: format = std::make_unique<juce::OggVorbisAudioFormat>(); break;
        case SampleFileKind::unknown:
        {
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            return std::unique_ptr<juce::AudioFormatReader>(formats.createReaderFor(f));
        }
        default: return nullptr;
    }
    auto in = f.createInputStream();
    if (in == nullptr)
        return nullptr;
    // The reader owns the stream once it exists; a refusal leaves it with us.
    std::unique_ptr<juce::AudioFormatReader> reader(format->createReaderFor(in.get(), false));
    if (reader != nullptr)
        in.release();
    return reader;
}

} // namespace

MAudioFile::MAudioFile() = default;

MAudioFile::~MAudioFile()
{
    close();
}

bool MAudioFile::open(const std::string& path, FILE*, int64_t)
{
    // Closing first releases a previous reader and its count before the new one is counted.
    // filePath is stored even when opening fails, so reopen retries the same path.
    close();
    filePath = path;
    if (path.empty())
        return false;
    const juce::File f = sampleFileFor(path);
    if (!f.existsAsFile())
        return false;

    std::unique_ptr<juce::AudioFormatReader> r = readerFor(f, path);
    if (r == nullptr || r->numChannels < 1 || r->lengthInSamples < 1 || r->sampleRate < 1.0)
        return false;

    reader = std::move(r);
    // Only the first two channels are read, because channelData holds two channels of
    // kBlockFrames.
    numChannels = (int32_t) std::min(reader->numChannels, 2u);
    rate = (int32_t) reader->sampleRate;
    frames = reader->lengthInSamples;
    // The block buffer is kept across close and reopen and allocated only once.
    if (channelData == nullptr)
        channelData = std::make_unique<float[]>((size_t) kBlockFrames * 2);
    readPosition = 0;
    opened = true;
    SoundFileCount::opened();
    return true;
}

void MAudioFile::reopen()
{
    if (!opened)
    {
        // open resets the position to 0; the saved frame is restored whether or not the open
        // succeeds.
        const int64_t keep = readPosition;
        open(filePath);
        readPosition = keep;
    }
}

void MAudioFile::close()
{
    if (!opened)
        return;
    reader.reset();
    opened = false;
    SoundFileCount::closed();
}

void MAudioFile::seek(int64_t frame)
{
    // When no file is open, frames is 0, so every seek lands on 0.
    readPosition = std::clamp<int64_t>(frame, 0, frames);
}

int MAudioFile::readBlock(int count)
{
    // The request is capped at the frames left: with frames 100, readPosition 90 and count 16384,
    // n is 10.
    const int n = (int) std::min<int64_t>(count, frames - readPosition);
    if (!opened || n <= 0)
        return 0;
    float* dest[2] = { channelData.get(), channelData.get() + kBlockFrames };
    // A failed read returns 0 without advancing, which ends the read16 and readFloat loops.
    if (!reader->read(dest, numChannels, readPosition, n))
        return 0;
    readPosition += n;
    return n;
}

int64_t MAudioFile::read16(int16_t* out, int64_t count)
{
    int64_t done = 0;
    while (done < count)
    {
        const int n = readBlock((int) std::min<int64_t>(kBlockFrames, count - done));
        if (n == 0)
            break;
        // Output is interleaved: in stereo, sample i of channel c goes to dst[i * 2 + c].
        int16_t* dst = out + done * numChannels;
        for (int c = 0; c < numChannels; ++c)
        {
            const float* src = channelData.get() + c * kBlockFrames;
            for (int i = 0; i < n; ++i)
                dst[i * numChannels + c] = sampleconversion::floatToInt16(src[i]);
        }
        done += n;
    }
    return done;
}

int64_t MAudioFile::readFloat(float* out, int64_t count)
{
    int64_t done = 0;
    while (done < count)
    {
        const int n = readBlock((int) std::min<int64_t>(kBlockFrames, count - done));
        if (n == 0)
            break;
        float* dst = out + done * numChannels;
        for (int c = 0; c < numChannels; ++c)
        {
            const float* src = channelData.get() + c * kBlockFrames;
            for (int i = 0; i < n; ++i)
                dst[i * numChannels + c] = src[i];
        }
        done += n;
    }
    return done;
}
