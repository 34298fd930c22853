/*
 * Exercises CEmitterType, the emitter template: its random generator, its table of free-emitter
 * properties, copying, and storage in the current, older and combined layouts. The storage tests
 * either send a template built in memory through StoreTemplate and LoadTemplate, or let
 * TemplateBytes write an older record item by item, and then compare the fields that come back. A
 * sentinel stored behind the object shows whether the reader stopped exactly at the end of the
 * record. Which layout is read or written hangs on switches in the global m_app, so a test that
 * sets one clears it again before later steps depend on it.
 */
#include "CDataKey.h"
#include "CDataOverLifeKey.h"
#include "CEmParticleType.h"
#include "CEmitterType.h"
#include "CLvGlobal.h"
#include "CMultiTexture.h"
#include "LvEmitterIcon.h"
#include "LvRandom.h"
#include "support_global.h"
#include "support_templates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
class EmitterTypeTest : public ::testing::Test
{
protected:
    StTestGlobal m_global;
};

// Wraps the loaded object at once, so the template is freed even when an assertion leaves the test
// early. The cause of a failure comes back through pCause, 0 meaning none; pSentinelOk can be left
// out when the bytes carry no sentinel, as in the test of refused layouts.
std::unique_ptr<CEmitterType> LoadTemplate(const Bytes& bytes, int* pCause, bool* pSentinelOk = nullptr)
{
    return std::unique_ptr<CEmitterType>(
        static_cast<CEmitterType*>(LoadOne(bytes, LV_RUNTIME_CLASS(CEmitterType), pCause, pSentinelOk)));
}

// Stores the template through its CLvObject base, as a whole object that LoadTemplate can ask for
// by class. The sentinel follows directly: a reader that takes a byte too few or too many for the
// template finds something else in its place.
Bytes StoreTemplate(const CEmitterType& t)
{
    return StoreWith([&](CLvArchive& ar) {
        ar << static_cast<const CLvObject*>(&t);
        ar << kSentinel;
    });
}

// The key is appended, not sorted in, so a caller that adds several gives them in frame order. The
// array takes the key over; no test here deletes one itself.
void AddFrameKey(CLvObArray* keys, int frame, float value)
{
    auto* k = new CDataKey(value);
    k->m_nFrame = frame;
    keys->Add(k);
}

// The cast is unchecked and fits arrays of frame keys only. Over-life arrays hold
// CDataOverLifeKey, which the tests cast for themselves.
float FrameValue(CLvObArray* keys, int i)
{
    return static_cast<CDataKey*>((*keys)[i])->m_fValue;
}

// The generator as its definition reads, step by step, for comparison.
struct ReferenceRand
{
    uint64_t a, b, c;
    // One step multiplies the last two products and moves c on by multiply-with-carry. From a =
    // 675, b = 7, c = 12345 the product is 4725 and c becomes 12345 x 30903 + 0 = 381497535, whose
    // low 16 bits are 12479. The sum is 17204, so a bound of 1000 gives 204. The 64-bit fields let
    // the product form whole before it is reduced.
    uint32_t Next(uint32_t n)
    {
        const uint64_t p = (b * a) % 4294967296ull;
        a = b;
        b = p;
        c = ((c % 65536) * 30903 + c / 65536) % 4294967296ull;
        const uint64_t r = (c % 65536 + p) % 4294967296ull;
        // The state has already moved when the bound is looked at, so a bound of 1 gives 0 but
        // still uses up a step. 0xFFFFFFFF returns the full 32-bit value with no remainder taken.
        // A bound of 0 must not get here, as r % 0 is undefined; the test puts that case to the
        // class alone.
        return n == 1 ? 0 : n == 0xFFFFFFFFu ? static_cast<uint32_t>(r) : static_cast<uint32_t>(r % n);
    }
};
} // namespace

TEST_F(EmitterTypeTest, GeneratorFollowsItsDefinition)
{
    CEmitterType t;
    for (uint32_t s : {0u, 5u, 0x90000001u})
    {
        t.SeedRand(s, 0, 0);
        // With the other two seeds 0, b starts at 1 and c at 0, so the first unreduced result is
        // the starting a itself: 3 times the square of 2s + 1. For s = 5 that is 3 x 11 x 11 =
        // 363. For 0x90000001 the doubling and the products wrap modulo 2^32, which unsigned
        // arithmetic defines.
        const uint32_t odd = 2 * s + 1;
        EXPECT_EQ(t.GetRand(0xFFFFFFFFu), 3 * odd * odd) << s;
    }

    t.SeedRand(7, 3, 12345);
    // The starting state worked out by hand from the seeds 7, 3 and 12345: 2 x 7 + 1 = 15 gives a
    // = 3 x 15 x 15, 2 x 3 + 1 = 7 gives b, and c is taken as it is. Both a and b are odd, so
    // every later product is odd too and can't fall to 0.
    ReferenceRand ref{3ull * 15 * 15, 7, 12345};
    const uint32_t bounds[] = {1000, 0xFFFFFFFFu, 7, 1, 65536, 3, 0x80000000u, 10};
    for (int round = 0; round < 4; ++round)
    {
        for (uint32_t n : bounds)
            EXPECT_EQ(t.GetRand(n), ref.Next(n)) << "bound " << n << " round " << round;
    }

    // A bound of 0 answers 0 and leaves all three state words alone, while a bound of 1 answers 0
    // and moves them. Swapping one for the other would shift every number drawn afterwards.
    const uint32_t a = t.m_nRandA, b = t.m_nRandB, c = t.m_nRandC;
    EXPECT_EQ(t.GetRand(0), 0u);
    EXPECT_EQ(t.m_nRandA, a);
    EXPECT_EQ(t.m_nRandB, b);
    EXPECT_EQ(t.m_nRandC, c);
    EXPECT_EQ(t.GetRand(1), 0u);
    EXPECT_NE(t.m_nRandA, a);
}

TEST_F(EmitterTypeTest, NewTemplateIsSeededFromTheGlobalGenerator)
{
    Lv_srand(99);
    // Draws the number the constructor is expected to draw, then seeds again so that the
    // constructor gets the same one. This works only while Lv_random(13477) is the constructor's
    // first draw from the global generator; an earlier draw would change e.
    const uint32_t e = static_cast<uint32_t>(Lv_random(13477));
    Lv_srand(99);
    CEmitterType t;
    EXPECT_EQ(t.m_nRandA, 3 * (2 * e + 1) * (2 * e + 1));
    EXPECT_EQ(t.m_nRandB, 1u);
    EXPECT_EQ(t.m_nRandC, 0u);
    EXPECT_EQ(t.m_bSizeLocked, 1);
    EXPECT_EQ(t.m_free.m_bShown, 1);
    EXPECT_EQ(t.m_pThumbnail, nullptr);
    EXPECT_STREQ(t.m_strName, "New Emitter Type");
    for (const auto& p : CEmitterType::FREE_PROPERTIES)
        EXPECT_EQ(t.GetArrayFromIndex(p.nCode)->GetSize(), 0) << p.pszName;
}

TEST_F(EmitterTypeTest, FreePropertiesAreAddressedByCode)
{
    CEmitterType t;
    // A property's code is its row plus 200, so the 42 rows cover 200 to 241, and the over-life
    // curves are the last nine, from 233. Moving a row without its code, or putting a frame-keyed
    // property among the last nine, fails here.
    for (int i = 0; i < 42; ++i)
    {
        const auto& p = CEmitterType::FREE_PROPERTIES[i];
        EXPECT_EQ(p.nCode, 200 + i);
        EXPECT_EQ(p.bOverLife, p.nCode >= 233) << p.pszName;
        // Compares addresses, not contents: the lookup has to lead to this template's own member,
        // so that a change made through the pointer reaches the template.
        EXPECT_EQ(t.GetArrayFromIndex(p.nCode), &(t.m_free.*p.pKeys));
        EXPECT_EQ(t.GetFloatFromIndex(p.nCode), &(t.m_free.*p.pValue));
    }
    EXPECT_EQ(t.GetFloatFromIndex(201), &t.m_free.m_fNumber);
    EXPECT_EQ(t.GetFloatFromIndex(220), &t.m_free.m_fEmTint);
    EXPECT_EQ(t.GetArrayFromIndex(241), &t.m_free.m_arrOLZoom);
    // 199 and 242 lie just beyond the two ends of the table and 100 far below it. Each must give
    // null, not a neighbouring member.
    for (int code : {199, 242, 100})
    {
        EXPECT_EQ(t.GetArrayFromIndex(code), nullptr) << code;
        EXPECT_EQ(t.GetFloatFromIndex(code), nullptr) << code;
    }
}

TEST_F(EmitterTypeTest, InitFreeEmitterAndGotoFrame)
{
    CEmitterType t;
    t.InitFreeEmitter();
    EXPECT_EQ(t.m_free.m_bInitialized, 1);
    for (const auto& p : CEmitterType::FREE_PROPERTIES)
    {
        // Codes 208 to 222 start without keys, over-life curves with two and the rest with one:
        // 211 gives 0, 230 gives 1, 240 gives 2. The first two ranges don't overlap, so the order
        // of the conditions is free.
        const int expected = p.nCode >= 208 && p.nCode <= 222 ? 0 : p.bOverLife ? 2 : 1;
        ASSERT_EQ(t.GetArrayFromIndex(p.nCode)->GetSize(), expected) << p.pszName;
        if (p.bOverLife)
        {
            auto* last = static_cast<CDataOverLifeKey*>((*t.GetArrayFromIndex(p.nCode))[1]);
            EXPECT_EQ(last->m_fTime, 1.0f);
            EXPECT_EQ(last->m_fValue, p.fFirstKey);
        }
    }
    // Marker values: GotoFrame works out the frame-keyed values and must leave these two over-life
    // fields alone, so 123 and 45 have to survive the call.
    t.m_free.m_fOLNumber = 123;
    t.m_free.m_fOLZoom = 45;
    AddFrameKey(&t.m_free.m_arrEmLife, 0, 3.0f);
    t.GotoFrame(0);
    EXPECT_FLOAT_EQ(t.m_free.m_fNumber, 9.0f);     // 0.3 x 30
    EXPECT_FLOAT_EQ(t.m_free.m_fVelocity, 100.0f); // 0.5 x 200
    EXPECT_FLOAT_EQ(t.m_free.m_fLife, 4.0f);
    EXPECT_FLOAT_EQ(t.m_free.m_fEmLife, 3.0f);
    EXPECT_EQ(t.m_free.m_fOLNumber, 123.0f);
    EXPECT_EQ(t.m_free.m_fOLZoom, 45.0f);
}

TEST_F(EmitterTypeTest, CopyIsDeepAndTakesTheDefaultIconWithoutAThumbnail)
{
    CEmitterType src;
    src.m_strName = "fountain";
    src.m_nID = 77;
    src.m_bOwnDrawOrder = 1;
    src.m_bDrawReversed = 1;
    src.m_bResetAddTime = 1;
    src.m_bSizeLocked = 0;
    src.m_free.m_bShown = 0;
    src.m_free.m_bInitialized = 1;
    src.InitFreeEmitter();
    auto* shape = MakeShape(1, 2, 2, true, 0);
    // Both particle types point at one shape, which lets the copies below show whether they share
    // it or make shapes of their own.
    for (int i = 0; i < 2; ++i)
    {
        auto* pt = new CEmParticleType;
        pt->m_pShape = shape;
        src.m_arrParticleTypes.Add(pt);
    }

    // With the flag 0 the particle types and keys are new objects, but the types still point at
    // the source's shape. The switches are carried over, whereas the ID and m_bInitialized come
    // out as 0 even though the source has both set.
    CEmitterType plain(&src, 0);
    EXPECT_STREQ(plain.m_strName, "fountain");
    EXPECT_EQ(plain.m_nID, 0u);
    EXPECT_EQ(plain.m_bOwnDrawOrder, 1);
    EXPECT_EQ(plain.m_bDrawReversed, 1);
    EXPECT_EQ(plain.m_bResetAddTime, 1);
    EXPECT_EQ(plain.m_bSizeLocked, 0);
    EXPECT_EQ(plain.m_free.m_bShown, 0);
    EXPECT_EQ(plain.m_free.m_bInitialized, 0);
    ASSERT_EQ(plain.m_arrParticleTypes.GetSize(), 2);
    EXPECT_NE(plain.m_arrParticleTypes[0], src.m_arrParticleTypes[0]);
    EXPECT_EQ(plain.GetParticleType(1)->m_pShape, shape);
    ASSERT_EQ(plain.m_free.m_arrLife.GetSize(), 1);
    EXPECT_NE(plain.m_free.m_arrLife[0], src.m_free.m_arrLife[0]);
    ASSERT_NE(plain.m_pThumbnail, nullptr);
    EXPECT_EQ(0, std::memcmp(plain.m_pThumbnail, m_app.m_pDefaultIcon, CEmitterType::kThumbnailBytes));

    src.m_pThumbnail = new unsigned char[CEmitterType::kThumbnailBytes];
    std::fill_n(src.m_pThumbnail, CEmitterType::kThumbnailBytes, 0x5A);
    {
        // With the flag 1 the shapes are copied as well. The thumbnail goes into a buffer of its
        // own, which matters because this template is destroyed at the end of the block, before
        // src.
        CEmitterType withShapes(&src, 1);
        EXPECT_EQ(withShapes.m_pThumbnail[9215], 0x5A);
        EXPECT_NE(withShapes.m_pThumbnail, src.m_pThumbnail);
        // Each particle type gets its own copy, which the project later adopts or drops.
        for (int i = 0; i < 2; ++i)
        {
            CMultiTexture* own = withShapes.GetParticleType(i)->m_pShape;
            EXPECT_NE(own, shape);
            EXPECT_TRUE(own->IsEqual(*shape));
            delete own;
        }
    }
    // src and plain still point at this shape and are destroyed after it, so the test relies on a
    // template's destruction leaving m_pShape alone.
    delete shape;
}

TEST_F(EmitterTypeTest, CopySizeDataTiesTheFreeEmitterSizePairs)
{
    // One side of each pair starts with a key and the other with none: X for the emitter size and
    // the size variation, Y for the over-life size. After the calls the empty side must hold a key
    // of the same value.
    CEmitterType t;
    AddFrameKey(&t.m_free.m_arrEmSizeX, 0, 2.0f);
    AddFrameKey(&t.m_free.m_arrSizeXVar, 0, 3.0f);
    t.m_free.m_arrOLSizeY.Add(new CDataOverLifeKey(1.5f));
    t.CopySizeData(1, 1, 1, 0);
    ASSERT_EQ(t.m_free.m_arrEmSizeY.GetSize(), 1);
    EXPECT_EQ(FrameValue(&t.m_free.m_arrEmSizeY, 0), 2.0f);
    EXPECT_EQ(FrameValue(&t.m_free.m_arrSizeYVar, 0), 3.0f);
    t.CopySizeData(0, 0, 0, 1);
    ASSERT_EQ(t.m_free.m_arrOLSizeX.GetSize(), 1);
    EXPECT_EQ(static_cast<CDataOverLifeKey*>(t.m_free.m_arrOLSizeX[0])->m_fValue, 1.5f);
}

TEST_F(EmitterTypeTest, RoundTripOfTheCurrentLayout)
{
    for (int sizeLocked : {0, 1})
    {
        CEmitterType src;
        src.m_nID = 0xDEADBEEF;
        src.m_strName = "rain";
        src.m_bOwnDrawOrder = 1;
        src.m_bResetAddTime = 1;
        src.m_bDrawReversed = 1;
        src.m_bSizeLocked = sizeLocked;
        src.m_free.m_bShown = 0;
        src.InitFreeEmitter();
        // X and Y get different keys so that the loaded Y curve tells where it came from: 1.0 is
        // its own stored key, 6.0 the one taken from X. With equal values a missing copy would go
        // unnoticed.
        AddFrameKey(&src.m_free.m_arrEmSizeX, 4, 6.0f);
        AddFrameKey(&src.m_free.m_arrEmSizeY, 9, 1.0f);
        src.m_arrParticleTypes.Add(new CEmParticleType);
        src.m_arrParticleTypes.Add(new CEmParticleType);
        src.GetParticleType(1)->m_strName = "second";

        int cause = -1;
        bool sentinelOk = false;
        auto back = LoadTemplate(StoreTemplate(src), &cause, &sentinelOk);
        ASSERT_EQ(cause, 0);
        EXPECT_TRUE(sentinelOk);
        EXPECT_EQ(back->m_nID, 0xDEADBEEFu);
        EXPECT_STREQ(back->m_strName, "rain");
        EXPECT_EQ(back->m_bOwnDrawOrder, 1);
        EXPECT_EQ(back->m_bResetAddTime, 1);
        EXPECT_EQ(back->m_bDrawReversed, 1);
        EXPECT_EQ(back->m_bSizeLocked, sizeLocked);
        EXPECT_EQ(back->m_free.m_bInitialized, 1);
        EXPECT_EQ(back->m_free.m_bShown, 0);
        EXPECT_EQ(back->m_bExpanded, 0);
        EXPECT_EQ(back->m_pThumbnail, nullptr);
        ASSERT_EQ(back->m_arrParticleTypes.GetSize(), 2);
        EXPECT_STREQ(back->GetParticleType(1)->m_strName, "second");
        for (const auto& p : CEmitterType::FREE_PROPERTIES)
        {
            // Loading a locked template may replace these curves, so their key counts need not
            // match the source. Code 211 is checked by value below.
            if (p.nCode == 211 || p.nCode == 226 || p.nCode == 235)
                continue;
            EXPECT_EQ(back->GetArrayFromIndex(p.nCode)->GetSize(), src.GetArrayFromIndex(p.nCode)->GetSize())
                << p.pszName;
        }
        // A locked template's Size Y curves follow Size X on loading.
        CLvObArray* sizeY = back->GetArrayFromIndex(211);
        ASSERT_EQ(sizeY->GetSize(), 1);
        EXPECT_EQ(FrameValue(sizeY, 0), sizeLocked ? 6.0f : 1.0f);
    }
}

namespace
{
// A template laid out by hand in an older layout: every item its layout has, no particle
// types, and for the combined layout 4 a thumbnail of 0x33 bytes.
Bytes TemplateBytes(int layout, bool combined, int32_t sizeLocked = 0)
{
    CFixtureWriter w;
    return StoreWith([&](CLvArchive& ar) {
        // ID, name and the draw-order switch open the record in each layout. Layout 3 adds two
        // switches, add-time reset and reversed drawing, written as 0 and 1. A layout 2 record
        // loads with 1 and 0, the opposite, so the test can tell a stored value from a default.
        w.Object(ar, "CEmitterType", layout, [&](CLvArchive& a) {
            a << uint32_t(41) << CLvString("old") << int32_t(1);
            if (layout >= 3)
                a << int32_t(0) << int32_t(1);
            a.WriteCount(1);
            // One particle type in layout 19, as 62 items: 27 integers, the name, nine integers
            // and 25 empty arrays. The items carry no tags, so one too many or too few would shift
            // everything read after it.
            w.Object(a, "CEmParticleType", 19, [](CLvArchive& b) {
                for (int k = 1; k <= 27; ++k)
                    b << int32_t(0);
                b << CLvString("p");
                for (int k = 29; k <= 37; ++k)
                    b << int32_t(0);
                for (int k = 38; k <= 62; ++k)
                    b.WriteCount(0);
            });
            // The two kinds of record part here. Combined layout 4 ends with a thumbnail where
            // ordinary layout 4 has the size-lock integer, and the return keeps that integer out
            // of combined records.
            if (combined)
            {
                if (layout == 4)
                {
                    std::vector<uint8_t> thumb(CEmitterType::kThumbnailBytes, 0x33);
                    a.Write(thumb.data(), static_cast<uint32_t>(thumb.size()));
                }
                return;
            }
            if (layout >= 4)
                a << sizeLocked;
        });
        ar << kSentinel;
    });
}
} // namespace

TEST_F(EmitterTypeTest, OlderLayoutsLoadWithTheSwitchesTheyLacked)
{
    struct Case
    {
        int layout;
        bool combined;
        int resetAddTime, drawReversed, sizeLocked;
        bool defaultIcon;
    };
    // Layout 2 lacks the two switches and loads them as 1 and 0; from layout 3 the stored 0 and 1
    // come back. Only the ordinary layout 4 stores the size lock, here 0, so the other five load
    // locked. Only the combined layout 4 brings a thumbnail; combined 2 and 3 get the default
    // icon.
    const Case cases[] = {
        {2, false, 1, 0, 1, false}, {3, false, 0, 1, 1, false}, {4, false, 0, 1, 0, false},
        {2, true, 1, 0, 1, true},   {3, true, 0, 1, 1, true},   {4, true, 0, 1, 1, false},
    };
    for (const Case& c : cases)
    {
        m_app.m_bCombinedRead = c.combined ? 1 : 0;
        m_app.m_bLibraryIO = 1;
        int cause = -1;
        bool sentinelOk = false;
        auto t = LoadTemplate(TemplateBytes(c.layout, c.combined), &cause, &sentinelOk);
        // Cleared before the first assertion, so that a failure that leaves the test can't leave
        // the switches set.
        m_app.m_bCombinedRead = 0;
        m_app.m_bLibraryIO = 0;
        const std::string what = std::to_string(c.layout) + (c.combined ? " combined" : "");
        ASSERT_EQ(cause, 0) << what;
        EXPECT_TRUE(sentinelOk) << what;
        EXPECT_EQ(t->m_nID, 41u) << what;
        EXPECT_EQ(t->m_bOwnDrawOrder, 1) << what;
        EXPECT_EQ(t->m_bResetAddTime, c.resetAddTime) << what;
        EXPECT_EQ(t->m_bDrawReversed, c.drawReversed) << what;
        EXPECT_EQ(t->m_bSizeLocked, c.sizeLocked) << what;
        EXPECT_EQ(t->m_arrParticleTypes.GetSize(), 1) << what;
        EXPECT_EQ(t->m_free.m_arrLife.GetSize(), 0) << what;
        if (!c.combined)
        {
            EXPECT_EQ(t->m_pThumbnail, nullptr) << what;
            continue;
        }
        ASSERT_NE(t->m_pThumbnail, nullptr) << what;
        if (c.defaultIcon)
            EXPECT_EQ(0, std::memcmp(t->m_pThumbnail, m_app.m_pDefaultIcon, CEmitterType::kThumbnailBytes))
                << what;
        else
            EXPECT_EQ(t->m_pThumbnail[CEmitterType::kThumbnailBytes - 1], 0x33) << what;
    }
}

TEST_F(EmitterTypeTest, LayoutsOutsideTheReadersRangeAreRefused)
{
    // Numbers just outside what each reader takes: 1 is too old for both, 5 too new for the
    // combined reader and 6 for the ordinary one. The record holds nothing but an ID, so the
    // refusal has to come from the layout number, before the missing items are reached.
    for (auto [layout, combined] : {std::pair{1, false}, {6, false}, {5, true}, {1, true}})
    {
        m_app.m_bCombinedRead = combined ? 1 : 0;
        CFixtureWriter w;
        const Bytes bytes = StoreWith([&](CLvArchive& ar) {
            w.Object(ar, "CEmitterType", layout, [](CLvArchive& a) { a << uint32_t(1); });
        });
        int cause = 0;
        auto t = LoadTemplate(bytes, &cause);
        m_app.m_bCombinedRead = 0;
        EXPECT_EQ(cause, 7) << layout << (combined ? " combined" : "");
    }
}

// The older library format carries particle types only up to their reference point. Their
// layout number has to say so, or no reader could find the end of their record.
TEST_F(EmitterTypeTest, OldFormatWritesParticleTypesInLayout20AndReadsThemBack)
{
    CEmitterType src;
    for (int i = 0; i < 2; ++i)
    {
        auto* pt = new CEmParticleType;
        pt->m_fRefX = 4.5f + static_cast<float>(i);
        // These three values are not carried by layout 20. They differ from what loading yields,
        // 8, locked and 360, so the checks at the end prove that they were left out.
        pt->m_fSizeY = 99;
        pt->m_bSizeLocked = 0;
        pt->m_nAngleRange = 90;
        CEmParticleType::ClearArray(&pt->m_arrSizeX);
        AddFrameKey(&pt->m_arrSizeX, 0, 5.0f);
        AddFrameKey(&pt->m_arrSizeX, 10, 7.0f);
        src.m_arrParticleTypes.Add(pt);
    }

    m_app.m_bOldFormat = 1;
    const Bytes oldBytes = StoreTemplate(src);
    m_app.m_bOldFormat = 0;
    // Layout 20 must hold for the older save alone. If the class went on announcing it, the next
    // current save would write full records under the wrong number.
    EXPECT_EQ(CEmParticleType::classCEmParticleType.GetLayoutNumber(), 30u);
    const Bytes currentBytes = StoreTemplate(src);

    // The class header as stored: layout 0x14 = 20 and name length 0x0F = 15, two bytes each with
    // the low byte first, then the name. The length 4 has to be given because the bytes contain
    // zeros, at which a plain C string would end.
    const std::string header = std::string("\x14\x00\x0F\x00", 4) + "CEmParticleType";
    const std::string stored(oldBytes.begin(), oldBytes.end());
    EXPECT_NE(stored.find(header), std::string::npos) << "class announced with layout 20";
    EXPECT_LT(oldBytes.size(), currentBytes.size());

    int cause = -1;
    bool sentinelOk = false;
    auto back = LoadTemplate(oldBytes, &cause, &sentinelOk);
    ASSERT_EQ(cause, 0);
    EXPECT_TRUE(sentinelOk);
    ASSERT_EQ(back->m_arrParticleTypes.GetSize(), 2);
    for (int i = 0; i < 2; ++i)
    {
        CEmParticleType* pt = back->GetParticleType(i);
        EXPECT_EQ(pt->m_fRefX, 4.5f + static_cast<float>(i));
        EXPECT_EQ(pt->m_bSizeLocked, 1);
        EXPECT_EQ(pt->m_fSizeY, 8.0f);
        EXPECT_EQ(pt->m_nAngleRange, 360);
        // The type comes back locked, so its Y curve follows X: two keys, the second holding the
        // 7.0 set at frame 10.
        ASSERT_EQ(pt->m_arrSizeY.GetSize(), 2);
        EXPECT_EQ(FrameValue(&pt->m_arrSizeY, 1), 7.0f);
    }
}
