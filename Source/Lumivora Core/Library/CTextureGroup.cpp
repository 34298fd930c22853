/*
 * Keeps a folder's shapes and translates between a shape pointer and its place in a list of
 * folders. FindShape goes from pointer to folder number and index, and ShapeAt goes back, so a
 * stored pair means the same shape only while the order of folders and shapes stays the same. A
 * null folder is passed over but still counts in the numbering.
 */
#include "CTextureGroup.h"

#include "CLvArchive.h"
#include "LvKeyLayouts.h"
#include "CMultiTexture.h"
#include "LvKeyArrays.h"
#include "LvOwnedObjects.h"

LV_IMPLEMENT_SERIAL(CTextureGroup, CLvObject, 2)

CTextureGroup::~CTextureGroup()
{
    Lv_DeleteObjects(m_arrShapes);
}

CMultiTexture* CTextureGroup::GetShape(int i) const
{
    if (i < 0 || i >= m_arrShapes.GetSize())
        return nullptr;
    return static_cast<CMultiTexture*>(m_arrShapes[i]);
}

CMultiTexture* CTextureGroup::ShapeAt(const CLvObArray& groups, int nFolder, int nIndex)
{
    if (nFolder < 0 || nFolder >= groups.GetSize() || groups[nFolder] == nullptr)
        return nullptr;
    return static_cast<CTextureGroup*>(groups[nFolder])->GetShape(nIndex);
}

bool CTextureGroup::FindShape(const CLvObArray& groups, const CMultiTexture* pShape, int& nFolder,
                              int& nIndex)
{
    if (pShape == nullptr)
        return false;
    for (int f = 0; f < groups.GetSize(); ++f)
    {
        const auto* group = static_cast<const CTextureGroup*>(groups[f]);
        if (group == nullptr)
            continue;
        for (int s = 0; s < group->m_arrShapes.GetSize(); ++s)
        {
            // Compares addresses, not images, so an identical copy in another folder is no match.
            if (group->m_arrShapes[s] == pShape)
            {
                nFolder = f;
                nIndex = s;
                return true;
            }
        }
    }
    // Both outputs still hold the caller's values here.
    return false;
}

CMultiTexture* CTextureGroup::FirstShape(const CLvObArray& groups, int nSkipFolder)
{
    for (int f = 0; f < groups.GetSize(); ++f)
    {
        // A number outside the list, such as -1, makes no folder be skipped on that account.
        if (f == nSkipFolder || groups[f] == nullptr)
            continue;
        const auto* group = static_cast<const CTextureGroup*>(groups[f]);
        if (group->m_arrShapes.GetSize() > 0)
            return group->GetShape(0);
    }
    return nullptr;
}

void CTextureGroup::Serialize(CLvArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_strName;
        m_arrShapes.Serialize(ar);
        return;
    }
    if (Lv_KeyLayout(ar, 2) != 2)
        ar.ThrowException(CLvArchiveException::kBadSchema);
    ar >> m_strName;
    Lv_ReadOwnedObjects(ar, m_arrShapes, LV_RUNTIME_CLASS(CMultiTexture));
}
