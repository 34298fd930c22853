#pragma once
// The widget of an OpenGL pane. Its picture is shown by a native window of its own laid over
// it, so that a drawn frame reaches the screen as that window's swap alone. A QOpenGLWidget
// would make Qt compose the whole top-level window through OpenGL at every frame; on a software
// rasterizer that composition of a full-screen window costs more than the stage's drawing.
// Input, focus and cursor stay the widget's: the native window lets every event through.

#include <memory>

#include <QImage>
#include <QSurfaceFormat>
#include <QWidget>

class QOpenGLContext;
class QWindow;
class GLView;

class GLPaneWidget : public QWidget
{
    Q_OBJECT

public:
    explicit GLPaneWidget(GLView* view, QWidget* parent = nullptr);
    ~GLPaneWidget() override;

    // Chosen before the context exists; a later change has no effect.
    void setFormat(const QSurfaceFormat& format);
    QSurfaceFormat format() const;

    // The context exists once the widget was shown in a window that the window system has.
    QOpenGLContext* context() const;
    bool isValid() const;
    // With the context current, framebuffer 0 is the pane's window.
    void makeCurrent();
    void doneCurrent();
    unsigned int defaultFramebufferObject() const { return 0; }

    // Draws the pane now and reads the window's picture back (device pixels); null without a
    // context.
    QImage grabFramebuffer();
    // Hands what was drawn into framebuffer 0 to the screen (the context is current). Nothing
    // happens while the window is not exposed: its next exposure draws instead.
    void Present();
    QWindow* GetSurface() const { return m_pSurface; }
    // Leaves the pane: nothing of it is called any more.
    void ForgetView() { m_pView = nullptr; }

    // The window's exposure or a paint of the widget: draws (or re-shows what was drawn) and
    // presents.
    void PaintSurface();

signals:
    void frameSwapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool EnsureContext();

    GLView* m_pView;
    QWindow* m_pSurface; // owned by the container
    QWidget* m_pContainer;
    std::unique_ptr<QOpenGLContext> m_pContext;
    QSurfaceFormat m_format;
    bool m_bPainting = false;
};
