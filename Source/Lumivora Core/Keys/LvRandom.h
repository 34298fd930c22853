// The engine's two process-wide random sources. A re-simulation reseeds both before it
// replays an emitter, so every draw here must be the same on every machine and build.
#pragma once

#include <array>
#include <cstdint>

// The one global generator. Its state starts as W0 = 1, W1 = 0 (the same state that
// Lv_srand(1) gives).
void Lv_srand(unsigned int seed);

// Next number in 0 .. n - 1. A bound of 0 can reach here from file data (a bound computed
// from a stored count that wraps to 0 as a 16-bit value); it returns 0 rather than dividing
// by zero, and still takes one step so that later draws keep their places in the sequence.
int Lv_random(unsigned short n);

// Engine-owned stand-in for the C library's rand()/srand(), which the emission code uses for
// line and area placement, the side choice and motion randomness. The algorithm is fixed so
// a render does not depend on the C library it runs on: the additive lagged-Fibonacci
// generator r[i] = r[i-3] + r[i-31] (mod 2^32), output r[i] >> 1, whose 31 words are filled
// from the seed by the minimal-standard multiplier 16807 mod 2^31 - 1 and then stepped 310
// times before the first output; a seed of 0 counts as 1. This is the same sequence the
// GNU C library's rand() gives for the same srand() seed. Callers scale by 2^-31, so the
// largest value must stay below 2^31.
constexpr int LV_CRAND_MAX = 2147483647;

void Lv_csrand(unsigned int seed);
int Lv_crand();

// Both sources' whole state. Work that must not move them (events handled while a long
// re-simulation waits on the user, which may draw another pane) runs between a save and a
// restore, so the re-simulation's sequence carries on where it was.
struct SLvRandomSnapshot
{
    uint32_t w0 = 1, w1 = 0;
    std::array<uint32_t, 31> r{};
    int front = 0, rear = 0;
};
SLvRandomSnapshot Lv_SaveRandom();
void Lv_RestoreRandom(const SLvRandomSnapshot& snapshot);
