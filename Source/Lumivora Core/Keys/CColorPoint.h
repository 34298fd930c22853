// A stop of a particle type's colour gradient.
#pragma once

#include "CLvObject.h"

class CColorPoint final : public CLvObject
{
    LV_DECLARE_SERIAL(CColorPoint)

public:
    CColorPoint() = default;
    CColorPoint(unsigned char r, unsigned char g, unsigned char b);
    explicit CColorPoint(CColorPoint* other);

    unsigned char m_byRed = 0;
    unsigned char m_byGreen = 0;
    unsigned char m_byBlue = 0;
    float m_fPos = 0; // 0..1 along the gradient, compared with a particle's age
};
