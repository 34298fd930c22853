// Per particle type of an emitter: time since the emitter last added a particle of that type.
// Bookkeeping of a running emitter only, so it is never stored.
#pragma once

#include "CLvObject.h"

class CAddTime : public CLvObject
{
public:
    float m_fTimeSinceLastAdd = 0; // seconds
};
