// The viewer's one drawing surface (pane "main"): plays the shown emitter in a loop over the
// grey background or the picture, draws the test deflector, moves the emitter with the mouse
// and keeps the last frame for captures. It repeats every 1/30 s and draws at most once
// every 2 ticks, so playback never runs faster than real time.
#pragma once

#include <cstdint>

#include "CFrameComposer.h"
#include "GLView.h"

class QOpenGLContext;

constexpr PaneIDT kPaneMain = LvFourCC("main");

class GLPane : public GLView, private IFrameScene
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("OpGL");
    // More pooled particles than this empty the pool: a runaway emitter must not stall the viewer.
    static constexpr int kMaxPooledParticles = 10000;

    explicit GLPane(const SPaneSpec& spec, LView* super = LPane::GetDefaultView(),
                    LCommander* superCommander = LCommander::GetDefaultCommander());
    ~GLPane() override;

    void ResizeFrameBy(int dw, int dh, bool bRefresh) override;
    void ClickSelf(const SMouseDownEvent& event) override;
    void SpendTime(const EventRecord& event) override;
    bool HandleKeyPress(const SKeyEvent& key) override;

    // One frame when at least 2 ticks passed since the last; runs inside the widget's paint.
    void DrawGL() override;
    void ReshapeGL(int width, int height);
    void DoReshapeGL();
    void MouseDown(QPoint pt) override;
    void MouseDrag(QPoint pt) override;
    void MouseUp(QPoint pt) override;

    // The last drawn frame into m_pFrame of the viewer (capture width x height, R, G, B,
    // bottom row first); leaves it empty when there is no frame to read.
    void GrabImage();
    // The open library's textures are rebuilt before the next frame.
    void InvalidateTextures() { m_bTexturesDirty = true; }

    bool m_bAnimate = true;
    bool m_bDragging = false;
    // Where the picture was last placed (scene units): what the pane tests read back.
    int m_nPictureX0 = 0, m_nPictureY0 = 0, m_nSkipX = 0, m_nSkipY = 0;

protected:
    void FinishCreateSelf() override;
    void ShowSelf() override;
    bool HandleWidgetEvent(QEvent* event) override;

private:
    void DrawFrame();
    void ApplyZoom();

    int GetLayerCount() override;
    CLayer* GetLayer(int index) override;
    void StepLayer(CLayer& layer, int frame, int noHalfStep) override;
    void ShowFootage(CLayer& layer, int subFrame) override;

    CFrameComposer m_composer{*this};
    QOpenGLContext* m_pTextureContext = nullptr;
    bool m_bTexturesDirty = true;
    std::uint16_t m_nClickModifiers = 0;
};
