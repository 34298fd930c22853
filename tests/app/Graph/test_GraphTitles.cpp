// The graph's words for a code without a window: titles with the value at the current frame,
// the alternative size and radius forms, the owner line per owner kind, the clamp that holds
// before anything was drawn, and titles cut on a character boundary.
#include <gtest/gtest.h>

#include <memory>

#include "CBlocker.h"
#include "CDataKey.h"
#include "CDeflector.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CForce.h"
#include "CGraphTitles.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "support_app.h"

namespace
{
// Keys at frame 0 and 20 with the values given (stored units), linear.
void FillKeys(CLvObArray& keys, float a, float b)
{
    auto* k0 = new CDataKey(a);
    auto* k1 = new CDataKey(b);
    k1->m_nFrame = 20;
    keys.Add(k0);
    keys.Add(k1);
    Lv_UpdateAllLinearControls(keys);
}

void DeleteKeys(CLvObArray& keys)
{
    for (int i = 0; i < keys.GetSize(); ++i)
        delete keys.GetAt(i);
    keys.RemoveAll();
}
} // namespace

TEST(GraphTitles, ValueAtTheCurrentFrameAndUnits)
{
    CAppTestState state;
    CLvObArray keys;
    FillKeys(keys, 1.5f, 1.5f);
    const SGraphOwner none;
    const struct
    {
        int code, shown;
        const char* title;
    } cases[] = {
        {0, 0, "Life = 150%"},
        {13, 13, "Emission Angle = 1 degrees"},
        {15, 15, "Active"},
        {64, 64, "Strength = 150"},
        {31, 31, "Angle = 1"},
        // P: the stored value on the code's slider scale (1.5 / 0.2).
        {100, 100, "Life  P = 7"},
        {122, 122, "Size Over Life (%)"},
        // A reference's value takes the scale factor of the code shown.
        {13, 0, "Emission Angle = 150 degrees"},
        {17, 17, "Radius = 1 pixels"},
        {999, 999, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lv_GraphTitle(c.code, &keys, none, 0, c.shown), c.title) << c.code;
    EXPECT_EQ(Lv_GraphTitle(0, nullptr, none, 0, 0), "");
    // The value follows the current frame.
    CLvObArray rising;
    FillKeys(rising, 0.0f, 2.0f);
    EXPECT_EQ(Lv_GraphTitle(0, &rising, none, 0, 0), "Life = 0%");
    EXPECT_EQ(Lv_GraphTitle(0, &rising, none, 40, 0), "Life = 200%");
    DeleteKeys(keys);
    DeleteKeys(rising);
}

TEST(GraphTitles, AlternativeFormsFollowLocksAndShape)
{
    CAppTestState state;
    CLvObArray keys;
    FillKeys(keys, 1.0f, 1.0f);
    CEmitterType templ;
    CEmParticleType type;
    CEmitter emitter;
    emitter.m_pEmitterType = &templ;
    SGraphOwner o;
    auto title = [&](int code) { return Lv_GraphTitle(code, &keys, o, 0, code); };
    // No emitter selected: the locked forms.
    templ.m_bSizeLocked = 0;
    type.m_bSizeLocked = 0;
    EXPECT_EQ(title(2), "Size = 100%");
    EXPECT_EQ(title(17), "Radius = 1 pixels");
    o.pEmitter = &emitter;
    EXPECT_EQ(title(2), "Size X = 100%");
    EXPECT_EQ(title(102), "Size  P = 1");
    o.pParticleType = &type;
    EXPECT_EQ(title(102), "Size X  P = 1");
    EXPECT_EQ(title(210), "Size = 100%");
    emitter.m_bCircle = 0;
    EXPECT_EQ(title(17), "X Radius = 1 pixels");
    EXPECT_EQ(title(18), "Y Radius = 1 pixels");
    emitter.m_bCircle = 1;
    EXPECT_EQ(title(17), "Radius = 1 pixels");
    emitter.m_nShape = kShapeArea;
    EXPECT_EQ(title(17), "Width = 1 pixels");
    EXPECT_EQ(title(18), "Height = 1 pixels");
    // The behaviour tab's graph: the emitter's size is always locked, the radius never X.
    o.ePlace = EGraphPlace::kDialogBehaviourTab;
    EXPECT_EQ(title(2), "Size = 100%");
    EXPECT_EQ(title(17), "Radius = 1 pixels");
    EXPECT_EQ(title(102), "Size X  P = 1");
    // The emitter page's graph: particle-type sizes always locked.
    o.ePlace = EGraphPlace::kDialogEmitterPage;
    EXPECT_EQ(title(102), "Size  P = 1");
    EXPECT_EQ(title(17), "Width = 1 pixels");
    DeleteKeys(keys);
}

TEST(GraphTitles, OwnerLinePerOwnerKind)
{
    CAppTestState state;
    CEmitter emitter;
    emitter.m_strName = "Sparks";
    CEmParticleType type;
    type.m_strName = "Dot";
    CEmitterType freeType;
    freeType.m_strName = "Burst";
    CDeflector deflector;
    deflector.m_strName = "Wall";
    CBlocker blocker;
    blocker.m_strName = "Door";
    CForce force;
    force.m_strName = "Wind";

    SGraphOwner o;
    EXPECT_EQ(Lv_GraphOwnerName(0, o), " ");
    o.pEmitter = &emitter;
    EXPECT_EQ(Lv_GraphOwnerName(0, o), "emitter:  Sparks");
    emitter.m_bSuperEmitter = 1;
    EXPECT_EQ(Lv_GraphOwnerName(0, o), "super emitter:  Sparks");
    // The emitter dialog on a library template names the template.
    CEmitterType templ;
    templ.m_strName = "Comet";
    emitter.m_pEmitterType = &templ;
    o.bLibraryTemplate = true;
    EXPECT_EQ(Lv_GraphOwnerName(0, o), "super emitter:  Comet");
    o.bLibraryTemplate = false;
    emitter.m_pEmitterType = nullptr;
    EXPECT_EQ(Lv_GraphOwnerName(100, o), " ");
    EXPECT_EQ(Lv_GraphOwnerName(200, o), " ");
    o.pParticleType = &type;
    o.pFreeType = &freeType;
    EXPECT_EQ(Lv_GraphOwnerName(128, o), "particle type:  Dot");
    EXPECT_EQ(Lv_GraphOwnerName(241, o), "free emitter type:  Burst");
    o.bLayerRow = true;
    EXPECT_EQ(Lv_GraphOwnerName(0, o), " ");
    const struct
    {
        CDeflector* d;
        CBlocker* b;
        CForce* f;
        const char* name;
    } others[] = {
        {&deflector, nullptr, nullptr, "deflector:  Wall"},
        {nullptr, &blocker, nullptr, "blocker:  Door"},
        {nullptr, nullptr, &force, "force:  Wind"},
    };
    for (const auto& c : others)
    {
        SGraphOwner x;
        x.pDeflector = c.d;
        x.pBlocker = c.b;
        x.pForce = c.f;
        EXPECT_EQ(Lv_GraphOwnerName(30, x), c.name);
    }
}

TEST(GraphTitles, ClampHoldsBeforeAnyDrawing)
{
    const struct
    {
        int code;
        float in, out;
    } cases[] = {
        {0, 99.0f, 30.0f},           {0, -5.0f, 0.0f},   {13, -5.0f, -5.0f},
        {13, 5000.0f, 3000.0f},      {10, 3.0f, 1.0f},   {14, 400.0f, 360.0f},
        {121, 500.0f, 360.0f},       {222, -1.0f, 0.0f}, {100, 900.0f, 600.0f},
        {106, -70000.0f, -60000.0f}, {221, -5.0f, 0.0f}, {61, 4000.0f, 3000.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(Lv_GraphClamp(c.code, c.in), c.out) << c.code;
    EXPECT_FLOAT_EQ(Lv_GraphScale2(105, 104), 0.05f);
}

TEST(GraphTitles, CutsOnACharacterBoundary)
{
    // "é" is two bytes: a cut through it drops the whole character.
    const std::string text = std::string(38, 'a') + "\xC3\xA9" + "b";
    EXPECT_EQ(Lv_CutUtf8(text, 39), std::string(38, 'a'));
    EXPECT_EQ(Lv_CutUtf8(text, 40), std::string(38, 'a') + "\xC3\xA9");
    EXPECT_EQ(Lv_CutUtf8("short", 39), "short");
}
