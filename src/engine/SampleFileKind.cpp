/*
 * Classifies sample files by their leading magic bytes rather than by extension, and turns the
 * classification into a message about a failed load. sampleFileKindOf resolves the path through
 * sampleFileFor and reads the first 12 bytes. If they start an ID3v2 tag, it looks past the tag
 * for a FLAC signature; otherwise sampleFileKindOfHeader matches the bytes. sampleLoadProblem
 * builds its text from the kind and sampleFileKindName.
 */
#include "engine/SampleFileKind.h"

#include "engine/MSoundFile.h"

#include <juce_core/juce_core.h>

#include <climits>
#include <cstring>

namespace
{
constexpr size_t kHeaderBytes = 12;
constexpr size_t kId3HeaderBytes = 10;

// Gives false rather than reading past `count` when the buffer is too short to hold the id at
// `at`.
bool startsWith(const uint8_t* bytes, size_t count, size_t at, const char* id)
{
    const size_t n = std::strlen(id);
    return count >= at + n && std::memcmp(bytes + at, id, n) == 0;
}

// Size of an ID3v2 tag including its header, or 0 when `bytes` holds none.
int64_t id3TagSize(const uint8_t* bytes, size_t count)
{
    if (count < kId3HeaderBytes || !startsWith(bytes, count, 0, "ID3"))
        return 0;
    int64_t size = 0;
    // Bytes 6 to 9 hold the size as four 7-bit groups, most significant first: 00 00 02 01 gives
    // (2 << 7) | 1 = 257.
    for (int i = 6; i < 10; ++i)
    {
        if ((bytes[i] & 0x80) != 0)
            return 0; // not a syncsafe size: no tag
        size = (size << 7) | bytes[i];
    }
    const bool footer = (bytes[5] & 0x10) != 0;
    // Bit 4 of the flags byte adds a 10-byte footer. Size 257 with a footer gives 10 + 257 + 10 =
    // 277, the offset where the audio header should begin.
    return (int64_t) kId3HeaderBytes + size + (footer ? 10 : 0);
}

size_t readAt(juce::FileInputStream& in, int64_t position, uint8_t* into, size_t count)
{
    if (!in.setPosition(position))
        return 0;
    const int got = in.read(into, (int) count);
    // Zero or negative counts both become 0, so callers check only for 0.
    return got > 0 ? (size_t) got : 0;
}
} // namespace

SampleFileKind sampleFileKindOfHeader(const uint8_t* bytes, size_t count) noexcept
{
    // The form type at offset 8 must match too, so a RIFF container that is not WAVE is unknown.
    if ((startsWith(bytes, count, 0, "RIFF") || startsWith(bytes, count, 0, "RIFX") || startsWith(bytes, count, 0, "RF64")
         || startsWith(bytes, count, 0, "BW64"))
        && startsWith(bytes, count, 8, "WAVE"))
        return SampleFileKind::wave;
    if (startsWith(bytes, count, 0, "FORM") && (startsWith(bytes, count, 8, "AIFF") || startsWith(bytes, count, 8, "AIFC")))
        return SampleFileKind::aiff;
    if (startsWith(bytes, count, 0, "fLaC"))
        return SampleFileKind::flac;
    if (startsWith(bytes, count, 0, "OggS"))
        return SampleFileKind::ogg;
    return SampleFileKind::unknown;
}

juce::File sampleFileFor(const std::string& path)
{
    // Paths from damaged files may be malformed UTF-8, which the framework's
    // conversion reads and writes past the end of: such a path opens nothing.
    const std::string utf8 = MSoundFile::nativePath(path);
    // The length bound keeps the int casts below from overflowing.
    if (utf8.empty() || utf8.size() > INT_MAX || !juce::CharPointer_UTF8::isValidString(utf8.c_str(), (int) utf8.size()))
        return {};
    const juce::String native = juce::String::fromUTF8(utf8.c_str(), (int) utf8.size());
    // A relative path is resolved against the working directory at the time of the call.
    if (juce::File::isAbsolutePath(native))
        return juce::File(native);
    return juce::File::getCurrentWorkingDirectory().getChildFile(native);
}

SampleFileKind sampleFileKindOf(const std::string& path)
{
    const juce::File file = sampleFileFor(path);
    // The default file is what sampleFileFor returns for a path it rejects.
    if (file == juce::File() || !file.existsAsFile())
        return SampleFileKind::missing;
    juce::FileInputStream in(file);
    if (in.failedToOpen())
        return SampleFileKind::unreadable;
    uint8_t head[kHeaderBytes] {};
    const size_t got = readAt(in, 0, head, sizeof head);
    // A zero-byte file also reads nothing here and so counts as unreadable.
    if (got == 0)
        return SampleFileKind::unreadable;
    // FLAC files may start with an ID3 tag.
    if (const int64_t tag = id3TagSize(head, got); tag > 0)
    {
        uint8_t after[kHeaderBytes] {};
        const size_t more = readAt(in, tag, after, sizeof after);
        // Behind a tag only FLAC is accepted. A tag reaching past the end of the file reads
        // nothing and gives unknown.
        return startsWith(after, more, 0, "fLaC") ? SampleFileKind::flac : SampleFileKind::unknown;
    }
    return sampleFileKindOfHeader(head, got);
}

const char* sampleFileKindName(SampleFileKind kind) noexcept
{
    switch (kind)
    {
        case SampleFileKind::wave: return "WAV";
        case SampleFileKind::aiff: return "AIFF";
        case SampleFileKind::flac: return "FLAC";
        case SampleFileKind::ogg: return "Ogg";
        default: return "";
    }
}

std::string sampleLoadProblem(const std::string& path)
{
    const SampleFileKind kind = sampleFileKindOf(path);
    switch (kind)
    {
        case SampleFileKind::missing: return "no such file";
        case SampleFileKind::unreadable: return "the file is empty or cannot be opened";
        case SampleFileKind::unknown: return "not a WAV, AIFF, FLAC or Ogg Vorbis file";
        // The recognised kinds fall through: they were identified but did not decode.
        default: break;
    }
    // Only the AIFF name takes "an".
    std::string article = kind == SampleFileKind::aiff ? "an " : "a ";
    return article + sampleFileKindName(kind) + " file that could not be decoded (damaged, empty or an unsupported encoding)";
}
