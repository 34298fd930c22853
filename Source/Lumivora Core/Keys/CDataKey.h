// A keyed value over project frames: one point of a property's curve, with the Bezier
// tangents the graph editor shows.
#pragma once

#include "CLvBlockPool.h"
#include "CLvObject.h"

class CDataKey final : public CLvObject
{
    LV_DECLARE_SERIAL(CDataKey)
    LV_DECLARE_POOLED()

public:
    CDataKey() = default;
    explicit CDataKey(float value);
    explicit CDataKey(CDataKey* other);

    int m_nFrame = 0;
    float m_fValue = 0;
    // Tangents are offsets (frames, value) from the key to its control points.
    float m_fInX = 0;
    float m_fInY = 0;
    float m_fOutX = 0;
    float m_fOutY = 0;
    int m_bJoined = 1;
    int m_bLinear = 1;
};
