// The audio, MIDI and streaming threads at work while the message thread edits
// records, rebuilds structure, and the job thread loads projects.

#include "ConcurrencyFixture.h"

#include "engine/SoundFileCount.h"

using namespace concurrencytest;

namespace
{
class Concurrency : public ::testing::Test
{
protected:
    SampleFolder samples;
    const int openAtStart = SoundFileCount::current();
    std::unique_ptr<MInstrument> inst = makeStreamingInstrument(samples);

    void expectHealthy(const RunResult& r, int voiceLimit)
    {
        EXPECT_GE(r.blocks.load(), 20);
        EXPECT_GE(r.midiEvents.load(), 20);
        EXPECT_EQ(r.nonFinite, 0);
        EXPECT_LE(r.mostActiveVoices, voiceLimit);
    }
};
} // namespace

// Record fields are written in place, one value at a time, and the engine
// recomputes what it derives, exactly as the property sheets do.
TEST_F(Concurrency, RecordEditsWhileRendering)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    RunResult r;
    runAlongside(r, *inst, [&](std::mt19937& rng) {
        SampleGroup* g = inst->groupAt((int) (rng() % 2));
        SampleZone* z = g->zoneAt((int) (rng() % 2));
        ZoneParams& zp = z->params;
        switch (rng() % 8)
        {
            case 0:
                writeRecordField(zp.gain, -12.0f * unit(rng));
                writeRecordField(zp.pan, unit(rng) * 2.0f - 1.0f);
                writeRecordField(zp.tune, unit(rng) * 50.0f);
                z->computeEnvelope();
                break;
            case 1:
                writeRecordField(zp.attack, unit(rng) * 20.0f);
                writeRecordField(zp.decay, unit(rng) * 50.0f);
                writeRecordField(zp.sustain, -20.0f * unit(rng));
                writeRecordField(zp.release, unit(rng) * 30.0f);
                z->computeEnvelope();
                break;
            case 2:
                // Region and loop: the streaming preload follows.
                writeRecordField(zp.sampleStart, (int64_t) (rng() % 2000));
                writeRecordField(zp.loopStart, 4000 + (int64_t) (rng() % 4000));
                writeRecordField(zp.loopEnd, zp.loopStart + 1000 + (int64_t) (rng() % 10000));
                writeRecordField(zp.crossFade, (int32_t) (rng() % 3));
                z->validateRegion();
                break;
            case 3:
                writeRecordField(g->params.gain, -6.0f * unit(rng));
                writeRecordField(g->params.attack, 0.5f + unit(rng));
                writeRecordField(g->params.tune, unit(rng) - 0.5f);
                g->recomputeGroup();
                break;
            case 4:
                writeRecordField(inst->params.volume, -10.0f * unit(rng));
                writeRecordField(inst->params.pan, unit(rng) - 0.5f);
                writeRecordField(inst->params.filterCutoff, unit(rng));
                writeRecordField(inst->params.delayMix, unit(rng));
                writeRecordField(inst->params.reverbSize, unit(rng));
                inst->applyParameters();
                break;
            case 5:
                writeRecordField(inst->params.lfoDest, 1 + (int32_t) (rng() % 3));
                writeRecordField(inst->params.lfoRate, 1.0f + unit(rng) * 5.0f);
                writeRecordField(inst->params.voiceMode, (int32_t) (rng() % 3));
                writeRecordField(inst->params.glideTime, unit(rng) * 40.0f);
                inst->applyParameters();
                break;
            case 6:
                writeRecordField(g->params.selection, (int32_t) (rng() % 2));
                writeRecordField(g->params.overlap, (int32_t) (rng() % 4));
                writeRecordField(zp.keyLow, (int32_t) (rng() % 64));
                writeRecordField(zp.keyHigh, zp.keyLow + 63);
                g->rebuildZoneGrid();
                break;
            default:
                std::this_thread::sleep_for(std::chrono::microseconds(300));
                break;
        }
        return true;
    });
    expectHealthy(r, inst->params.activeMaxVoice);
}

// Zones and groups come and go; the voice set is rebuilt with another size.
TEST_F(Concurrency, StructureEditsWhileRendering)
{
    int round = 0;
    RunResult r;
    runAlongside(r, *inst, [&](std::mt19937& rng) {
        switch (round++ % 6)
        {
            case 0:
            {
                SampleGroup* g = inst->createGroup("extra");
                inst->selectGroup(g);
                auto zone = inst->createZone(samples.stereo16(), 0, 127, 0, 127, 60);
                if (zone != nullptr)
                    g->addZone(std::move(zone));
                break;
            }
            case 1:
            {
                SampleGroup* g = inst->groupAt((int) (rng() % 2));
                auto zone = inst->createZone(samples.mono16(), 20, 100, 0, 127, 64);
                if (zone != nullptr)
                    g->addZone(std::move(zone));
                break;
            }
            case 2:
                if (inst->groupCount() > 2)
                    inst->deleteGroup(inst->groupAt(inst->groupCount() - 1));
                break;
            case 3:
            {
                SampleGroup* g = inst->groupAt((int) (rng() % 2));
                if (g->zoneCount() > 2)
                    g->removeZone(g->zoneAt(g->zoneCount() - 1));
                inst->moveGroup(0, 1);
                break;
            }
            case 4:
                inst->deselectGroup(inst->groupAt(1));
                inst->selectGroup(inst->groupAt(1));
                break;
            default:
                writeRecordField(inst->params.maxVoice, 4 + (int32_t) (rng() % 12));
                writeRecordField(inst->params.activeMaxVoice, inst->params.maxVoice);
                inst->rebuildVoices();
                break;
        }
        return true;
    });
    expectHealthy(r, 15); // the largest voice set it rebuilt
    EXPECT_GE(zoneCount(*inst), 4);
}

// The job thread's part: a project is loaded again and again (load sets
// `busy` and replaces groups, zones and voices) while notes keep coming.
TEST_F(Concurrency, ProjectLoadsWhileRendering)
{
    const std::string project = samples.file("project.qv2");
    ASSERT_TRUE(inst->save(project, false)) << inst->fileError;
    const int zonesSaved = zoneCount(*inst);
    int loads = 0;
    RunResult r;
    runAlongside(r, *inst, [&](std::mt19937&) {
        EXPECT_TRUE(inst->load(project)) << inst->fileError;
        EXPECT_FALSE(inst->busy.load());
        ++loads;
        return true;
    }, kRunTime, false, {}, 2);
    expectHealthy(r, inst->params.activeMaxVoice);
    EXPECT_GT(loads, 1);
    EXPECT_EQ(zoneCount(*inst), zonesSaved);
}

// The streaming thread really refilled while the rest ran: a note held past
// its preload has moved its stream on, and afterwards clearing the instrument
// closes every sample file it opened.
TEST_F(Concurrency, StreamingRefillsAndClosesItsFiles)
{
    RunResult r;
    runAlongside(r, *inst, [&](std::mt19937& rng) {
        // Edits that make the streaming thread's fills restart.
        SampleZone* z = inst->groupAt(0)->zoneAt(0);
        writeRecordField(z->params.loopEnd, 20000 + (int64_t) (rng() % 5000));
        z->validateRegion();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return true;
    });
    expectHealthy(r, inst->params.activeMaxVoice);

    // Alone now, without effects: a held note rendered well past the
    // 1024-frame preload keeps sounding only if its buffers were refilled.
    inst->params.distortionOn = inst->params.delayOn = inst->params.chorusOn = inst->params.reverbOn = 0;
    inst->params.filterType = 0;
    inst->applyParameters();
    inst->waitForStreamRefills = true;
    inst->addEventAt(0xB0, 0, 120, 0, 0);
    std::vector<float> l(256), rr(256);
    float* outs[2] = { l.data(), rr.data() };
    for (int b = 0; b < 20; ++b)
        inst->processBlock(outs, 2, 256);
    inst->addEventAt(0x90, 0, 10, 100, 0);
    double sum = 0.0;
    int counted = 0;
    for (int b = 0; b < 40; ++b)
    {
        inst->processBlock(outs, 2, 256);
        for (int i = 0; b >= 16 && i < 256; ++i, ++counted) // from frame 4096 on
            sum += (double) l[(size_t) i] * l[(size_t) i];
    }
    EXPECT_GT(std::sqrt(sum / counted), 0.02);

    inst->clear();
    EXPECT_EQ(SoundFileCount::current(), openAtStart);
}
