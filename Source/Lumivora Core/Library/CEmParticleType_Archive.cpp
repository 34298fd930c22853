// The stored record of a particle type. Every layout from 19 to 30 is the same list of items
// cut after the last item its layout knows, so one table, each item tagged with the first
// layout that has it, drives storing and both readers.
#include "CEmParticleType.h"

#include "CAlphaPoint.h"
#include "CColorPoint.h"
#include "CLvArchive.h"
#include "CMultiTexture.h"
#include "CTextureGroup.h"
#include "LvKeyLayouts.h"
#include "LvLibraryStore.h"
#include "LvOwnedObjects.h"
#include "LvProjectStore.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace
{
// A size-locked particle type's Y sizes are copies of its X sizes. The Y keys just read are handed to
// the archive rather than deleted: the rest of the file may still refer back to them.
void CopyLoadedSizeToY(CLvArchive& ar, CEmParticleType& p)
{
    ar.RetireLoaded(p.m_arrSizeY);
    ar.RetireLoaded(p.m_arrSizeYVar);
    ar.RetireLoaded(p.m_arrOLSizeY);
    p.CopySizeData(1, 1, 1, 1);
}

using C = CEmParticleType;

enum class Kind : uint8_t
{
    Float,
    Int,
    Name,
    ShapeRef, // two ints: folder and shape index
    ColorPoints,
    AlphaPoints,
    Keys
};

struct Item
{
    int nFrom; // first layout that holds the item
    Kind kind;
    float C::*pFloat;
    int C::*pInt;
    int nCode; // Keys: the property code
};

constexpr Item F(int from, float C::*p)
{
    return {from, Kind::Float, p, nullptr, 0};
}
constexpr Item I(int from, int C::*p)
{
    return {from, Kind::Int, nullptr, p, 0};
}
constexpr Item K(int from, int code)
{
    return {from, Kind::Keys, nullptr, nullptr, code};
}
constexpr Item Other(int from, Kind kind)
{
    return {from, kind, nullptr, nullptr, 0};
}

constexpr int kFirstLayout = 19;
constexpr int kLastCombinedLayout = 21;
// Combined libraries carry the items up to the reference point; their layout 21 then adds one
// word this program has no use for.
constexpr int kLastCombinedItemLayout = 20;

constexpr Item ITEMS[] = {
    F(19, &C::m_fSizeX),
    F(19, &C::m_fVelocity),
    F(19, &C::m_fLife),
    F(19, &C::m_fNumber),
    F(19, &C::m_fWeight),
    F(19, &C::m_fMotionRand),
    F(19, &C::m_fBounce),
    F(19, &C::m_fSpin),
    F(19, &C::m_fSizeXVar),
    F(19, &C::m_fVelocityVar),
    F(19, &C::m_fLifeVar),
    F(19, &C::m_fNumberVar),
    F(19, &C::m_fWeightVar),
    F(19, &C::m_fMotionRandVar),
    F(19, &C::m_fBounceVar),
    F(19, &C::m_fSpinVar),
    I(19, &C::m_bIntense),
    I(19, &C::m_bSingle),
    I(19, &C::m_bDarkPass),
    I(19, &C::m_bAttached),
    F(19, &C::m_fAttachAmount),
    I(19, &C::m_bFlipX),
    I(19, &C::m_bFlipY),
    I(19, &C::m_bRandomStartFrame),
    I(19, &C::m_nColorRepeats),
    I(19, &C::m_nAlphaRepeats),
    I(19, &C::m_bLinkAlpha),
    Other(19, Kind::Name),
    I(19, &C::m_bAngleAlign),
    I(19, &C::m_bAngleRandom),
    I(19, &C::m_bKeepAligned),
    I(19, &C::m_nAngle),
    I(19, &C::m_nAlignOffset),
    I(19, &C::m_nFrameHold),
    I(19, &C::m_bRandomColor),
    Other(19, Kind::ShapeRef),
    Other(19, Kind::ColorPoints),
    Other(19, Kind::AlphaPoints),
    K(19, 100),
    K(19, 101),
    K(19, 102),
    K(19, 104),
    K(19, 105),
    K(19, 106),
    K(19, 107),
    K(19, 108),
    K(19, 109),
    K(19, 110),
    K(19, 111),
    K(19, 113),
    K(19, 114),
    K(19, 115),
    K(19, 116),
    K(19, 117),
    K(19, 122),
    K(19, 124),
    K(19, 125),
    K(19, 126),
    K(19, 127),
    K(19, 128),
    K(19, 118),
    F(20, &C::m_fRefX),
    F(20, &C::m_fRefY),
    F(21, &C::m_fSizeY),
    F(21, &C::m_fSizeYVar),
    I(21, &C::m_bSizeLocked),
    K(21, 103),
    K(21, 112),
    K(21, 123),
    I(22, &C::m_nAngleRange),
    I(22, &C::m_nAngleBase),
    I(23, &C::m_bColorFromLayer),
    I(23, &C::m_bUpdateColor),
    I(24, &C::m_bUseEmitterEmission),
    K(24, 120),
    K(24, 121),
    I(25, &C::m_bExpanded),
    K(26, 119),
    I(27, &C::m_bRandomStopOnly),
    I(28, &C::m_bUpdateAlpha),
    I(29, &C::m_bKeyColors),
    I(29, &C::m_nPerKeyColor),
    I(30, &C::m_bAlphaFromLayer),
};

constexpr bool ItemsAscend()
{
    for (size_t i = 1; i < std::size(ITEMS); ++i)
    {
        if (ITEMS[i].nFrom < ITEMS[i - 1].nFrom)
            return false;
    }
    return ITEMS[std::size(ITEMS) - 1].nFrom == CEmParticleType::kLayout;
}
static_assert(ItemsAscend(), "a layout is a prefix of the item list");

const CLvRuntimeClass* KeyClass(int code)
{
    return code > CEmParticleType::kLastFrameCode ? LV_RUNTIME_CLASS(CDataOverLifeKey)
                                                  : LV_RUNTIME_CLASS(CDataKey);
}

// The shape folders a stored pair indexes, or null for the project's flat list.
const CLvObArray* SelectedShapeFolders()
{
    if (m_appLibrary.m_bBrowseIO)
        return &m_appLibrary.m_arrBrowseTextureGroups;
    if (m_appLibrary.m_bLibraryIO)
        return &m_appLibrary.m_arrTextureGroups;
    return nullptr;
}
} // namespace

void CEmParticleType::Serialize(CLvArchive& ar)
{
    if (ar.IsStoring())
        Store(ar);
    else if (m_appLibrary.m_bCombinedRead)
        LoadCombined(ar);
    else
        Load(ar);
}

void CEmParticleType::StoreShapeRef(CLvArchive& ar)
{
    // A shape missing from the list is stored as the first shape; every reader turns that
    // pair into a shape of the right list (or, for an empty first folder, falls back itself).
    int32_t folder = 0;
    int32_t index = 0;
    if (const CLvObArray* groups = SelectedShapeFolders())
    {
        int f = 0, s = 0;
        if (CTextureGroup::FindShape(*groups, m_pShape, f, s))
        {
            folder = f;
            index = s;
        }
    }
    else
    {
        for (int s = 0; s < m_appProject.m_arrProjShapes.GetSize(); ++s)
        {
            if (m_appProject.m_arrProjShapes[s] == m_pShape)
            {
                index = s;
                break;
            }
        }
    }
    ar << folder << index;
}

void CEmParticleType::LoadShapeRef(CLvArchive& ar)
{
    int32_t folder = 0;
    int32_t index = 0;
    ar >> folder >> index;
    // A pair outside the list (a damaged file, or a shape deleted without its users) takes the
    // first shape of that same list, so a particle type never points into another library.
    if (const CLvObArray* groups = SelectedShapeFolders())
    {
        m_pShape = CTextureGroup::ShapeAt(*groups, folder, index);
        if (m_pShape == nullptr)
            m_pShape = CTextureGroup::FirstShape(*groups, -1);
        return;
    }
    CLvObArray& shapes = m_appProject.m_arrProjShapes;
    if (index < 0 || index >= shapes.GetSize())
        index = 0;
    m_pShape = index < shapes.GetSize() ? static_cast<CMultiTexture*>(shapes[index]) : nullptr;
}

void CEmParticleType::Store(CLvArchive& ar)
{
    const int layout = static_cast<int>(classCEmParticleType.GetLayoutNumber());
    for (const Item& item : ITEMS)
    {
        if (item.nFrom > layout)
            break;
        switch (item.kind)
        {
        case Kind::Float:
            ar << this->*item.pFloat;
            break;
        case Kind::Int:
            ar << static_cast<int32_t>(this->*item.pInt);
            break;
        case Kind::Name:
            ar << m_strName;
            break;
        case Kind::ShapeRef:
            StoreShapeRef(ar);
            break;
        case Kind::ColorPoints:
            m_arrColorPoints.Serialize(ar);
            break;
        case Kind::AlphaPoints:
            m_arrAlphaPoints.Serialize(ar);
            break;
        case Kind::Keys:
            GetArrayFromIndex(item.nCode)->Serialize(ar);
            break;
        }
    }
}

namespace
{
void LoadItems(CLvArchive& ar, C& pt, int lastLayout, void (C::*loadShape)(CLvArchive&))
{
    for (const Item& item : ITEMS)
    {
        if (item.nFrom > lastLayout)
            break;
        switch (item.kind)
        {
        case Kind::Float:
            ar >> pt.*item.pFloat;
            break;
        case Kind::Int: {
            int32_t v = 0;
            ar >> v;
            pt.*item.pInt = v;
            break;
        }
        case Kind::Name:
            ar >> pt.m_strName;
            break;
        case Kind::ShapeRef:
            (pt.*loadShape)(ar);
            break;
        case Kind::ColorPoints:
            Lv_ReadOwnedObjects(ar, pt.m_arrColorPoints, LV_RUNTIME_CLASS(CColorPoint));
            break;
        case Kind::AlphaPoints:
            Lv_ReadOwnedObjects(ar, pt.m_arrAlphaPoints, LV_RUNTIME_CLASS(CAlphaPoint));
            break;
        case Kind::Keys:
            Lv_ReadOwnedObjects(ar, *pt.GetArrayFromIndex(item.nCode), KeyClass(item.nCode));
            break;
        }
    }
}

void AddKeyIfEmpty(CLvObArray& keys, float value)
{
    if (keys.GetSize() == 0)
        keys.Add(new CDataKey(value));
}
} // namespace

void CEmParticleType::Load(CLvArchive& ar)
{
    DeleteDataKeys();
    DeleteDataOverLifeKeys();
    const int schema = Lv_KeyLayout(ar, kLayout);
    if (schema < kFirstLayout || schema > kLayout)
        ar.ThrowException(CLvArchiveException::kBadSchema);
    LoadItems(ar, *this, schema, &C::LoadShapeRef);
    if (schema <= 20)
    {
        CopyLoadedSizeToY(ar, *this);
        m_bSizeLocked = 1;
    }
    // Before layout 24 a type always used the emitter's emission, and before 26 it had no
    // background-blend curve: give the arrays the curves those files behaved as.
    if (schema <= 23)
    {
        m_bUseEmitterEmission = 1;
        AddKeyIfEmpty(m_arrEmitAngle, m_fEmitAngle);
        AddKeyIfEmpty(m_arrEmitRange, m_fEmitRange);
    }
    if (schema <= 25)
        AddKeyIfEmpty(m_arrBgBlend, m_fBgBlend);
    RecomputeLinearTangents();
    if (!m_bAngleAlign)
        m_bKeepAligned = 0;
    ClampLoadedOptions();
}

void CEmParticleType::LoadCombined(CLvArchive& ar)
{
    m_bEnabled = 1;
    m_bShown = 1;
    m_bLinkAlpha = 1;
    m_bSizeLocked = 1;
    m_bUseEmitterEmission = 1;
    for (int C::*flag :
         {&C::m_bIntense, &C::m_bSingle, &C::m_bDarkPass, &C::m_bAttached, &C::m_bAngleAlign,
          &C::m_bAngleRandom, &C::m_bKeepAligned, &C::m_bFlipX, &C::m_bFlipY, &C::m_bRandomStartFrame,
          &C::m_bRandomColor, &C::m_bColorFromLayer, &C::m_bUpdateColor, &C::m_bAlphaFromLayer,
          &C::m_bUpdateAlpha, &C::m_bExpanded, &C::m_bRandomStopOnly, &C::m_bKeyColors})
        this->*flag = 0;
    DeleteDataKeys();
    DeleteDataOverLifeKeys();
    const int schema = Lv_KeyLayout(ar, kLastCombinedLayout);
    if (schema < kFirstLayout || schema > kLastCombinedLayout)
        ar.ThrowException(CLvArchiveException::kBadSchema);
    LoadItems(ar, *this, std::min(schema, kLastCombinedItemLayout), &C::LoadShapeRef);
    if (schema == kLastCombinedLayout)
    {
        int32_t unused = 0;
        ar >> unused;
    }
    if (!m_bAngleAlign)
        m_bKeepAligned = 0;
    RecomputeLinearTangents();
    m_bSizeLocked = 1;
    CopyLoadedSizeToY(ar, *this);
    ClampLoadedOptions();
}

void CEmParticleType::RecomputeLinearTangents()
{
    for (const auto& p : PROPERTIES)
        Lv_UpdateAllLinearControls(this->*p.pKeys);
}

void CEmParticleType::ClampLoadedOptions()
{
    // The random start angle draws Lv_random(range) and halves the range; a key colour lasts
    // m_nPerKeyColor particles; a frame lasts m_nFrameHold + 1 steps (-1: forever); a
    // gradient is run through repeats + 1 times.
    m_nAngleRange = std::clamp(m_nAngleRange, 1, 360);
    m_nPerKeyColor = std::max(m_nPerKeyColor, 1);
    m_nFrameHold = std::max(m_nFrameHold, -1);
    m_nColorRepeats = std::max(m_nColorRepeats, 0);
    m_nAlphaRepeats = std::max(m_nAlphaRepeats, 0);
}

StOldFormatParticleTypes::StOldFormatParticleTypes(bool bActive)
    : m_nSavedSchema(CEmParticleType::classCEmParticleType.m_nSchema)
{
    if (bActive)
        CEmParticleType::classCEmParticleType.m_nSchema =
            CLvRuntimeClass::kSchemaReadsOlder + CEmParticleType::kOldFormatLayout;
}

StOldFormatParticleTypes::~StOldFormatParticleTypes()
{
    CEmParticleType::classCEmParticleType.m_nSchema = m_nSavedSchema;
}
