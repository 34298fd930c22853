#pragma once
// The base of every OpenGL pane: a compatibility-profile context on a GLPaneWidget (a
// widget with a native window of its own for the picture), chosen from the pane's
// pixel-format keywords; a top-down orthographic projection with
// zoom and scroll offset; clicks tracked into MouseDown, MouseDrag and MouseUp. Subclasses
// draw in DrawGL, which runs with the pane's context current and its projection set.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GLPaneTargets.h"
#include "LCommander.h"
#include "LListener.h"
#include "LPeriodical.h"
#include "LView.h"

class GLPaneWidget;
class QImage;
class QTimer;

// Attribute constants of the pixel-format list.
enum : std::int32_t
{
    AGL_NONE = 0,
    AGL_ALL_RENDERERS = 1,
    AGL_BUFFER_SIZE = 2,
    AGL_LEVEL = 3,
    AGL_RGBA = 4,
    AGL_DOUBLEBUFFER = 5,
    AGL_STEREO = 6,
    AGL_AUX_BUFFERS = 7,
    AGL_RED_SIZE = 8,
    AGL_GREEN_SIZE = 9,
    AGL_BLUE_SIZE = 10,
    AGL_ALPHA_SIZE = 11,
    AGL_DEPTH_SIZE = 12,
    AGL_STENCIL_SIZE = 13,
    AGL_ACCUM_RED_SIZE = 14,
    AGL_ACCUM_GREEN_SIZE = 15,
    AGL_ACCUM_BLUE_SIZE = 16,
    AGL_ACCUM_ALPHA_SIZE = 17,
    AGL_PIXEL_SIZE = 50,
    AGL_MINIMUM_POLICY = 51,
    AGL_MAXIMUM_POLICY = 52,
    AGL_OFFSCREEN = 53,
    AGL_FULLSCREEN = 54,
    AGL_RENDERER_ID = 70,
    AGL_SINGLE_RENDERER = 71,
    AGL_NO_RECOVERY = 72,
    AGL_ACCELERATED = 73,
    AGL_CLOSEST_POLICY = 74,
    AGL_ROBUST = 75,
    AGL_BACKING_STORE = 76,
    AGL_MP_SAFE = 78,
};

class GLView : public LView, public LCommander, public LPeriodical, public LListener
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("glvw");
    static constexpr std::size_t kMaxKeywordChars = 254;
    static constexpr std::size_t kMaxAttribs = 100;

    explicit GLView(const SPaneSpec& spec, LView* super = LPane::GetDefaultView(),
                    LCommander* superCommander = LCommander::GetDefaultCommander());
    ~GLView() override;

    // The attribute list a keyword string asks for (see the table in GLView.cpp), always
    // followed by 16-bit accumulation sizes, the stencil request and the terminator.
    static std::vector<std::int32_t> MakeAttrib(const std::string& keywords, bool bWantStencil);

    void ResizeFrameBy(int dw, int dh, bool bRefresh) override;
    void MoveBy(int dh, int dv, bool bRefresh) override;
    void ClickSelf(const SMouseDownEvent& event) override;
    void MouseEnter(QPoint portPt, const EventRecord& event) override;
    bool HandleWidgetEvent(QEvent* event) override;

    bool ObeyCommand(CommandT command, void* ioParam) override;
    void FindCommandStatus(CommandT command, SCommandStatus& status) override;
    void ListenToMessage(MessageT message, void* ioParam) override {}
    void SpendTime(const EventRecord& event) override {}

    virtual void AdjustOpenGLWindowSize();
    virtual void MouseDown(QPoint pt) {}
    virtual void MouseDrag(QPoint pt) {}
    virtual void MouseUp(QPoint pt) {}
    virtual void SetupAGL();
    virtual void Rebuild();
    virtual void DrawGL() {}

    void DoReshapeGL();
    void MakeGLContextCurrent();
    // Draws the pane now (DrawGL inside the widget's paint) and reads the result back.
    QImage ReadPixels();
    // The picture as last drawn, without drawing again, in device pixels; null before the
    // first draw.
    QImage ReadPicture();
    // Draws the pane here and now; the window shows it at the widget's next paint, or at once
    // with m_bKeepDrawnPicture.
    void DrawNow();
    // True while the pane's drawing is held back by the code around it, which draws once it
    // lets go: DrawNow then only asks for a paint.
    virtual bool IsDrawingHeld() const { return false; }

    GLPaneWidget* GetGLWidget() const;
    const std::vector<std::int32_t>& GetAttribs() const { return m_pAttribs; }

    // What the pane draws into (every pane starts with the OpenGL layer's drawable, see
    // GLPaneTargets.h); without targets it draws straight into the widget, Accum does nothing
    // and no accumulation bits are reported.
    void SetDrawTargets(std::unique_ptr<GLPaneTargets> targets);
    GLPaneTargets* GetDrawTargets() const { return m_pTargets.get(); }
    void Accum(unsigned int op, float value);
    int GetAccumBits() const;

    // Run by every pane when its creation finishes (the program sets its blur defaults).
    static void SetFinishCreateHook(std::function<void(GLView&)> hook);

    // Called by the pane's widget.
    void ContextCreated();
    void PaintGL();
    // What a paint of the widget puts into its window: the picture DrawNow left, when it
    // still stands, else a new drawing.
    void PaintForShow();
    // The paint that follows DrawNow: true when the targets still hold the picture DrawNow
    // made and nothing asked for another since, so the paint draws nothing.
    bool TakeDrawnPicture();
    // Set by a pane whose DrawNow must reach the screen without a trip through the event loop
    // (a playing stage).
    bool m_bKeepDrawnPicture = false;
    // Set by a pane whose every change of picture comes through DrawNow, Refresh or Draw (the
    // stage): the paint after a DrawNow then shows that drawing rather than making another. A
    // pane that changes its state and waits for its next paint to draw it (the preview's
    // picture menu) leaves it off.
    bool m_bPaintShowsDrawNow = false;
    void PictureOutdated() override { m_bDrawnPicture = false; }

    std::uint32_t m_nLastDrawTick = 0;
    std::vector<std::int32_t> m_pAttribs;
    std::string m_strAttribs;
    bool m_bContextReady = false;
    std::int32_t m_nViewWidth = 0;
    std::int32_t m_nViewHeight = 0;
    std::int32_t m_nCenterX = 0;
    std::int32_t m_nCenterY = 0;
    float m_fZoom = 1.0f;
    float m_fOffsetX = 0.0f;
    float m_fOffsetY = 0.0f;
    bool m_bDoubleClick = false;
    std::uint32_t m_nLastClickTime = 0; // milliseconds of the event clock
    bool m_bDragAlways = false;
    bool m_bWantStencil = false;

protected:
    void FinishCreateSelf() override;
    void ShowSelf() override;
    void ActivateSelf() override;
    void BeTarget() override;

private:
    // Into the targets when there are any, else into the widget's framebuffer.
    void DrawPicture();
    void ApplyProjection();
    void ApplyFormat();
    void TrackPointer(QPoint pt);
    void EndTracking();
    // The pointer came onto the pane at this local point, which the trackers may not have seen
    // yet: the pane hears it as they would have told it.
    void PointerArrived(QPoint localPt);

    std::unique_ptr<GLPaneTargets> m_pTargets;
    std::unique_ptr<QTimer> m_pDragTimer;
    bool m_bHadClick = false;
    bool m_bPointerIn = false; // an enter event came, and no leave after it
    bool m_bTracking = false;
    bool m_bProjectionPending = false;
    bool m_bDrawnPicture = false;
    QPoint m_ptLast;
    QPoint m_ptPointer;
};
