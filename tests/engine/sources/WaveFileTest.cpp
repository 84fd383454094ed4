/*
 * Checks MWaveFile against WAV files built in a temporary folder with WavWriter. It covers the
 * format and size fields, the sampler chunk's unity note and first loop, and conversion of each
 * sample width to int16 and float. Further tests cover reads that stop at the data chunk's end or
 * span several scratch passes, two threads reading at once, the open-file count kept by
 * SoundFileCount, and files that must be refused. Reading follows open, an optional seek, then
 * read16 or readFloat, which fill interleaved frames and return how many frames they delivered.
 */
#include "engine/MWaveFile.h"
#include "engine/SoundFileCount.h"
#include "support/TestSupport.h"
#include "support/WavWriter.h"

#include <gtest/gtest.h>

#include <thread>

using testsupport::TempDir;
using testsupport::WavWriter;

namespace
{
// Saves the writer's bytes under name inside dir and returns the full path for open().
std::string writeWav(const TempDir& dir, const std::string& name, const WavWriter& w)
{
    const std::string path = dir.file(name);
    w.write(path);
    return path;
}

// Keeps only the low 8 bits of each int, so the lists below can be written as small decimals and
// characters.
std::vector<uint8_t> bytesOf(std::initializer_list<int> v)
{
    std::vector<uint8_t> out;
    for (int b : v)
        out.push_back((uint8_t) b);
    return out;
}
} // namespace

TEST(WaveFile, ReadsFormatLoopAndUnityNoteAroundOtherChunks)
{
    TempDir dir;
    WavWriter w;
    // Format tag 1, 2 channels, 48 kHz, 16 bits. The cue and inst chunks sit between fmt and smpl,
    // so the parser must step over them. The sampler value 0x140 | 64 is 0x140, whose low byte is
    // 0x40 = 64: ignoring the higher bits is what gives 64 rather than 320.
    w.format(1, 2, 48000, 16)
        .chunk("cue ", std::vector<uint8_t>(4 + 24, 0))
        .chunk("inst", std::vector<uint8_t>(7, 0)) // odd size, padded
        .sampler(0x140 | 64, { { 10, 20 }, { 1, 2 } })
        .data(WavWriter::pcm16(testsupport::rampFrames(30, 2)));
    const std::string path = writeWav(dir, "loop.wav", w);

    MWaveFile f;
    ASSERT_TRUE(f.open(path));
    EXPECT_EQ(f.sampleRate(), 48000);
    EXPECT_EQ(f.channels(), 2);
    EXPECT_EQ(f.frameCount(), 30);
    // sampleFormat counts bytes per sample: 16 bits give 2.
    EXPECT_EQ(f.sampleFormat(), 2);
    // The expected stored size is the written file's length less 8 bytes.
    EXPECT_EQ(f.storedSize(), (int64_t) w.bytes().size() - 8);
    EXPECT_TRUE(f.hasSamplerChunk());
    EXPECT_TRUE(f.hasLoop());
    EXPECT_EQ(f.loopStart(), 10); // first loop only
    EXPECT_EQ(f.loopEnd(), 20);
    EXPECT_EQ(f.unityNote(), 64); // low byte
    EXPECT_EQ(f.path(), path);

    int16_t frame[2];
    // rampFrames puts i in the left and -i in the right channel of frame i, so one frame read
    // after seek(7) holds 7 and -7.
    f.seek(7);
    ASSERT_EQ(f.read16(frame, 1), 1);
    EXPECT_EQ(frame[0], 7);
    EXPECT_EQ(frame[1], -7);
}

TEST(WaveFile, SamplerChunkWithoutLoopsGivesUnityNoteOnly)
{
    TempDir dir;
    const std::string path = writeWav(dir, "a.wav", WavWriter().sampler(38).data(WavWriter::pcm16({ 1, 2 })));
    MWaveFile f;
    ASSERT_TRUE(f.open(path));
    EXPECT_TRUE(f.hasSamplerChunk());
    EXPECT_FALSE(f.hasLoop());
    EXPECT_EQ(f.unityNote(), 38);
}

// One sample width: the raw data bytes and the interleaved values read16 and readFloat must
// produce from them.
struct Conversion
{
    const char* name;
    uint16_t channels;
    uint16_t bits;
    std::vector<uint8_t> data;
    std::vector<int16_t> as16;
    std::vector<float> asFloat;
};

TEST(WaveFile, ConvertsEachSampleWidth)
{
    // Worked 8-bit case: 255 becomes (255 - 128) * 256 = 32512 and 127 / 128 as float, while 64
    // becomes -64 * 256 = -16384 and -0.5.
    const Conversion cases[] = {
        // Unsigned 8-bit is centred on 128 in stereo files too.
        { "8-bit stereo", 2, 8, bytesOf({ 0, 128, 255, 64 }), { -32768, 0, 32512, -16384 }, { -1.0f, 0.0f, 127.0f / 128, -0.5f } },
        { "16-bit", 1, 16, WavWriter::pcm16({ -32768, 1, 32767 }), { -32768, 1, 32767 }, { -1.0f, 1.0f / 32768, 32767.0f / 32768 } },
        // Float keeps all 24 bits; int16 truncates towards zero.
        { "24-bit", 1, 24, WavWriter::pcm24({ 0x7FFFFF, -1, -0x800000, 0x123456, -0x1FF }),
          { 32767, 0, -32768, 0x1234, -1 },
          { 8388607.0f / 8388608, -1.0f / 8388608, -1.0f, (float) 0x123456 / 8388608, -511.0f / 8388608 } },
        // 32-bit integers keep their upper 16 bits as int16.
        { "32-bit", 2, 32, WavWriter::pcm32({ 0x7FFFFFFF, (int32_t) 0x80000000, 0x00018000, -1 }),
          { 32767, -32768, 1, -1 },
          { 1.0f, -1.0f, 98304.0f / 2147483648.0f, -1.0f / 2147483648.0f } },
    };
    TempDir dir;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = writeWav(dir, std::string(c.name) + ".wav", WavWriter().format(1, c.channels, 44100, c.bits).data(c.data));
        MWaveFile f;
        ASSERT_TRUE(f.open(path));
        EXPECT_EQ(f.sampleFormat(), c.bits / 8);
        const int64_t frames = (int64_t) c.as16.size() / c.channels;
        ASSERT_EQ(f.frameCount(), frames);

        // Pre-filled with 0x5555 and 9.0, so any value the reader failed to write shows up as a
        // mismatch.
        std::vector<int16_t> ints(c.as16.size(), 0x5555);
        EXPECT_EQ(f.read16(ints.data(), frames), frames);
        EXPECT_EQ(ints, c.as16);

        std::vector<float> floats(c.asFloat.size(), 9.0f);
        // Rewinds so readFloat converts the same frames read16 did.
        f.seek(0);
        EXPECT_EQ(f.readFloat(floats.data(), frames), frames);
        for (size_t i = 0; i < floats.size(); ++i)
            EXPECT_FLOAT_EQ(floats[i], c.asFloat[i]) << "value " << i;
    }
}

TEST(WaveFile, OddSizedChunkBeforeDataWithOrWithoutPadByte)
{
    TempDir dir;
    // Each pass puts a 5-byte LIST chunk before smpl. Without pad bytes, smpl starts on the odd
    // offset right after the body, so the reader must find it in either position.
    for (bool padded : { true, false })
    {
        SCOPED_TRACE(padded ? "padded" : "pad byte missing");
        WavWriter w;
        w.chunk("LIST", bytesOf({ 'I', 'N', 'F', 'O', 'x' })).sampler(61).data(WavWriter::pcm16({ 100, 200, 300 }));
        if (!padded)
            w.omitPadBytes();
        MWaveFile f;
        ASSERT_TRUE(f.open(writeWav(dir, padded ? "p.wav" : "np.wav", w)));
        EXPECT_EQ(f.unityNote(), 61); // the chunk after the odd one was found
        EXPECT_EQ(f.frameCount(), 3);
        int16_t v[3] {};
        ASSERT_EQ(f.read16(v, 3), 3);
        EXPECT_EQ(v[0], 100);
        EXPECT_EQ(v[2], 300);
    }
}

TEST(WaveFile, ReadsStopAtTheEndOfTheDataChunk)
{
    TempDir dir;
    // An odd-sized 8-bit data chunk followed by another chunk: its bytes are no audio.
    WavWriter w;
    // 8-bit mono, one byte per frame, so the 3 data bytes are 3 frames and the 0xAB bytes after
    // them must not be read as a fourth.
    w.format(1, 1, 44100, 8).data(bytesOf({ 1, 2, 3 })).afterData().chunk("junk", std::vector<uint8_t>(64, 0xAB));
    MWaveFile f;
    ASSERT_TRUE(f.open(writeWav(dir, "a.wav", w)));
    ASSERT_EQ(f.frameCount(), 3);

    std::vector<int16_t> v(10, 7);
    f.seek(1);
    // Asking for 10 frames from frame 1 delivers only frames 1 and 2; the 3 read as an unsigned
    // byte becomes (3 - 128) * 256 = -32000.
    EXPECT_EQ(f.read16(v.data(), 10), 2);
    EXPECT_EQ(v[1], (3 - 128) * 256);
    EXPECT_EQ(v[2], 7) << "frames not delivered keep the buffer's contents";
    // A seek past the end leaves nothing to deliver.
    f.seek(50);
    EXPECT_EQ(f.read16(v.data(), 1), 0);
}

TEST(WaveFile, ReadsSpanningSeveralScratchPasses)
{
    // 70,000 stereo 16-bit frames = 280,000 bytes: two passes of the scratch buffer.
    TempDir dir;
    const int frames = 70000;
    const std::string path = writeWav(dir, "long.wav", WavWriter().format(1, 2, 44100, 16).data(WavWriter::pcm16(testsupport::rampFrames(frames, 2))));
    MWaveFile f;
    ASSERT_TRUE(f.open(path));
    std::vector<float> v((size_t) frames * 2);
    ASSERT_EQ(f.readFloat(v.data(), frames), frames);
    // Frames on either side of 66150 and the last frame. Ramp values wrap through the int16 cast,
    // so frame 69999 holds 69999 - 65536 = 4463 on the left.
    for (int i : { 0, 66149, 66150, 66151, frames - 1 })
    {
        EXPECT_FLOAT_EQ(v[(size_t) i * 2], (float) (int16_t) i / 32768.0f) << i;
        EXPECT_FLOAT_EQ(v[(size_t) i * 2 + 1], (float) (int16_t) -i / 32768.0f) << i;
    }
}

TEST(WaveFile, TwoThreadsReadingAtOnceDoNotShareScratchData)
{
    TempDir dir;
    const int frames = 140000; // several passes per read
    std::vector<int16_t> a(frames), b(frames);
    for (int i = 0; i < frames; ++i)
    {
        a[(size_t) i] = 1000;
        b[(size_t) i] = -1000;
    }
    const std::string pa = writeWav(dir, "a.wav", WavWriter().data(WavWriter::pcm16(a)));
    const std::string pb = writeWav(dir, "b.wav", WavWriter().data(WavWriter::pcm16(b)));

    // Each thread opens, reads the whole file and closes it 20 times, counting samples that differ
    // from its file's constant; data from the other file would carry the opposite sign.
    auto reader = [frames](const std::string& path, int16_t expected, int* wrong) {
        MWaveFile f;
        std::vector<int16_t> v((size_t) frames);
        for (int round = 0; round < 20; ++round)
        {
            if (!f.open(path))
            {
                // A failed open counts as one wrong value and ends that thread's rounds.
                ++*wrong;
                return;
            }
            f.read16(v.data(), frames);
            for (int16_t s : v)
                *wrong += s != expected;
            f.close();
        }
    };
    int wrongA = 0, wrongB = 0;
    // wrongA and wrongB are each written by one thread only and read after join, so they need no
    // atomics.
    std::thread ta(reader, pa, (int16_t) 1000, &wrongA);
    std::thread tb(reader, pb, (int16_t) -1000, &wrongB);
    ta.join();
    tb.join();
    EXPECT_EQ(wrongA, 0);
    EXPECT_EQ(wrongB, 0);
}

TEST(WaveFile, OpenCountFollowsOpenReopenAndClose)
{
    TempDir dir;
    const std::string path = writeWav(dir, "a.wav", WavWriter().data(WavWriter::pcm16({ 1, 2 })));
    // Checked relative to the starting value rather than zero, so files opened elsewhere do not
    // affect the result.
    const int before = SoundFileCount::current();
    {
        MWaveFile f;
        ASSERT_TRUE(f.open(path));
        EXPECT_EQ(SoundFileCount::current(), before + 1);
        f.reopen(); // already open: no second count
        EXPECT_EQ(SoundFileCount::current(), before + 1);
        f.close();
        // The second close must not lower the count again.
        f.close();
        EXPECT_EQ(SoundFileCount::current(), before);
        // Reopening after close opens the same path again and counts it once more.
        f.reopen();
        EXPECT_TRUE(f.isOpen());
        EXPECT_EQ(SoundFileCount::current(), before + 1);
    }
    EXPECT_EQ(SoundFileCount::current(), before) << "the destructor closes";
}

TEST(WaveFile, BlockAlignZeroIsComputedFromChannelsAndBits)
{
    TempDir dir;
    MWaveFile f;
    // With align 0, 2 channels of 2 bytes make 4-byte frames, so the 8 data bytes give 2 frames.
    ASSERT_TRUE(f.open(writeWav(dir, "a.wav", WavWriter().format(1, 2, 44100, 16).align(0).data(WavWriter::pcm16({ 1, 2, 3, 4 })))));
    EXPECT_EQ(f.frameCount(), 2);
}

TEST(WaveFile, RefusesWhatItCannotReadSafely)
{
    const auto pcm = WavWriter::pcm16({ 1, 2, 3, 4 });
    std::vector<uint8_t> good = WavWriter().data(pcm).bytes();
    std::vector<uint8_t> notRiff = good;
    notRiff[0] = 'X';
    std::vector<uint8_t> notWave = good;
    // Byte 8 is the first byte of the WAVE form type.
    notWave[8] = 'X';
    std::vector<uint8_t> dataPastEnd = good;
    // The data size field sits in the 4 bytes just before the samples. Its low byte turns the 8
    // written bytes into 0xFF = 255, more than the file holds.
    dataPastEnd[good.size() - pcm.size() - 4] = 0xFF; // data size low byte: runs past the file
    std::vector<uint8_t> hugeData = good;
    // All four size bytes set to 0xFF give 4294967295 bytes of data.
    for (size_t i = good.size() - pcm.size() - 4; i < good.size() - pcm.size(); ++i)
        hugeData[i] = 0xFF;
    std::vector<uint8_t> noFmtBody = WavWriter().data(pcm).bytes();
    // Byte 16 is the low byte of the size of the chunk after the WAVE tag, here fmt.
    noFmtBody[16] = 14; // fmt chunk too small to hold a format

    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        { "empty file", {} },
        { "truncated header", bytesOf({ 'R', 'I', 'F', 'F', 'a', 'a' }) },
        { "not RIFF", notRiff },
        { "not WAVE", notWave },
        { "float format", WavWriter().format(3, 1, 44100, 32).data(WavWriter::float32({ 0.5f })).bytes() },
        { "three channels", WavWriter().format(1, 3, 44100, 16).data(WavWriter::pcm16({ 1, 2, 3 })).bytes() },
        { "no channels", WavWriter().format(1, 0, 44100, 16).align(2).data(pcm).bytes() },
        { "block align 0 and bits 0", WavWriter().format(1, 1, 44100, 0).align(0).data(pcm).bytes() },
        { "12-bit samples", WavWriter().format(1, 1, 44100, 12).align(2).data(pcm).bytes() },
        { "block align not matching", WavWriter().format(1, 1, 44100, 24).align(4).data(pcm).bytes() },
        { "sample rate 0", WavWriter().format(1, 1, 0, 16).data(pcm).bytes() },
        { "data chunk past the end", dataPastEnd },
        { "data size 4 GB", hugeData },
        { "RIFF size larger than the file", WavWriter().data(pcm).riffSize(1000).bytes() },
        { "fmt chunk of 14 bytes", noFmtBody },
        { "no data chunk", WavWriter().data({}).bytes() },
    };
    TempDir dir;
    const int before = SoundFileCount::current();
    // Every case overwrites the same bad.wav, so each open sees only its own bytes.
    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE(name);
        const std::string path = dir.file("bad.wav");
        testsupport::writeBytes(path, bytes);
        MWaveFile f;
        EXPECT_FALSE(f.open(path));
        EXPECT_FALSE(f.isOpen());
        int16_t v[4] = { 9, 9, 9, 9 };
        // A read on a file that failed to open delivers nothing and leaves the buffer as it was.
        EXPECT_EQ(f.read16(v, 2), 0);
        EXPECT_EQ(v[0], 9);
    }
    // A refused file must not leave the open count raised.
    EXPECT_EQ(SoundFileCount::current(), before);

    MWaveFile missing;
    EXPECT_FALSE(missing.open(dir.file("none.wav")));
}
