// Saving a project and loading it back.

#include "model/file/FileTestSupport.h"
#include "model/file/InstrumentFileBuilder.h"

#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace testsupport;

namespace
{
// Gives each field a chosen value, so the whole-struct byte comparison after loading fails if any
// field is lost. The reserved bytes get the pattern i * 7 + 1 (1, 8, 15, ...), so even one shifted
// byte shows.
void setEveryInstrumentField(InstrumentParams& p)
{
    // Restart fields differ from their active copies, which must follow them on load.
    p.bufferSize = 30000;
    p.precision = 0;
    p.dfd = 0;
    p.maxVoice = 64;
    p.resample = 1;
    p.velCurve = 2;
    p.voiceMode = 1;
    p.glideTime = 12.5f;
    p.volume = -6.0f;
    p.pan = 0.25f;
    p.lfoType = 3;
    p.lfoDest = 2;
    p.lfoSource = 3;
    p.lfoRate = 5.5f;
    p.lfoDepth = 0.3f;
    p.reverbSend = 0.2f;
    p.ampRangeLow = -30;
    p.ampRangeHigh = -2;
    p.filterType = 2;
    p.filterCutoff = 0.4f;
    p.themeColour = 0xFF112233u;
    p.outputLimiting = 0;
    p.distortionOn = 1;
    p.drive = 0.75f;
    p.distortionGain = 0.2f;
    p.distortionMix = 0.9f;
    p.midiVelocity = 100;
    p.cabOn = 1;
    p.delaySyncRight = 13;
    p.delayOn = 1;
    p.delayTime = 1.5f;
    p.delaySyncLeft = 8;
    p.delayFeedback = 0.6f;
    p.delayMix = 0.4f;
    p.chorusOn = 1;
    p.chorusFrequency = 2.0f;
    p.chorusModDepth = 0.1f;
    p.chorusMix = 0.3f;
    p.reverbOn = 1;
    p.reverbSize = 0.2f;
    p.reverbDamping = 0.3f;
    p.reverbWidth = 0.4f;
    p.reverbMix = 0.8f;
    for (size_t i = 0; i < sizeof p.reserved; ++i)
        p.reserved[i] = (uint8_t) (i * 7 + 1);
}

// seed makes the two groups differ in keySwitch and in their reserved bytes, so a load that
// swapped or repeated groups fails the per-group comparison.
void setEveryGroupField(GroupParams& g, int seed)
{
    g.selection = 3;
    g.midiChannel = 9;
    g.keySwitch = 24 + seed;
    g.ccNumber = 11;
    g.ccRangeLow = 10;
    g.ccRangeHigh = 90;
    g.programNumber = 5;
    g.overlap = 1;
    g.attack = 0.5f;
    g.decay = 1.5f;
    g.sustain = 0.8f;
    g.release = 2.0f;
    g.keyLow = 12;
    g.keyHigh = 100;
    g.velHigh = 110;
    g.velLow = 20;
    g.releaseTrigger = 1;
    g.rtDecay = 2500.0f;
    g.gain = -3.0f;
    g.disabled = 1;
    g.output = 4;
    g.pan = -0.5f;
    g.tune = 1.5f;
    for (size_t i = 0; i < sizeof g.reserved; ++i)
        g.reserved[i] = (uint8_t) (i * 3 + seed);
}

// As for groups, seed changes rootNote and the reserved pattern, so each zone can be told apart
// from the other.
void setEveryZoneField(ZoneParams& z, int seed)
{
    z.rootNote = 50 + seed;
    z.keyLow = 40;
    z.keyHigh = 70;
    z.velHigh = 120;
    z.velLow = 30;
    z.loopMode = 2;
    z.sampleStart = 5;
    z.sampleEnd = 900;
    z.loopStart = 100;
    z.loopEnd = 800;
    z.gain = -4.0f;
    z.pan = 0.3f;
    z.attack = 10.0f;
    z.decay = 20.0f;
    z.sustain = -6.0f;
    z.release = 300.0f;
    z.tune = 12.0f;
    z.staticPitch = 1;
    z.staticVel = 1;
    z.chokeCluster = 4;
    z.crossFade = 1;
    for (size_t i = 0; i < sizeof z.reserved; ++i)
        z.reserved[i] = (uint8_t) (i * 5 + seed);
}
} // namespace

TEST(InstrumentFileRoundTrip, RestoresEveryFieldTextAndImageAndActivatesRestartFields)
{
    TempDir dir;
    writeRampWav(dir.file("mono.wav"), 1000);
    writeRampWav(dir.file("stereo.wav"), 1000, 2);

    MInstrument saved;
    // The name holds non-ASCII bytes, which must come back unchanged.
    saved.name = "Grand \xc3\xbc";
    saved.vendor = "Somebody";
    saved.backgroundFileName = "skin.png";
    // The image includes the bytes 0 and 255, so it must be kept as binary data and not as text.
    saved.backgroundImage = { 0x89, 'P', 'N', 'G', 0, 1, 2, 255 };
    saved.layoutXml = "<layout width=\"400\"><knob id=\"1\"/></layout>";
    setEveryInstrumentField(saved.params);

    // groupAt(0) is the group a new instrument starts with.
    SampleGroup* first = saved.groupAt(0);
    setEveryGroupField(first->params, 1);
    setEveryZoneField(addSample(saved, first, dir.file("mono.wav"))->params, 1);
    SampleGroup* second = saved.createGroup("Pads");
    setEveryGroupField(second->params, 2);
    setEveryZoneField(addSample(saved, second, dir.file("stereo.wav"))->params, 2);
    // Only the second group is selected: its stored `selected` must select it again.
    saved.deselectGroup(first);
    saved.selectGroup(second);

    ASSERT_TRUE(saved.save(dir.file("p.qv2"), false)) << saved.fileError;

    MInstrument loaded;
    ASSERT_TRUE(loaded.load(dir.file("p.qv2"))) << loaded.fileError;

    EXPECT_EQ(loaded.name, saved.name);
    EXPECT_EQ(loaded.vendor, saved.vendor);
    EXPECT_EQ(loaded.backgroundFileName, saved.backgroundFileName);
    EXPECT_EQ(loaded.backgroundImage, saved.backgroundImage);
    EXPECT_EQ(loaded.layoutXml, saved.layoutXml);

    // The expected params are the saved ones with each active copy set to its restart field,
    // because loading activates those fields. Everything else must match byte for byte.
    InstrumentParams expected = saved.params;
    expected.activeBufferSize = 30000;
    expected.activePrecision = 0;
    expected.activeDfd = 0;
    expected.activeMaxVoice = 64;
    EXPECT_TRUE(sameBytes(&loaded.params, &expected, sizeof expected));
    // The voice count follows the activated maxVoice of 64.
    EXPECT_EQ(loaded.voiceCount(), 64);

    ASSERT_EQ(loaded.groupCount(), 2);
    for (int g = 0; g < 2; ++g)
    {
        SCOPED_TRACE(g);
        const SampleGroup* a = saved.groupAt(g);
        const SampleGroup* b = loaded.groupAt(g);
        EXPECT_EQ(b->name, a->name);
        EXPECT_TRUE(sameBytes(&b->params, &a->params, sizeof a->params));
        ASSERT_EQ(b->zoneCount(), 1);
        EXPECT_TRUE(sameBytes(&b->zoneAt(0)->params, &a->zoneAt(0)->params, sizeof(ZoneParams)));
        EXPECT_EQ(b->zoneAt(0)->samplePath(), a->zoneAt(0)->samplePath());
        // Memory mode at 32 bit, as the activated restart fields say.
        EXPECT_FALSE(b->zoneAt(0)->streamed);
        EXPECT_FALSE(b->zoneAt(0)->int16Data);
    }
    // Selection is restored from the stored flags: only the second group is selected. The current
    // group is still the first one, even though it is not selected.
    ASSERT_EQ(loaded.getSelectedGroups().size(), 1u);
    EXPECT_EQ(loaded.getSelectedGroups()[0], loaded.groupAt(1));
    EXPECT_EQ(loaded.groupAt(0)->params.selected, 0);
    EXPECT_EQ(loaded.getCurrentGroup(), loaded.groupAt(0));
}

TEST(InstrumentFileRoundTrip, ReportsProgressPerZoneAndHoldsBusyOnlyWhileWorking)
{
    TempDir dir;
    writeRampWav(dir.file("a.wav"), 100);
    writeRampWav(dir.file("b.wav"), 100);
    MInstrument instrument;
    addSample(instrument, instrument.groupAt(0), dir.file("a.wav"));
    addSample(instrument, instrument.groupAt(0), dir.file("b.wav"));
    SampleGroup* second = instrument.createGroup("Second");
    addSample(instrument, second, dir.file("a.wav"));
    addSample(instrument, second, dir.file("b.wav"));

    RecordingDelegate delegate;
    delegate.instrument = &instrument;
    instrument.setDelegate(&delegate);
    ASSERT_TRUE(instrument.save(dir.file("p.qv2"), false));
    EXPECT_FALSE(instrument.busy);
    ASSERT_TRUE(instrument.load(dir.file("p.qv2")));
    EXPECT_FALSE(instrument.busy);
    // The delegate was declared after the instrument, so it is destroyed first; it is detached
    // before that happens.
    instrument.setDelegate(nullptr);

    // Progress is the zone's index over all 4 zones, counted across both groups and reported
    // before each zone: 0/4, 1/4, 2/4, 3/4.
    const float expectedProgress[] = { 0.0f, 0.25f, 0.5f, 0.75f };
    const char* expectedGroup[] = { "Default Group", "Default Group", "Second", "Second" };
    const char* expectedStored[] = { "a.wav", "b.wav", "a.wav", "b.wav" };
    ASSERT_EQ(delegate.saving.size(), 4u);
    ASSERT_EQ(delegate.loading.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(delegate.saving[i].progress, expectedProgress[i]);
        EXPECT_EQ(delegate.saving[i].group, expectedGroup[i]);
        // Saving reports the full sample path, so only its file name is compared.
        EXPECT_EQ(std::filesystem::path(delegate.saving[i].path).filename(), expectedStored[i]);
        // busy is true inside every callback and false once save or load has returned.
        EXPECT_TRUE(delegate.saving[i].busy);
        EXPECT_FLOAT_EQ(delegate.loading[i].progress, expectedProgress[i]);
        EXPECT_EQ(delegate.loading[i].group, expectedGroup[i]);
        EXPECT_EQ(delegate.loading[i].path, expectedStored[i]); // the path as stored
        EXPECT_TRUE(delegate.loading[i].busy);
    }
}

TEST(InstrumentFileRoundTrip, EmptyInstrumentWithoutGroupsLoadsWithoutCurrentGroup)
{
    TempDir dir;
    // A builder with no groups. "Built" and "<layout/>" below are the texts it writes when nothing
    // is set.
    InstrumentFileBuilder file;
    writeBytes(dir.file("empty.qv2"), file.bytes());

    MInstrument instrument;
    ASSERT_TRUE(instrument.load(dir.file("empty.qv2"))) << instrument.fileError;
    EXPECT_EQ(instrument.groupCount(), 0);
    // With no groups there is no current group, so null comes back.
    EXPECT_EQ(instrument.getCurrentGroup(), nullptr);
    EXPECT_EQ(instrument.name, "Built");
    EXPECT_EQ(instrument.layoutXml, "<layout/>");
}

TEST(InstrumentFileRoundTrip, ReservedTextsAreReadAndDiscarded)
{
    TempDir dir;
    InstrumentFileBuilder file;
    // Three reserved texts, one of them empty. Reading them must leave the reader at the start of
    // the group that follows, which the name check below proves.
    file.reserved = { "one", "", "three" };
    file.groups.push_back({ "After", {}, {} });
    writeBytes(dir.file("r.qv2"), file.bytes());

    MInstrument instrument;
    ASSERT_TRUE(instrument.load(dir.file("r.qv2"))) << instrument.fileError;
    ASSERT_EQ(instrument.groupCount(), 1);
    EXPECT_EQ(instrument.groupAt(0)->name, "After");
    // The first group is selected when the file selects none.
    EXPECT_TRUE(instrument.isGroupSelected(instrument.groupAt(0)));
}
