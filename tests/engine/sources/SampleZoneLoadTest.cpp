/*
 * Tests how SampleZone takes in a sample, either from a WAV path or from an embedded block at an
 * offset in an open file. The loop comes from the file on every load, but root note and release
 * come from it only on the first. The instrument's active params set the storage at load time: the
 * whole sample or a preload, in int16 or float form. Sources on disk are closed once loading ends.
 * MInstrument::createZone and closeIdleSources are covered too; the latter closes long-idle
 * streaming sources while more than kMaxOpenSources are open, counted by SoundFileCount.
 */
#include "engine/MEmbeddedSoundFile.h"
#include "engine/MSoundFile.h"
#include "engine/MWaveFile.h"
#include "engine/SoundFileCount.h"
#include "model/MInstrument.h"
#include "platform/Platform.h"
#include "support/TestSupport.h"
#include "support/WavWriter.h"

#include <gtest/gtest.h>

using testsupport::TempDir;
using testsupport::WavWriter;

namespace
{
// activeDfd 1 selects streaming and activePrecision 1 selects int16 storage, as the tests below
// check. bufferFrames sets the streaming preload length.
void setForm(MInstrument& inst, bool streaming, bool int16, int bufferFrames = 2048)
{
    inst.params.activeDfd = streaming ? 1 : 0;
    inst.params.activePrecision = int16 ? 1 : 0;
    inst.params.activeBufferSize = bufferFrames;
}

std::string rampWav(const TempDir& dir, const std::string& name, int frames, int channels = 1)
{
    const std::string path = dir.file(name);
    WavWriter().format(1, (uint16_t) channels, 44100, 16).data(WavWriter::pcm16(testsupport::rampFrames(frames, channels))).write(path);
    return path;
}
} // namespace

TEST(SampleZoneLoad, FirstLoadTakesLoopAndRootFromTheFileLaterLoadsOnlyTheLoop)
{
    TempDir dir;
    const std::string first = dir.file("first.wav");
    // A sampler chunk with unity note 72 and one loop from frame 100 to 200, over 1000 frames.
    WavWriter().sampler(72, { { 100, 200 } }).data(WavWriter::pcm16(testsupport::rampFrames(1000))).write(first);
    const std::string second = dir.file("second.wav");
    WavWriter().sampler(40, { { 300, 400 } }).data(WavWriter::pcm16(testsupport::rampFrames(500))).write(second);
    const std::string plain = rampWav(dir, "plain.wav", 300);

    MInstrument inst;
    setForm(inst, false, true);
    SampleZone zone(&inst);
    ASSERT_TRUE(zone.loadSample(first));
    EXPECT_TRUE(zone.loaded);
    EXPECT_TRUE(zone.mono);
    // The loop in the file gives loopMode 2. sampleEnd is the last frame index, 1000 − 1 = 999,
    // and a first load also sets release to 100.
    EXPECT_EQ(zone.params.loopMode, 2);
    EXPECT_EQ(zone.params.loopStart, 100);
    EXPECT_EQ(zone.params.loopEnd, 200);
    EXPECT_EQ(zone.params.rootNote, 72);
    EXPECT_EQ(zone.params.sampleEnd, 999);
    EXPECT_EQ(zone.params.release, 100.0f);
    EXPECT_EQ(zone.samplePath(), first);

    // Edits made after the first load; a later load must keep them and replace only the loop and
    // sample end.
    zone.params.loopMode = 1;
    zone.params.rootNote = 50;
    zone.params.release = 7.0f;
    ASSERT_TRUE(zone.loadSample(second));
    EXPECT_EQ(zone.params.loopMode, 1);
    EXPECT_EQ(zone.params.rootNote, 50);
    EXPECT_EQ(zone.params.release, 7.0f);
    EXPECT_EQ(zone.params.loopStart, 300);
    EXPECT_EQ(zone.params.loopEnd, 400);
    EXPECT_EQ(zone.params.sampleEnd, 499);

    ASSERT_TRUE(zone.loadSample(plain));
    // A file without a loop gets a loop covering the whole sample, 0 to 300 − 1.
    EXPECT_EQ(zone.params.loopStart, 0);
    EXPECT_EQ(zone.params.loopEnd, 299);

    // A file that cannot be read leaves the loaded sample as it was.
    EXPECT_FALSE(zone.loadSample(dir.file("missing.wav")));
    EXPECT_TRUE(zone.loaded);
    EXPECT_EQ(zone.samplePath(), plain);
    // storedFrames still matches the 300-frame plain file, so the failed load kept the old data.
    EXPECT_EQ(zone.storedFrames, 300);
}

TEST(SampleZoneLoad, CreateZoneSetsRangesAndRootUnlessTheFileNamesOne)
{
    TempDir dir;
    const std::string plain = rampWav(dir, "plain.wav", 100);
    const std::string rooted = dir.file("rooted.wav");
    WavWriter().sampler(33).data(WavWriter::pcm16({ 1, 2, 3 })).write(rooted);

    MInstrument inst;
    // The arguments are path, low and high key, low and high velocity, then the root note.
    auto zone = inst.createZone(plain, 10, 20, 30, 40, 61);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->params.keyLow, 10);
    EXPECT_EQ(zone->params.keyHigh, 20);
    EXPECT_EQ(zone->params.velLow, 30);
    EXPECT_EQ(zone->params.velHigh, 40);
    EXPECT_EQ(zone->params.rootNote, 61);
    EXPECT_EQ(zone->params.loopMode, 0);

    // The file's unity note 33 overrides the root passed in, while a file that cannot be read
    // yields no zone.
    EXPECT_EQ(inst.createZone(rooted, 0, 127, 0, 127, 61)->params.rootNote, 33);
    EXPECT_EQ(inst.createZone(dir.file("missing.wav"), 0, 127, 0, 127, 60), nullptr);

    // A zone already in a group takes a new sample with its voices stopped.
    SampleZone* live = zone.get();
    // addZone takes ownership, so live keeps a raw pointer for the calls below.
    ASSERT_TRUE(inst.groupAt(0)->addZone(std::move(zone)));
    ASSERT_TRUE(live->loadSample(rooted));
    EXPECT_EQ(live->params.sampleEnd, 2);
    EXPECT_EQ(live->params.rootNote, 61) << "not a first load";
}

TEST(SampleZoneLoad, HoldsTheWholeSampleOrAPreloadInTheActiveForm)
{
    TempDir dir;
    const int frames = 3000;
    const std::string path = rampWav(dir, "stereo.wav", frames, 2);
    struct Form
    {
        bool streaming;
        bool int16;
        int64_t stored;
    };
    // Memory forms hold all 3000 frames, while streaming forms hold a preload of 1024 frames.
    for (const Form form : { Form { false, true, frames }, Form { false, false, frames }, Form { true, true, 1024 }, Form { true, false, 1024 } })
    {
        SCOPED_TRACE(std::string(form.streaming ? "streaming " : "memory ") + (form.int16 ? "16" : "32"));
        MInstrument inst;
        setForm(inst, form.streaming, form.int16, 10); // below the smallest buffer: raised to 1024
        SampleZone zone(&inst);
        // A non-zero start shows where each form's stored data begins.
        zone.params.sampleStart = 5;
        ASSERT_TRUE(zone.loadSample(path));
        EXPECT_FALSE(zone.mono);
        EXPECT_EQ(zone.streamed, form.streaming);
        EXPECT_EQ(zone.int16Data, form.int16);
        EXPECT_EQ(zone.storedFrames, form.stored);
        EXPECT_EQ(zone.source()->isOpen(), false) << "sources on disk are closed after loading";
        const int64_t first = form.streaming ? 5 : 0; // the preload starts at sampleStart
        if (form.int16)
        {
            // Stereo values are interleaved, so the buffer holds stored × 2 of them, and only the
            // active form's array is filled.
            ASSERT_EQ((int64_t) zone.data16.size(), form.stored * 2);
            EXPECT_TRUE(zone.dataFloat.empty());
            EXPECT_EQ(zone.data16[0], first);
            EXPECT_EQ(zone.data16[1], -first);
            // Index stored × 2 − 2 is channel 0 of the last stored frame: 5 + 1024 − 1 = 1028 when
            // streaming.
            EXPECT_EQ(zone.data16[(size_t) (form.stored * 2 - 2)], first + form.stored - 1);
        }
        else
        {
            ASSERT_EQ((int64_t) zone.dataFloat.size(), form.stored * 2);
            EXPECT_TRUE(zone.data16.empty());
            EXPECT_FLOAT_EQ(zone.dataFloat[0], first / 32768.0f);
            // Float values are the int16 ramp divided by 32768. The last index is channel 1 of the
            // last frame, hence the minus sign.
            EXPECT_FLOAT_EQ(zone.dataFloat[(size_t) (form.stored * 2 - 1)], -(first + form.stored - 1) / 32768.0f);
        }
    }
}

TEST(SampleZoneLoad, EmbeddedBlocksLoadAndStreamLikeFiles)
{
    TempDir dir;
    const int frames = 5000;
    MWaveFile wav;
    ASSERT_TRUE(wav.open(rampWav(dir, "s.wav", frames)));
    const std::string qve = dir.file("inst.qve");
    FILE* out = std::fopen(qve.c_str(), "wb");
    // Four prefix bytes put the block at offset 4, the offset passed to loadSample below.
    std::fwrite("QVE ", 1, 4, out);
    ASSERT_TRUE(wav.writeTo(out, 2));
    std::fclose(out);

    FILE* in = std::fopen(qve.c_str(), "rb");
    MInstrument inst;
    setForm(inst, true, false);
    SampleZone zone(&inst);
    ASSERT_TRUE(zone.loadSample("s.wav", in, 4));
    EXPECT_EQ(zone.params.sampleEnd, frames - 1);

    // A 16-bit block read as float: consecutive fills continue where the last ended.
    zone.preloadFrames = 1500;
    std::vector<float> a(1500), b(1500);
    // fill returns the frame where the next fill should start. With no loop, that is 0 + 1500.
    const int64_t next = zone.fill(0, a.data());
    EXPECT_EQ(next, 1500);
    EXPECT_EQ(zone.fill(next, b.data()), 3000);
    // The int16 block reads back as value / 32768, and b starts exactly where a stopped.
    EXPECT_FLOAT_EQ(a[1499], 1499 / 32768.0f);
    EXPECT_FLOAT_EQ(b[0], 1500 / 32768.0f);

    SampleZone bad(&inst);
    EXPECT_FALSE(bad.loadSample("s.wav", in, 0)) << "no block at this offset, and no fallback to other readers";
    std::fclose(in);
}

TEST(SampleZoneLoad, CloseIdleSourcesClosesLongUnusedOnesBeyondTheLimit)
{
    // The test needs more than kMaxOpenSources files open at once, so it skips if the process
    // limit cannot be raised.
    if (!platform::raiseOpenFileLimit(2048))
        GTEST_SKIP() << "cannot open enough files";
    TempDir dir;
    const std::string path = rampWav(dir, "s.wav", 50);

    MInstrument inst;
    setForm(inst, true, true);
    SampleGroup* group = inst.groupAt(0);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(group->addZone(inst.createZone(path, 0, 127, 0, 127, 60)));

    // Keep three more than the limit open: 5 zone sources plus filler sources.
    const int fillers = MInstrument::kMaxOpenSources + 3 - 5 - SoundFileCount::current();
    std::vector<std::unique_ptr<MWaveFile>> others;
    for (int i = 0; i < fillers; ++i)
    {
        others.push_back(std::make_unique<MWaveFile>());
        ASSERT_TRUE(others.back()->open(path));
    }
    const double now = platform::millisecondClock();
    // Zone 1 was used just now; the other four were last used 5 seconds ago.
    const double lastUse[5] = { now - 5000, now, now - 5000, now - 5000, now - 5000 };
    for (int i = 0; i < 5; ++i)
    {
        group->zoneAt(i)->source()->reopen();
        group->zoneAt(i)->lastUse = lastUse[i];
    }
    ASSERT_EQ(SoundFileCount::current(), MInstrument::kMaxOpenSources + 3);

    inst.params.activeDfd = 0;
    inst.closeIdleSources();
    EXPECT_EQ(SoundFileCount::current(), MInstrument::kMaxOpenSources + 3) << "memory mode closes nothing";

    inst.params.activeDfd = 1;
    inst.closeIdleSources();
    // Exactly three sources close, which brings the count back to the limit and leaves the filler
    // sources open.
    EXPECT_EQ(SoundFileCount::current(), MInstrument::kMaxOpenSources);
    // Zones 0, 2 and 3 are the first three idle zones in group order. Zone 4 is just as idle but
    // stays open once the limit is met, and zone 1, used just now, stays open too.
    const bool stillOpen[5] = { false, true, false, false, true };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(group->zoneAt(i)->source()->isOpen(), stillOpen[i]) << "zone " << i;
}
