// The bounce applied to the two kinds of moving object: particles and free emitters.
#include "CDeflector.h"

#include "CEmitter.h"
#include "CParticle.h"

namespace
{
// A free emitter's bounce is stored as a percentage.
constexpr float kPercent = 100.0f;
} // namespace

int CDeflector::CheckDeflectParticle(CParticle* p, float ox, float oy, int skip, float& hx, float& hy) const
{
    return CheckDeflect(p->m_fX, p->m_fY, p->m_fRandom, ox, oy, skip, hx, hy);
}

void CDeflector::DeflectParticle(CParticle* p, float ox, float oy, int)
{
    // Deflect works on this plain copy, so the same bounce code serves particles and emitters, and
    // the particle changes only through the fields copied back below.
    SDeflectBody body;
    body.fX = p->m_fX;
    body.fY = p->m_fY;
    body.fVelX = p->m_fVelX;
    body.fVelY = p->m_fVelY;
    body.fRandom = p->m_fRandom;
    body.fBounce = p->m_fBounce;
    if (Deflect(body, ox, oy) == 0)
        return;
    // The current velocity is not copied back: a bounce gives its answer in the base velocity. A
    // move that crossed nothing has already returned, so the particle then keeps its earlier base
    // velocity and skip flag.
    p->m_fX = body.fX;
    p->m_fY = body.fY;
    p->m_fBaseVelX = body.fBaseVelX;
    p->m_fBaseVelY = body.fBaseVelY;
    p->m_bSkipDeflect = body.bSkipDeflect;
}

int CDeflector::CheckDeflectEmitter(CEmitter* e, float ox, float oy, int skip, float& hx, float& hy) const
{
    return CheckDeflect(e->m_fX, e->m_fY, e->m_fRandom, ox, oy, skip, hx, hy);
}

void CDeflector::DeflectEmitter(CEmitter* e, float ox, float oy)
{
    SDeflectBody body;
    body.fX = e->m_fX;
    body.fY = e->m_fY;
    body.fVelX = e->m_fe.m_fVelX;
    body.fVelY = e->m_fe.m_fVelY;
    body.fRandom = e->m_fRandom;
    // Deflect expects a factor, so a stored 50 goes in as 50 / 100 = 0.5.
    body.fBounce = e->m_fe.m_fBounce / kPercent;
    if (Deflect(body, ox, oy) == 0)
        return;
    e->m_fX = body.fX;
    e->m_fY = body.fY;
    e->m_fe.m_fBaseVelX = body.fBaseVelX;
    e->m_fe.m_fBaseVelY = body.fBaseVelY;
    e->m_bSkipDeflect = body.bSkipDeflect;
}
