// Note-on/off handling through the event queue: timing, sustain pedal,
// controller reset, voice stealing, one-shot zones, aux routing.

#include "PlaybackFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace playbacktest;

TEST(EventTiming, EventsApplyAtTheirSampleOffset)
{
    auto inst = makeInstrument(4);
    addZone(*inst, *inst->groupAt(0), ZoneSetup {});
    inst->addEventAt(0x90, 0, 60, 127, 37);
    // The offset 5000 lies beyond the 64-sample block, so the note is applied at sample 63. From
    // then on two equal notes sound, which doubles the level of sample 62.
    inst->addEventAt(0x90, 0, 62, 127, 5000); // past the block: applied at its last sample
    // A single block of 64 makes sample 63 the last sample of the block.
    const Rendered out = render(*inst, 64, 64);
    EXPECT_EQ(out.left[36], 0.0f);
    EXPECT_GT(out.left[37], 0.4f);
    EXPECT_NEAR(out.left[63], 2 * out.left[62], 1e-6f) << "second note at the block's last sample";
}

TEST(EventTiming, LiveEventsKeepTheirDistanceFromTheBlockStart)
{
    auto inst = makeInstrument(4);
    ManualClock clock;
    inst->setClock(&ManualClock::read, &clock);
    addZone(*inst, *inst->groupAt(0), ZoneSetup {});
    // The first block reads the clock at its start, 1000 ms, and that becomes the reference for
    // live events.
    render(*inst, 128, 128); // a block starts at 1000 ms
    clock.ms += 1.0;         // an event arrives 1 ms (44.1 samples) into it
    inst->addEvent(0x90, 0, 60, 127);
    const Rendered out = render(*inst, 128, 128);
    EXPECT_EQ(out.left[43], 0.0f);
    // At 44.1 kHz, 1 ms is 44.1 samples, so the note first sounds at index 44 and index 43 stays
    // silent.
    EXPECT_GT(out.left[44], 0.4f);
}

TEST(Sustain, PedalHoldsNoteOffsAndReleasesOnlyHeldVoices)
{
    auto inst = makeInstrument(8);
    SampleGroup* main = inst->groupAt(0);
    SampleGroup* rt = inst->createGroup("release trigger");
    inst->selectGroup(rt);
    rt->params.releaseTrigger = 1;
    ZoneSetup setup;
    setup.frames = 100000;
    setup.release = 1000.0f;
    addZone(*inst, *main, setup);
    addZone(*inst, *rt, setup);

    // Notes 60 and 62 start, the sustain pedal goes down at offset 1, note 60 is released at
    // offset 2 and note 64 starts at offset 3. All of this happens inside one 8-sample block.
    inst->addEventAt(0x90, 0, 60, 100, 0);
    inst->addEventAt(0x90, 0, 62, 100, 0);
    inst->addEventAt(0xB0, 0, 64, 127, 1);
    inst->addEventAt(0x80, 0, 60, 0, 2);
    inst->addEventAt(0x90, 0, 64, 100, 3);
    render(*inst, 8, 8);
    // Notes 60, 62 and 64 of the main group make three voices, and the release-trigger zone stays
    // silent.
    ASSERT_EQ(activeVoices(*inst), 3) << "no release trigger while the pedal is down";
    auto voiceOf = [&](int note) -> const MVoice*
    {
        for (int i = 0; i < inst->voiceCount(); ++i)
            if (inst->voiceAt(i)->isActive() && inst->voiceAt(i)->note() == note)
                return inst->voiceAt(i);
        return nullptr;
    };
    EXPECT_FALSE(voiceOf(60)->isReleasing());
    EXPECT_TRUE(voiceOf(60)->isSustained());

    // Pedal up releases only voice 60, whose note-off was held back. Voices 62 and 64 never
    // received a note-off and keep sounding.
    inst->addEventAt(0xB0, 0, 64, 0, 0);
    render(*inst, 8, 8);
    EXPECT_TRUE(voiceOf(60)->isReleasing());
    EXPECT_FALSE(voiceOf(62)->isReleasing());
    EXPECT_FALSE(voiceOf(64)->isReleasing());
    EXPECT_EQ(activeVoices(*inst), 3);
}

TEST(Controllers, ResetAllControllersAlsoStopsTheVoices)
{
    auto inst = makeInstrument(8);
    ZoneSetup setup;
    setup.frames = 100000;
    setup.release = 5000.0f;
    addZone(*inst, *inst->groupAt(0), setup);
    inst->addEventAt(0x90, 0, 60, 100, 0);
    inst->addEventAt(0x90, 0, 67, 100, 0);
    // The mod wheel is set to 90 so that the reset can be seen to return it to 0.
    inst->addEventAt(0xB0, 0, 1, 90, 0);
    inst->addEventAt(0xB0, 0, 64, 127, 0);
    render(*inst, 64, 64);
    ASSERT_EQ(activeVoices(*inst), 2);
    ASSERT_TRUE(inst->sustainHeld);

    inst->addEventAt(0xB0, 0, 121, 0, 0);
    // Three 64-sample blocks give the queued follow-up messages time to run, and the long release
    // must not keep any voice alive.
    render(*inst, 64 * 3, 64);
    EXPECT_EQ(activeVoices(*inst), 0) << "a 5 s release is cut by the queued 120/123";
    EXPECT_FALSE(inst->sustainHeld);
    EXPECT_EQ(inst->controllers[1], 0);
}

TEST(Stealing, StolenVoiceStartsItsPendingNoteTheSampleItsFadeEnds)
{
    // With a single voice, the second note has to steal the voice that is playing note 60.
    auto inst = makeInstrument(1);
    ZoneSetup setup;
    setup.frames = 100000;
    setup.release = 1000.0f;
    // The two zones are split by key (0–71 and 72), so the zone the voice plays shows which note
    // it is on.
    setup.keyHigh = 71;
    addZone(*inst, *inst->groupAt(0), setup);
    setup.keyLow = setup.keyHigh = 72;
    const SampleZone* second = addZone(*inst, *inst->groupAt(0), setup);

    const MVoice& v = *inst->voiceAt(0);
    inst->addEventAt(0x90, 0, 60, 127, 0);
    render(*inst, 100, 100);
    inst->addEventAt(0x90, 0, 72, 127, 0);
    // This one sample dispatches the steal: the voice starts a fast fade and holds note 72 as its
    // pending start.
    render(*inst, 1, 1);
    ASSERT_TRUE(v.isPending());
    float previous = v.envelopeLevel();
    int samples = 1;
    // Steps one sample at a time, checking that the old note falls steadily and stays above zero
    // until the voice switches to the pending zone.
    while (samples < 1000)
    {
        render(*inst, 1, 1);
        ++samples;
        ASSERT_TRUE(v.isActive());
        if (v.zone() == second)
            break;
        ASSERT_LT(v.envelopeLevel(), previous);
        ASSERT_GT(v.envelopeLevel(), 0.0f) << "the old note is still fading";
        previous = v.envelopeLevel();
    }
    EXPECT_TRUE(v.isActive()) << "the voice went straight to its pending note";
    EXPECT_FALSE(v.isPending());
    EXPECT_EQ(v.note(), 72);
    // The fade takes about 1 ms from full level, which is roughly 44 samples at 44.1 kHz.
    EXPECT_NEAR(samples, 44, 2) << "the fast fade from full level";

    // A note-off before the fade ends cancels the waiting start.
    render(*inst, 100, 100);
    // Note 60 now steals the voice from note 72 in the same way and waits for the fade to end.
    inst->addEventAt(0x90, 0, 60, 127, 0);
    render(*inst, 1, 1);
    ASSERT_TRUE(v.isPending());
    // A note-off for the waiting note arrives before the fade ends, so the pending start is
    // dropped.
    inst->addEventAt(0x80, 0, 60, 0, 0);
    render(*inst, 200, 100);
    EXPECT_FALSE(v.isPending());
    EXPECT_EQ(v.note(), 72) << "the cancelled note never starts";
    // The voice still belongs to note 72 and finishes its fade as an ordinary release.
    EXPECT_TRUE(v.isReleasing());
}

TEST(OneShot, ReleaseZeroIgnoresNoteOffAndPlaysToTheEnd)
{
    auto inst = makeInstrument(2);
    ZoneSetup setup;
    setup.frames = 500;
    // A release of 0 makes the zone a one-shot. Loop mode 1 then plays straight through the 500
    // frames (sampleEnd 499).
    setup.loopMode = 1;
    setup.release = 0.0f;
    addZone(*inst, *inst->groupAt(0), setup);
    inst->addEventAt(0x90, 0, 60, 127, 0);
    // The note-off at offset 10 has no effect, as samples 400 and 497 show.
    inst->addEventAt(0x80, 0, 60, 0, 10);
    const Rendered out = render(*inst, 600, 100);
    EXPECT_GT(out.left[400], 0.4f);
    EXPECT_GT(out.left[497], 0.4f);
    // The sample whose advance reaches sampleEnd finishes the voice and is not heard.
    EXPECT_EQ(out.left[498], 0.0f);
    EXPECT_EQ(activeVoices(*inst), 0);
}

TEST(Routing, GroupOutputAddsToItsAuxPair)
{
    auto inst = makeInstrument(4);
    SampleGroup* aux = inst->createGroup("aux 1");
    inst->selectGroup(aux);
    // Output 1 sends the group to output channels 2 and 3 as well as to the main pair.
    aux->params.output = 1;
    ZoneSetup low;
    low.keyHigh = 59;
    ZoneSetup high;
    high.keyLow = 60;
    addZone(*inst, *inst->groupAt(0), low);
    addZone(*inst, *aux, high);
    inst->addEventAt(0x90, 0, 50, 127, 0);
    inst->addEventAt(0x90, 0, 70, 127, 0);
    std::vector<float> channels[6];
    float* outs[6];
    for (int c = 0; c < 6; ++c)
    {
        // Each channel is filled with 7.0 beforehand, so any value the block fails to write would
        // still be visible.
        channels[c].assign(32, 7.0f);
        outs[c] = channels[c].data();
    }
    inst->processBlock(outs, 6, 32);
    // Channel 0 carries both notes, the main-group note 50 and the aux-group note 70, while
    // channels 2 and 3 carry only note 70.
    EXPECT_NEAR(channels[0][10], 2 * 0.49998f, 1e-4f);
    EXPECT_NEAR(channels[2][10], 0.49998f, 1e-4f);
    EXPECT_NEAR(channels[3][10], 0.49998f, 1e-4f);
    EXPECT_EQ(channels[4][10], 0.0f) << "unused outputs are cleared";
}

TEST(Controllers, WriteTheParametersTheyControl)
{
    struct Case
    {
        int number, value;
        std::function<float(const MInstrument&)> read;
        float expected;
    };
    // Each case sends one controller to a fresh instrument and reads back the parameter it should
    // set. Volume runs from -60 dB at 0 to 0 dB at 127, and pan from -1 at 0; controller 8 at 96
    // gives (96 - 64) / 64 = 0.5. Expression 0 gives a gain of 0.0316228, which is -30 dB.
    const Case cases[] = {
        { 7, 0, [](const MInstrument& i) { return i.params.volume; }, -60.0f },
        { 7, 127, [](const MInstrument& i) { return i.params.volume; }, 0.0f },
        { 10, 0, [](const MInstrument& i) { return i.params.pan; }, -1.0f },
        { 8, 96, [](const MInstrument& i) { return i.params.pan; }, 0.5f },
        { 11, 0, [](const MInstrument& i) { return i.masterGainTarget; }, 0.0316228f },
        { 11, 127, [](const MInstrument& i) { return i.masterGainTarget; }, 1.0f },
        { 74, 127, [](const MInstrument& i) { return i.params.filterCutoff; }, 1.0f },
        { 74, 64, [](const MInstrument& i) { return i.params.filterCutoff; }, 0.0324998f },
        { 91, 127, [](const MInstrument& i) { return i.params.reverbSend; }, 1.0f },
        { 72, 127, [](const MInstrument& i) { return i.groupAt(0)->params.release; }, 2.0f },
        { 73, 0, [](const MInstrument& i) { return i.groupAt(0)->params.attack; }, 0.0f },
        { 1, 127, [](const MInstrument& i) { return i.params.lfoDepth; }, 1.0f },
        { 6, 12, [](const MInstrument& i) { return (float) i.bendRange; }, 12.0f },
        { 6, 0, [](const MInstrument& i) { return (float) i.bendRange; }, 2.0f },
    };
    for (const auto& c : cases)
    {
        auto inst = makeInstrument(2);
        inst->addEventAt(0xB0, 0, c.number, c.value, 0);
        render(*inst, 4, 4);
        EXPECT_NEAR(c.read(*inst), c.expected, 1e-5f) << "controller " << c.number << " = " << c.value;
    }
}

TEST(Controllers, PitchBendFollowsTheBendRange)
{
    struct Case
    {
        int range, lsb, msb;
        float semitones;
    };
    // The 14-bit bend value is msb * 128 + lsb with centre 8192. msb 96 gives (12288 - 8192) /
    // 8192 = 0.5 of a 12-semitone range, which is 6 semitones. 127/127 gives 16383, so (8191 /
    // 8192) * 2 = 1.99976.
    const Case cases[] = { { 2, 0, 64, 0.0f }, { 2, 0, 0, -2.0f }, { 12, 0, 96, 6.0f }, { 2, 127, 127, 1.99976f } };
    for (const auto& c : cases)
    {
        auto inst = makeInstrument(2);
        inst->addEventAt(0xB0, 0, 6, c.range, 0);
        inst->addEventAt(0xE0, 0, c.lsb, c.msb, 1);
        // 2000 samples give the bend ratio time to glide to its target, so bendMoving has cleared.
        render(*inst, 2000, 500);
        EXPECT_NEAR(12.0f * std::log2(inst->bendRatio), c.semitones, 0.01f) << c.range << " " << c.msb;
        EXPECT_FALSE(inst->bendMoving) << "the ratio has settled";
    }
}

TEST(VoiceModes, MonophonyFadesThePreviousNote)
{
    auto inst = makeInstrument(4);
    // Voice mode 1 is monophonic: each new note kills the voice of the previous one instead of
    // layering over it.
    inst->params.voiceMode = 1;
    ZoneSetup setup;
    setup.frames = 100000;
    setup.release = 2000.0f;
    addZone(*inst, *inst->groupAt(0), setup);
    inst->addEventAt(0x90, 0, 60, 100, 0);
    inst->addEventAt(0x90, 0, 64, 100, 10);
    render(*inst, 20, 20);
    // Right after the second note, the killed voice is still fading, so two voices are counted.
    ASSERT_EQ(activeVoices(*inst), 2);
    EXPECT_TRUE(inst->voiceAt(0)->isKilled());
    render(*inst, 100, 100);
    // Within 100 samples the kill fade is over, even though the zone's release is 2000 ms.
    EXPECT_EQ(activeVoices(*inst), 1);
    EXPECT_EQ(inst->voiceAt(1)->note(), 64);
}

TEST(Silence, BusyRendersSilenceAndKeepsTheEventsAnEditorsHoldDoesNot)
{
    auto inst = makeInstrument(4);
    addZone(*inst, *inst->groupAt(0), ZoneSetup {});
    // While busy is set, blocks are silent and queued events stay in the queue. The note queued
    // here plays only in the render after busy is cleared.
    inst->busy = true;
    inst->addEventAt(0x90, 0, 60, 127, 0);
    Rendered out = render(*inst, 64, 64);
    EXPECT_EQ(out.left[10], 0.0f);
    EXPECT_EQ(activeVoices(*inst), 0);
    inst->busy = false;

    // An editor on another thread holds the structure lock (as while it waits
    // for the streaming thread): the audio thread takes no part in it.
    std::mutex m;
    std::condition_variable cv;
    bool held = false, done = false;
    // The editor thread takes the structure lock and keeps it until the main thread sets done. The
    // two flags and the condition variable make sure the render below runs while the lock is held.
    std::thread editor([&]
    {
        ScopedStructureEdit edit(inst->structureLock);
        std::unique_lock<std::mutex> lock(m);
        held = true;
        cv.notify_all();
        cv.wait(lock, [&] { return done; });
    });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return held; });
    }
    out = render(*inst, 64, 64);
    EXPECT_GT(out.left[10], 0.4f) << "the queued note plays although an editor holds the structure lock";
    {
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    cv.notify_all();
    editor.join();
    // No block was skipped, because the audio thread never waits on the structure lock.
    EXPECT_EQ(inst->structureLock.figures().blocksSkipped, 0);
}
