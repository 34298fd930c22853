// The picture of the reference point dialog (pane "rfpt"): frame 0 of a particle type's
// shape, zoomed about the pane's centre, with the reference point drawn on it. A click puts
// the point there; the pointer's place is shown as it moves.
#pragma once

#include <memory>

#include "GLView.h"

class CEmParticleType;
class CRefPointDlg;
class CTexture;
class CWinMouseTrackerAtt;

// A pane point in shape pixels from the shape's centre at a zoom; the halves keep their
// fraction.
QPointF Lv_RefPointFromPane(QPoint pt, QSize pane, float zoom);
// "%d , %d" with both coordinates truncated toward zero.
std::string Lv_RefPointText(float x, float y);

class CShapeRefWnd : public GLView
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("RFpt");
    static constexpr PaneIDT kPaneID = LvFourCC("rfpt");
    // The zoom stays where a point maps to finite shape pixels.
    static constexpr float kMinZoom = 1.0f / 64.0f;
    static constexpr float kMaxZoom = 64.0f;

    explicit CShapeRefWnd(const SPaneSpec& spec, LView* super = LPane::GetDefaultView(),
                          LCommander* superCommander = LCommander::GetDefaultCommander());
    ~CShapeRefWnd() override;

    void SetParticleType(CEmParticleType* type);
    // Frame 0 of the type's shape, null without a shape.
    CTexture* ShapeFrame() const;
    void SetZoom(float zoom);
    float GetZoom() const { return m_fRefZoom; }
    QPointF GetPoint() const { return m_ptPoint; }
    void SetPoint(QPointF point) { m_ptPoint = point; }

    void DrawGL() override;
    void MouseDown(QPoint pt) override;
    void MouseWithin(QPoint portPt, const EventRecord& event) override;
    // The texture of frame 0 in the current context; none when the frame has no pixels or
    // its pixel buffer is smaller than its size says.
    void BuildTexture();
    bool HasTexture() const { return m_nTexture != 0; }

    CRefPointDlg* m_pDialog = nullptr;

protected:
    void FinishCreateSelf() override;

private:
    void FreeTexture();

    CEmParticleType* m_pPType = nullptr;
    unsigned int m_nTexture = 0;
    float m_fRefZoom = 1.0f;
    QPointF m_ptPoint;
    bool m_bFirstDraw = true;
    std::unique_ptr<CWinMouseTrackerAtt> m_pTracker;
};
