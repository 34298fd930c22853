/*
 * Checks how an emitter is written to an archive and read back. StoreBytes turns live objects into
 * bytes, LoadEmitter reads one emitter from them and reports the cause of a failure, and the tests
 * compare the two sides. Records of layouts 18 to 24 come from CEmitterFixtureWriter, whose known
 * values show which fields a layout carries and which are filled in. Templates have to be read
 * from an owner's list before a super emitter may refer to them.
 */
#include "CDataKey.h"
#include "CEPoint.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CKey.h"
#include "LvColor.h"
#include "LvCurves.h"
#include "LvKeyArrays.h"
#include "support_global.h"
#include "support_leaks.h"
#include "support_library.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class EmitterArchiveTest : public ::testing::Test
{
protected:
    StTestGlobal m_global;
};

// The caller owns the emitter. When reading throws, the assignment to ob is never reached, so the
// result is null and the reason is found in pCause, which may be left out.
std::unique_ptr<CEmitter> LoadEmitter(const Bytes& bytes, int* pCause = nullptr)
{
    CLvObject* ob = nullptr;
    const int cause =
        LoadBytes(bytes, [&](CLvArchive& ar) { ob = ar.ReadObject(LV_RUNTIME_CLASS(CEmitter)); });
    if (pCause)
        *pCause = cause;
    return std::unique_ptr<CEmitter>(static_cast<CEmitter*>(ob));
}

// An empty array gives -1, which no expected value below equals, so a property without keys fails
// the comparison instead of being read out of bounds.
float FirstValue(CLvObArray& keys)
{
    return keys.GetSize() > 0 ? static_cast<CDataKey*>(keys[0])->m_fValue : -1.0f;
}
} // namespace

TEST_F(EmitterArchiveTest, StoreAndLoad_GiveBackEveryStoredField)
{
    CEmitter e(5, 6);
    // Each property gets its own current value and key, so that two swapped properties show up: id
    // 2 holds 22 and has a key of value 52 at frame 5. The added key is expected at index 1,
    // behind the one the emitter was made with.
    for (int id = 0; id < kEmPropertyCount; ++id)
    {
        *e.GetFloatFromIndex(id) = 20.0f + id;
        e.AddDataKey(id + 3, id, 50.0f + id);
    }
    e.m_nReserved1 = 4;
    e.m_nReserved2 = 5;
    e.m_nReserved3 = 6;
    e.m_nPreRun = 7;
    e.m_nSeed = 1234;
    e.m_strName = "Sparkler";
    e.m_nShape = kShapeArea;
    e.m_bCircle = 1;
    e.m_bEmitIn = 0;
    e.m_nTintR = 200;
    e.m_nTintG = 10;
    e.m_nTintB = 20;
    e.m_nPointsX = 3;
    e.m_nPointsY = 4;
    e.m_arrMaskFiles.Add(CLvString("m1.png"));
    e.m_strMaskFolder = "/tmp/masks";
    e.m_nMaskCount = 1;
    e.m_nMaskHold = 5;
    e.m_bMaskInvert = 1;
    e.m_nMaskOffset = 2;
    e.m_bMaskRandom = 1;
    e.m_nRandA = 11;
    e.m_nRandB = 12;
    e.m_nRandC = 13;
    auto* key = new CKey;
    key->m_nFrame = 9;
    key->m_fX = 30;
    e.m_arrKeys.Add(key);
    e.m_arrPoints.Add(new CEPoint(-3, 4));
    // Loading recomputes the tangents of linear keys; keys that already have them store alike.
    for (int id = 0; id < kEmPropertyCount; ++id)
    {
        CLvObArray* keys = e.GetArrayFromIndex(id);
        for (int i = 0; i < keys->GetSize(); ++i)
            Lv_UpdateLinearControls(keys, (*keys)[i]);
    }

    const Bytes bytes = StoreBytes([&](CLvArchive& ar) { ar.WriteObject(&e); });
    const auto back = LoadEmitter(bytes);
    ASSERT_TRUE(back);
    for (int id = 0; id < kEmPropertyCount; ++id)
    {
        SCOPED_TRACE(id);
        CLvObArray* keys = back->GetArrayFromIndex(id);
        ASSERT_EQ(keys->GetSize(), 2);
        EXPECT_EQ(static_cast<CDataKey*>((*keys)[1])->m_nFrame, id + 3);
        EXPECT_EQ(static_cast<CDataKey*>((*keys)[1])->m_fValue, 50.0f + id);
    }
    // Active, Angle and Background Color Blend are not stored: GotoFrame recomputes them.
    for (int id = 0; id < kEmPropertyCount; ++id)
    {
        const bool bStored = id != kEmActive && id != kEmAngle && id != kEmBgBlend;
        EXPECT_EQ(*back->GetFloatFromIndex(id), bStored ? 20.0f + id : EMITTER_PROPERTIES[id].fInitial) << id;
    }
    EXPECT_EQ(back->m_nReserved1, 4);
    EXPECT_EQ(back->m_nReserved2, 5);
    EXPECT_EQ(back->m_nReserved3, 6);
    EXPECT_EQ(back->m_nPreRun, 7);
    EXPECT_EQ(back->m_nSeed, 1234u);
    EXPECT_EQ(back->m_strName, "Sparkler");
    EXPECT_EQ(back->m_nShape, kShapeArea);
    EXPECT_EQ(back->m_bCircle, 1);
    EXPECT_EQ(back->m_bEmitIn, 0);
    EXPECT_EQ(back->m_nTintR, 200);
    int h = 0, sat = 0, v = 0;
    RGBtoIntHSV(200, 10, 20, h, sat, v);
    EXPECT_EQ(back->m_nTintH, h);
    EXPECT_EQ(back->m_nTintS, sat);
    EXPECT_EQ(back->m_nPointsY, 4);
    EXPECT_EQ(back->m_arrMaskFiles[0], "m1.png");
    EXPECT_EQ(back->m_strMaskFolder, "/tmp/masks");
    EXPECT_EQ(back->m_nMaskHold, 2); // the mask is off, so its hold starts again at 2
    EXPECT_EQ(back->m_bMaskInvert, 1);
    EXPECT_EQ(back->m_nMaskOffset, 2);
    EXPECT_EQ(back->m_nRandC, 13u);
    EXPECT_EQ(back->m_bInProject, 1);
    // The emitter was built at (5, 6), but its position does not survive the trip: the loaded one
    // starts from 0.
    EXPECT_EQ(back->m_fX, 0);
    ASSERT_EQ(back->m_arrKeys.GetSize(), 1);
    EXPECT_EQ(static_cast<CKey*>(back->m_arrKeys[0])->m_fX, 30);
    ASSERT_EQ(back->m_arrPoints.GetSize(), 1);
    EXPECT_EQ(static_cast<CEPoint*>(back->m_arrPoints[0])->m_fX, -3);

    // Storing the loaded emitter again writes the same record (but for the hold reset above).
    back->m_nMaskHold = e.m_nMaskHold;
    // Comparing the whole record covers fields without an expectation of their own, such as
    // m_nPointsX, m_nRandA or m_bMaskRandom: if one is stored but read back wrongly, the bytes
    // differ.
    EXPECT_EQ(StoreBytes([&](CLvArchive& ar) { ar.WriteObject(back.get()); }), bytes);
}

TEST_F(EmitterArchiveTest, OlderLayouts_LoadWithTheDefaultsOfWhatTheyLack)
{
    struct Case
    {
        int layout;
        float sizeY;   // first Size Y key
        float bgBlend; // first Background Color Blend key
        int pointsY;
        int reserved3;
        int maskCount;
        uint32_t randC;
    };
    // Layouts 18 and 19 have no Size Y keys of their own, so those are taken from Size X. Layout
    // 19 adds m_nPointsY, 20 Size Y, 21 m_nReserved3, 22 the Background Color Blend keys, 23 the
    // mask count and 24 the random state. The fixture's first key holds 100 + id, which tells a
    // copied property from one that was read.
    const Case CASES[] = {
        {18, 100 + kEmSizeX, 1.0f, 0, 1, 0, 0},
        {19, 100 + kEmSizeX, 1.0f, kFixPointsY, 1, 0, 0},
        {20, 100 + kEmSizeY, 1.0f, kFixPointsY, 1, 0, 0},
        {21, 100 + kEmSizeY, 1.0f, kFixPointsY, kFixReserved3, 0, 0},
        {22, 100 + kEmSizeY, 100 + kEmBgBlend, kFixPointsY, kFixReserved3, 0, 0},
        {23, 100 + kEmSizeY, 100 + kEmBgBlend, kFixPointsY, kFixReserved3, 1, 0},
        {24, 100 + kEmSizeY, 100 + kEmBgBlend, kFixPointsY, kFixReserved3, 1, 17},
    };
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.layout);
        CEmitterFixtureWriter w;
        w.Ar().WriteObject(FixtureEmitter(w, c.layout));
        int cause = -1;
        const auto e = LoadEmitter(w.Result(), &cause);
        ASSERT_EQ(cause, 0);
        EXPECT_EQ(FirstValue(e->m_arrSizeY), c.sizeY);
        // Keys and current value are treated differently in layouts 18 and 19: the keys come from
        // Size X, while the current value stays at 1 and is not copied.
        EXPECT_EQ(e->m_fSizeY, c.layout >= 20 ? 10.0f + int(kEmSizeY) : 1.0f);
        EXPECT_EQ(FirstValue(e->m_arrBgBlend), c.bgBlend);
        EXPECT_EQ(e->m_arrBgBlend.GetSize(), 1);
        EXPECT_EQ(e->m_nPointsY, c.pointsY);
        EXPECT_EQ(e->m_nReserved3, c.reserved3);
        EXPECT_EQ(e->m_nMaskCount, c.maskCount);
        EXPECT_EQ(e->m_nMaskHold, 2);
        EXPECT_EQ(e->m_bSuperEmitter, 0);
        if (c.layout >= 24)
            EXPECT_EQ(e->m_nRandC, c.randC);
        else
            EXPECT_EQ(e->m_nRandB, 1u); // as the constructor seeded it
        EXPECT_EQ(e->m_nSeed, uint32_t(kFixSeed));
        EXPECT_EQ(e->m_nShape, kFixShape);
        EXPECT_EQ(e->m_strName, kFixName);
        EXPECT_EQ(FirstValue(e->m_arrHeight), 100 + kEmHeight);
        EXPECT_EQ(e->m_fVelocity, 10 + kEmVelocity);
    }
}

// The fixture's keys are stored linear with flat tangents; a loaded emitter of any layout has
// every property's tangents aimed, whether its array was read, copied or made by default.
TEST_F(EmitterArchiveTest, EveryLayout_AimsTheLinearTangentsOfEveryProperty)
{
    for (int layout = 18; layout <= 24; ++layout)
    {
        SCOPED_TRACE(layout);
        CEmitterFixtureWriter w;
        w.Ar().WriteObject(FixtureEmitter(w, layout));
        int cause = -1;
        const auto e = LoadEmitter(w.Result(), &cause);
        ASSERT_EQ(cause, 0);
        for (int id = 0; id < kEmPropertyCount; ++id)
        {
            SCOPED_TRACE(id);
            CLvObArray* keys = e->GetArrayFromIndex(id);
            ASSERT_GT(keys->GetSize(), 0);
            // The expected tangents come from a copy of the loaded keys that is aimed once more.
            // If loading has already aimed them, the second pass changes nothing and both sides
            // agree.
            CLvObArray aimed;
            Lv_CopyDataArray(keys, &aimed);
            Lv_UpdateAllLinearControls(aimed);
            for (int i = 0; i < keys->GetSize(); ++i)
            {
                const auto* key = static_cast<CDataKey*>((*keys)[i]);
                const auto* want = static_cast<CDataKey*>(aimed[i]);
                // Without this check a pass that did nothing would go unnoticed, since the flat
                // tangents would then be equal on both sides.
                EXPECT_NE(want->m_fOutX, 0.0f);
                EXPECT_EQ(key->m_fInX, want->m_fInX);
                EXPECT_EQ(key->m_fInY, want->m_fInY);
                EXPECT_EQ(key->m_fOutX, want->m_fOutX);
                EXPECT_EQ(key->m_fOutY, want->m_fOutY);
            }
            Lv_DeleteKeys<CDataKey>(aimed);
        }
    }
}

TEST_F(EmitterArchiveTest, LayoutsOutsideTheReadRange_RaiseCause7)
{
    for (int layout : {17, 25})
    {
        CEmitterFixtureWriter w;
        // A valid record of layout 24 is written first and only its number is changed, to one just
        // below or just above the range, so the refusal can come from nothing but that number.
        w.Ar().WriteObject(FixtureEmitter(w, 24));
        Bytes bytes = w.Result();
        // The layout number follows the new-class tag.
        bytes[2] = static_cast<uint8_t>(layout);
        int cause = 0;
        LoadEmitter(bytes, &cause);
        EXPECT_EQ(cause, CLvArchiveException::kBadSchema) << layout;
    }
}

TEST_F(EmitterArchiveTest, FreeEmitter_IsNeverStored)
{
    CEmitter e;
    e.m_bFreeEmitter = 1;
    CEmitter plain;
    const Bytes withFree = StoreBytes([&](CLvArchive& ar) { ar.WriteObject(&e); });
    const Bytes header = StoreBytes([&](CLvArchive& ar) { LV_RUNTIME_CLASS(CEmitter)->Store(ar); });
    // Only the tag and the class description are written for a free emitter, with no fields behind
    // them. The 2 is the size of the new-class tag, which Store does not write itself.
    EXPECT_EQ(withFree.size(), 2 + header.size());
}

TEST_F(EmitterArchiveTest, SuperEmitter_StoresItsTemplatesAsReferencesIntoTheProjectList)
{
    for (int i = 0; i < 3; ++i)
        m_app.m_arrProjEmitterTypes.Add(new CEmitterType);
    CEmitter super;
    super.m_bSuperEmitter = 1;
    super.m_arrEmitterTypes.Add(m_app.m_arrProjEmitterTypes[2]);
    super.m_arrEmitterTypes.Add(m_app.m_arrProjEmitterTypes[0]);
    CEmitter ordinary;
    ordinary.m_pEmitterType = static_cast<CEmitterType*>(m_app.m_arrProjEmitterTypes[1]);

    const Bytes bytes = StoreBytes([&](CLvArchive& ar) {
        // The project list goes first. Its templates are written out there, so the emitters that
        // follow can store mere references to them; the load below must read in the same order.
        m_app.m_arrProjEmitterTypes.Serialize(ar);
        ar.WriteObject(&super);
        ar.WriteObject(&ordinary);
    });
    // Storing sets this index. The super emitter lists template 2 and then template 0, so 2 is the
    // later place in the project list, not the last entry of its own list.
    EXPECT_EQ(super.m_nTypeIndex, 2); // the last project template it uses
    EXPECT_EQ(ordinary.m_nTypeIndex, 1);

    CLvObArray types;
    CLvObject* a = nullptr;
    CLvObject* b = nullptr;
    ASSERT_EQ(LoadBytes(bytes,
                        [&](CLvArchive& ar) {
                            types.Serialize(ar);
                            a = ar.ReadObject(LV_RUNTIME_CLASS(CEmitter));
                            b = ar.ReadObject(LV_RUNTIME_CLASS(CEmitter));
                        }),
              0);
    std::unique_ptr<CEmitter> loaded(static_cast<CEmitter*>(a));
    std::unique_ptr<CEmitter> loadedOrdinary(static_cast<CEmitter*>(b));
    ASSERT_EQ(loaded->m_arrEmitterTypes.GetSize(), 2);
    // Pointers are compared, not contents: the loaded emitter has to share the objects in types,
    // in its own order of 2 and then 0.
    EXPECT_EQ(loaded->m_arrEmitterTypes[0], types[2]);
    EXPECT_EQ(loaded->m_arrEmitterTypes[1], types[0]);
    EXPECT_EQ(loaded->m_bSuperEmitter, 1);
    EXPECT_EQ(loaded->m_nRandA, super.m_nRandA);
    EXPECT_EQ(loadedOrdinary->m_nTypeIndex, 1);
    Lv_DeleteObjects(types);
    super.m_arrEmitterTypes.RemoveAll();
}

TEST_F(EmitterArchiveTest, SuperEmitterTemplateThatIsNoTemplate_IsRefused)
{
    CEmitterFixtureWriter w;
    w.Ar().WriteObject(FixtureEmitter(w, 24, false, {w.DataKey(0, 1)}));
    int cause = 0;
    LoadEmitter(w.Result(), &cause);
    EXPECT_EQ(cause, CLvArchiveException::kBadClass);
}

TEST_F(EmitterArchiveTest, SuperEmitterTemplateFirstMetInItsList_IsRefusedAndFreed)
{
    // Templates written inside the list rather than in an owner's list before it: read as new
    // objects there, nothing would own them.
    CEmitterType a;
    CEmitterType b;
    CEmitter super;
    super.m_bSuperEmitter = 1;
    super.m_arrEmitterTypes.Add(&a);
    super.m_arrEmitterTypes.Add(&b);
    const Bytes bytes = StoreBytes([&](CLvArchive& ar) { ar.WriteObject(&super); });
    super.m_arrEmitterTypes.RemoveAll();

    int cause = 0;
    EXPECT_EQ(LoadEmitter(bytes, &cause), nullptr);
    EXPECT_EQ(cause, CLvArchiveException::kBadIndex);
    // A null result does not tell whether templates read before the refusal were freed, so leaks
    // are looked for as well.
    EXPECT_FALSE(Lv_TestLeaksFound());
}
