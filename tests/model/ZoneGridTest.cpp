/*
 * Checks the grid a sample group keeps for looking up zones by note and velocity. The answer is
 * compared against a direct scan of the zone list, first for random ranges and then for edge
 * cases. An empty or inverted range must answer nothing, and a range edited after `addZone` must
 * show up once `rebuildZoneGrid` runs.
 */
#include "model/MInstrument.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// Reference answer: every zone whose inclusive key and velocity ranges both contain the point, in
// the order `allZones` lists them, so the grid must keep that order too.
std::vector<SampleZone*> bruteForce(const SampleGroup& group, int note, int velocity)
{
    std::vector<SampleZone*> answer;
    for (const auto& z : group.allZones())
    {
        const auto& p = z->params;
        if (p.keyLow <= note && note <= p.keyHigh && p.velLow <= velocity && velocity <= p.velHigh)
            answer.push_back(z.get());
    }
    return answer;
}
} // namespace

TEST(ZoneGrid, MatchesTheDefinitionForRandomZones)
{
    MInstrument instrument;
    SampleGroup* group = instrument.groupAt(0);
    std::mt19937 random(7);
    // Draws reach past 0..127 on both sides, and low and high are drawn independently, so about
    // half the ranges are inverted. For example, keyLow 90 and keyHigh 12 must match no note at
    // all.
    std::uniform_int_distribution<int> value(-5, 132); // includes out-of-range and inverted ranges
    for (int i = 0; i < 60; ++i)
    {
        auto zone = std::make_unique<SampleZone>(&instrument);
        zone->params.keyLow = value(random);
        zone->params.keyHigh = value(random);
        zone->params.velLow = value(random);
        zone->params.velHigh = value(random);
        // Each zone is added with its ranges already set, so the grid is built from final values
        // without any later rebuild.
        group->addZone(std::move(zone));
    }

    for (int n = 0; n < 128; ++n)
        for (int v = 0; v < 128; ++v)
        {
            // Every cell of the full 128 x 128 note and velocity plane is compared, so a zone's
            // edges and out-of-range bounds are covered exhaustively.
            const auto cell = group->grid().at(n, v);
            ASSERT_EQ(std::vector<SampleZone*>(cell.begin(), cell.end()), bruteForce(*group, n, v))
                << "note " << n << " velocity " << v;
        }
}

TEST(ZoneGrid, InvertedRangeAnswersNothingAndEmptyGroupIsSafe)
{
    MInstrument instrument;
    SampleGroup* group = instrument.groupAt(0);
    // A fresh instrument's first group has no zones, so a lookup must answer empty, even at note
    // -1 and velocity 200.
    EXPECT_TRUE(group->grid().at(60, 64).empty());
    EXPECT_TRUE(group->grid().at(-1, 200).empty());

    auto zone = std::make_unique<SampleZone>(&instrument);
    zone->params.keyLow = 70;
    // keyLow 70 above keyHigh 60 means no n satisfies 70 <= n <= 60, so every note must miss even
    // though velocity 64 is inside 0..127.
    zone->params.keyHigh = 60;
    zone->params.velHigh = 127;
    group->addZone(std::move(zone));
    for (int n = 0; n < 128; ++n)
        EXPECT_TRUE(group->grid().at(n, 64).empty());
}

TEST(ZoneGrid, RangeEditsTakeEffectOnRebuild)
{
    MInstrument instrument;
    SampleGroup* group = instrument.groupAt(0);
    auto zone = std::make_unique<SampleZone>(&instrument);
    SampleZone* z = zone.get();
    z->params.keyLow = z->params.keyHigh = 60;
    z->params.velHigh = 127;
    group->addZone(std::move(zone));

    // The range is changed after `addZone`, through the raw pointer the group now owns, so the
    // rebuild call is the step this test depends on.
    z->params.keyLow = z->params.keyHigh = 72;
    group->rebuildZoneGrid();
    EXPECT_TRUE(group->grid().at(60, 10).empty());
    ASSERT_EQ(group->grid().at(72, 10).size(), 1u);
}
