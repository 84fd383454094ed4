// Deleting a zone or a group stops only the voices that play it: notes of
// other zones keep sounding through the edit (and a stolen voice still starts
// its pending note of another zone).

#include "PlaybackFixture.h"
#include "support/TestSupport.h"
#include "support/WavWriter.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace playbacktest;

namespace
{
bool plays(const MInstrument& inst, const SampleZone* zone)
{
    const auto zones = playingZones(inst);
    return std::find(zones.begin(), zones.end(), zone) != zones.end();
}

// Two looped zones, keys 60 and 72, in the first group; a third on key 84 in a second group.
struct HeldNotes : ::testing::Test
{
    void SetUp() override
    {
        inst = makeInstrument(8);
        first = inst->groupAt(0);
        second = inst->createGroup("second");
        inst->selectGroup(second);
        for (int k : { 60, 72 })
            zones.push_back(addZone(*inst, *first, looped(k)));
        zones.push_back(addZone(*inst, *second, looped(84)));
        for (int k : { 60, 72, 84 })
            inst->addEvent(0x90, 0, k, 100);
        render(*inst, 256);
        ASSERT_EQ(activeVoices(*inst), 3);
    }

    static ZoneSetup looped(int key)
    {
        ZoneSetup z;
        z.keyLow = z.keyHigh = z.root = key;
        z.frames = 4000;
        z.loopMode = 2;
        z.loopStart = 1000;
        z.loopEnd = 3000;
        return z;
    }

    std::unique_ptr<MInstrument> inst;
    SampleGroup* first = nullptr;
    SampleGroup* second = nullptr;
    std::vector<SampleZone*> zones;
};
} // namespace

TEST_F(HeldNotes, RemovingAZoneStopsOnlyItsOwnVoices)
{
    first->removeZone(zones[0]);
    EXPECT_FALSE(plays(*inst, zones[0]));
    EXPECT_TRUE(plays(*inst, zones[1]));
    EXPECT_TRUE(plays(*inst, zones[2]));
    const auto out = render(*inst, 512);
    EXPECT_GT(*std::max_element(out.left.begin(), out.left.end()), 0.1f);
    EXPECT_EQ(activeVoices(*inst), 2);
}

TEST_F(HeldNotes, ReplacingAZonesSampleStopsOnlyItsVoicesAndKeepsItsSettings)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("replacement.wav");
    testsupport::WavWriter()
        .sampler(40, { { 300, 400 } })
        .data(testsupport::WavWriter::pcm16(testsupport::rampFrames(500)))
        .write(path);
    SampleZone* zone = zones[0];

    EXPECT_FALSE(zone->loadSample(dir.file("missing.wav")));
    EXPECT_TRUE(plays(*inst, zone)) << "a file that cannot be read changes nothing";
    EXPECT_EQ(zone->storedFrames, 4000);

    ASSERT_TRUE(zone->loadSample(path));
    EXPECT_FALSE(plays(*inst, zone));
    EXPECT_TRUE(plays(*inst, zones[1]));
    EXPECT_TRUE(plays(*inst, zones[2]));
    EXPECT_EQ(zone->group(), first);
    EXPECT_EQ(zone->samplePath(), path);
    EXPECT_EQ(zone->storedFrames, 500);
    EXPECT_EQ(zone->params.sampleEnd, 499);
    EXPECT_EQ(zone->params.loopStart, 300);
    EXPECT_EQ(zone->params.loopEnd, 400);
    EXPECT_EQ(zone->params.rootNote, 40) << "the first file the zone reads names its root";

    // A later load keeps the zone's own settings.
    zone->params.loopMode = 1;
    zone->params.rootNote = 50;
    zone->params.release = 7.0f;
    ASSERT_TRUE(zone->loadSample(path));
    EXPECT_EQ(zone->params.loopMode, 1);
    EXPECT_EQ(zone->params.rootNote, 50);
    EXPECT_EQ(zone->params.release, 7.0f);
    EXPECT_EQ(zone->params.keyLow, 60);

    // The zone plays its new sample.
    inst->addEvent(0x80, 0, 72, 0);
    inst->addEvent(0x80, 0, 84, 0);
    inst->addEvent(0x90, 0, 60, 100);
    render(*inst, 64);
    EXPECT_TRUE(plays(*inst, zone));
}

TEST_F(HeldNotes, DeletingAGroupStopsOnlyTheVoicesOfItsZones)
{
    inst->deleteGroup(second);
    EXPECT_TRUE(plays(*inst, zones[0]));
    EXPECT_TRUE(plays(*inst, zones[1]));
    EXPECT_EQ(activeVoices(*inst), 2);
    render(*inst, 512);
    EXPECT_EQ(activeVoices(*inst), 2);
}

TEST_F(HeldNotes, AZonesPendingStartIsCancelledWithIt)
{
    // Every voice busy: the next note steals the oldest and waits for its fade.
    inst->params.activeMaxVoice = 3;
    inst->params.maxVoice = 3;
    inst->rebuildVoices();
    for (int k : { 60, 72, 84 })
        inst->addEvent(0x90, 0, k, 100);
    render(*inst, 64);
    inst->addEvent(0x90, 0, 60, 100);
    render(*inst, 1); // dispatches the steal; the fade is still under way
    bool pendingOnFirst = false;
    for (int i = 0; i < inst->voiceCount(); ++i)
        pendingOnFirst |= inst->voiceAt(i)->isPending() && inst->voiceAt(i)->pendingStartZone() == zones[0];
    ASSERT_TRUE(pendingOnFirst);
    first->removeZone(zones[0]);
    for (int i = 0; i < inst->voiceCount(); ++i)
    {
        EXPECT_NE(inst->voiceAt(i)->pendingStartZone() == zones[0] && inst->voiceAt(i)->isPending(), true);
        EXPECT_FALSE(inst->voiceAt(i)->isActive() && inst->voiceAt(i)->zone() == zones[0]);
    }
    render(*inst, 4096);
    EXPECT_FALSE(plays(*inst, zones[0]));
}
