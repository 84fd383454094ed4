/*
 * Checks the embedded sample block both ways. MSoundFile::writeTo appends a 24-byte header
 * followed by interleaved int16 or float frames, and MEmbeddedSoundFile opens such a block at an
 * offset in an already open FILE and reads it back. The header holds the format code, rate,
 * channels, a zero word and a 64-bit frame count. BlockFile puts each block between a 7-byte
 * prefix and an 8-byte trailer, so offsets and end bounds are exercised. The tests also cover a
 * source that vanished before writing, malformed headers, and how the stored path yields a file
 * name.
 */
#include "engine/MEmbeddedSoundFile.h"
#include "engine/MWaveFile.h"
#include "support/TestSupport.h"
#include "support/WavWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using testsupport::TempDir;
using testsupport::WavWriter;

namespace
{
// Reads a 32-bit value at byte offset at in host byte order. memcpy is used because header fields
// sit at odd offsets such as 7 and 11, where a pointer cast would be unaligned.
int32_t i32At(const std::vector<uint8_t>& b, size_t at)
{
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

int64_t i64At(const std::vector<uint8_t>& b, size_t at)
{
    int64_t v;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}

// An instrument-like file: some leading bytes, one block written by writeTo,
// then a trailing marker that must never be read as audio.
struct BlockFile
{
    std::string path;
    // Equals the length of "leading", so the block header starts at byte 7 and open must be given
    // this offset.
    int64_t offset = 7;
    bool written = false;

    BlockFile(const TempDir& dir, MSoundFile& source, int32_t format) : path(dir.file("inst.qve"))
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite("leading", 1, 7, f);
        written = source.writeTo(f, format);
        // The trailer follows the block directly. A reader that went past the stored frame count
        // would take these bytes as samples.
        std::fwrite("TRAILER!", 1, 8, f);
        std::fclose(f);
    }
};
} // namespace

TEST(EmbeddedSoundFile, WriteToStoresHeaderAndFramesOfEachFormat)
{
    TempDir dir;
    const std::string wav = dir.file("s.wav");
    // 24-bit stereo: the int16 block truncates, the float block keeps everything.
    WavWriter().format(1, 2, 32000, 24).data(WavWriter::pcm24({ 0x123456, -0x123456, 0x7FFFFF, 0 })).write(wav);

    for (int32_t format : { 2, 4 })
    {
        SCOPED_TRACE(format);
        MWaveFile source;
        ASSERT_TRUE(source.open(wav));
        // The source is closed first, so writeTo has to open it itself and, as checked below,
        // close it again afterwards.
        source.close();
        BlockFile file(dir, source, format);
        ASSERT_TRUE(file.written);
        EXPECT_FALSE(source.isOpen()) << "closed again when writeTo opened it";

        const auto bytes = testsupport::readBytes(file.path);
        const size_t valueBytes = format == 2 ? 2 : 4;
        // Four 24-bit values make 2 stereo frames. The size is 7 + 24 + 2 frames × 2 channels × 2
        // or 4 bytes + 8, which is 47 bytes for int16 and 55 for float.
        ASSERT_EQ(bytes.size(), 7 + 24 + 2 * 2 * valueBytes + 8);
        EXPECT_EQ(i32At(bytes, 7), format);
        EXPECT_EQ(i32At(bytes, 11), 32000);
        EXPECT_EQ(i32At(bytes, 15), 2);
        EXPECT_EQ(i32At(bytes, 19), 0);
        EXPECT_EQ(i64At(bytes, 23), 2);
        if (format == 2)
        {
            int16_t v[4];
            std::memcpy(v, bytes.data() + 31, sizeof(v));
            // The int16 form keeps the top 16 bits: 0x123456 becomes 0x1234, the negative keeps
            // the same magnitude, and full scale 0x7FFFFF becomes 32767.
            EXPECT_EQ(v[0], 0x1234);
            EXPECT_EQ(v[1], -0x1234);
            EXPECT_EQ(v[2], 32767);
        }
        else
        {
            float v[4];
            std::memcpy(v, bytes.data() + 31, sizeof(v));
            // The float form divides by 8388608 (2^23), so 0x123456 maps to about 0.1422 with no
            // bits lost.
            EXPECT_FLOAT_EQ(v[0], (float) 0x123456 / 8388608);
            EXPECT_FLOAT_EQ(v[1], -(float) 0x123456 / 8388608);
        }
    }
}

TEST(EmbeddedSoundFile, WriteToOfAnUnreadableSourceAnnouncesNoFrames)
{
    TempDir dir;
    const std::string wav = dir.file("gone.wav");
    WavWriter().data(WavWriter::pcm16({ 1, 2, 3 })).write(wav);
    MWaveFile source;
    ASSERT_TRUE(source.open(wav));
    source.close();
    std::filesystem::remove(wav);

    BlockFile file(dir, source, 2);
    // writeTo still reports success, even though its own reopen of the deleted file fails, and
    // writes a header whose frame count is zero.
    EXPECT_TRUE(file.written);
    const auto bytes = testsupport::readBytes(file.path);
    ASSERT_EQ(bytes.size(), 7 + 24 + 8u) << "header alone, so the next item follows at once";
    EXPECT_EQ(i64At(bytes, 23), 0);
}

TEST(EmbeddedSoundFile, ReadsBlocksAsInt16AndFloatWithinTheirBounds)
{
    TempDir dir;
    const std::string wav = dir.file("s.wav");
    const int frames = 5000; // more than one conversion pass
    WavWriter().format(1, 2, 44100, 16).data(WavWriter::pcm16(testsupport::rampFrames(frames, 2))).write(wav);
    MWaveFile source;
    ASSERT_TRUE(source.open(wav));

    for (int32_t format : { 2, 4 })
    {
        SCOPED_TRACE(format);
        BlockFile file(dir, source, format);
        EXPECT_TRUE(source.isOpen()) << "left open when it was open before";
        FILE* f = std::fopen(file.path.c_str(), "rb");
        MEmbeddedSoundFile block;
        ASSERT_TRUE(block.open("smp\\s.wav", f, file.offset));
        EXPECT_EQ(block.sampleFormat(), format);
        EXPECT_EQ(block.sampleRate(), 44100);
        EXPECT_EQ(block.channels(), 2);
        EXPECT_EQ(block.frameCount(), frames);
        // storedSize is the 24-byte header plus the frames: 24 + 5000 × 2 × 2 = 20024 for int16,
        // and 40024 for float.
        EXPECT_EQ(block.storedSize(), 24 + frames * 2 * (format == 2 ? 2 : 4));
        EXPECT_EQ(block.path(), "smp\\s.wav");
        EXPECT_EQ(block.fileName(), "s.wav");
        EXPECT_EQ(block.path(), "smp\\s.wav");

        std::vector<int16_t> ints((size_t) frames * 2);
        ASSERT_EQ(block.read16(ints.data(), frames), frames);
        EXPECT_EQ(ints, testsupport::rampFrames(frames, 2));

        // Float reads advance like any other source; the trailer is never reached.
        std::vector<float> floats(8, 9.0f);
        // Starting 3 frames before the end, the first call gets frames 4997 and 4998. The second
        // asks for 2 but gets only frame 4999, and the third gets none.
        block.seek(frames - 3);
        ASSERT_EQ(block.readFloat(floats.data(), 2), 2);
        ASSERT_EQ(block.readFloat(floats.data() + 4, 2), 1);
        // Values are interleaved, so floats[0] is channel 0 of frame 4997 and floats[3] is channel
        // 1 of frame 4998, which the ramp fills with the negated index.
        EXPECT_FLOAT_EQ(floats[0], (float) (int16_t) (frames - 3) / 32768);
        EXPECT_FLOAT_EQ(floats[3], (float) (int16_t) -(frames - 2) / 32768);
        EXPECT_FLOAT_EQ(floats[4], (float) (int16_t) (frames - 1) / 32768);
        EXPECT_EQ(floats[6], 9.0f);
        EXPECT_EQ(block.readFloat(floats.data(), 1), 0);
        std::fclose(f);
    }
}

TEST(EmbeddedSoundFile, RefusesBadBlocks)
{
    TempDir dir;
    // Builds a raw header in writeTo's layout, with the 64-bit frame count split into low and high
    // 32-bit words, followed by dataBytes zero bytes.
    auto blockWith = [](int32_t format, int32_t rate, int32_t channels, int64_t frames, size_t dataBytes) {
        std::vector<uint8_t> b;
        WavWriter::put32(b, (uint32_t) format);
        WavWriter::put32(b, (uint32_t) rate);
        WavWriter::put32(b, (uint32_t) channels);
        WavWriter::put32(b, 0);
        WavWriter::put32(b, (uint32_t) frames);
        WavWriter::put32(b, (uint32_t) ((uint64_t) frames >> 32));
        b.resize(b.size() + dataBytes, 0);
        return b;
    };
    // Each case breaks one rule. For example, 1000 stereo int16 frames need 4000 data bytes but
    // only 100 follow, and 10 bytes cannot hold the 24-byte header.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        { "format code 3", blockWith(3, 44100, 1, 1, 4) },
        { "no channels", blockWith(2, 44100, 0, 1, 4) },
        { "three channels", blockWith(2, 44100, 3, 1, 6) },
        { "rate 0", blockWith(2, 0, 1, 1, 2) },
        { "more frames than the file holds", blockWith(2, 44100, 2, 1000, 100) },
        { "absurd frame count", blockWith(4, 44100, 1, int64_t(1) << 60, 4) },
        { "negative frame count", blockWith(2, 44100, 1, -1, 4) },
        { "truncated header", std::vector<uint8_t>(10, 2) },
    };
    const std::string path = dir.file("bad.qve");
    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE(name);
        testsupport::writeBytes(path, bytes);
        FILE* f = std::fopen(path.c_str(), "rb");
        MEmbeddedSoundFile block;
        EXPECT_FALSE(block.open("x.wav", f, 0));
        EXPECT_FALSE(block.isOpen());
        std::fclose(f);
    }
    MEmbeddedSoundFile noFile;
    EXPECT_FALSE(noFile.open("x.wav", nullptr, 0));

    testsupport::writeBytes(path, blockWith(2, 44100, 1, 1, 2));
    FILE* f = std::fopen(path.c_str(), "rb");
    MEmbeddedSoundFile pastEnd;
    // The file is 26 bytes long, so offset 100 lies past its end.
    EXPECT_FALSE(pastEnd.open("x.wav", f, 100));
    std::fclose(f);
}

TEST(SoundFileName, TakesThePartAfterTheLastSeparator)
{
    // A block source reports the path it was opened with, whatever it is.
    TempDir dir;
    // A minimal valid block: format 2, 44100, mono, the zero word, and frame count 1 as low word 1
    // and high word 0. The 2 bytes of its one int16 frame follow.
    std::vector<uint8_t> block;
    for (uint32_t v : { 2u, 44100u, 1u, 0u, 1u, 0u })
        WavWriter::put32(block, v);
    block.resize(block.size() + 2, 0);
    const std::string blockPath = dir.file("block.bin");
    testsupport::writeBytes(blockPath, block);

    const std::pair<const char*, const char*> cases[] = {
        { "C:\\samples\\piano\\a.wav", "a.wav" },
        { "/home/me/b.wav", "b.wav" },
        { "bare.wav", "bare.wav" },
    };
    // One FILE serves every case; each open reads the block at offset 0 again.
    FILE* f = std::fopen(blockPath.c_str(), "rb");
    for (const auto& [stored, expected] : cases)
    {
        MEmbeddedSoundFile s;
        ASSERT_TRUE(s.open(stored, f, 0));
        EXPECT_EQ(s.fileName(), expected);
        EXPECT_EQ(s.name, expected);
    }
    std::fclose(f);
}
