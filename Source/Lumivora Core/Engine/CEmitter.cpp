/*
 * Sets up, edits, copies, time-shifts and frees an emitter, mostly by looping over one table whose
 * rows tie a property id to its key array, current value, starting value and copy-mask bit. A key
 * array holds a property over time and the float beside it holds the value now, so
 * SetDataKeysEqual copies the first and SetPropsEqual the second. Construction resets the state
 * and then, except for an emitter about to be read from an archive, gives each property one key.
 * The destructor frees the emitter's own objects but leaves its templates and layer alone, because
 * others own them.
 */
#include "CEmitter.h"

#include "CAddTime.h"
#include "CDataKey.h"
#include "CEPoint.h"
#include "CKey.h"
#include "CLvGlobal.h"
#include "CParticle.h"
#include "CSingle.h"
#include "LvColor.h"
#include "LvCurves.h"
#include "LvKeyArrays.h"
#include "LvKeyShift.h"
#include "LvRandom.h"

// The number 24 must move together with kCurrentLayout in CEmitter_Archive.cpp, since Serialize
// refuses a record whose layout is above that constant.
LV_IMPLEMENT_SERIAL_OWN_FACTORY(CEmitter, CLvObject, 24)

CLvObject* CEmitter::CreateObject()
{
    // Serialize deletes the property keys before it reads the stored ones, so first keys made here
    // would only be thrown away.
    return new CEmitter(SForReading{});
}

// Bit 0x8000 was never given out; Size Y and Background Color Blend came later and took bits
// above the first sixteen, which is why the mask bits do not follow the ids.
const SEmitterProperty EMITTER_PROPERTIES[kEmPropertyCount] = {
    {kEmLife, "Life", &CEmitter::m_arrLife, &CEmitter::m_fLife, 1.0f, 0x1, Lv_GraphPercent("Life", 1.0f)},
    {kEmNumber, "Number", &CEmitter::m_arrNumber, &CEmitter::m_fNumber, 1.0f, 0x2,
     Lv_GraphPercent("Number", 1.0f)},
    {kEmSizeX, "Size", &CEmitter::m_arrSizeX, &CEmitter::m_fSizeX, 1.0f, 0x4,
     Lv_GraphPercent("Size", 1.0f, 3000, "Size X")},
    {kEmSizeY, "Size Y", &CEmitter::m_arrSizeY, &CEmitter::m_fSizeY, 1.0f, 0x40000,
     Lv_GraphPercent("Size Y", 1.0f)},
    {kEmVelocity, "Velocity", &CEmitter::m_arrVelocity, &CEmitter::m_fVelocity, 1.0f, 0x8,
     Lv_GraphPercent("Velocity", 1.0f)},
    {kEmWeight, "Weight", &CEmitter::m_arrWeight, &CEmitter::m_fWeight, 1.0f, 0x10,
     Lv_GraphPercent("Weight", 1.0f)},
    {kEmSpin, "Spin", &CEmitter::m_arrSpin, &CEmitter::m_fSpin, 1.0f, 0x20, Lv_GraphPercent("Spin", 1.0f)},
    {kEmMotionRand, "Motion Randomness", &CEmitter::m_arrMotionRand, &CEmitter::m_fMotionRand, 1.0f, 0x40,
     Lv_GraphPercent("Motion Randomness", 1.0f)},
    {kEmBounce, "Bounce", &CEmitter::m_arrBounce, &CEmitter::m_fBounce, 1.0f, 0x80,
     Lv_GraphPercent("Bounce", 1.0f)},
    {kEmZoom, "Zoom", &CEmitter::m_arrZoom, &CEmitter::m_fZoom, 1.0f, 0x100, Lv_GraphPercent("Zoom", 1.0f)},
    {kEmVisibility, "Visibility", &CEmitter::m_arrVisibility, &CEmitter::m_fVisibility, 0.5f, 0x200,
     Lv_GraphPercent("Visibility", 1.0f, 100)},
    {kEmBgBlend, "Background Color Blend", &CEmitter::m_arrBgBlend, &CEmitter::m_fBgBlend, 1.0f, 0x80000,
     Lv_GraphPercent("Background Color Blend", 1.0f, 100)},
    {kEmTint, "Tint Strength", &CEmitter::m_arrTint, &CEmitter::m_fTint, 0.0f, 0x400,
     Lv_GraphPercent("Tint Strength", 0.0f, 100)},
    {kEmEmitAngle, "Emission Angle", &CEmitter::m_arrEmitAngle, &CEmitter::m_fEmitAngle, 0.0f, 0x800,
     Lv_GraphDegrees("Emission Angle", " degrees", 0.0f, true)},
    {kEmEmitRange, "Emission Range", &CEmitter::m_arrEmitRange, &CEmitter::m_fEmitRange, 360.0f, 0x1000,
     Lv_GraphDegrees("Emission Range", " degrees", 360.0f, false, 360)},
    {kEmActive, "Active", &CEmitter::m_arrActive, &CEmitter::m_fActive, 1.0f, 0x2000, Lv_GraphOnOff()},
    {kEmAngle, "Angle", &CEmitter::m_arrAngle, &CEmitter::m_fAngle, 0.0f, 0x4000,
     Lv_GraphDegrees("Angle", " degrees", 0.0f, true)},
    {kEmWidth, "Width", &CEmitter::m_arrWidth, &CEmitter::m_fWidth, 10.0f, 0x10000,
     Lv_GraphPixels("Radius", 50.0f, "X Radius", "Width")},
    {kEmHeight, "Height", &CEmitter::m_arrHeight, &CEmitter::m_fHeight, 10.0f, 0x20000,
     Lv_GraphPixels("Y Radius", 50.0f, nullptr, "Height")},
};

void (*CEmitter::sm_pfnUpdateMaskImage)(CEmitter& emitter) = nullptr;

namespace
{
// Neither the index nor the object's type is checked: the caller keeps i within the array and
// passes only arrays that hold CDataKey objects.
CDataKey* DataKeyAt(const CLvObArray& keys, int i)
{
    return static_cast<CDataKey*>(keys[i]);
}

// Sets the key of frame to value, or inserts a new key in frame order; true when inserted.
bool SetOrInsertKey(CLvObArray& keys, int frame, float value, bool bMayInsert)
{
    // The end of the array is the default place, so a frame later than every key is appended. With
    // keys at 0, 10 and 20, frame 15 stops at the key of 20 and goes in at index 2, while frame 30
    // keeps index 3.
    int at = keys.GetSize();
    for (int i = 0; i < keys.GetSize(); ++i)
    {
        CDataKey* key = DataKeyAt(keys, i);
        if (key->m_nFrame == frame)
        {
            key->m_fValue = value;
            return false;
        }
        if (key->m_nFrame > frame)
        {
            at = i;
            break;
        }
    }
    // An existing key has already been overwritten above; bMayInsert only decides whether a
    // missing one may be made.
    if (!bMayInsert)
        return false;
    CDataKey* key = new CDataKey(value);
    // The frame must be set before the key goes in, because the searches here rely on the array
    // being in frame order.
    key->m_nFrame = frame;
    keys.InsertAt(at, key);
    return true;
}
} // namespace

CEmitter::CEmitter()
{
    BasicInit();
}

CEmitter::CEmitter(SForReading)
{
    InitState();
}

CEmitter::CEmitter(float x, float y) : CEmitter()
{
    // The previous position starts equal to the current one, so the new emitter does not appear to
    // have moved from the origin.
    m_fX = m_fPrevX = x;
    m_fY = m_fPrevY = y;
}

CEmitter::CEmitter(SNoTemplate)
{
    BasicInit(false);
}

CEmitter::CEmitter(SNoTemplate, float x, float y) : CEmitter(kNoTemplate)
{
    m_fX = m_fPrevX = x;
    m_fY = m_fPrevY = y;
}

CEmitter::~CEmitter()
{
    for (int i = 0; i < m_arrFreeEmitters.GetSize(); ++i)
        delete m_arrFreeEmitters[i];
    m_arrFreeEmitters.RemoveAll();
    // The array holds plain pointers, so the cast gives delete the type whose destructor has to
    // run.
    for (int i = 0; i < m_arrParticles.GetSize(); ++i)
        delete static_cast<CParticle*>(m_arrParticles[i]);
    m_arrParticles.RemoveAll();
    Lv_DeleteKeys<CKey>(m_arrKeys);
    ClearArray(&m_arrSingles);
    ClearArray(&m_arrAddTimes);
    ClearArray(&m_fe.m_arrAddTimes);
    ClearArray(&m_arrPoints);
    DeleteDataKeys();
    delete[] m_pMaskData;
    m_pMaskData = nullptr;
}

// InitState has to come first, because each first key takes its value from the current value set
// there. The old keys are deleted in between, so that a second call does not leave two sets of
// keys.
void CEmitter::BasicInit(bool bindLibrary)
{
    InitState(bindLibrary);
    DeleteDataKeys();
    for (const SEmitterProperty& p : EMITTER_PROPERTIES)
        (this->*p.pKeys).Add(new CDataKey(this->*p.pValue));
}

// Resets plain values only and does not touch the property keys, which lets the archive
// constructor use it without BasicInit.
void CEmitter::InitState(bool bindLibrary)
{
    m_fX = m_fY = m_fPrevX = m_fPrevY = 0;
    m_fRateVariation = 0;
    m_fAngleStep = m_fWidthStep = m_fHeightStep = 0;
    for (const SEmitterProperty& p : EMITTER_PROPERTIES)
        this->*p.pValue = p.fInitial;
    m_pApp = CLvGlobal::Exists() ? &m_app : nullptr;
    m_bNoEmission = m_bInProject = m_bSelected = m_bBrowse = m_bPreview = 0;
    m_bSuperEmitter = m_bFreeEmitter = 0;
    m_bDrawAscending = 1;
    m_nFERateRedraw = m_nFreeEmitterCount = 0;
    m_nPoolCursor = m_nRateRedraw = m_nPointCursor = m_nRowCursor = 0;
    m_nActivateFrame = 0;
    m_nSelPoint = m_nSelKey = -1;
    m_nReserved1 = 0;
    m_nReserved2 = 1000;
    m_nReserved3 = 1;
    m_nPreRun = 0;
    m_nShape = kShapePoint;
    m_nTintR = m_nTintG = m_nTintB = 128;
    int value = 0;
    // The function needs somewhere to put the brightness, but only hue and saturation are kept in
    // the emitter.
    RGBtoIntHSV(m_nTintR, m_nTintG, m_nTintB, m_nTintH, m_nTintS, value);
    m_nPointsX = m_nPointsY = 0;
    m_bCircle = 0;
    m_bEmitIn = m_bEmitOut = 1;
    m_bPreRunDone = 0;
    m_bVisible = 1;
    m_bMask = 0;
    m_bMaskLoad = 1;
    m_nMaskCount = m_nMaskIndex = m_nMaskHoldCount = m_nMaskOffset = 0;
    m_nMaskHold = 2;
    m_bMaskInvert = m_bMaskRandom = 0;

    m_nSeed = static_cast<uint32_t>(Lv_random(15021));
    SeedRand(m_nSeed, 0, 0);

    // The order of the tests matters: m_pApp is null when the global object does not exist, and
    // must be checked before its flag is read.
    const bool bLibrary = bindLibrary && m_pApp != nullptr && m_pApp->m_bLibraryLoaded;
    if (bLibrary)
        BindLibraryTemplate();
    m_arrParticles.SetSize(0, 100);
    // These arrays depend on the template, so they are rebuilt only after BindLibraryTemplate has
    // run, and not at all without a library.
    if (bLibrary)
    {
        RebuildSingleArray();
        RebuildAddTimeArray();
        RebuildFEAddTimeArray();
    }
}

// The id is used directly as the row number, so the table rows must stay in the order of
// EmitterProperty. Ids -1 and 19 both give null.
const SEmitterProperty* CEmitter::GetProperty(int id)
{
    return id >= 0 && id < kEmPropertyCount ? &EMITTER_PROPERTIES[id] : nullptr;
}

CLvObArray* CEmitter::GetArrayFromIndex(int id)
{
    const SEmitterProperty* p = GetProperty(id);
    return p ? &(this->*p->pKeys) : nullptr;
}

float* CEmitter::GetFloatFromIndex(int id)
{
    if (const SEmitterProperty* p = GetProperty(id))
        return &(this->*p->pValue);
    // The order of the free-emitter over-life ids 233-241.
    static float FreeEmitter::*const OVER_LIFE[] = {
        &FreeEmitter::m_fOLNumber,     &FreeEmitter::m_fOLSizeX,  &FreeEmitter::m_fOLSizeY,
        &FreeEmitter::m_fOLVelocity,   &FreeEmitter::m_fOLWeight, &FreeEmitter::m_fOLSpin,
        &FreeEmitter::m_fOLMotionRand, &FreeEmitter::m_fOLBounce, &FreeEmitter::m_fOLZoom,
    };
    // Id 236, for example, becomes index 3 and gives m_fOLVelocity. Reordering the list would
    // silently redirect ids to other values.
    if (id >= 233 && id <= 241)
        return &(m_fe.*OVER_LIFE[id - 233]);
    return nullptr;
}

// An unknown id gives 0, a mask that selects no property in SetDataKeysEqual.
unsigned CEmitter::GetMaskFromIndex(int id)
{
    const SEmitterProperty* p = GetProperty(id);
    return p ? p->nMask : 0;
}

int CEmitter::AddDataKey(int frame, int id, float value)
{
    CLvObArray* keys = GetArrayFromIndex(id);
    if (keys == nullptr)
        return 0;
    const bool bCreated = SetOrInsertKey(*keys, frame, value, true);
    // With the sizes locked, Size Y follows Size X. It gets a new key only when Size X got one; if
    // the Size X key was already there, a Size Y key at that frame is updated but a missing one is
    // not made. The return value speaks for Size X alone.
    if (id == kEmSizeX && SizeLocked())
        SetOrInsertKey(m_arrSizeY, frame, value, bCreated);
    return bCreated ? 1 : 0;
}

// Only an exact frame match counts; between two keys the result is null, not the nearest key. The
// array still owns the key returned.
CDataKey* CEmitter::GetDataKey(CLvObArray* keys, int frame)
{
    if (keys == nullptr)
        return nullptr;
    for (int i = 0; i < keys->GetSize(); ++i)
    {
        CDataKey* key = DataKeyAt(*keys, i);
        if (key->m_nFrame == frame)
            return key;
    }
    return nullptr;
}

// Finds the Active key that governs a frame. With keys 0 = on, 50 = off and 100 = on, frame 20
// gives 0, the start of the running stretch, and frame 60 gives 100, where the emitter next comes
// on. An emitter without Active keys keeps its old activation frame.
void CEmitter::UpdateActivateFrame(int frame)
{
    const int n = m_arrActive.GetSize();
    if (n == 0)
        return;
    // This stands when no pair of keys encloses the frame: with a single key, before the first key
    // or after the last.
    m_nActivateFrame = DataKeyAt(m_arrActive, n - 1)->m_nFrame;
    for (int i = 1; i < n; ++i)
    {
        const CDataKey* prev = DataKeyAt(m_arrActive, i - 1);
        const CDataKey* next = DataKeyAt(m_arrActive, i);
        // Both ends count, so a frame that lies exactly on an inner key is settled by the earlier
        // pair: in the example above, frame 50 gives 0.
        if (prev->m_nFrame <= frame && frame <= next->m_nFrame)
        {
            m_nActivateFrame = prev->m_fValue == 1.0f ? prev->m_nFrame : next->m_nFrame;
            return;
        }
    }
}

void CEmitter::ClearArray(CLvObArray* a)
{
    if (a != nullptr)
        Lv_DeleteObjects(*a);
}

// The motion path in m_arrKeys is not a table property and survives this call.
void CEmitter::DeleteDataKeys()
{
    for (const SEmitterProperty& p : EMITTER_PROPERTIES)
        Lv_DeleteKeys<CDataKey>(this->*p.pKeys);
}

void CEmitter::SetDataKeysEqual(CEmitter* src, unsigned mask)
{
    for (const SEmitterProperty& p : EMITTER_PROPERTIES)
    {
        // A mask of 0x40004, for instance, copies the keys of Size and Size Y and leaves the other
        // properties as they are. Current values are not touched.
        if (mask & p.nMask)
            Lv_CopyDataArray(&(src->*p.pKeys), &(this->*p.pKeys));
    }
}

void CEmitter::SetPropsEqual(CEmitter* src)
{
    // Position, Active, Angle, Bounce and Background Color Blend are left out: GotoFrame
    // recomputes them.
    static constexpr EmitterProperty COPIED_VALUES[] = {
        kEmVelocity, kEmVisibility, kEmSizeX, kEmSizeY, kEmLife,   kEmNumber,    kEmZoom,      kEmWeight,
        kEmSpin,     kEmMotionRand, kEmTint,  kEmWidth, kEmHeight, kEmEmitAngle, kEmEmitRange,
    };
    for (EmitterProperty id : COPIED_VALUES)
        this->*EMITTER_PROPERTIES[id].pValue = src->*EMITTER_PROPERTIES[id].pValue;
    m_nShape = src->m_nShape;
    m_nReserved1 = src->m_nReserved1;
    m_nReserved2 = src->m_nReserved2;
    m_nPreRun = src->m_nPreRun;
    m_nSeed = src->m_nSeed;
    m_nSelKey = src->m_nSelKey;
    m_nTintR = src->m_nTintR;
    m_nTintG = src->m_nTintG;
    m_nTintB = src->m_nTintB;
    m_nTintH = src->m_nTintH;
    m_nTintS = src->m_nTintS;
    m_nPointsX = src->m_nPointsX;
    m_nPointsY = src->m_nPointsY;
    m_nMaskCount = src->m_nMaskCount;
    m_nMaskIndex = src->m_nMaskIndex;
    m_nMaskHold = src->m_nMaskHold;
    m_nMaskHoldCount = src->m_nMaskHoldCount;
    m_nMaskOffset = src->m_nMaskOffset;
    m_bEmitIn = src->m_bEmitIn;
    m_bEmitOut = src->m_bEmitOut;
    m_bCircle = src->m_bCircle;
    m_bTreeChanged = src->m_bTreeChanged;
    m_bSelected = src->m_bSelected;
    m_nReserved3 = src->m_nReserved3;
    m_bMask = src->m_bMask;
    m_bMaskInvert = src->m_bMaskInvert;
    m_bMaskRandom = src->m_bMaskRandom;
    m_bVisible = src->m_bVisible;
    m_bSuperEmitter = src->m_bSuperEmitter;
    m_strName = src->m_strName;
    m_strMaskFolder = src->m_strMaskFolder;
    // The lists are emptied before src is read, so src must be a different emitter.
    m_arrMaskFiles.RemoveAll();
    for (int i = 0; i < src->m_arrMaskFiles.GetSize(); ++i)
        m_arrMaskFiles.Add(src->m_arrMaskFiles[i]);
    m_arrMaskOrder.RemoveAll();
    for (int i = 0; i < src->m_arrMaskOrder.GetSize(); ++i)
        m_arrMaskOrder.Add(src->m_arrMaskOrder[i]);
    // This comes last because the loader works from the mask settings and file list copied above;
    // the pixels themselves are not copied.
    LoadMaskIfOn();
}

void CEmitter::LoadMaskIfOn()
{
    if (m_bMask && sm_pfnUpdateMaskImage != nullptr)
        sm_pfnUpdateMaskImage(*this);
}

void CEmitter::AdjustFirstFrame(int n)
{
    // Keys only move later here, so zero or a negative count changes nothing; moving back is the
    // work of AdjustToFrame0.
    if (n <= 0)
        return;
    ShiftParticleTypesLater(n);
    for (const SEmitterProperty& p : EMITTER_PROPERTIES)
        Lv_ShiftKeysLater(this->*p.pKeys, n);
}

void CEmitter::AdjustToFrame0()
{
    if (m_arrActive.GetSize() == 0)
        return;
    // The first Active key sets the distance: if it lies at frame 30, everything moves back by 30.
    // The frame is saved first because the loop below shifts the Active keys as well.
    const int f = DataKeyAt(m_arrActive, 0)->m_nFrame;
    if (f <= 0)
        return;
    ShiftParticleTypesBack(f);
    for (const SEmitterProperty& p : EMITTER_PROPERTIES)
        Lv_ShiftKeysBack<CDataKey>(this->*p.pKeys, f);
    // The motion path lies outside the property table and holds CKey objects, so it needs a shift
    // of its own to stay in step.
    Lv_ShiftKeysBack<CKey>(m_arrKeys, f);
}

// Gives a preview emitter a standard size. A line becomes two points centred on the origin, at -20
// and 20 for a scale of 0.5. An ellipse becomes a circle only if width and height have one key
// each, so an animated size is kept. Points and areas stay unchanged.
void CEmitter::AdjustPreviewShape(float scale)
{
    if (m_nShape == kShapeLine)
    {
        ClearArray(&m_arrPoints);
        m_arrPoints.Add(new CEPoint(-40.0f * scale, 0.0f));
        m_arrPoints.Add(new CEPoint(40.0f * scale, 0.0f));
    }
    else if (m_nShape == kShapeEllipse && m_arrWidth.GetSize() == 1 && m_arrHeight.GetSize() == 1)
    {
        m_bCircle = 1;
        m_fWidth = m_fHeight = 30.0f * scale;
    }
}
