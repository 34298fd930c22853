/*
 * Pins the exact numbers that Lv_random, Lv_crand and CTripleRand draw for fixed seeds, so a
 * change to their arithmetic shows up here. The two free functions draw from state that lives on
 * between calls, so each test seeds before it draws, and seeding again restarts the sequence. A
 * CTripleRand object carries its state in three words, which the tests read directly beside the
 * draws.
 */
#include "CTripleRand.h"
#include "LvRandom.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{

// Continues the sequence from wherever the last call left it, so the caller seeds first.
std::vector<int> Draw(unsigned short bound, int count)
{
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        out.push_back(Lv_random(bound));
    return out;
}

} // namespace

TEST(LvRandom, SequencesFromKnownSeeds)
{
    // Lv_srand(1) is the program's starting state (W0 1, W1 0). Only the low 16 bits of a
    // seed count, so 12345 + 65536 must replay 12345.
    struct Case
    {
        unsigned int seed;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {1, {21, 6361, 7483, 2763, 9488}},
        {12345, {9245, 8345, 8123, 3515, 2946}},
        {12345 + 65536, {9245, 8345, 8123, 3515, 2946}},
    };
    for (const Case& c : cases)
    {
        Lv_srand(c.seed);
        EXPECT_EQ(Draw(10000, 5), c.expected) << "seed " << c.seed;
    }
}

TEST(LvRandom, ZeroBoundReturnsZeroAndKeepsItsPlaceInTheSequence)
{
    Lv_srand(12345);
    EXPECT_EQ(Lv_random(0), 0);
    EXPECT_EQ(Lv_random(1), 0);
    // The draws with bounds 0 and 1 each used up a step: 9245 and 8345 are gone, and the sequence
    // resumes at its third value.
    EXPECT_EQ(Draw(10000, 3), (std::vector<int>{8123, 3515, 2946}));
}

TEST(LvRandom, ResultsStayBelowTheBound)
{
    Lv_srand(777);
    for (unsigned short bound : {1, 2, 7, 200, 360, 13477, 15021, 65535})
        for (int i = 0; i < 2000; ++i)
        {
            const int r = Lv_random(bound);
            ASSERT_GE(r, 0);
            ASSERT_LT(r, bound);
        }
}

TEST(LvCRand, FirstValuesAfterSeedingAreFixed)
{
    // Seed 0 counts as 1, as in the C library the engine used to call.
    const std::vector<int> seedOne = {1804289383, 846930886, 1681692777, 1714636915, 1957747793};
    for (unsigned int seed : {0u, 1u})
    {
        Lv_csrand(seed);
        std::vector<int> got;
        for (int i = 0; i < 5; ++i)
            got.push_back(Lv_crand());
        EXPECT_EQ(got, seedOne) << "seed " << seed;
    }
}

TEST(LvCRand, ReseedingReplaysAndValuesStayInRange)
{
    Lv_csrand(42);
    std::vector<int> first;
    for (int i = 0; i < 1000; ++i)
    {
        first.push_back(Lv_crand());
        ASSERT_GE(first.back(), 0);
        // The maximum itself is allowed, whereas Lv_random stays strictly below its bound.
        ASSERT_LE(first.back(), LV_CRAND_MAX);
    }
    Lv_csrand(42);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(Lv_crand(), first[i]) << "draw " << i;
}

#ifdef __GLIBC__
// Other C libraries are free to use another algorithm for rand, so the comparison is made only
// against glibc.
TEST(LvCRand, MatchesTheHostCLibrary)
{
    for (unsigned int seed : {0u, 1u, 12345u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu})
    {
        Lv_csrand(seed);
        std::srand(seed);
        for (int i = 0; i < 500; ++i)
            ASSERT_EQ(Lv_crand(), std::rand()) << "seed " << seed << " draw " << i;
    }
}
#endif

TEST(LvRandom, ARestoredSnapshotReplaysBothSources)
{
    Lv_srand(77);
    Lv_csrand(78);
    Lv_random(100);
    Lv_crand();
    // Taken one draw into each sequence, so restoring has to bring back the position and not just
    // the seed.
    const SLvRandomSnapshot kept = Lv_SaveRandom();
    std::vector<int> first;
    for (int i = 0; i < 40; ++i)
        first.push_back(Lv_random(1000) * 7 + Lv_crand());
    // Whatever ran in between, reseeding included.
    Lv_srand(5);
    Lv_csrand(6);
    Lv_crand();
    Lv_RestoreRandom(kept);
    std::vector<int> again;
    for (int i = 0; i < 40; ++i)
        again.push_back(Lv_random(1000) * 7 + Lv_crand());
    EXPECT_EQ(again, first);
}

TEST(CTripleRand, SeedZeroGivesTheKnownWordsAndSequence)
{
    CTripleRand rand;
    rand.SeedRand(0, 0, 0);
    EXPECT_EQ(rand.m_nRandA, 3u);
    EXPECT_EQ(rand.m_nRandB, 1u);
    EXPECT_EQ(rand.m_nRandC, 0u);
    // The bound 0xFFFFFFFF leaves a smaller word as it is. With the third word at 0, the draws are
    // products of the first two words: 3 * 1 = 3, then 1 * 3 = 3, then 3 * 3 = 9.
    EXPECT_EQ(rand.GetRand(0xFFFFFFFFu), 3u);
    EXPECT_EQ(rand.GetRand(0xFFFFFFFFu), 3u);
    EXPECT_EQ(rand.GetRand(0xFFFFFFFFu), 9u);
    rand.SeedRand(0, 0, 0);
    rand.GetRand(0xFFFFFFFFu);
    rand.GetRand(0xFFFFFFFFu);
    EXPECT_EQ(rand.GetRand(5), 9u % 5);
}

TEST(CTripleRand, FirstFullWordAfterSeedingIsThreeTimesTheOddSquare)
{
    // 3 (2s + 1)^2 mod 2^32, the multiplication wrapping for large seeds.
    struct Case
    {
        uint32_t seed;
        uint32_t expected;
    };
    // For 0xFFFFFFFF, 2s + 1 wraps to 0xFFFFFFFF, whose square wraps to 1, leaving 3. For 0x10000
    // the full product 0xC000C0003 is cut to 0x000C0003.
    const Case cases[] = {
        {1, 27},
        {15020, 3u * 30041u * 30041u},
        {0x10000, static_cast<uint32_t>(3ull * 0x20001ull * 0x20001ull)},
        {0xFFFFFFFFu, 3},
    };
    for (const Case& c : cases)
    {
        CTripleRand rand;
        rand.SeedRand(c.seed, 0, 0);
        EXPECT_EQ(rand.GetRand(0xFFFFFFFFu), c.expected) << "seed " << c.seed;
    }
}

TEST(CTripleRand, ThirdWordIsMultiplyWithCarry)
{
    // c = 0x12345678: 0x5678 * 30903 + 0x1234 = 684073468, whose low half is 8700; the
    // product word is still 3.
    CTripleRand rand;
    rand.SeedRand(0, 0, 0x12345678u);
    EXPECT_EQ(rand.GetRand(0xFFFFFFFFu), 8700u + 3u);
    // The state keeps the whole 32-bit value, because its upper half is the carry of the next
    // step; the draw adds only the low half.
    EXPECT_EQ(rand.m_nRandC, 684073468u);
}

TEST(CTripleRand, BoundsZeroAndOne)
{
    CTripleRand rand;
    rand.SeedRand(7, 0, 0);
    EXPECT_EQ(rand.GetRand(0), 0u);
    EXPECT_EQ(rand.m_nRandA, 3u * 15u * 15u) << "GetRand(0) must not step";
    EXPECT_EQ(rand.m_nRandB, 1u);

    EXPECT_EQ(rand.GetRand(1), 0u);
    // The step moved the old second word into the first and put the product 675 * 1 in the second.
    EXPECT_EQ(rand.m_nRandA, 1u) << "GetRand(1) steps";
    EXPECT_EQ(rand.m_nRandB, 3u * 15u * 15u);
}
