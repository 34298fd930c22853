/*
 * Copies, compares, stores and loads a named list of frames that the object owns. GetFrame is the
 * checked way into the list, and copying and comparing both go through it, so a null slot is
 * noticed before it is used.
 */
#include "CMultiTexture.h"

#include "CLvArchive.h"
#include "LvKeyLayouts.h"
#include "CTexture.h"
#include "LvKeyArrays.h"
#include "LvOwnedObjects.h"

LV_IMPLEMENT_SERIAL(CMultiTexture, CLvObject, 1)

CMultiTexture::CMultiTexture(CMultiTexture* src) : m_strName(src->m_strName)
{
    for (int i = 0; i < src->m_arrFrames.GetSize(); ++i)
    {
        // A null slot is left out rather than copied, so the slots A, null, B give a copy of two
        // frames.
        if (CTexture* frame = src->GetFrame(i))
            m_arrFrames.Add(new CTexture(frame));
    }
}

CMultiTexture::~CMultiTexture()
{
    Lv_DeleteObjects(m_arrFrames);
}

CTexture* CMultiTexture::GetFrame(int i) const
{
    if (i < 0 || i >= m_arrFrames.GetSize())
        return nullptr;
    return static_cast<CTexture*>(m_arrFrames[i]);
}

bool CMultiTexture::IsEqual(const CMultiTexture& other) const
{
    if (GetFrameCount() != other.GetFrameCount())
        return false;
    for (int i = 0; i < GetFrameCount(); ++i)
    {
        const CTexture* a = GetFrame(i);
        const CTexture* b = other.GetFrame(i);
        // The counts already agree and i is in range, so null here means an empty slot. Two empty
        // slots match; an empty slot against a frame does not.
        if (a == nullptr || b == nullptr)
        {
            if (a != b)
                return false;
            continue;
        }
        if (!a->IsEqual(*b))
            return false;
    }
    return true;
}

void CMultiTexture::Serialize(CLvArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_strName;
        m_arrFrames.Serialize(ar);
        return;
    }
    // Older code skipped the body of any other layout and read on misaligned; refusing it is
    // the only way the rest of the file can still mean anything.
    if (Lv_KeyLayout(ar, 1) != 1)
        ar.ThrowException(CLvArchiveException::kBadSchema);
    ar >> m_strName;
    Lv_ReadOwnedObjects(ar, m_arrFrames, LV_RUNTIME_CLASS(CTexture));
}
