#include "LvRandom.h"

#include <array>

namespace
{

// The global generator's 64-bit state as two words; the product is taken with W0 as the high
// half, and the halves trade places afterwards (the low word of the product becomes W0).
struct LvRandomState
{
    uint32_t w0 = 1;
    uint32_t w1 = 0;
};

LvRandomState lv_seed;

constexpr uint64_t kRandomMultiplier = 0x000015A400004E35ull;
constexpr uint64_t kRandomIncrement = 1;

// Lagged-Fibonacci state of the rand() stand-in: degree 31, separation 3.
constexpr int kCRandDegree = 31;
constexpr int kCRandSeparation = 3;

struct LvCRandState
{
    std::array<uint32_t, kCRandDegree> r{};
    int front = kCRandSeparation;
    int rear = 0;
};

constexpr LvCRandState MakeCRandState(unsigned int seed)
{
    LvCRandState s;
    if (seed == 0)
        seed = 1;
    s.r[0] = seed;
    // 16807 * word mod (2^31 - 1) by Schrage's method. The seed enters as a signed 32-bit
    // word, so seeds of 2^31 and above start from a negative value (the C library does the
    // same, and its sequences are the ones to match).
    int64_t word = static_cast<int32_t>(seed);
    for (int i = 1; i < kCRandDegree; ++i)
    {
        const int64_t hi = word / 127773;
        const int64_t lo = word % 127773;
        word = static_cast<int32_t>(16807 * lo - 2836 * hi);
        if (word < 0)
            word += 2147483647;
        s.r[i] = static_cast<uint32_t>(word);
    }
    return s;
}

constexpr uint32_t StepCRand(LvCRandState& s)
{
    s.r[s.front] += s.r[s.rear];
    const uint32_t result = s.r[s.front] >> 1;
    if (++s.front >= kCRandDegree)
        s.front = 0;
    if (++s.rear >= kCRandDegree)
        s.rear = 0;
    return result;
}

constexpr LvCRandState SeededCRand(unsigned int seed)
{
    LvCRandState s = MakeCRandState(seed);
    for (int i = 0; i < kCRandDegree * 10; ++i)
        StepCRand(s);
    return s;
}

// A program that never seeds gets the sequence of seed 1, as the C library's rand() does.
constinit LvCRandState lv_crand = SeededCRand(1);

} // namespace

void Lv_srand(unsigned int seed)
{
    lv_seed.w0 = seed & 0xFFFFu;
    lv_seed.w1 = 0;
}

int Lv_random(unsigned short n)
{
    const uint64_t x =
        ((static_cast<uint64_t>(lv_seed.w0) << 32) | lv_seed.w1) * kRandomMultiplier + kRandomIncrement;
    lv_seed.w0 = static_cast<uint32_t>(x);
    lv_seed.w1 = static_cast<uint32_t>(x >> 32);
    if (n == 0)
        return 0;
    return static_cast<int>(lv_seed.w1 % n);
}

void Lv_csrand(unsigned int seed)
{
    lv_crand = SeededCRand(seed);
}

int Lv_crand()
{
    return static_cast<int>(StepCRand(lv_crand));
}

SLvRandomSnapshot Lv_SaveRandom()
{
    SLvRandomSnapshot s;
    s.w0 = lv_seed.w0;
    s.w1 = lv_seed.w1;
    s.r = lv_crand.r;
    s.front = lv_crand.front;
    s.rear = lv_crand.rear;
    return s;
}

void Lv_RestoreRandom(const SLvRandomSnapshot& s)
{
    lv_seed.w0 = s.w0;
    lv_seed.w1 = s.w1;
    lv_crand.r = s.r;
    lv_crand.front = s.front;
    lv_crand.rear = s.rear;
}
