// An over-life curve laid out for the simulation's inner loop: the key positions and the
// segments between them copied out of the key objects, so a value costs neither a class check
// nor a walk over pointers. It rebuilds itself whenever the key array's change count moves,
// which every array edit and every key operation advances, so nobody has to tell it that the
// keys changed. Its values are Lv_GetValueOL's, bit for bit.
#pragma once

#include "CLvObArray.h"
#include "LvCurves.h"

#include <cstdint>
#include <vector>

class LvFlatCurve
{
public:
    // Lv_GetValueOL(&keys, lifePos).
    float ValueOL(const CLvObArray& keys, float lifePos)
    {
        if (&keys != m_pKeys || keys.GetChangeCount() != m_nChanges)
            Rebuild(keys);
        if (!m_bLifeKeys)
            return 0;
        const int count = static_cast<int>(m_arrPos.size());
        int i = 1;
        while (i < count && !(m_arrPos[static_cast<size_t>(i)] > lifePos))
            ++i;
        if (i >= count)
            return 0;
        const Segment& seg = m_arrSegments[static_cast<size_t>(i - 1)];
        float value = seg.bCurve ? Lv_SolveSegment(seg.curve, lifePos) : seg.curve.y[0];
        if (value > 2.0f)
            value = 2.0f;
        return value < 0.0f ? 0.0f : value;
    }

private:
    struct Segment
    {
        LvBezierSegment curve;
        bool bCurve; // false: both ends share a position and the earlier key's value holds
    };

    void Rebuild(const CLvObArray& keys);

    const CLvObArray* m_pKeys = nullptr;
    uint64_t m_nChanges = 0;
    bool m_bLifeKeys = false;
    std::vector<float> m_arrPos;
    std::vector<Segment> m_arrSegments; // the one ending at key i is element i - 1
};
