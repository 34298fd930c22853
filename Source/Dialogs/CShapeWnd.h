// The shape display: one frame of a particle shape scaled into the pane. The shape tab has
// one ("shw2"), the particles page another ("shpw").
#pragma once

#include <QImage>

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

    // The picture laid out for the pane's size, and whether it lies over a checkerboard.
    const QImage& GetPicture() const { return m_picture; }
    bool IsCheckerboard() const { return m_bCheckerboard != 0; }

    void DrawSelf(QPainter& painter) override;
    void ClickSelf(const SMouseDownEvent& event) override;

private:
    CTexture* m_pTexture = nullptr;
    QImage m_picture;
    unsigned char m_bCheckerboard = 0;
};
