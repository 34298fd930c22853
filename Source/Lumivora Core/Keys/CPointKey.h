// A position key of one emission point of a line emitter.
#pragma once

#include "CLvObject.h"

class CPointKey final : public CLvObject
{
    LV_DECLARE_SERIAL(CPointKey)

public:
    CPointKey() = default;
    explicit CPointKey(CPointKey* other);

    int m_nFrame = 0;
    float m_fX = 0;
    float m_fY = 0;
};
