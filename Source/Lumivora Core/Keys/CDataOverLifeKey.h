// A keyed value over a particle's life: the position is a fraction of the life, 0 at birth
// and 1 at death, and the tangents' first components are in that unit too.
#pragma once

#include "CLvBlockPool.h"
#include "CLvObject.h"

class CDataOverLifeKey final : public CLvObject
{
    LV_DECLARE_SERIAL(CDataOverLifeKey)
    LV_DECLARE_POOLED()

public:
    CDataOverLifeKey() = default;
    explicit CDataOverLifeKey(float value);
    CDataOverLifeKey(float value, float time);
    explicit CDataOverLifeKey(CDataOverLifeKey* other);

    float m_fTime = 0;
    float m_fValue = 0;
    float m_fInX = 0;
    float m_fInY = 0;
    float m_fOutX = 0;
    float m_fOutY = 0;
    int m_bJoined = 1;
    int m_bLinear = 1;
};
