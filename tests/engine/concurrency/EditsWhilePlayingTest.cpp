// Every structural edit the editor makes while playing, made continuously
// while blocks come at uneven intervals: no block may be skipped, and nothing
// an edit took out may be heard again.

#include "ConcurrencyFixture.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <set>

using namespace concurrencytest;

namespace
{
struct Mode
{
    const char* name;
    bool streaming;
};

class EditsWhilePlaying : public ::testing::TestWithParam<Mode>
{
protected:
    SampleFolder samples;
    // Float sample data, so that what an edit takes out can be poisoned.
    std::unique_ptr<MInstrument> inst = makeStreamingInstrument(samples, GetParam().streaming, false);
    // Zones and groups taken out, kept (and poisoned) until the end, so that a
    // voice or grid still reading one plays NaN instead of freed memory.
    std::vector<std::unique_ptr<SampleZone>> deadZones;
    std::vector<std::unique_ptr<SampleGroup>> deadGroups;
    // The same zones, for the audio thread to look up between its blocks.
    std::mutex deadMutex;
    std::set<const SampleZone*> deadSet;
    long staleVoices = 0; // audio thread

    void declareDead(const SampleZone* zone)
    {
        std::lock_guard<std::mutex> lock(deadMutex);
        deadSet.insert(zone);
    }
    // Audio thread, after a block: an active voice on a zone an edit took
    // out before that block began plays something stale.
    void checkVoices()
    {
        std::lock_guard<std::mutex> lock(deadMutex);
        for (int i = 0; i < inst->voiceCount(); ++i)
            if (const MVoice* v = inst->voiceAt(i); v->isActive() && deadSet.count(v->zone()) != 0)
                ++staleVoices;
    }

    static void poison(SampleZone& zone)
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        std::fill(zone.dataFloat.begin(), zone.dataFloat.end(), nan);
        std::fill(zone.crossfadeTail.begin(), zone.crossfadeTail.end(), nan);
    }
    void bury(std::unique_ptr<SampleZone> zone)
    {
        if (zone == nullptr)
            return;
        poison(*zone);
        declareDead(zone.get());
        deadZones.push_back(std::move(zone));
    }
    void bury(std::unique_ptr<SampleGroup> group)
    {
        if (group == nullptr)
            return;
        for (const auto& zone : group->allZones())
        {
            poison(*zone);
            declareDead(zone.get());
        }
        deadGroups.push_back(std::move(group));
    }
    bool dead(const SampleZone* zone) const
    {
        auto inGroup = [zone](const auto& g) { return g->indexOf(zone) >= 0; };
        return std::any_of(deadZones.begin(), deadZones.end(), [zone](const auto& z) { return z.get() == zone; })
               || std::any_of(deadGroups.begin(), deadGroups.end(), inGroup);
    }

    std::unique_ptr<SampleZone> newZone(std::mt19937& rng)
    {
        const int low = (int) (rng() % 100);
        auto zone = inst->createZone(rng() % 2 != 0 ? samples.mono16() : samples.stereo16(), low, low + 27, 0, 127,
                                     low + 12);
        if (zone != nullptr)
        {
            zone->params.loopMode = 2;
            zone->params.crossFade = 1;
            zone->validateRegion();
        }
        return zone;
    }
};
} // namespace

TEST_P(EditsWhilePlaying, NoBlockIsSkippedAndNothingTakenOutIsHeard)
{
    int round = 0;
    RunResult r;
    // Plays a note on the zone and lets it start, so that the edit that
    // follows takes out a zone that sounds.
    auto sound = [&](const SampleZone* zone) {
        if (zone == nullptr)
            return;
        inst->addEvent(0x90, 0, zone->params.keyLow, 100);
        const long until = r.blocks.load() + 2;
        while (r.blocks.load() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    };
    runAlongside(r, *inst, [&](std::mt19937& rng) {
        SampleGroup* g = inst->groupAt((int) (rng() % (unsigned) inst->groupCount()));
        SampleZone* z = g->zoneCount() > 0 ? g->zoneAt((int) (rng() % (unsigned) g->zoneCount())) : nullptr;
        switch (round++ % 10)
        {
            case 0: // a range dragged on the map
                if (z != nullptr)
                {
                    writeRecordField(z->params.keyLow, (int32_t) (rng() % 64));
                    writeRecordField(z->params.keyHigh, z->params.keyLow + (int32_t) (rng() % 64));
                    g->rebuildZoneGrid();
                }
                break;
            case 1: // samples dropped on the map
                if (g->zoneCount() < 6)
                    g->addZone(newZone(rng));
                break;
            case 2: // a zone deleted
                if (g->zoneCount() > 1)
                {
                    sound(z);
                    bury(g->releaseZone(z));
                }
                break;
            case 3: // undo of an arrangement: the order reversed, the last zone left out
            {
                std::vector<SampleZone*> order;
                for (int i = g->zoneCount() - 1; i >= (g->zoneCount() > 2 ? 1 : 0); --i)
                    order.push_back(g->zoneAt(i));
                if (g->zoneCount() > 2)
                    sound(g->zoneAt(0));
                for (auto& left : g->arrangeZones(order, {}))
                    bury(std::move(left));
                break;
            }
            case 4: // a group added, selected and filled
                if (inst->groupCount() < 5)
                {
                    SampleGroup* added = inst->createGroup("added");
                    inst->selectGroup(added);
                    added->addZone(newZone(rng));
                }
                break;
            case 5: // a group deleted
                if (inst->groupCount() > 2)
                {
                    SampleGroup* last = inst->groupAt(inst->groupCount() - 1);
                    sound(last->zoneAt(0));
                    bury(inst->releaseGroup(last));
                }
                break;
            case 6: // a zone's sample replaced
                if (z != nullptr)
                    z->loadSample(rng() % 2 != 0 ? samples.mono16() : samples.stereo16());
                break;
            case 7: // group selection by hand
                inst->deselectGroup(g);
                inst->selectGroup(g);
                break;
            case 8: // a tab moved
                inst->moveGroup(0, inst->groupCount() - 1);
                break;
            default: // undo of a group arrangement
            {
                std::vector<SampleGroup*> order;
                for (int i = inst->groupCount() - 1; i >= 0; --i)
                    order.push_back(inst->groupAt(i));
                for (auto& left : inst->arrangeGroups(order, {}))
                    bury(std::move(left));
                break;
            }
        }
        return true;
    }, std::chrono::milliseconds(1000), true, [&] { checkVoices(); }, 20);

    EXPECT_GE(r.blocks.load(), 20);
    EXPECT_EQ(r.nonFinite, 0) << "a voice or grid still read a zone an edit had taken out";
    EXPECT_EQ(staleVoices, 0) << "a voice played on after its zone was taken out";
    const StructureLock::Figures f = inst->structureLock.figures();
    // A block is skipped only when the audio thread was held back past the
    // stall time (a starved machine), so that the editor made a change itself.
    if (f.changesAfterStall == 0)
        EXPECT_EQ(f.blocksSkipped, 0);
    EXPECT_GT(f.changesInBlock, 0);
    EXPECT_GE(round, 20);
    EXPECT_FALSE(deadZones.empty() && deadGroups.empty());
    for (int i = 0; i < inst->voiceCount(); ++i)
    {
        const MVoice* v = inst->voiceAt(i);
        EXPECT_FALSE(v->isActive() && dead(v->zone()));
        EXPECT_FALSE(v->isPending() && dead(v->pendingStartZone()));
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, EditsWhilePlaying,
                         ::testing::Values(Mode { "streaming", true }, Mode { "memory", false }),
                         [](const auto& info) { return std::string(info.param.name); });
