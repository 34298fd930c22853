/*
 * Holds the settings and keyed properties of a particle type, driven by one table that ties each
 * numeric code to a key array and, for properties keyed by frame, a current-value field.
 * Construction, copying, deletion and evaluation hand the table to shared helpers, and the lookups
 * search it by code. The frame-shifting methods and GetLastAnimFrame instead loop over consecutive
 * codes and reach the arrays through GetArrayFromIndex. Codes 100 to 121 are keyed by frame, codes
 * 122 to 128 by life, and the two groups hold different key classes, so code that casts keys must
 * stay within its group.
 */
#include "CEmParticleType.h"

#include "CAlphaPoint.h"
#include "CColorPoint.h"
#include "CMultiTexture.h"
#include "LvFrameMath.h"

#include <algorithm>

LV_IMPLEMENT_SERIAL_OWN_FACTORY(CEmParticleType, CLvObject, CEmParticleType::kLayout)
LV_IMPLEMENT_POOLED(CEmParticleType)

// Reading a particle type deletes every key it holds before it reads the stored arrays, so an
// object made for reading starts without the first keys: making and deleting them was a fifth of
// a library's load.
CLvObject* CEmParticleType::CreateObject()
{
    return new CEmParticleType(SForReading{});
}

namespace
{
using C = CEmParticleType;

// Builds a row with bOverLife false. The value member is the field GetFloatFromIndex hands out for
// this code and the copy constructor copies directly.
constexpr LvKeyedProperty<C> Frames(int code, const char* name, CLvObArray C::*keys, float C::*value,
                                    float first, SLvGraphColumns graph)
{
    return {code, name, keys, value, false, 1.0f, true, first, graph};
}
// Builds a row with bOverLife true and a null value member, so any code that goes through pValue
// must test it first.
constexpr LvKeyedProperty<C> Life(int code, const char* name, CLvObArray C::*keys, float first,
                                  SLvGraphColumns graph)
{
    return {code, name, keys, nullptr, true, 1.0f, true, first, graph};
}
} // namespace

// The first keys of the frame-keyed properties are the defaults of their current values.
const LvKeyedProperty<C> CEmParticleType::PROPERTIES[29] = {
    Frames(100, "Life", &C::m_arrLife, &C::m_fLife, 1.0f, Lv_GraphSlider("Life  P", 3.0f)),
    Frames(101, "Number", &C::m_arrNumber, &C::m_fNumber, 15.0f, Lv_GraphSlider("Number  P", 3.0f)),
    Frames(102, "Size (X)", &C::m_arrSizeX, &C::m_fSizeX, 8.0f,
           Lv_GraphSlider("Size  P", 3.0f, false, "Size X  P")),
    Frames(103, "Size Y", &C::m_arrSizeY, &C::m_fSizeY, 8.0f, Lv_GraphSlider("Size Y  P", 3.0f)),
    Frames(104, "Velocity", &C::m_arrVelocity, &C::m_fVelocity, 12.0f, Lv_GraphSlider("Velocity  P", 3.0f)),
    Frames(105, "Weight", &C::m_arrWeight, &C::m_fWeight, 0.0f, Lv_GraphSlider("Weight  P", 0.0f, true)),
    Frames(106, "Spin", &C::m_arrSpin, &C::m_fSpin, 0.0f, Lv_GraphSlider("Spin  P", 3.0f, true)),
    Frames(107, "Motion Randomness", &C::m_arrMotionRand, &C::m_fMotionRand, 0.0f,
           Lv_GraphSlider("Motion Randomness  P", 3.0f)),
    Frames(108, "Bounce", &C::m_arrBounce, &C::m_fBounce, 0.25f, Lv_GraphSlider("Bounce  P", 0.5f)),
    Frames(109, "Life Variation", &C::m_arrLifeVar, &C::m_fLifeVar, 0.0f,
           Lv_GraphSlider("Life Variation  P", 0.0f)),
    Frames(110, "Number Variation", &C::m_arrNumberVar, &C::m_fNumberVar, 0.0f,
           Lv_GraphSlider("Number Variation  P", 0.0f)),
    Frames(111, "Size (X) Variation", &C::m_arrSizeXVar, &C::m_fSizeXVar, 0.0f,
           Lv_GraphSlider("Size Variation  P", 0.0f, false, "Size X Variation  P")),
    Frames(112, "Size Y Variation", &C::m_arrSizeYVar, &C::m_fSizeYVar, 0.0f,
           Lv_GraphSlider("Size Y Variation  P", 0.0f)),
    Frames(113, "Velocity Variation", &C::m_arrVelocityVar, &C::m_fVelocityVar, 0.0f,
           Lv_GraphSlider("Velocity Variation  P", 0.0f)),
    Frames(114, "Weight Variation", &C::m_arrWeightVar, &C::m_fWeightVar, 0.0f,
           Lv_GraphSlider("Weight Variation  P", 0.0f)),
    Frames(115, "Spin Variation", &C::m_arrSpinVar, &C::m_fSpinVar, 0.0f,
           Lv_GraphSlider("Spin Variation  P", 0.0f)),
    Frames(116, "Motion Randomness Variation", &C::m_arrMotionRandVar, &C::m_fMotionRandVar, 0.0f,
           Lv_GraphSlider("Motion Randomness Variation  P", 0.0f)),
    Frames(117, "Bounce Variation", &C::m_arrBounceVar, &C::m_fBounceVar, 0.0f,
           Lv_GraphSlider("Bounce Variation  P", 0.0f)),
    Frames(118, "Visibility", &C::m_arrVisibility, &C::m_fVisibility, 1.0f,
           Lv_GraphPercent("Visibility  P", 1.0f, 100)),
    Frames(119, "Background Color Blend", &C::m_arrBgBlend, &C::m_fBgBlend, 1.0f,
           Lv_GraphPercent("Background Color Blend  P", 1.0f, 100)),
    Frames(120, "Emission Angle", &C::m_arrEmitAngle, &C::m_fEmitAngle, 0.0f,
           Lv_GraphDegrees("Emission Angle  P", " degrees", 0.0f, true)),
    Frames(121, "Emission Range", &C::m_arrEmitRange, &C::m_fEmitRange, 360.0f,
           Lv_GraphDegrees("Emission Range  P", " degrees", 1.0f, false, 360)),
    Life(122, "Size (X) Over Life", &C::m_arrOLSizeX, 1.0f,
         Lv_GraphLife("Size Over Life", 1.0f, "Size X Over Life")),
    Life(123, "Size Y Over Life", &C::m_arrOLSizeY, 1.0f, Lv_GraphLife("Size Y Over Life", 1.0f)),
    Life(124, "Velocity Over Life", &C::m_arrOLVelocity, 1.0f, Lv_GraphLife("Velocity Over Life", 1.0f)),
    Life(125, "Weight Over Life", &C::m_arrOLWeight, 2.0f, Lv_GraphLife("Weight Over Life", 2.0f)),
    Life(126, "Spin Over Life", &C::m_arrOLSpin, 2.0f, Lv_GraphLife("Spin Over Life", 2.0f)),
    Life(127, "Motion Randomness Over Life", &C::m_arrOLMotionRand, 1.0f,
         Lv_GraphLife("Motion Randomness Over Life", 1.0f)),
    Life(128, "Bounce Over Life", &C::m_arrOLBounce, 1.0f, Lv_GraphLife("Bounce Over Life", 1.0f)),
};

namespace
{
// This filter and IsLifeKeyed are exact opposites, so the destructor's two delete calls together
// cover each row of the table once.
bool IsFrameKeyed(const LvKeyedProperty<C>& p)
{
    return !p.bOverLife;
}
bool IsLifeKeyed(const LvKeyedProperty<C>& p)
{
    return p.bOverLife;
}

// The cast is unchecked: pass only arrays of frame-keyed codes and an index below the array's
// size.
CDataKey* FrameKey(CLvObArray& keys, int i)
{
    return static_cast<CDataKey*>(keys[i]);
}
} // namespace

// Adds the first keys the table describes, for example 15 for Number and 0.25 for Bounce.
CEmParticleType::CEmParticleType()
{
    Lv_AddFirstKeys(*this, PROPERTIES);
}

// Adds no keys, unlike the default constructor, so the key arrays stay empty until reading fills
// them.
CEmParticleType::CEmParticleType(SForReading) {}

// Copies the plain settings one by one, so a field added to the class has to be added here too or
// the copy keeps its default. The arrays start empty because the default constructor does not run,
// so no first keys get mixed with the copied ones. src must not be null.
CEmParticleType::CEmParticleType(CEmParticleType* src, int bCopyShape)
{
    for (const auto& p : PROPERTIES)
    {
        // Over-life rows have no value field, and going through a null member pointer is
        // undefined.
        if (p.pValue != nullptr)
            this->*p.pValue = src->*p.pValue;
    }
    m_fRefX = src->m_fRefX;
    m_fRefY = src->m_fRefY;
    m_nColorRepeats = src->m_nColorRepeats;
    m_nAlphaRepeats = src->m_nAlphaRepeats;
    m_bLinkAlpha = src->m_bLinkAlpha;
    m_strName = src->m_strName;
    m_bAngleRandom = src->m_bAngleRandom;
    m_bAngleAlign = src->m_bAngleAlign;
    m_bKeepAligned = src->m_bKeepAligned;
    m_nAngle = src->m_nAngle;
    m_nAlignOffset = src->m_nAlignOffset;
    m_bAttached = src->m_bAttached;
    m_fAttachAmount = src->m_fAttachAmount;
    m_nFrameHold = src->m_nFrameHold;
    m_bFlipX = src->m_bFlipX;
    m_bFlipY = src->m_bFlipY;
    m_bRandomStartFrame = src->m_bRandomStartFrame;
    m_bRandomColor = src->m_bRandomColor;
    m_nAngleRange = src->m_nAngleRange;
    m_nAngleBase = src->m_nAngleBase;
    m_bColorFromLayer = src->m_bColorFromLayer;
    m_bUpdateColor = src->m_bUpdateColor;
    m_bUseEmitterEmission = src->m_bUseEmitterEmission;
    m_bRandomStopOnly = src->m_bRandomStopOnly;
    m_bAlphaFromLayer = src->m_bAlphaFromLayer;
    m_bUpdateAlpha = src->m_bUpdateAlpha;
    m_bKeyColors = src->m_bKeyColors;
    m_nPerKeyColor = src->m_nPerKeyColor;
    m_bExpanded = src->m_bExpanded;
    m_bIntense = src->m_bIntense;
    m_bSingle = src->m_bSingle;
    m_bDarkPass = src->m_bDarkPass;
    m_bSizeLocked = src->m_bSizeLocked;
    m_bShown = src->m_bShown;
    // Each point is cloned because both objects delete their own points on destruction; shared
    // pointers would be deleted twice.
    for (int i = 0; i < src->m_arrColorPoints.GetSize(); ++i)
        m_arrColorPoints.Add(new CColorPoint(static_cast<CColorPoint*>(src->m_arrColorPoints[i])));
    for (int i = 0; i < src->m_arrAlphaPoints.GetSize(); ++i)
        m_arrAlphaPoints.Add(new CAlphaPoint(static_cast<CAlphaPoint*>(src->m_arrAlphaPoints[i])));
    SetDataKeysEqual(src);
    // Without bCopyShape the new type points at the same shape as src, so a change made through
    // one is seen by the other. A null shape stays null either way.
    if (bCopyShape && src->m_pShape != nullptr)
        m_pShape = new CMultiTexture(src->m_pShape);
    else
        m_pShape = src->m_pShape;
}

// Deletes the points and both groups of keys. The body leaves m_pShape alone, which a copy may
// share with its source.
CEmParticleType::~CEmParticleType()
{
    Lv_DeleteKeys<CColorPoint>(m_arrColorPoints);
    Lv_DeleteKeys<CAlphaPoint>(m_arrAlphaPoints);
    DeleteDataKeys();
    DeleteDataOverLifeKeys();
}

// Returns null for a code with no row in the table. The loops below dereference the result
// untested, so every code from kFirstCode to kLastFrameCode needs a row.
CLvObArray* CEmParticleType::GetArrayFromIndex(int id)
{
    const auto* p = Lv_FindProperty(PROPERTIES, id);
    return p ? &(this->*p->pKeys) : nullptr;
}

// Null has two causes here: an unknown code, or an over-life code such as 122, which has keys but
// no value field.
float* CEmParticleType::GetFloatFromIndex(int id)
{
    const auto* p = Lv_FindProperty(PROPERTIES, id);
    return p && p->pValue ? &(this->*p->pValue) : nullptr;
}

// Accepts null, so the result of GetArrayFromIndex can be passed on without a test.
void CEmParticleType::ClearArray(CLvObArray* a)
{
    if (a != nullptr)
        Lv_DeleteObjects(*a);
}

void CEmParticleType::DeleteDataKeys()
{
    Lv_DeletePropertyKeys(*this, PROPERTIES, IsFrameKeyed);
}

void CEmParticleType::DeleteDataOverLifeKeys()
{
    Lv_DeletePropertyKeys(*this, PROPERTIES, IsLifeKeyed);
}

// The three flags act independently, while bToY sets the direction for all the pairs copied. The
// last helper argument is true just for the over-life pair, whose keys are of another class.
void CEmParticleType::CopySizeData(int bToY, int bBase, int bVariation, int bOverLife)
{
    if (bBase)
        Lv_CopySizePair(m_arrSizeX, m_arrSizeY, bToY, false);
    if (bVariation)
        Lv_CopySizePair(m_arrSizeXVar, m_arrSizeYVar, bToY, false);
    if (bOverLife)
        Lv_CopySizePair(m_arrOLSizeX, m_arrOLSizeY, bToY, true);
}

// No filter is passed, so the over-life rows are covered along with the frame-keyed ones.
void CEmParticleType::SetDataKeysEqual(CEmParticleType* src)
{
    Lv_CopyPropertyKeys(*this, *src, PROPERTIES);
}

void CEmParticleType::GotoFrame(int frame)
{
    Lv_EvaluateProperties(*this, PROPERTIES, frame);
}

// Returns the highest last-key frame among the properties that count, or -1 when none of them has
// two keys. With Life keyed at 0 and 40 and Velocity holding a single key at 90, the answer is 40,
// since a single key animates nothing.
int CEmParticleType::GetLastAnimFrame()
{
    // Visibility always animates the particles; background blend only matters when the colour
    // comes from the layer, and the type's own emission only when it overrides the emitter's.
    int last = 118;
    if (m_bColorFromLayer)
        last = 119;
    if (!m_bUseEmitterEmission)
        last = kLastFrameCode;
    int frame = -1;
    for (int id = kFirstCode; id <= last; ++id)
    {
        CLvObArray& keys = *GetArrayFromIndex(id);
        // Looking at the last key alone is enough only while the keys stand in ascending frame
        // order.
        if (keys.GetSize() >= 2)
            frame = std::max(frame, FrameKey(keys, keys.GetSize() - 1)->m_nFrame);
    }
    return frame;
}

// Delays the animation by n frames while the first key stays in place. Keys at 0, 10 and 30 with n
// = 5 become 0, 5, 15 and 35, the first two holding the same value. n should be above 0, or the
// copy lands on or before the key it was made from. Properties with fewer than two keys are left
// as they are.
void CEmParticleType::AdjustFirstFrame(int n)
{
    for (int id = kFirstCode; id <= kLastFrameCode; ++id)
    {
        CLvObArray& keys = *GetArrayFromIndex(id);
        if (keys.GetSize() < 2)
            continue;
        // The copy goes in before the loop so that it is shifted with the later keys; it keeps the
        // opening value constant up to the old start of the animation.
        keys.InsertAt(1, new CDataKey(FrameKey(keys, 0)));
        for (int i = 1; i < keys.GetSize(); ++i)
            FrameKey(keys, i)->m_nFrame = Lv_AddFrames(FrameKey(keys, i)->m_nFrame, n);
    }
}

// Moves the keys n frames earlier and merges those that end up on one frame, which undoes
// AdjustFirstFrame: 0, 5, 15 and 35 with n = 5 become 0, 0, 10 and 30, then 0, 10 and 30.
void CEmParticleType::AdjustToFrame0(int n)
{
    for (int id = kFirstCode; id <= kLastFrameCode; ++id)
    {
        CLvObArray& keys = *GetArrayFromIndex(id);
        // Keys that would fall before frame 0 are stopped there, so several can pile up on it. n
        // is widened before it is negated because the negative of the smallest int does not fit an
        // int.
        for (int i = 0; i < keys.GetSize(); ++i)
            FrameKey(keys, i)->m_nFrame = std::max(0, Lv_AddFrames(FrameKey(keys, i)->m_nFrame, -int64_t{n}));
        int i = 0;
        while (i + 1 < keys.GetSize())
        {
            // Of two neighbours on the same frame the earlier goes, so a run of equal frames
            // shrinks to its last key, whose value then holds at that frame.
            if (FrameKey(keys, i)->m_nFrame == FrameKey(keys, i + 1)->m_nFrame)
            {
                // RemoveAt is preceded by the delete because the key is owned here and its pointer
                // is lost afterwards. i stays put, since the next key slides into its place and
                // must be compared as well.
                delete keys[i];
                keys.RemoveAt(i);
                continue;
            }
            ++i;
        }
    }
}
