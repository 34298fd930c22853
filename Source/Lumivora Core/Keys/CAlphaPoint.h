// A stop of a particle type's alpha gradient.
#pragma once

#include "CLvObject.h"

class CAlphaPoint final : public CLvObject
{
    LV_DECLARE_SERIAL(CAlphaPoint)

public:
    CAlphaPoint() = default;
    explicit CAlphaPoint(unsigned char alpha);
    explicit CAlphaPoint(CAlphaPoint* other);

    unsigned char m_byAlpha = 0;
    float m_fPos = 0;
};
