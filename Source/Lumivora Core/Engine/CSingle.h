// Per particle type of an emitter that emits a single particle: whether it has been added.
// Bookkeeping of a running emitter only, so it is never stored.
#pragma once

#include "CLvObject.h"

class CEmParticleType;

class CSingle : public CLvObject
{
public:
    int m_bAdded = 0;
    CEmParticleType* m_pType = nullptr; // not owned
};
