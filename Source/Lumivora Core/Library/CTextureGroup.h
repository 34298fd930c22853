// A shape folder of a library.
#pragma once

#include "CLvObArray.h"
#include "CLvObject.h"
#include "CLvString.h"

class CMultiTexture;

class CTextureGroup : public CLvObject
{
    LV_DECLARE_SERIAL(CTextureGroup)

public:
    CTextureGroup() = default;
    ~CTextureGroup() override;
    CTextureGroup(const CTextureGroup&) = delete;
    CTextureGroup& operator=(const CTextureGroup&) = delete;

    CMultiTexture* GetShape(int i) const;

    // Shape nIndex of folder nFolder of a list of folders, or null when the pair lies outside
    // the list.
    static CMultiTexture* ShapeAt(const CLvObArray& groups, int nFolder, int nIndex);
    // The (folder, shape) pair of pShape in a list of folders; false when it is not there.
    static bool FindShape(const CLvObArray& groups, const CMultiTexture* pShape, int& nFolder, int& nIndex);
    // The first shape of the first folder that holds any, skipping folder nSkipFolder (-1
    // skips none); null when there is none.
    static CMultiTexture* FirstShape(const CLvObArray& groups, int nSkipFolder);

    CLvObArray m_arrShapes; // CMultiTexture, owned
    int m_bExpanded = 0;    // not stored
    CLvString m_strName = "New Shape Folder";
};
