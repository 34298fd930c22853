// The stored record of an emitter template (layouts 2 to 5) and the combined-library record
// (layouts 2 to 4). The thumbnail is not part of the record: library files keep all
// thumbnails in their own block.
#include "CEmitterType.h"

#include "CEmParticleType.h"
#include "CLvArchive.h"
#include "LvKeyLayouts.h"
#include "LvLibraryStore.h"
#include "LvOwnedObjects.h"

namespace
{
// A size-locked template's Y sizes are copies of its X sizes. The Y keys just read are handed to
// the archive rather than deleted: the rest of the file may still refer back to them.
void CopyLoadedSizeToY(CLvArchive& ar, CEmitterType& t)
{
    ar.RetireLoaded(t.m_free.m_arrEmSizeY);
    ar.RetireLoaded(t.m_free.m_arrSizeYVar);
    ar.RetireLoaded(t.m_free.m_arrOLSizeY);
    t.CopySizeData(1, 1, 1, 1);
}

constexpr int kFirstLayout = 2;
constexpr int kLastCombinedLayout = 4;

void ReadInt(CLvArchive& ar, int& v)
{
    int32_t stored = 0;
    ar >> stored;
    v = stored;
}
} // namespace

void CEmitterType::Serialize(CLvArchive& ar)
{
    if (ar.IsStoring())
        Store(ar);
    else if (m_appLibrary.m_bCombinedRead)
        LoadCombined(ar);
    else
        Load(ar);
}

void CEmitterType::Store(CLvArchive& ar)
{
    ar << m_nID << m_strName << static_cast<int32_t>(m_bOwnDrawOrder) << static_cast<int32_t>(m_bResetAddTime)
       << static_cast<int32_t>(m_bDrawReversed);
    {
        StOldFormatParticleTypes oldFormat(m_appLibrary.m_bOldFormat != 0);
        m_arrParticleTypes.Serialize(ar);
    }
    ar << static_cast<int32_t>(m_bSizeLocked);
    for (const auto& p : FREE_PROPERTIES)
        (m_free.*p.pKeys).Serialize(ar);
    ar << static_cast<int32_t>(m_free.m_bInitialized) << static_cast<int32_t>(m_free.m_bShown);
}

int CEmitterType::LoadFirstItems(CLvArchive& ar, int nLastLayout)
{
    const int schema = Lv_KeyLayout(ar, nLastLayout);
    if (schema < kFirstLayout || schema > nLastLayout)
        ar.ThrowException(CLvArchiveException::kBadSchema);
    ar >> m_nID >> m_strName;
    ReadInt(ar, m_bOwnDrawOrder);
    if (schema >= 3)
    {
        ReadInt(ar, m_bResetAddTime);
        ReadInt(ar, m_bDrawReversed);
    }
    Lv_ReadOwnedObjects(ar, m_arrParticleTypes, LV_RUNTIME_CLASS(CEmParticleType));
    return schema;
}

void CEmitterType::Load(CLvArchive& ar)
{
    const int schema = LoadFirstItems(ar, kLayout);
    if (schema >= 4)
        ReadInt(ar, m_bSizeLocked);
    if (schema >= 5)
    {
        for (const auto& p : FREE_PROPERTIES)
        {
            Lv_ReadOwnedObjects(ar, m_free.*p.pKeys,
                                p.bOverLife ? LV_RUNTIME_CLASS(CDataOverLifeKey)
                                            : LV_RUNTIME_CLASS(CDataKey));
        }
        ReadInt(ar, m_free.m_bInitialized);
        ReadInt(ar, m_free.m_bShown);
    }
    // Templates older than these switches emitted and sized their free emitters the way the
    // switches' values below reproduce.
    if (schema == 2)
        m_bResetAddTime = 1;
    if (schema <= 3)
        m_bSizeLocked = 1;
    if (m_bSizeLocked)
        CopyLoadedSizeToY(ar, *this);
}

void CEmitterType::LoadCombined(CLvArchive& ar)
{
    const int schema = LoadFirstItems(ar, kLastCombinedLayout);
    if (schema == 2)
        m_bResetAddTime = 1;
    if (schema == kLastCombinedLayout)
    {
        delete[] m_pThumbnail;
        m_pThumbnail = new unsigned char[kThumbnailBytes]();
        // Like the thumbnail block of a library, a short image keeps the zeros it lacks.
        ar.Read(m_pThumbnail, kThumbnailBytes);
    }
    else
    {
        SetDefaultThumbnail();
    }
    m_bSizeLocked = 1;
    CopyLoadedSizeToY(ar, *this);
}
