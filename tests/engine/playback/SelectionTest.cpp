// Group selection and zone choice: overlap rules, key switches, release
// triggers, the velocity override and choke clusters.

#include "PlaybackFixture.h"

#include "engine/MRandom.h"
#include "engine/PitchTables.h"
#include "engine/VelocityCurves.h"

#include <gtest/gtest.h>

#include <set>

using namespace playbacktest;

namespace
{
// Plays note on/off pairs and returns the zone each note-on started.
std::vector<const SampleZone*> playNotes(MInstrument& inst, const std::vector<int>& notes, int velocity = 100)
{
    // Each note is followed by a note-off, an all-sound-off and 200 samples, so the next note
    // starts with no voice still playing.
    std::vector<const SampleZone*> started;
    for (int note : notes)
    {
        inst.addEventAt(0x90, 0, note, velocity, 0);
        // One sample is enough to dispatch the note-on at offset 0 and start its voice.
        render(inst, 1, 1);
        const MVoice* newest = nullptr;
        for (int i = 0; i < inst.voiceCount(); ++i)
        {
            const MVoice* v = inst.voiceAt(i);
            // Releasing voices are skipped and the latest startTime wins, so only the zone just
            // started is reported.
            if (v->isActive() && !v->isReleasing() && (newest == nullptr || v->startTime() >= newest->startTime()))
                newest = v;
        }
        started.push_back(newest != nullptr ? newest->zone() : nullptr);
        inst.addEventAt(0x80, 0, note, 0, 0);
        inst.addEventAt(0xB0, 0, 120, 0, 0);
        render(inst, 200, 200);
    }
    return started;
}
} // namespace

TEST(ZoneChoice, StackTriggerPlaysEveryZoneOfTheKey)
{
    auto inst = makeInstrument(8);
    SampleGroup& g = *inst->groupAt(0);
    ZoneSetup setup;
    addZone(*inst, g, setup);
    addZone(*inst, g, setup);
    setup.keyLow = setup.keyHigh = 70;
    addZone(*inst, g, setup);
    inst->addEventAt(0x90, 0, 60, 100, 0);
    render(*inst, 8);
    // Both zones covering key 60 play at once, and the zone on key 70 stays silent.
    EXPECT_EQ(activeVoices(*inst), 2);
}

TEST(ZoneChoice, RoundRobinAlternatesAcrossKeys)
{
    auto inst = makeInstrument(8);
    SampleGroup& g = *inst->groupAt(0);
    // Overlap 1 picks one zone per note. The expected order b, a, b, a, b shows that the
    // alternation carries on across keys 60, 61 and 62 instead of restarting for each key.
    g.params.overlap = 1;
    ZoneSetup setup;
    setup.keyLow = 60;
    setup.keyHigh = 62;
    const SampleZone* a = addZone(*inst, g, setup);
    const SampleZone* b = addZone(*inst, g, setup);
    const auto started = playNotes(*inst, { 60, 62, 61, 60, 60 });
    const std::vector<const SampleZone*> expected { b, a, b, a, b };
    EXPECT_EQ(started, expected);
}

TEST(ZoneChoice, RandomRobinNeverRepeatsAndTotalRandomReachesAll)
{
    for (int zonesInGroup : { 1, 2, 3 })
    {
        for (int overlap : { 2, 3 })
        {
            auto inst = makeInstrument(8);
            // A fixed seed makes the random picks repeat from run to run.
            MRandom::seed(12345);
            SampleGroup& g = *inst->groupAt(0);
            g.params.overlap = overlap;
            ZoneSetup setup;
            for (int i = 0; i < zonesInGroup; ++i)
                addZone(*inst, g, setup);
            // Sixty notes, all on key 64, so every zone gets a chance to be picked.
            std::vector<int> notes(60, 64);
            const auto started = playNotes(*inst, notes);
            std::set<const SampleZone*> seen(started.begin(), started.end());
            EXPECT_EQ((int) seen.size(), zonesInGroup) << "overlap " << overlap;
            EXPECT_EQ(seen.count(nullptr), 0u);
            // Only overlap 2 forbids picking the same zone twice in a row, and with a single zone
            // a repeat cannot be avoided.
            if (overlap == 2 && zonesInGroup > 1)
                for (size_t i = 1; i < started.size(); ++i)
                    ASSERT_NE(started[i], started[i - 1]) << "repeat at pick " << i;
        }
    }
}

TEST(GroupSelection, KeySwitchEmptiesTheSelectionForThatEvent)
{
    auto inst = makeInstrument(8);
    SampleGroup* before = inst->groupAt(0); // "Always Selected", examined first
    SampleGroup* switched = inst->createGroup("switched");
    SampleGroup* after = inst->createGroup("after");
    SampleGroup* otherSwitch = inst->createGroup("other switch");
    // Selection 2 with a keySwitch note makes a group selectable by that note.
    switched->params.selection = 2;
    switched->params.keySwitch = 24;
    otherSwitch->params.selection = 2;
    otherSwitch->params.keySwitch = 25;
    ZoneSetup setup;
    for (SampleGroup* g : { before, switched, after, otherSwitch })
        addZone(*inst, *g, setup);

    // Note 25 selects otherSwitch. The note stays held, so its voice keeps playing.
    inst->addEventAt(0x90, 0, 25, 100, 0);
    render(*inst, 4, 4);
    EXPECT_TRUE(inst->isGroupSelected(otherSwitch));
    inst->addEventAt(0x90, 0, 24, 100, 0);
    render(*inst, 4, 4);
    EXPECT_FALSE(inst->isGroupSelected(before)) << "examined before the key switch";
    EXPECT_TRUE(inst->isGroupSelected(switched));
    EXPECT_TRUE(inst->isGroupSelected(after)) << "examined after: its own rule applies";
    EXPECT_FALSE(inst->isGroupSelected(otherSwitch));
    // The key-switch note itself sounds in the groups that now remain, beside
    // the held note 25 of the other key-switch group.
    EXPECT_EQ(activeVoices(*inst), 1 + 2);

    inst->addEventAt(0x80, 0, 24, 0, 0);
    render(*inst, 4, 4);
    EXPECT_TRUE(inst->isGroupSelected(before)) << "the next event re-applies its rule";
    EXPECT_TRUE(inst->isGroupSelected(switched));
}

TEST(GroupSelection, ChannelControllerAndProgramRules)
{
    auto inst = makeInstrument(8);
    SampleGroup* channel3 = inst->groupAt(0);
    channel3->params.selection = 1;
    // midiChannel 2 matches events sent on channel index 2, which is why the group is named
    // channel3.
    channel3->params.midiChannel = 2;
    SampleGroup* byCc = inst->createGroup("cc");
    byCc->params.selection = 3;
    byCc->params.ccNumber = 20;
    byCc->params.ccRangeLow = 10;
    byCc->params.ccRangeHigh = 20;
    SampleGroup* byProgram = inst->createGroup("program");
    byProgram->params.selection = 4;
    byProgram->params.programNumber = 5;
    SampleGroup* disabled = inst->createGroup("disabled");
    disabled->params.disabled = 1;
    inst->selectGroup(disabled);

    // Controller 20 at 15 lies inside the range 10 to 20, so byCc is selected. The disabled group
    // stays out even though selectGroup was called on it.
    inst->addEventAt(0xB0, 2, 20, 15, 0);
    render(*inst, 2, 2);
    EXPECT_TRUE(inst->isGroupSelected(channel3));
    EXPECT_TRUE(inst->isGroupSelected(byCc));
    EXPECT_FALSE(inst->isGroupSelected(disabled));

    // A program change takes effect from the next event on.
    inst->addEventAt(0xC0, 0, 5, 0, 0);
    render(*inst, 2, 2);
    // Sent on channel 0, the program change deselects channel3. byProgram is not selected until
    // the following event.
    EXPECT_FALSE(inst->isGroupSelected(channel3));
    EXPECT_FALSE(inst->isGroupSelected(byProgram));
    // A value of 90 is outside byCc's range, so this event deselects byCc and, coming after the
    // program change, selects byProgram.
    inst->addEventAt(0xB0, 0, 20, 90, 0);
    render(*inst, 2, 2);
    EXPECT_TRUE(inst->isGroupSelected(byProgram));
    EXPECT_FALSE(inst->isGroupSelected(byCc));
}

TEST(ReleaseTrigger, VelocityDecaysWithTheHeldTime)
{
    struct Case
    {
        double heldMs;
        int expectedVelocity;
    };
    // With rtDecay 1000 ms, the release velocity falls from 100 in proportion to the held time:
    // 250 ms gives 100 * (1 - 250 / 1000) = 75. At 999 ms it reaches 0, and at 0 ms it stays at
    // 100.
    const Case cases[] = { { 250.0, 75 }, { 999.0, 0 }, { 1000.0, 0 }, { 0.0, 100 } };
    for (const auto& c : cases)
    {
        auto inst = makeInstrument(8);
        ManualClock clock;
        inst->setClock(&ManualClock::read, &clock);
        inst->params.velCurve = 2;
        SampleGroup* held = inst->groupAt(0);
        SampleGroup* rt = inst->createGroup("release");
        inst->selectGroup(rt);
        rt->params.releaseTrigger = 1;
        rt->params.rtDecay = 1000.0f;
        ZoneSetup setup;
        setup.release = 5000.0f;
        addZone(*inst, *held, setup);
        const SampleZone* rtZone = addZone(*inst, *rt, setup);

        inst->addEventAt(0x90, 0, 60, 100, 0);
        render(*inst, 4, 4);
        EXPECT_EQ(activeVoices(*inst), 1) << "the release-trigger group is silent on note-on";
        clock.ms += c.heldMs;
        inst->addEventAt(0x80, 0, 60, 0, 0);
        render(*inst, 4, 4);
        const MVoice* fired = nullptr;
        for (int i = 0; i < inst->voiceCount(); ++i)
            if (inst->voiceAt(i)->isActive() && inst->voiceAt(i)->zone() == rtZone)
                fired = inst->voiceAt(i);
        ASSERT_NE(fired, nullptr) << c.heldMs;
        const float k = velocityCurve(2, c.expectedVelocity);
        // The velocity gain is the curved velocity mapped onto -48 dB to 0 dB.
        EXPECT_FLOAT_EQ(fired->currentVelocityGain(), dbToGain(-48.0f + k * 48.0f)) << c.heldMs;
    }
}

TEST(Velocity, OverrideChangesTheLevelButNotTheZone)
{
    auto inst = makeInstrument(8);
    // midiVelocity 100 replaces the played velocity for level only. The note played at 30 still
    // picks the zone for velocities up to 63.
    inst->params.midiVelocity = 100;
    inst->params.velCurve = 2;
    SampleGroup& g = *inst->groupAt(0);
    ZoneSetup soft;
    soft.velHigh = 63;
    ZoneSetup loud;
    loud.velLow = 64;
    const SampleZone* softZone = addZone(*inst, g, soft);
    addZone(*inst, g, loud);
    inst->addEventAt(0x90, 0, 60, 30, 0);
    render(*inst, 2, 2);
    ASSERT_EQ(playingZones(*inst), std::vector<const SampleZone*> { softZone });
    EXPECT_FLOAT_EQ(inst->voiceAt(0)->currentVelocityGain(), dbToGain(-48.0f + velocityCurve(2, 100) * 48.0f));
}

TEST(Choke, ZoneOfAClusterStopsTheOthers)
{
    auto inst = makeInstrument(8);
    SampleGroup& g = *inst->groupAt(0);
    ZoneSetup open;
    open.keyLow = open.keyHigh = 46;
    // open and closed share cluster 3, while other has cluster 0 and is left out of choking.
    open.chokeCluster = 3;
    open.release = 2000.0f;
    ZoneSetup closed = open;
    closed.keyLow = closed.keyHigh = 42;
    ZoneSetup other = open;
    other.keyLow = other.keyHigh = 50;
    other.chokeCluster = 0;
    addZone(*inst, g, open);
    addZone(*inst, g, closed);
    addZone(*inst, g, other);
    inst->addEventAt(0x90, 0, 46, 100, 0);
    inst->addEventAt(0x90, 0, 50, 100, 0);
    render(*inst, 10, 10);
    inst->addEventAt(0x90, 0, 42, 100, 0);
    // The open zone's 2000 ms release cannot explain its stop within these 200 samples, so the
    // choke must end it. The voices of closed and other remain.
    render(*inst, 200, 50);
    EXPECT_EQ(activeVoices(*inst), 2) << "the open hat is choked, the untouched zone plays on";
}
