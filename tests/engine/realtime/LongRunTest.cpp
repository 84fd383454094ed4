// A long run of random notes, controllers and edits against a streaming
// instrument while the streaming thread refills: the output stays finite, no
// more voices play than the instrument allows, and clearing the instrument
// closes every sample file it opened.

#include "../concurrency/ConcurrencyFixture.h"

#include "engine/SoundFileCount.h"

using namespace concurrencytest;

namespace
{
// The target count of steps; edits count toward it as well as MIDI events.
constexpr int kEvents = 30000;
// Sanitizer builds run slower; the run stops here with what it has done.
constexpr auto kTimeLimit = std::chrono::seconds(20);

int activeVoices(const MInstrument& inst)
{
    int n = 0;
    for (int i = 0; i < inst.voiceCount(); ++i)
        n += inst.voiceAt(i)->isActive() ? 1 : 0;
    return n;
}

// One edit as the property sheets, tabs and map make them (message thread;
// here between blocks).
void edit(MInstrument& inst, const SampleFolder& samples, std::mt19937& rng)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // groupAt needs at least one group; case 6 deletes only when there are five, so the instrument
    // never runs out.
    SampleGroup* g = inst.groupAt((int) (rng() % (unsigned) inst.groupCount()));
    // z is null when the chosen group has no zones, and the zone cases then do nothing.
    SampleZone* z = g->zoneCount() > 0 ? g->zoneAt((int) (rng() % (unsigned) g->zoneCount())) : nullptr;
    switch (rng() % 9)
    {
        case 0:
            if (z != nullptr)
            {
                // Gain and sustain end up in 0 to -20 and 0 to -12, pan in -1 to 1, release and
                // decay from 0 up to 50 and 30; computeEnvelope runs only after all of them are
                // written.
                writeRecordField(z->params.gain, -20.0f * unit(rng));
                writeRecordField(z->params.pan, 2.0f * unit(rng) - 1.0f);
                writeRecordField(z->params.release, 50.0f * unit(rng));
                writeRecordField(z->params.sustain, -12.0f * unit(rng));
                writeRecordField(z->params.decay, 30.0f * unit(rng));
                z->computeEnvelope();
            }
            break;
        case 1:
            if (z != nullptr)
            {
                // sampleStart is below 3000, loopStart below 20000, and loopEnd 500 to 9499 frames
                // past loopStart; validateRegion runs once all fields are set.
                writeRecordField(z->params.sampleStart, (int64_t) (rng() % 3000));
                writeRecordField(z->params.loopStart, (int64_t) (rng() % 20000));
                writeRecordField(z->params.loopEnd, z->params.loopStart + 500 + (int64_t) (rng() % 9000));
                writeRecordField(z->params.loopMode, (int32_t) (rng() % 3));
                writeRecordField(z->params.crossFade, (int32_t) (rng() % 4));
                z->validateRegion();
            }
            break;
        case 2:
            writeRecordField(g->params.overlap, (int32_t) (rng() % 4));
            writeRecordField(g->params.tune, unit(rng) - 0.5f);
            writeRecordField(g->params.releaseTrigger, rng() % 5 == 0 ? 1 : 0);
            // Each case follows its writes with its own recompute step, as the edits would.
            g->recomputeGroup();
            break;
        case 3:
            writeRecordField(inst.params.resample, (int32_t) (rng() % 3));
            writeRecordField(inst.params.voiceMode, (int32_t) (rng() % 3));
            writeRecordField(inst.params.glideTime, 30.0f * unit(rng));
            writeRecordField(inst.params.lfoDest, (int32_t) (rng() % 4));
            writeRecordField(inst.params.velCurve, (int32_t) (rng() % 3));
            inst.applyParameters();
            break;
        case 4:
            if (auto zone = inst.createZone(rng() % 2 != 0 ? samples.mono16() : samples.stereo16(),
                                            (int) (rng() % 64), 64 + (int) (rng() % 64), 0, 127, 60))
                g->addZone(std::move(zone));
            break;
        case 5:
            // At least one zone is left in each group this way.
            if (z != nullptr && g->zoneCount() > 1)
                g->removeZone(z);
            break;
        case 6:
            // Below five groups a new one is made and selected; at five the last is deleted, so
            // the count stays between 1 and 5.
            if (inst.groupCount() < 5)
                inst.selectGroup(inst.createGroup("more"));
            else
                inst.deleteGroup(inst.groupAt(inst.groupCount() - 1));
            break;
        case 7:
            // Voices from 2 to 21, with activeMaxVoice set to match, are the limit the per-block
            // check compares against.
            writeRecordField(inst.params.maxVoice, 2 + (int32_t) (rng() % 20));
            writeRecordField(inst.params.activeMaxVoice, inst.params.maxVoice);
            inst.rebuildVoices();
            break;
        default:
            // One such edit in four makes the group key-switched, with a key switch from 0 to 11,
            // the notes that midiEvent's default case sends.
            writeRecordField(g->params.selection, rng() % 4 == 0 ? 2 : 0);
            writeRecordField(g->params.keySwitch, (int32_t) (rng() % 12));
            break;
    }
}

void midiEvent(MInstrument& inst, std::mt19937& rng, int offset)
{
    static const int controllers[] = { 1, 7, 10, 11, 64, 72, 73, 74, 75, 76, 91, 120, 121, 123 };
    const int note = (int) (rng() % 128);
    // Four in ten are note-ons, two in ten note-offs, and one each a controller, pitch bend,
    // program change, or note 0 to 11 at velocity 100.
    switch (rng() % 10)
    {
        // Velocity is 1 to 127, so no note-on here stands for a note-off.
        case 0: case 1: case 2: case 3: inst.addEventAt(0x90, 0, note, 1 + (int) (rng() % 127), offset); break;
        case 4: case 5: inst.addEventAt(0x80, 0, note, 0, offset); break;
        case 6: inst.addEventAt(0xB0, 0, controllers[rng() % std::size(controllers)], (int) (rng() % 128), offset); break;
        case 7: inst.addEventAt(0xE0, 0, (int) (rng() % 128), (int) (rng() % 128), offset); break;
        case 8: inst.addEventAt(0xC0, 0, (int) (rng() % 4), 0, offset); break;
        default: inst.addEventAt(0x90, 0, (int) (rng() % 12), 100, offset); break; // key switches
    }
}
} // namespace

TEST(LongRun, RandomEventsAndEditsAgainstAStreamingInstrument)
{
    const int openAtStart = SoundFileCount::current();
    SampleFolder samples;
    auto inst = makeStreamingInstrument(samples);
    // A fixed seed repeats the same run, so a failing block number stays meaningful.
    std::mt19937 rng(20261213);
    std::vector<float> buffers(4 * 512);
    float* outs[4] = { &buffers[0], &buffers[512], &buffers[1024], &buffers[1536] };

    const auto deadline = Clock::now() + kTimeLimit;
    int events = 0, blocks = 0, mostActive = 0;
    while (events < kEvents && Clock::now() < deadline)
    {
        // 32 to 511 frames, which always fits the 512-frame buffers.
        const int size = 32 + (int) (rng() % 480);
        // Zero to seven steps go in before each block, each with a one-in-six chance of being an
        // edit.
        for (int n = (int) (rng() % 8); n > 0; --n, ++events)
        {
            if (rng() % 6 == 0)
                edit(*inst, samples, rng);
            else
                midiEvent(*inst, rng, (int) (rng() % (unsigned) size));
        }
        inst->processBlock(outs, 4, size);
        ++blocks;
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < size; ++i)
                ASSERT_TRUE(std::isfinite(outs[c][i])) << "block " << blocks << ", output " << c << ", sample " << i;
        const int active = activeVoices(*inst);
        ASSERT_LE(active, inst->params.activeMaxVoice) << "block " << blocks;
        mostActive = std::max(mostActive, active);
    }
    // Under the time limit, the run must still reach a quarter of its target.
    EXPECT_GE(events, kEvents / 4) << "the run did too little in its time";
    EXPECT_GT(mostActive, 1);

    // Clearing must close every sample file the instrument opened, bringing the open count back to
    // where it began.
    inst->clear();
    EXPECT_EQ(SoundFileCount::current(), openAtStart);
}
