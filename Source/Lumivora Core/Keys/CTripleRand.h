// The small generator that emitters and emitter templates each carry. Super emitters and
// their free emitters draw only from these, so reseeding them replays the same free emitters
// whatever the global generator has done in between.
#pragma once

#include <cstdint>

class CTripleRand
{
public:
    // Words 3 (2a + 1)^2, 2b + 1 and c, modulo 2^32: the first two stay odd, so their product
    // chain never collapses to zero.
    void SeedRand(uint32_t a, uint32_t b, uint32_t c);

    // Next value in 0 .. n - 1; n = 0xFFFFFFFF (callers pass -1) gives the whole word, used
    // as a seed for another generator. GetRand(0) returns 0 without stepping; GetRand(1)
    // steps and returns 0.
    uint32_t GetRand(uint32_t n);

    // Archived with a super emitter, so they are plain words.
    uint32_t m_nRandA = 3;
    uint32_t m_nRandB = 1;
    uint32_t m_nRandC = 0;
};
