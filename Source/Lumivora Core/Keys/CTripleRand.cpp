#include "CTripleRand.h"

void CTripleRand::SeedRand(uint32_t a, uint32_t b, uint32_t c)
{
    const uint32_t odd = 2 * a + 1;
    m_nRandA = 3 * odd * odd;
    m_nRandB = 2 * b + 1;
    m_nRandC = c;
}

uint32_t CTripleRand::GetRand(uint32_t n)
{
    if (n == 0)
        return 0;
    const uint32_t p = m_nRandB * m_nRandA;
    m_nRandA = m_nRandB;
    m_nRandB = p;
    // Multiply-with-carry: low half times 30903 plus the carry kept in the high half.
    m_nRandC = (m_nRandC & 0xFFFFu) * 30903u + (m_nRandC >> 16);
    const uint32_t r = (m_nRandC & 0xFFFFu) + p;
    if (n == 1)
        return 0;
    if (n == 0xFFFFFFFFu)
        return r;
    return r % n;
}
