// The recipes. Directions are degrees with 90 straight up; sizes are half the longest side
// of a particle in pixels; weight 1 pulls down at 100 pixels per second squared.
#include "StarterLibrary.h"

#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CStarterRecipe.h"
#include "LvCurves.h"
#include "LvLibraryStore.h"
#include "LvRandom.h"
#include "StarterShapes.h"

#include <stdexcept>

// What a recipe works with: its template and library emitter, the shapes, and the templates
// of its folder made before it (a super emitter launches those).
class CStarterKit : public CEmitterRecipe
{
public:
    // Holds references, so the type, emitter, shapes and folder have to outlive the kit.
    // Lv_BuildStarterLibrary makes a new kit on the stack for each template, after the objects it
    // points at.
    CStarterKit(CEmitterType& type, CEmitter& emitter, const SStarterShapes& shapes, CEmitterGroup& folder)
        : CEmitterRecipe(type, emitter), s(shapes), m_folder(folder)
    {
    }

    // A free-emitter property of this template in real units (frame-keyed codes are divided
    // by their scale; over-life codes are multipliers as they are).
    CStarterKit& Free(int code, const std::vector<SKey>& keys)
    {
        CEmitterType& type = Template();
        // Recipes chain several Free calls on one template, so the set-up belongs before the first
        // keys and must not come between them.
        if (!type.m_free.m_bInitialized)
            type.InitFreeEmitter();
        // code must be one listed in FREE_PROPERTIES: its entry decides between the two kinds of
        // key below and supplies the scale.
        const auto* p = Lv_FindProperty(CEmitterType::FREE_PROPERTIES, code);
        if (p->bOverLife)
        {
            // Here fAt is a fraction of the free emitter's life, 0 at birth and 1 at its end, and
            // the values go in unscaled.
            Lv_SetLifeKeys(*type.GetArrayFromIndex(code), keys);
        }
        else
        {
            // Here fAt is a frame and stays as given; the value alone is divided. With an fScale
            // of 10, for example, 330 would be stored as 33. The caller's keys are left untouched
            // because the scaled ones go into a new list.
            std::vector<SKey> scaled;
            for (const SKey& key : keys)
                scaled.push_back({key.fAt, key.fValue / p->fScale});
            Lv_SetFrameKeys(*type.GetArrayFromIndex(code), scaled);
        }
        // The template keeps its free emitters' aspect: the Y halves follow.
        type.CopySizeData(1, code == 210, code == 225, code == 234);
        return *this;
    }

    // Makes this emitter a super emitter that launches free emitters of a template made
    // earlier in the same folder; that template's library emitter gives the free emitters
    // their emitter-level keys.
    CStarterKit& Launch(const char* name)
    {
        // Sees only templates whose recipes have already run, since Lv_BuildStarterLibrary adds a
        // template to its folder after its recipe. A template therefore can't launch itself, and
        // the launched one needs an earlier row of the same folder in STARTER_TEMPLATES.
        for (int i = 0; i < m_folder.m_arrEmitterTypes.GetSize(); ++i)
        {
            CEmitterType* type = m_folder.GetEmitterType(i);
            if (std::string(type->m_strName) != name)
                continue;
            // Index i serves both lists because the library build adds a template and its emitter
            // to the folder in the same step. Breaking that pairing would copy another emitter's
            // keys into the launched template.
            m_folder.GetEmitter(i)->CopyArraysToEmitterType(type);
            CEmitter& e = Emitter();
            e.m_bSuperEmitter = 1;
            // Adds the folder's own template by pointer, not a copy, so a later change to that
            // template also reaches this super emitter.
            e.m_arrEmitterTypes.Add(type);
            // Comes after the Add, so that the launched type is already in the list when the array
            // is rebuilt.
            e.RebuildFEAddTimeArray();
            return *this;
        }
        // Reached when the loop finds no match. A wrong row order is a mistake in the table, hence
        // logic_error; nothing in Lv_BuildStarterLibrary catches it, so the build of the library
        // stops there.
        throw std::logic_error(std::string("no template ") + name + " before its super emitter");
    }

    // Public because the recipes are free functions and pick their shapes through k.s.
    const SStarterShapes& s;

private:
    // The folder being filled. It does not yet hold the template this kit is working on.
    CEmitterGroup& m_folder;
};

namespace
{
// ---- Fire and smoke ---------------------------------------------------------------------

void Campfire(CStarterKit& k)
{
    k.Area(50, 6).Direction(90, 20);
    // Additive, so overlapping flames add up to a bright core while the colours cool from near
    // white to dark red. The negative weight lifts: -0.6 is 60 pixels per second squared upwards.
    // Alpha starts at 0 so that new flames don't pop into view.
    k.Particles("Flames", k.s.pFlameWisp)
        .Additive()
        .Number(70)
        .Life(0.9f, 0.6f)
        .Size(22, 14)
        .Velocity(70, 50)
        .Weight(-0.6f)
        .Wander(12)
        .SizeOverLife({{0, 0.6f}, {0.3f, 1.0f}, {1, 0.2f}})
        .Colors({{0, 255, 240, 200}, {0.2f, 255, 190, 60}, {0.55f, 230, 80, 10}, {1, 90, 10, 0}})
        .Alphas({{0, 0}, {0.1f, 255}, {0.6f, 200}, {1, 0}});
    k.Particles("Embers", k.s.pHardDot)
        .Additive()
        .Number(8)
        .Life(2, 2)
        .Size(1.5f, 2)
        .Velocity(90, 80)
        .Direction(0, 40)
        .Weight(-0.2f)
        .Wander(40)
        .Colors({{0, 255, 220, 120}, {0.5f, 255, 120, 20}, {1, 160, 30, 0}})
        .Alphas({{0, 255}, {0.7f, 230}, {1, 0}});
    // Not additive, unlike the two types above: grey smoke has to be able to cover and darken,
    // while added light can only brighten. Alpha peaks at 80 of 255, about a third, so several
    // puffs must overlap before the smoke looks dense.
    k.Particles("Smoke", k.s.pSmokePuff)
        .Number(5)
        .Life(3, 2)
        .Size(20, 8)
        .Velocity(60, 30)
        .Weight(-0.3f)
        .Wander(6)
        .RandomAngle()
        .Spin(0, 40)
        .SizeOverLife({{0, 1}, {1, 2}})
        .Colors({{0, 60, 55, 50}, {1, 90, 90, 90}})
        .Alphas({{0, 0}, {0.25f, 80}, {1, 0}});
}

void CandleFlame(CStarterKit& k)
{
    k.Direction(90, 6);
    // By its first values a flame particle climbs about 16 pixels: 25 x 0.5 from its speed, plus
    // half of 30 x 0.5 x 0.5 from the lift of weight -0.3. Changing life, speed or weight changes
    // the height of the flame.
    k.Particles("Flame", k.s.pFlameWisp)
        .Additive()
        .Number(40)
        .Life(0.5f, 0.2f)
        .Size(7, 2)
        .Velocity(25, 10)
        .Weight(-0.3f)
        .SizeOverLife({{0, 0.8f}, {0.4f, 1}, {1, 0.2f}})
        .Colors({{0, 255, 255, 230}, {0.3f, 255, 200, 80}, {1, 200, 60, 0}})
        .Alphas({{0, 0}, {0.15f, 255}, {1, 0}});
    // With no speed the glow stays at the wick. Six a second living one second keep about six
    // faint dots overlapping, so the light stays steady although each one fades in and out.
    k.Particles("Glow", k.s.pSoftDot)
        .Additive()
        .Number(6)
        .Life(1)
        .Size(30, 4)
        .Velocity(0)
        .Colors({{0, 255, 170, 60}})
        .Alphas({{0, 0}, {0.5f, 40}, {1, 0}});
}

void RisingSmoke(CStarterKit& k)
{
    k.Area(20, 4).Direction(90, 15);
    // The puffs quadruple in size over their life, from 9 to 36 pixels for a size of 18, while
    // alpha falls from 90 to 0, so the column widens as it thins out.
    k.Particles("Smoke", k.s.pSmokePuff)
        .Number(20)
        .Life(4, 2)
        .Size(18, 8)
        .Velocity(60, 30)
        .Weight(-0.1f)
        .Wander(10)
        .RandomAngle()
        .Spin(0, 40)
        .SizeOverLife({{0, 0.5f}, {1, 2}})
        .Colors({{0, 170, 170, 175}, {1, 120, 120, 125}})
        .Alphas({{0, 0}, {0.15f, 90}, {0.6f, 55}, {1, 0}});
}

void SteamVent(CStarterKit& k)
{
    k.Direction(90, 18);
    // The jet comes from the braking: 220 pixels a second falls to 33 by the end of life, while a
    // puff of size 16 grows from 6.4 to 32.
    k.Particles("Steam", k.s.pSmokePuff)
        .Number(30)
        .Life(1.5f, 1)
        .Size(16, 10)
        .Velocity(220, 120)
        .Wander(15)
        .RandomAngle()
        .VelocityOverLife({{0, 1}, {1, 0.15f}})
        .SizeOverLife({{0, 0.4f}, {1, 2}})
        .Alphas({{0, 0}, {0.1f, 140}, {1, 0}});
}

// ---- Sparks -------------------------------------------------------------------------------

void WeldingSparks(CStarterKit& k)
{
    // Sprayed out and down from the weld, falling away.
    k.Direction(-90, 220);
    // Weight 4 adds 240 pixels a second of downward speed within 0.6 seconds, enough to bend the
    // paths visibly. AlignToMotion keeps the long streak shape pointing along the curve.
    k.Particles("Sparks", k.s.pSparkStreak)
        .Additive()
        .AlignToMotion()
        .Number(250)
        .Life(0.6f, 1)
        .Size(9, 6)
        .Velocity(300, 500)
        .Weight(4)
        .Colors({{0, 255, 255, 230}, {0.3f, 255, 210, 110}, {1, 255, 90, 10}})
        .Alphas({{0, 255}, {0.7f, 220}, {1, 0}});
    // Twenty a second living 0.15 seconds leave about three alive at a time. That small number,
    // with the wide size range, makes the flash flicker.
    k.Particles("Flash", k.s.pSoftDot)
        .Additive()
        .Number(20)
        .Life(0.15f)
        .Size(25, 30)
        .Velocity(0)
        .Colors({{0, 200, 220, 255}})
        .Alphas({{0, 200}, {1, 0}});
}

void Sparkler(CStarterKit& k)
{
    // Weight 0.5 adds only about 17 pixels a second within 0.35 seconds, little beside a speed of
    // 260, so the sparks fly almost straight.
    k.Particles("Sparks", k.s.pSparkStreak)
        .Additive()
        .AlignToMotion()
        .Number(300)
        .Life(0.35f, 0.5f)
        .Size(7, 6)
        .Velocity(260, 400)
        .Weight(0.5f)
        .Colors({{0, 255, 255, 255}, {0.5f, 255, 220, 120}, {1, 255, 140, 30}})
        .Alphas({{0, 255}, {1, 0}});
    k.Particles("Core", k.s.pSoftDot)
        .Additive()
        .Number(30)
        .Life(0.1f)
        .Size(12, 12)
        .Velocity(0)
        .Colors({{0, 255, 250, 230}});
}

void SparkFountain(CStarterKit& k)
{
    k.Direction(90, 25);
    // A spark going straight up at 350 against weight 3 turns after about 1.2 seconds, some 204
    // pixels up. Its life of 1.6 seconds is longer than that, so it arcs over and starts to fall
    // before it fades.
    k.Particles("Sparks", k.s.pSparkStreak)
        .Additive()
        .AlignToMotion()
        .Number(250)
        .Life(1.6f, 1.2f)
        .Size(8, 6)
        .Velocity(350, 160)
        .Weight(3)
        .Colors({{0, 255, 250, 200}, {0.4f, 255, 190, 70}, {1, 220, 60, 10}})
        .Alphas({{0, 255}, {0.8f, 230}, {1, 0}});
}

// ---- Weather ------------------------------------------------------------------------------

void Rain(CStarterKit& k)
{
    // -80 leans the rain ten degrees off straight down. PreRun lets the simulation run ahead, so
    // that rain is already falling in the first frame.
    k.Area(700, 4).Direction(-80, 6).PreRun(30);
    k.Particles("Drops", k.s.pRainStreak)
        .AlignToMotion()
        .Number(400)
        .Life(1, 0.4f)
        .Size(14, 8)
        .Velocity(800, 300)
        .Weight(2)
        .Colors({{0, 170, 190, 220}})
        .Alphas({{0, 170}});
}

void Snowfall(CStarterKit& k)
{
    // Snow needs a much longer PreRun than rain: at 50 pixels a second a flake takes four seconds
    // to fall 200 pixels, so without it the picture would start out empty.
    k.Area(700, 4).Direction(-90, 30).PreRun(240);
    k.Particles("Flakes", k.s.pSnowflake)
        .Number(50)
        .Life(12, 4)
        .Size(5, 6)
        .Velocity(50, 40)
        .Wander(25)
        .RandomAngle()
        .Spin(0, 120)
        .Alphas({{0, 0}, {0.05f, 230}, {0.9f, 230}, {1, 0}});
}

void FogBank(CStarterKit& k)
{
    k.Area(600, 120).PreRun(150);
    // A few large, very faint puffs make the fog: alpha peaks at 45 of 255, about 18 percent, so
    // single puffs are hard to tell apart and the overlaps give the density.
    k.Particles("Fog", k.s.pSmokePuff)
        .Number(11)
        .Life(6, 4)
        .Size(60, 40)
        .Velocity(15, 20)
        .Wander(3)
        .RandomAngle()
        .Spin(0, 20)
        .SizeOverLife({{0, 0.7f}, {1, 1.3f}})
        .Colors({{0, 200, 205, 215}})
        .Alphas({{0, 0}, {0.3f, 45}, {0.7f, 45}, {1, 0}});
}

// ---- Magic --------------------------------------------------------------------------------

void FairyDust(CStarterKit& k)
{
    // With RandomColor the gradient is a palette to draw from, not a course of colours over the
    // particle's life. Animate steps through the frames of the twinkle shape, whose rays differ in
    // length.
    k.Particles("Twinkles", k.s.pTwinkle)
        .Additive()
        .Animate(2, true)
        .Number(90)
        .Life(1.5f, 1.6f)
        .Size(9, 8)
        .Velocity(30, 40)
        .Weight(-0.1f)
        .Wander(20)
        .Colors({{0, 255, 150, 220}, {0.33f, 120, 230, 255}, {0.66f, 255, 220, 120}, {1, 255, 255, 255}})
        .RandomColor(true)
        .Alphas({{0, 255}, {0.6f, 200}, {1, 0}});
    k.Particles("Dust", k.s.pSoftDot)
        .Additive()
        .Number(80)
        .Life(1, 1)
        .Size(2, 2)
        .Velocity(20, 30)
        .Wander(30)
        .Colors({{0, 255, 230, 255}})
        .Alphas({{0, 200}, {1, 0}});
}

void MagicPortal(CStarterKit& k)
{
    // On an ellipse, 0 sends particles along the outline: the ring swirls.
    k.Ellipse(90, 90, false).Direction(0, 10);
    k.Particles("Swirl", k.s.pSoftDot)
        .Additive()
        .Number(250)
        .Life(1.2f, 0.8f)
        .Size(5, 6)
        .Velocity(60, 40)
        .Colors({{0, 200, 120, 255}, {0.5f, 120, 200, 255}, {1, 60, 40, 200}})
        .Alphas({{0, 0}, {0.2f, 255}, {1, 0}});
    k.Particles("Motes", k.s.pTwinkle)
        .Additive()
        .Animate(3, true)
        .Direction(-90, 10)
        .Number(50)
        .Life(1.5f, 0.4f)
        .Size(5, 3)
        .Velocity(55, 10)
        .Colors({{0, 220, 200, 255}, {1, 150, 90, 255}})
        .Alphas({{0, 0}, {0.2f, 255}, {1, 0}});
}

void HealingAura(CStarterKit& k)
{
    // On an ellipse the angle is measured from the outline, so 90 does not mean up here. The flat
    // 60 by 18 outline reads as a ring on the ground, and the rise comes from the negative weights
    // below.
    k.Ellipse(60, 18, false).Direction(90, 30);
    // The start speed of 10 hardly counts: weight -0.8 lifts by half of 80 x 1.6 x 1.6, about 102
    // pixels, in 1.6 seconds.
    k.Particles("Light", k.s.pSoftDot)
        .Additive()
        .Number(65)
        .Life(1.6f, 0.8f)
        .Size(6, 6)
        .Velocity(10, 10)
        .Weight(-0.8f)
        .Wander(8)
        .Colors({{0, 150, 255, 150}, {1, 240, 255, 160}})
        .Alphas({{0, 0}, {0.2f, 255}, {1, 0}});
    k.Particles("Stars", k.s.pStar)
        .Additive()
        .Number(12)
        .Life(1.4f, 0.6f)
        .Size(7, 4)
        .Velocity(5, 10)
        .Weight(-0.6f)
        .Spin(0, 90)
        .Colors({{0, 255, 250, 180}})
        .Alphas({{0, 0}, {0.3f, 255}, {1, 0}});
}

// ---- Explosions ---------------------------------------------------------------------------

// The smoke is born a frame before the fire, so the fire's light is drawn over it.
void Fireball(CStarterKit& k)
{
    // Code 101 is the number of particles a second, keyed by frame. At 30 frames a second, 900
    // gives 30 puffs a frame, and the key of 0 at frame 4 ends the burst. Without that last key
    // the smoke would go on pouring out.
    k.Particles("Smoke", k.s.pSmokePuff)
        .OverFrames(101, {{0, 900}, {3, 900}, {4, 0}})
        .Life(3, 2)
        .Size(30, 20)
        .Velocity(120, 120)
        .Weight(-0.15f)
        .RandomAngle()
        .Spin(0, 60)
        .SizeOverLife({{0, 0.6f}, {1, 2.2f}})
        .VelocityOverLife({{0, 1}, {0.3f, 0.2f}, {1, 0.1f}})
        .Colors({{0, 40, 35, 30}, {1, 80, 80, 80}})
        .Alphas({{0, 0}, {0.15f, 150}, {1, 0}});
    // The 0 at frame 0 holds the fire back behind the smoke. Speed falls to 0.3 by a third of the
    // life, 180 to 54 pixels a second, so the ball swells quickly and then hangs.
    k.Particles("Fire", k.s.pSmokePuff)
        .Additive()
        .OverFrames(101, {{0, 0}, {1, 1500}, {4, 1500}, {5, 0}})
        .Life(1, 1)
        .Size(30, 30)
        .Velocity(180, 240)
        .Weight(-0.3f)
        .RandomAngle()
        .Spin(0, 120)
        .SizeOverLife({{0, 0.5f}, {0.3f, 1.2f}, {1, 1.6f}})
        .VelocityOverLife({{0, 1}, {0.3f, 0.3f}, {1, 0.1f}})
        .Colors({{0, 255, 240, 190}, {0.15f, 255, 190, 70}, {0.5f, 220, 80, 10}, {1, 60, 20, 10}})
        .Alphas({{0, 160}, {0.5f, 110}, {1, 0}});
    // These sparks have no VelocityOverLife, so they keep their speed and fly out of the braked
    // fire and smoke.
    k.Particles("Sparks", k.s.pSparkStreak)
        .Additive()
        .AlignToMotion()
        .OverFrames(101, {{0, 2000}, {2, 2000}, {3, 0}})
        .Life(1.2f, 1.2f)
        .Size(7, 6)
        .Velocity(450, 400)
        .Weight(2)
        .Colors({{0, 255, 240, 180}, {1, 255, 120, 20}})
        .Alphas({{0, 255}, {1, 0}});
}

void Shockwave(CStarterKit& k)
{
    // At 30 frames a second a rate of 30 is one ring a frame, so the burst is just a ring or two.
    // The wave spreads by size alone, from 7.5 to 150; the ring is drawn at 0.72 of the shape's
    // half side, so its visible radius ends near 108 pixels.
    k.Particles("Wave", k.s.pRing)
        .Additive()
        .OverFrames(101, {{0, 30}, {1, 30}, {2, 0}})
        .Life(0.8f)
        .Size(150)
        .Velocity(0)
        .SizeOverLife({{0, 0.05f}, {1, 1}})
        .Colors({{0, 220, 240, 255}, {1, 120, 160, 255}})
        .Alphas({{0, 255}, {1, 0}});
    k.Particles("Flash", k.s.pSoftDot)
        .Additive()
        .OverFrames(101, {{0, 60}, {1, 60}, {2, 0}})
        .Life(0.25f)
        .Size(80)
        .Velocity(0)
        .Colors({{0, 255, 255, 255}})
        .Alphas({{0, 255}, {1, 0}});
    // The speed range is narrow, 60 beside 300, so the dust stays together as a front. It drops to
    // 45 pixels a second by a quarter of its life and then lingers.
    k.Particles("Dust", k.s.pSmokePuff)
        .OverFrames(101, {{0, 1500}, {2, 1500}, {3, 0}})
        .Life(2.5f, 1)
        .Size(18, 10)
        .Velocity(300, 60)
        .VelocityOverLife({{0, 1}, {0.25f, 0.15f}, {1, 0.05f}})
        .SizeOverLife({{0, 0.5f}, {1, 1.8f}})
        .RandomAngle()
        .Colors({{0, 150, 140, 130}})
        .Alphas({{0, 0}, {0.1f, 90}, {1, 0}});
}

void DebrisBlast(CStarterKit& k)
{
    k.Direction(90, 120);
    // A shard thrown straight up at 400 against weight 5 turns after 0.8 seconds, 160 pixels up,
    // and falls for the rest of its life. Alpha stays full until 0.85 because solid pieces should
    // not turn transparent in flight.
    k.Particles("Debris", k.s.pShard)
        .OverFrames(101, {{0, 1500}, {2, 1500}, {3, 0}})
        .Life(2.5f, 1)
        .Size(5, 6)
        .Velocity(400, 400)
        .Weight(5)
        .RandomAngle()
        .Spin(0, 720)
        .Colors({{0, 110, 95, 80}, {1, 60, 55, 50}})
        .Alphas({{0, 255}, {0.85f, 255}, {1, 0}});
    k.Particles("Dust", k.s.pSmokePuff)
        .OverFrames(101, {{0, 400}, {3, 400}, {4, 0}})
        .Life(2.5f, 1.5f)
        .Size(25, 15)
        .Velocity(150, 150)
        .VelocityOverLife({{0, 1}, {0.3f, 0.2f}, {1, 0.1f}})
        .SizeOverLife({{0, 0.5f}, {1, 2}})
        .Weight(-0.1f)
        .RandomAngle()
        .Colors({{0, 120, 105, 90}})
        .Alphas({{0, 0}, {0.1f, 140}, {1, 0}});
}

// One shell of a firework. As a free emitter it climbs and bursts near the end of its life:
// there the free emitter's number and zoom (which scales the particles' speed and size) jump,
// so the few slow sparks the climb leaves become a flash and a fast ring of stars. The types
// share that number: the trail's many sparks make the flash, the stars' few climbing ones
// hardly show. The stars take the gradient's stops in turn, about a shell's worth each, so
// the shells change colour (a shell may end one colour's turn and start the next: an inner
// ring of another colour).
void FireworkBurst(CStarterKit& k)
{
    // Scaled by the free emitter's number, 4000 becomes 80 sparks a second during the climb (x
    // 0.02) and 8000 in the burst (x 2).
    k.Particles("Trail", k.s.pHardDot)
        .Additive()
        .Number(4000)
        .Life(0.4f, 0.3f)
        .Size(4, 1)
        .Velocity(30, 30)
        .Colors({{0, 255, 250, 220}, {1, 255, 150, 40}})
        .Alphas({{0, 255}, {1, 0}});
    // The 300 in TakeTurnsColor follows from the number keys below and a life of 1.3 seconds:
    // about 70 stars from the climb, 195 while the number stands at 2, and 20 on each ramp, some
    // 305 in all. Changing 3000, the life or those keys means working it out again, or the colours
    // drift away from the shells.
    k.Particles("Stars", k.s.pSparkStreak)
        .Additive()
        .AlignToMotion()
        .Number(3000)
        .Life(1.6f, 0.8f)
        .Size(9, 3)
        .Velocity(320, 50)
        // Slowed by the air, then drooping.
        .VelocityOverLife({{0, 1}, {0.3f, 0.35f}, {1, 0.2f}})
        .Weight(1.5f)
        .Colors({{0, 255, 50, 40},
                 {0.2f, 255, 200, 40},
                 {0.4f, 60, 255, 90},
                 {0.6f, 255, 60, 220},
                 {0.8f, 70, 130, 255},
                 {1, 60, 230, 255}})
        .TakeTurnsColor(300)
        // Twinkling out.
        .Alphas({{0, 255},
                 {0.55f, 235},
                 {0.62f, 90},
                 {0.68f, 230},
                 {0.74f, 60},
                 {0.8f, 200},
                 {0.86f, 40},
                 {0.92f, 150},
                 {1, 0}});
    // Codes 233, 241 and 234 all jump between 0.9 and 0.905 of the life, about 1.17 seconds in,
    // and have to be moved together. If the zoom in 241 came late, the stars would be born slow
    // and small. The 0 at 0.935 ends the burst before the shell dies.
    k.Free(200, {{0, 1.3f}}) // life, seconds
        .Free(223, {{0, 0}})
        .Free(201, {{0, 2}})   // shells a second
        .Free(202, {{0, 330}}) // climbing speed
        .Free(227, {{0, 80}})
        .Free(203, {{0, 1}})
        .Free(207, {{0, 1}})
        .Free(233, {{0, 0.02f}, {0.9f, 0.02f}, {0.905f, 2}, {0.93f, 2}, {0.935f, 0}, {1, 0}})
        .Free(241, {{0, 0.3f}, {0.9f, 0.3f}, {0.905f, 1}, {1, 1}})
        .Free(234, {{0, 2}, {0.9f, 2}, {0.905f, 1}, {1, 1}})
        .Free(236, {{0, 1}, {1, 0.4f}});
}

void Fireworks(CStarterKit& k)
{
    k.Direction(90, 40);
    // This template has no particle types of its own; all that is seen comes from the launched
    // shells. Direction above therefore aims the shells, not sparks.
    k.Launch("Firework Burst");
}

// ---- Abstract -----------------------------------------------------------------------------

void Bubbles(CStarterKit& k)
{
    k.Area(200, 10).Direction(90, 20);
    // No RandomAngle or Spin here: turning a bubble would carry the highlight painted into its
    // shape around with it.
    k.Particles("Bubbles", k.s.pBubble)
        .Number(10)
        .Life(4, 3)
        .Size(10, 14)
        .Velocity(40, 40)
        .Weight(-0.3f)
        .Wander(25)
        .Colors({{0, 180, 220, 255}})
        .Alphas({{0, 0}, {0.1f, 200}, {0.9f, 200}, {1, 0}});
}

void Confetti(CStarterKit& k)
{
    k.Direction(90, 60);
    // As with the fairy dust, the gradient is a palette, so a piece keeps one colour while it
    // falls.
    k.Particles("Pieces", k.s.pConfetti)
        .Number(80)
        .Life(3, 2)
        .Size(6, 4)
        .Velocity(350, 300)
        .Weight(1)
        .Wander(40)
        .RandomAngle()
        .Spin(0, 1200)
        // Slowed by the air: the speed, fall included, drops to a fifth.
        .VelocityOverLife({{0, 1}, {0.3f, 0.3f}, {1, 0.2f}})
        .Colors({{0, 240, 60, 70},
                 {0.2f, 250, 210, 60},
                 {0.4f, 70, 200, 90},
                 {0.6f, 60, 130, 240},
                 {0.8f, 240, 110, 200},
                 {1, 255, 150, 40}})
        .RandomColor(true)
        .Alphas({{0, 255}, {0.85f, 255}, {1, 0}});
}

void PulseRings(CStarterKit& k)
{
    // At 1.5 a second and a life of two seconds, about three rings show at once. They are born a
    // third of a life apart, which spaces them some 38 pixels apart in size.
    k.Particles("Rings", k.s.pRing)
        .Additive()
        .Number(1.5f)
        .Life(2)
        .Size(120)
        .Velocity(0)
        .SizeOverLife({{0, 0.05f}, {1, 1}})
        .Colors({{0, 80, 255, 240}, {1, 240, 80, 255}})
        .Alphas({{0, 255}, {1, 0}});
    k.Particles("Core", k.s.pSoftDot)
        .Additive()
        .Number(10)
        .Life(0.6f)
        .Size(16, 4)
        .Velocity(0)
        .Colors({{0, 160, 230, 255}})
        .Alphas({{0, 0}, {0.5f, 180}, {1, 0}});
}

// Reading a particle type or an emitter gives every key the tangents of a straight segment;
// keys the recipes left at their first values get them here too, so that the file written
// is the file a read and a save give back.
void StraightenEveryCurve(CEmitterType& type, CEmitter& emitter)
{
    // Takes a whole key array and redoes each key's controls in place; an empty array passes
    // through unchanged.
    auto straighten = [](CLvObArray& keys) {
        for (int i = 0; i < keys.GetSize(); ++i)
            Lv_UpdateLinearControls(&keys, keys[i]);
    };
    for (int i = 0; i < type.m_arrParticleTypes.GetSize(); ++i)
    {
        // kLastCode is itself a valid code, hence <=, whereas kEmPropertyCount below is a count
        // and needs <.
        for (int code = CEmParticleType::kFirstCode; code <= CEmParticleType::kLastCode; ++code)
            straighten(*type.GetParticleType(i)->GetArrayFromIndex(code));
    }
    for (int code = 0; code < kEmPropertyCount; ++code)
        straighten(*emitter.GetArrayFromIndex(code));
}

// Row order matters. Rows of one folder must stand together, because the build opens a new folder
// whenever the name changes, and a launched template must come before its super emitter. Names
// have to be unique across folders, since lookups by name stop at the first match. A view reads as
// x, y, stage size, best frame: Campfire sits at 0.85 of a 300 pixel stage and shows best at frame
// 45.
const std::vector<SStarterTemplate> STARTER_TEMPLATES = {
    {"Fire and Smoke", "Campfire", Campfire, {0.5f, 0.85f, 300, 45}},
    {"Fire and Smoke", "Candle Flame", CandleFlame, {0.5f, 0.75f, 120, 45}},
    {"Fire and Smoke", "Rising Smoke", RisingSmoke, {0.5f, 0.9f, 400, 90}},
    {"Fire and Smoke", "Steam Vent", SteamVent, {0.5f, 0.9f, 400, 45}},
    {"Sparks", "Welding Sparks", WeldingSparks, {0.5f, 0.35f, 400, 45}},
    {"Sparks", "Sparkler", Sparkler, {0.5f, 0.5f, 300, 45}},
    {"Sparks", "Spark Fountain", SparkFountain, {0.5f, 0.9f, 500, 60}},
    {"Weather", "Rain", Rain, {0.5f, 0.0f, 200, 45}},
    {"Weather", "Snowfall", Snowfall, {0.5f, 0.0f, 300, 45}},
    {"Weather", "Fog Bank", FogBank, {0.5f, 0.5f, 500, 45}},
    {"Magic", "Fairy Dust", FairyDust, {0.5f, 0.5f, 200, 45}},
    {"Magic", "Magic Portal", MagicPortal, {0.5f, 0.5f, 260, 45}},
    {"Magic", "Healing Aura", HealingAura, {0.5f, 0.75f, 200, 45}},
    {"Explosions", "Fireball", Fireball, {0.5f, 0.5f, 400, 12}},
    {"Explosions", "Shockwave", Shockwave, {0.5f, 0.5f, 400, 10}},
    {"Explosions", "Debris Blast", DebrisBlast, {0.5f, 0.8f, 500, 15}},
    {"Explosions", "Firework Burst", FireworkBurst, {0.5f, 0.5f, 400, 30}},
    {"Explosions", "Fireworks", Fireworks, {0.5f, 0.95f, 600, 75}},
    {"Abstract", "Bubbles", Bubbles, {0.5f, 0.9f, 300, 90}},
    {"Abstract", "Confetti", Confetti, {0.5f, 0.9f, 500, 45}},
    {"Abstract", "Pulse Rings", PulseRings, {0.5f, 0.5f, 300, 45}},
};
} // namespace

const std::vector<SStarterTemplate>& Lv_StarterTemplates()
{
    return STARTER_TEMPLATES;
}

SStarterView Lv_StarterViewOf(const std::string& name)
{
    for (const SStarterTemplate& t : STARTER_TEMPLATES)
    {
        if (name == t.pszName)
            return t.view;
    }
    // An unknown name is not an error: the defaults of SStarterView put it at the centre of a 300
    // pixel stage, frame 45.
    return {};
}

void Lv_BuildStarterLibrary()
{
    // Must come before any shape, template or emitter is made, so that whatever draws from the
    // generator on the way gets the same numbers in each build.
    Lv_srand(1);
    // The shapes come first because the recipes take pointers to them.
    const SStarterShapes shapes = Lv_AddStarterShapes(m_appLibrary.m_arrTextureGroups);
    CEmitterGroup* folder = nullptr;
    for (const SStarterTemplate& t : STARTER_TEMPLATES)
    {
        // Compares with the folder opened last, not with all of them. The first four rows share
        // one folder; the fifth, Welding Sparks, opens the second.
        if (folder == nullptr || std::string(folder->m_strName) != t.pszFolder)
        {
            folder = new CEmitterGroup;
            folder->m_strName = t.pszFolder;
            m_appLibrary.m_arrEmitterGroups.Add(folder);
        }
        auto* type = new CEmitterType;
        type->m_strName = t.pszName;
        // Takes the next id and moves the library's counter on, so templates added later continue
        // after these.
        type->m_nID = static_cast<uint32_t>(m_appLibrary.m_nNextTemplateId++);
        auto* emitter = new CEmitter;
        emitter->m_strName = t.pszName;
        emitter->m_pEmitterType = type;
        CStarterKit kit(*type, *emitter, shapes, *folder);
        t.pfnRecipe(kit);
        // The order of these steps counts: the recipe sets the keys, straightening settles their
        // tangents, and the rebuilds then work from the finished curves.
        StraightenEveryCurve(*type, *emitter);
        emitter->RebuildSingleArray();
        emitter->RebuildAddTimeArray();
        // Added once the recipe is done, and always as a pair, so one index finds both the
        // template and its emitter. Launch and Lv_FindStarterTemplate rely on this.
        folder->m_arrEmitterTypes.Add(type);
        folder->m_arrEmitters.Add(emitter);
    }
}

SStarterEntry Lv_FindStarterTemplate(const std::string& name)
{
    for (int f = 0; f < m_appLibrary.m_arrEmitterGroups.GetSize(); ++f)
    {
        auto* folder = static_cast<CEmitterGroup*>(m_appLibrary.m_arrEmitterGroups[f]);
        for (int i = 0; i < folder->m_arrEmitterTypes.GetSize(); ++i)
        {
            // The first match in folder order wins. The index returned is the position inside that
            // folder, not in the whole library.
            if (name == static_cast<const char*>(folder->GetEmitterType(i)->m_strName))
                return {folder, i};
        }
    }
    return {};
}
