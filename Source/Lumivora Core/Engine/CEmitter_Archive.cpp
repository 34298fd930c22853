// The stored layout of an emitter: written in layout 24, read from layout 18 on. Later layouts
// only ever appended fields, so an older record is a prefix of the current one.
#include "CDataKey.h"
#include "CEPoint.h"
#include "CEmitter.h"
#include "CKey.h"
#include "CLvArchive.h"
#include "LvColor.h"
#include "LvCurves.h"
#include "LvOwnedObjects.h"

namespace
{
constexpr int kOldestLayout = 18;
constexpr int kCurrentLayout = 24;

// Size Y and Background Color Blend came after the first seventeen arrays were laid down, so
// they are stored on their own further on.
bool StoredWithFirstArrays(const SEmitterProperty& p)
{
    return p.nId != kEmSizeY && p.nId != kEmBgBlend;
}

// The linear tangents are aimed while the keys just read are still in the cache: a second
// pass over every key of a large project, once the emitter was read, cost nearly as much as
// reading them.
void LoadKeys(CLvArchive& ar, CLvObArray& keys)
{
    Lv_ReadOwnedObjects(ar, keys, &CDataKey::classCDataKey);
    Lv_UpdateAllLinearControls(keys);
}
} // namespace

void CEmitter::Serialize(CLvArchive& ar)
{
    // Free emitters live only while a super emitter runs; none is ever stored.
    if (m_bFreeEmitter)
        return;
    CLvObject::Serialize(ar);
    if (ar.IsStoring())
    {
        UpdateTypeIndex();
        ar << m_fVelocity << m_fVisibility << m_fSizeX << m_fLife << m_fNumber << m_fZoom << m_fWeight
           << m_fSpin << m_fMotionRand << m_fBounce << m_fEmitAngle << m_fEmitRange;
        ar << int32_t(m_nReserved1) << int32_t(m_nReserved2) << int32_t(m_nPreRun) << m_nSeed;
        ar << m_strName;
        ar << int32_t(m_nShape) << m_fWidth << m_fHeight << int32_t(m_bCircle) << int32_t(m_bEmitIn)
           << int32_t(m_bEmitOut) << int32_t(m_nTintR) << int32_t(m_nTintG) << int32_t(m_nTintB) << m_fTint
           << int32_t(m_nPointsX) << int32_t(m_nTypeIndex);
        m_arrKeys.Serialize(ar);
        m_arrPoints.Serialize(ar);
        for (const SEmitterProperty& p : EMITTER_PROPERTIES)
        {
            if (StoredWithFirstArrays(p))
                (this->*p.pKeys).Serialize(ar);
        }
        ar << int32_t(m_nPointsY) << m_fSizeY;
        m_arrSizeY.Serialize(ar);
        ar << int32_t(m_nReserved3);
        m_arrBgBlend.Serialize(ar);
        m_arrMaskFiles.Serialize(ar);
        ar << int32_t(m_bMask) << m_strMaskFolder << int32_t(m_nMaskCount) << int32_t(m_nMaskHold)
           << int32_t(m_bMaskInvert) << int32_t(m_nMaskOffset) << int32_t(m_bMaskRandom);
        ar << int32_t(m_bSuperEmitter);
        m_arrEmitterTypes.Serialize(ar);
        ar << m_nRandA << m_nRandB << m_nRandC;
        return;
    }

    const int layout = ar.GetObjectSchema();
    DeleteDataKeys();
    if (layout < kOldestLayout || layout > kCurrentLayout)
        ar.ThrowException(CLvArchiveException::kBadSchema);
    ar >> m_fVelocity >> m_fVisibility >> m_fSizeX >> m_fLife >> m_fNumber >> m_fZoom >> m_fWeight >>
        m_fSpin >> m_fMotionRand >> m_fBounce >> m_fEmitAngle >> m_fEmitRange;
    ar >> m_nReserved1 >> m_nReserved2 >> m_nPreRun >> m_nSeed;
    ar >> m_strName;
    ar >> m_nShape >> m_fWidth >> m_fHeight >> m_bCircle >> m_bEmitIn >> m_bEmitOut >> m_nTintR >> m_nTintG >>
        m_nTintB >> m_fTint >> m_nPointsX >> m_nTypeIndex;
    Lv_ReadOwnedObjects(ar, m_arrKeys, &CKey::classCKey);
    Lv_ReadOwnedObjects(ar, m_arrPoints, &CEPoint::classCEPoint);
    for (const SEmitterProperty& p : EMITTER_PROPERTIES)
    {
        if (StoredWithFirstArrays(p))
            LoadKeys(ar, this->*p.pKeys);
    }
    if (layout >= 19)
        ar >> m_nPointsY;
    if (layout >= 20)
    {
        ar >> m_fSizeY;
        LoadKeys(ar, m_arrSizeY);
    }
    else
    {
        Lv_CopyDataArray(&m_arrSizeX, &m_arrSizeY);
    }
    if (layout >= 21)
        ar >> m_nReserved3;
    if (layout >= 22)
        LoadKeys(ar, m_arrBgBlend);
    else
        m_arrBgBlend.Add(new CDataKey(EMITTER_PROPERTIES[kEmBgBlend].fInitial));
    if (layout >= 23)
    {
        m_arrMaskFiles.Serialize(ar);
        ar >> m_bMask >> m_strMaskFolder >> m_nMaskCount >> m_nMaskHold >> m_bMaskInvert >> m_nMaskOffset >>
            m_bMaskRandom;
    }
    if (layout >= 24)
    {
        ar >> m_bSuperEmitter;
        LoadTemplateList(ar);
        ar >> m_nRandA >> m_nRandB >> m_nRandC;
    }
    RepairMaskAfterLoad();
    if (m_bMask)
        LoadMaskIfOn();
    else
        m_nMaskHold = 2;
    // The arrays an older layout did not store, made above rather than read.
    if (layout < 20)
        Lv_UpdateAllLinearControls(m_arrSizeY);
    if (layout < 22)
        Lv_UpdateAllLinearControls(m_arrBgBlend);
    m_bInProject = 1;
    int value = 0;
    RGBtoIntHSV(m_nTintR, m_nTintG, m_nTintB, m_nTintH, m_nTintS, value);
}
