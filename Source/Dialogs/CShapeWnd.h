// The shape display: one frame of a particle shape scaled into the pane. The shape tab has
// one ("shw2"), the particles page another ("shpw").
#pragma once

#include "LPane.h"

class CTexture;

class CShapeWnd : public LPane
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("SHPw");

    explicit CShapeWnd(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());
    ~CShapeWnd() override;

    // Shows a frame (none clears the pane to black); the caller refreshes and redraws.
    void UpdateTexture(CTexture* frame);
    CTexture* GetTexture() const { return m_pTexture; }

private:
    CTexture* m_pTexture = nullptr;
};
