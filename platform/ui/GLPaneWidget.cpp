#include "GLPaneWidget.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QExposeEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QPointer>
#include <QWindow>

#include <GL/gl.h>

#include <vector>

#include "GLView.h"
#include "UEventLoop.h"

namespace
{
// The pane's own window: it only shows pictures. Clicks, keys and the cursor belong to the
// widget underneath, whose events the pane's code already handles.
class CPaneSurface : public QWindow
{
public:
    explicit CPaneSurface(GLPaneWidget* owner) : m_pOwner(owner)
    {
        setSurfaceType(QSurface::OpenGLSurface);
        setFlags(Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    }

protected:
    void exposeEvent(QExposeEvent*) override
    {
        if (isExposed())
            m_pOwner->PaintSurface();
    }

private:
    GLPaneWidget* m_pOwner;
};

// The panes whose paint came while their top-level window repainted its widgets; null when no
// such repaint is under way.
std::vector<QPointer<GLPaneWidget>>* s_pPanesToShow = nullptr;

// A pane's picture may still be on the rasterizer's threads when its paint comes (the stage
// draws before the paint and only shows in it); showing it waits for them. The window's other
// widgets are painted first, by this thread while those threads finish, and the panes shown
// after, in the same repaint.
class CPanesShownLast : public QObject
{
public:
    static CPanesShownLast& Get()
    {
        static auto* filter = new CPanesShownLast;
        return *filter;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::UpdateRequest || s_pPanesToShow != nullptr)
            return false;
        std::vector<QPointer<GLPaneWidget>> panes;
        bool handled = false;
        {
            // Panes are noted during this repaint only, however it ends.
            struct StNoting
            {
                explicit StNoting(std::vector<QPointer<GLPaneWidget>>& noted) { s_pPanesToShow = &noted; }
                ~StNoting() { s_pPanesToShow = nullptr; }
            } noting(panes);
            handled = watched->event(event);
        }
        for (const QPointer<GLPaneWidget>& pane : panes)
            if (pane)
                pane->PaintSurface();
        return handled;
    }
};

QSurfaceFormat SurfaceFormat(QSurfaceFormat format)
{
    // The pane draws into its own targets and copies the result once; drawing into a single
    // buffered window would show every frame half made.
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    return format;
}
} // namespace

GLPaneWidget::GLPaneWidget(GLView* view, QWidget* parent)
    : QWidget(parent), m_pView(view), m_pSurface(new CPaneSurface(this))
{
    // Making the pane's window native must not turn every sibling panel into a native window.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    m_pSurface->setFormat(SurfaceFormat(m_format));
    m_pContainer = QWidget::createWindowContainer(m_pSurface, this);
    // Native from the start. The container places its window in its own native window when it
    // has one at its first showing, else in the top-level window at the pane's offset; but it
    // decides again at every later showing (a restore after minimise, any unmap and map), and
    // a container made native after the first showing then placed its window at (0, 0) of the
    // top-level window: the picture went over the menu bar and the pane stayed black.
    m_pContainer->setAttribute(Qt::WA_NativeWindow);
    m_pContainer->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pContainer->setFocusPolicy(Qt::NoFocus);
}

GLPaneWidget::~GLPaneWidget()
{
    m_pView = nullptr;
    if (m_pContext)
        m_pContext->doneCurrent();
}

void GLPaneWidget::setFormat(const QSurfaceFormat& format)
{
    m_format = format;
    if (!m_pContext && m_pSurface->handle() == nullptr)
        m_pSurface->setFormat(SurfaceFormat(format));
}

QSurfaceFormat GLPaneWidget::format() const
{
    return m_pContext ? m_pContext->format() : m_format;
}

QOpenGLContext* GLPaneWidget::context() const
{
    return m_pContext.get();
}

bool GLPaneWidget::isValid() const
{
    return m_pContext != nullptr && m_pContext->isValid();
}

bool GLPaneWidget::EnsureContext()
{
    if (m_pContext)
        return m_pContext->isValid();
    // Like a QOpenGLWidget, the context comes with the first showing in a real window.
    if (window()->windowHandle() == nullptr)
        return false;
    m_pContainer->winId();
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(SurfaceFormat(m_format));
    context->setShareContext(QOpenGLContext::globalShareContext());
    if (!context->create())
        return false;
    m_pContext = std::move(context);
    makeCurrent();
    if (m_pView != nullptr)
        LvGuardEvent([this] {
            m_pView->ContextCreated();
            m_pView->DoReshapeGL();
        });
    return true;
}

void GLPaneWidget::makeCurrent()
{
    if (!m_pContext || !m_pContext->makeCurrent(m_pSurface))
        return;
    // What a QOpenGLWidget's makeCurrent does too: the pane's own framebuffer is bound.
    m_pContext->functions()->glBindFramebuffer(GL_FRAMEBUFFER, m_pContext->defaultFramebufferObject());
}

void GLPaneWidget::doneCurrent()
{
    if (m_pContext)
        m_pContext->doneCurrent();
}

void GLPaneWidget::Present()
{
    if (!m_pContext || !m_pSurface->isExposed())
        return;
    m_pContext->swapBuffers(m_pSurface);
    emit frameSwapped();
}

void GLPaneWidget::PaintSurface()
{
    if (m_bPainting || m_pView == nullptr || !EnsureContext() || !m_pSurface->isExposed())
        return;
    m_bPainting = true;
    makeCurrent();
    LvGuardEvent([this] { m_pView->PaintForShow(); });
    Present();
    m_bPainting = false;
}

QImage GLPaneWidget::grabFramebuffer()
{
    if (m_pView == nullptr || !EnsureContext())
        return {};
    makeCurrent();
    LvGuardEvent([this] { m_pView->PaintForShow(); });
    const qreal dpr = devicePixelRatioF();
    const int width = static_cast<int>(this->width() * dpr), height = static_cast<int>(this->height() * dpr);
    if (width <= 0 || height <= 0)
        return {};
    QImage image(width, height, QImage::Format_RGBA8888);
    QOpenGLFunctions* gl = m_pContext->functions();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, m_pContext->defaultFramebufferObject());
    glReadBuffer(GL_BACK);
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl->glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    // The window shows what was just read; without this it would keep the older picture.
    Present();
    // GL rows run bottom up; the window shows the picture opaque.
    return image.mirrored(false, true).convertToFormat(QImage::Format_RGBX8888);
}

void GLPaneWidget::paintEvent(QPaintEvent*)
{
    QPaintDevice* target = redirected(nullptr);
    QBackingStore* store = backingStore();
    if (target != nullptr && (store == nullptr || target != store->paintDevice()))
    {
        // grab() and render() draw the widget into a picture of their own, which the native
        // window is no part of.
        const QImage picture = grabFramebuffer();
        QPainter painter(this);
        if (picture.isNull())
            painter.fillRect(rect(), Qt::black);
        else
            painter.drawImage(rect(), picture);
        return;
    }
    if (s_pPanesToShow != nullptr)
    {
        s_pPanesToShow->push_back(this);
        return;
    }
    PaintSurface();
}

void GLPaneWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_pContainer->setGeometry(rect());
    if (m_pView != nullptr && isValid())
    {
        makeCurrent();
        LvGuardEvent([this] { m_pView->DoReshapeGL(); });
    }
}

void GLPaneWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Installed again, it is only moved to the front: one filter per window whatever the panes.
    window()->installEventFilter(&CPanesShownLast::Get());
    EnsureContext();
}
