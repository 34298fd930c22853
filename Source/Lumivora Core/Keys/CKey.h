// A motion-path key: a stage position at a frame, joined to its neighbours by cubic Bezier
// segments whose inner control points are the keys' tangents.
#pragma once

#include "CLvBlockPool.h"
#include "CLvObject.h"

class CKey final : public CLvObject
{
    LV_DECLARE_SERIAL(CKey)
    LV_DECLARE_POOLED()

public:
    CKey() = default;
    explicit CKey(CKey* other);

    // The point at parameter t (0..1) of the segment from prev (the earlier key) to this key.
    void GetValues(CKey* prev, float t, float* x, float* y) const;

    int m_nFrame = 0;
    float m_fX = 0;
    float m_fY = 0;
    // Whoever creates a path key chooses its tangents and joined flag; they start at 0 so
    // that a key made and stored before that still writes defined bytes.
    float m_fInX = 0;
    float m_fInY = 0;
    float m_fOutX = 0;
    float m_fOutY = 0;
    int m_bJoined = 0;
    int m_bLinear = 1;
};
