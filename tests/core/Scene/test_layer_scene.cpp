/*
 * Checks how a CLayer acts on the objects placed in its arrays: forces add to a velocity,
 * deflectors turn back what crosses them, selection calls set flags, copying duplicates emitters
 * and their templates, and killing free emitters ends their life. Each test fills a local layer by
 * hand, makes the call directly and reads the result from the object's fields, so no animation
 * step runs in between. The copy test also depends on the project's template list in m_app, which
 * the copy adds to.
 */
#include "CBlocker.h"
#include "CDeflector.h"
#include "CEPoint.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CForce.h"
#include "CKey.h"
#include "CLayer.h"
#include "CParticle.h"
#include "CParticleScene.h"
#include "support_scene.h"

#include <gtest/gtest.h>

namespace
{
class LayerSceneTest : public SceneTest
{
};

// A horizontal deflector line through (100, 100), 100 long.
CDeflector* Floor()
{
    auto* d = new CDeflector(100, 100);
    // Points are offsets from the deflector's position, so the line runs from x = 50 to x = 150 at
    // y = 100.
    d->m_arrPoints.Add(new CEPoint(-50, 0));
    d->m_arrPoints.Add(new CEPoint(50, 0));
    return d;
}
} // namespace

TEST_F(LayerSceneTest, TheLayerIsTheSceneOfItsEmittersSteps)
{
    CLayer layer;
    EXPECT_EQ(Lv_GetParticleScene(&layer), static_cast<CParticleScene*>(&layer));
    EXPECT_FALSE(layer.HasForces());
    EXPECT_FALSE(layer.HasDeflectors());
    // Starting at -1 shows that ComputeVelocity writes both outputs even when the layer has no
    // forces.
    float fx = -1, fy = -1;
    layer.ComputeVelocity(0, 0, fx, fy);
    EXPECT_EQ(fx, 0);
    EXPECT_EQ(fy, 0);
}

TEST_F(LayerSceneTest, PushesOfOverlappingForcesAddUp)
{
    CLayer layer;
    auto* right = new CForce(100, 100);
    auto* up = new CForce(120, 100);
    // With y pointing down, direction 90 pushes towards negative y. The other force keeps its
    // defaults and is expected to give (8, 0); this one gives (0, -16).
    up->m_fDirection = 90;
    up->m_fStrength = 2;
    layer.m_arrForces.Add(right);
    layer.m_arrForces.Add(up);
    ASSERT_TRUE(layer.HasForces());
    struct
    {
        // The points lie in turn inside both forces, only the first, only the second, and neither.
        // At x = 110 the two pushes combine to (8, -16).
        float fX, fY, fVX, fVY;
    } cases[] = {{110, 100, 8, -16}, {80, 100, 8, 0}, {140, 100, 0, -16}, {300, 300, 0, 0}};
    for (const auto& c : cases)
    {
        float fx = 0, fy = 0;
        layer.ComputeVelocity(c.fX, c.fY, fx, fy);
        EXPECT_NEAR(fx, c.fVX, 1e-3f) << c.fX;
        EXPECT_NEAR(fy, c.fVY, 1e-3f) << c.fX;
    }
}

TEST_F(LayerSceneTest, ParticlesAndFreeEmittersBounceOffTheLayersDeflectors)
{
    CLayer layer;
    layer.m_arrDeflectors.Add(Floor());
    ASSERT_TRUE(layer.HasDeflectors());

    CParticle p;
    p.m_fX = 100;
    p.m_fY = 110;
    p.m_fVelY = 100;
    p.m_fBounce = 1;
    p.m_fRandom = 0;
    // The last two arguments are the previous position, so the particle moved from y = 90 to 110
    // and went 10 past the line. It ends 5 above the line, and the emitter below, with half the
    // bounce, ends 2.5 above it. The reflected speed goes into m_fBaseVelY while m_fVelY keeps its
    // old value.
    layer.DeflectParticle(p, 100, 90);
    EXPECT_NEAR(p.m_fBaseVelY, -100, 0.01f);
    EXPECT_NEAR(p.m_fY, 95, 0.01f);
    EXPECT_EQ(p.m_bSkipDeflect, 1);
    EXPECT_EQ(p.m_fVelY, 100);

    // A free emitter's bounce is a percentage: 25 against the deflector's 1 keeps half.
    CEmitter e;
    e.m_fX = 100;
    e.m_fY = 110;
    e.m_fRandom = 0;
    e.m_fe.m_fVelY = 100;
    e.m_fe.m_fBounce = 25;
    layer.DeflectEmitter(e, 100, 90);
    EXPECT_NEAR(e.m_fe.m_fBaseVelY, -50, 0.01f);
    EXPECT_NEAR(e.m_fY, 97.5f, 0.01f);
    EXPECT_EQ(e.m_bSkipDeflect, 1);

    // Missing the line changes nothing.
    CParticle miss;
    // x = 300 is far beyond the line's end at 150, although the move crosses y = 100.
    miss.m_fX = 300;
    miss.m_fY = 110;
    miss.m_fVelY = 100;
    layer.DeflectParticle(miss, 300, 90);
    EXPECT_EQ(miss.m_fY, 110);
    EXPECT_EQ(miss.m_bSkipDeflect, 0);
}

TEST_F(LayerSceneTest, SelectEmitterLikeTheOtherKinds)
{
    CLayer layer;
    for (int i = 0; i < 3; ++i)
        layer.m_arrEmitters.Add(new CEmitter);
    auto selected = [&layer](int i) { return static_cast<CEmitter*>(layer.m_arrEmitters[i])->m_bSelected; };
    layer.SelectEmitter(1, 1);
    // The weights 1, 2 and 4 pack the three flags into one number, so 2 means only the middle
    // emitter. A second argument of 1 replaces the selection and 0 extends it, giving 2 + 4 = 6;
    // index -1 with 1 clears it.
    EXPECT_EQ(selected(0) + selected(1) * 2 + selected(2) * 4, 2);
    layer.SelectEmitter(2, 0);
    EXPECT_EQ(selected(0) + selected(1) * 2 + selected(2) * 4, 6);
    layer.SelectEmitter(-1, 1);
    EXPECT_EQ(selected(0) + selected(1) * 2 + selected(2) * 4, 0);
}

TEST_F(LayerSceneTest, SelectBlockerLikeTheOtherKinds)
{
    CLayer layer;
    for (int i = 0; i < 3; ++i)
        layer.m_arrBlockers.Add(new CBlocker);
    auto flags = [&layer] {
        int bits = 0;
        for (int i = 0; i < 3; ++i)
            bits |= static_cast<CBlocker*>(layer.m_arrBlockers[i])->m_bSelected << i;
        return bits;
    };
    layer.SelectBlocker(1, 1);
    EXPECT_EQ(flags(), 2);
    layer.SelectBlocker(0, 0);
    EXPECT_EQ(flags(), 3);
    // Replacing a selection of two blockers must drop both, so the mask goes from 3 to 4.
    layer.SelectBlocker(2, 1);
    EXPECT_EQ(flags(), 4);
    layer.SelectBlocker(-1, 1);
    EXPECT_EQ(flags(), 0);
}

TEST_F(LayerSceneTest, CopyGivesEveryEmitterItsOwnTemplates)
{
    CLayer src;
    src.m_strName = "Fire";
    CEmitterType plainType;
    CEmitterType superType;
    CEmitterType freeA;
    CEmitterType freeB;

    auto* plain = new CEmitter(10, 20);
    plain->m_pEmitterType = &plainType;
    plain->AddKey(0, 10, 20);
    plain->AddKey(9, 30, 20);
    plain->m_pLayer = &src;
    src.m_arrEmitters.Add(plain);

    auto* super = new CEmitter(50, 50);
    super->m_bSuperEmitter = 1;
    super->m_pEmitterType = &superType;
    super->m_arrEmitterTypes.Add(&freeA);
    super->m_arrEmitterTypes.Add(&freeB);
    super->m_pLayer = &src;
    src.m_arrEmitters.Add(super);

    // Counting from here keeps the check independent of templates already in the project.
    const int before = m_app.m_arrProjEmitterTypes.GetSize();
    {
        // The inner scope destroys the copy before the template count is checked again.
        CLayer copy(&src);
        EXPECT_STREQ(copy.m_strName, "Copy of Fire");
        // One template per emitter, plus one per free-emitter template of the super emitter.
        ASSERT_EQ(m_app.m_arrProjEmitterTypes.GetSize(), before + 4);
        ASSERT_EQ(copy.m_arrEmitters.GetSize(), 2);
        auto* plainCopy = static_cast<CEmitter*>(copy.m_arrEmitters[0]);
        auto* superCopy = static_cast<CEmitter*>(copy.m_arrEmitters[1]);
        EXPECT_NE(plainCopy, plain);
        EXPECT_NE(plainCopy->m_pEmitterType, &plainType);
        EXPECT_NE(plainCopy->m_pEmitterType, nullptr);
        EXPECT_EQ(plainCopy->m_pLayer, &copy);
        EXPECT_EQ(plainCopy->m_bInProject, 1);
        ASSERT_EQ(plainCopy->m_arrKeys.GetSize(), 2);
        // A different pointer shows that the key itself was duplicated, not just the array holding
        // it.
        EXPECT_NE(plainCopy->m_arrKeys[1], plain->m_arrKeys[1]);
        ASSERT_EQ(superCopy->m_arrEmitterTypes.GetSize(), 2);
        EXPECT_NE(superCopy->m_arrEmitterTypes[0], &freeA);
    }
    // The copies of the templates belong to the project, not to the layer copy.
    EXPECT_EQ(m_app.m_arrProjEmitterTypes.GetSize(), before + 4);
    // The templates are locals declared after src, so they are destroyed before it. Emptying the
    // array keeps the super emitter from holding pointers to dead objects when src goes.
    super->m_arrEmitterTypes.RemoveAll();
}

TEST_F(LayerSceneTest, KillFreeEmittersLeavesTheirParticlesAlive)
{
    CLayer layer;
    auto* super = new CEmitter(0, 0);
    super->m_bSuperEmitter = 1;
    auto* free = new CEmitter(5, 5);
    free->m_bFreeEmitter = 1;
    free->m_fe.m_pParent = super;
    free->m_fe.m_fLifeLeft = 2;
    auto* particle = new CParticle;
    particle->m_fLifeLeft = 1;
    free->m_arrParticles.Add(particle);
    super->m_arrFreeEmitters.Add(free);
    // The free emitter was added to the array directly, so the counter has to be set to match.
    super->m_nFreeEmitterCount = 1;
    layer.m_arrEmitters.Add(super);
    layer.KillFreeEmitters();
    // The emitter is expired but not deleted by the call, which is why it and its particle can
    // still be read here.
    EXPECT_LE(free->m_fe.m_fLifeLeft, 0);
    EXPECT_EQ(super->m_nFreeEmitterCount, 0);
    ASSERT_EQ(free->m_arrParticles.GetSize(), 1);
    EXPECT_EQ(particle->m_fLifeLeft, 1);
}
