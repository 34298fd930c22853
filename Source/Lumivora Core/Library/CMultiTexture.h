// A shape: a named list of frame images, animated per particle when it has several.
#pragma once

#include "CLvObArray.h"
#include "CLvObject.h"
#include "CLvString.h"

class CTexture;

class CMultiTexture : public CLvObject
{
    LV_DECLARE_SERIAL(CMultiTexture)

public:
    CMultiTexture() = default;
    // Deep copy of the name and every frame; not marked.
    explicit CMultiTexture(CMultiTexture* src);
    ~CMultiTexture() override;
    CMultiTexture(const CMultiTexture&) = delete;
    CMultiTexture& operator=(const CMultiTexture&) = delete;

    int GetFrameCount() const { return m_arrFrames.GetSize(); }
    CTexture* GetFrame(int i) const;
    // Two shapes are the same image when they have as many frames and every frame matches
    // (size, kind and pixel bytes). Matching one frame is not enough: two animations that
    // share a first frame are different shapes.
    bool IsEqual(const CMultiTexture& other) const;

    CLvObArray m_arrFrames; // CTexture, owned
    CLvString m_strName = "New Shape";
    int m_bMarked = 0; // working mark of RemoveLocalEmitterType; not stored
    // The undo buffer's name for this shape, as CEmitterType::m_nUndoTag; not stored or copied.
    uint32_t m_nUndoTag = 0;
};
