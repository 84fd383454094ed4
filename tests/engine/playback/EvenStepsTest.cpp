// The closed form of a voice's position chain against the chain of additions
// itself, bit for bit: ordinary pitches, increments that fall exactly halfway
// between two grid points, positions that cross into the next binade, and the
// run lengths that the voice derives from it.

#include "engine/EvenSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
constexpr int kMost = 64;

std::vector<double> chain(double start, double inc, int steps)
{
    std::vector<double> p { start };
    for (int k = 0; k < steps; ++k)
        p.push_back(p.back() + inc);
    return p;
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every offered position equals the chain's; returns the reach.
int checkAgainstChain(double start, double inc)
{
    const evensteps::Steps s = evensteps::of(start, inc, kMost);
    const auto p = chain(start, inc, kMost);
    for (int k = 0; k <= s.reach; ++k)
        EXPECT_TRUE(sameBits(s.at(k), p[(size_t) k]))
            << "start " << start << " inc " << inc << " step " << k << ": " << s.at(k) << " vs " << p[(size_t) k];
    return s.reach;
}
} // namespace

TEST(EvenSteps, MatchesTheChainOfAdditions)
{
    std::mt19937_64 random(20261213);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int offered = 0, cases = 0;
    for (int i = 0; i < 20000; ++i)
    {
        // Positions from the first frames to far into long samples; pitches
        // from a few octaves down to a few up.
        const double start = std::ldexp(1.0 + unit(random), (int) (random() % 24));
        const double inc = std::exp2(unit(random) * 8.0 - 4.0);
        offered += checkAgainstChain(start, inc) > 0 ? 1 : 0;
        ++cases;
    }
    EXPECT_GT(offered, cases * 3 / 4) << "most chains have a closed form";
}

TEST(EvenSteps, EdgesOfTheGrid)
{
    struct Case
    {
        const char* what;
        double start, inc;
        bool offered; // a closed form for at least one step
    };
    const double spacing1k = std::ldexp(1.0, 10 - 52); // grid of [1024, 2048)
    const Case cases[] = {
        { "increment halfway between grid points", 1024.0 + 3 * spacing1k, 1.0 + spacing1k / 2, false },
        { "increment a whole number of grid points", 1024.0, 1.0 + 5 * spacing1k, true },
        { "crossing into the next binade within the run", 2000.25, 1.0594630943592953, true },
        { "first step already in the next binade", 2047.9, 0.25, false },
        { "ending exactly on the next power of two", 2048.0 - 16.0, 0.5, true },
        { "increment below half the grid spacing", 1500.0, spacing1k / 4, true },
        { "start at zero", 0.0, 1.5, false },
        { "negative increment", 1500.0, -1.0, false },
        { "infinite start", INFINITY, 1.0, false },
    };
    for (const Case& c : cases)
    {
        const int reach = checkAgainstChain(c.start, c.inc);
        EXPECT_EQ(reach > 0, c.offered) << c.what;
    }
    // The reach stops just before the binade ends.
    const evensteps::Steps s = evensteps::of(2047.5, 1.0594630943592953, kMost);
    EXPECT_EQ(s.reach, 0);
    const evensteps::Steps t = evensteps::of(2000.25, 1.0594630943592953, kMost);
    EXPECT_LT(t.at(t.reach), 2048.0);
    EXPECT_GE(t.at(t.reach) + 1.0594630943592953, 2048.0);
}

TEST(EvenSteps, LeadingBelowCountsTheRunBeforeALimit)
{
    const evensteps::Steps s = evensteps::of(1100.3, 1.37, kMost);
    ASSERT_EQ(s.reach, kMost);
    for (double limit : { 1099.0, 1100.3, 1100.31, 1101.67, 1101.68, 1130.0, 1187.98, 1200.0, (double) INFINITY })
        for (int offset : { 0, 1 })
            for (int most : { 0, 1, 17, kMost })
            {
                int expected = 0;
                while (expected < most && s.at(expected + offset) < limit)
                    ++expected;
                EXPECT_EQ(evensteps::leadingBelow(s, limit, offset, most), expected)
                    << "limit " << limit << " offset " << offset << " most " << most;
            }
}
