#include "GLView.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QTimer>

#include <GL/gl.h>

#include "CDialog.h"
#include "LInPlaceEditField.h"
#include "LTooltipAttachment.h"
#include "UEventLoop.h"
#include "UTickClock.h"
#include "GLPaneWidget.h"

namespace
{
struct SKeyword
{
    const char* pszName;
    std::int32_t nAttrib;
    bool bTakesValue;
};

// Compared in this order. Keywords without a meaning here (renderer choice, policies,
// full-screen, stereo) are still parsed so that their values are skipped correctly.
const SKeyword KEYWORDS[] = {
    {"BUFFER_SIZE", AGL_BUFFER_SIZE, true},
    {"LEVEL", AGL_LEVEL, true},
    {"RGBA", AGL_RGBA, false},
    {"DOUBLEBUFFER", AGL_DOUBLEBUFFER, false},
    {"STEREO", AGL_STEREO, false},
    {"AUX_BUFFERS", AGL_AUX_BUFFERS, true},
    {"RED_SIZE", AGL_RED_SIZE, true},
    {"GREEN_SIZE", AGL_GREEN_SIZE, true},
    {"BLUE_SIZE", AGL_BLUE_SIZE, true},
    {"ALPHA_SIZE", AGL_ALPHA_SIZE, true},
    {"DEPTH_SIZE", AGL_DEPTH_SIZE, true},
    {"STENCIL_SIZE", AGL_STENCIL_SIZE, true},
    {"ACCUM_RED_SIZE", AGL_ACCUM_RED_SIZE, true},
    {"ACCUM_BLUE_SIZE", AGL_ACCUM_BLUE_SIZE, true},
    {"ACCUM_GREEN_SIZE", AGL_ACCUM_GREEN_SIZE, true},
    {"ACCUM_ALPHA_SIZE", AGL_ACCUM_ALPHA_SIZE, true},
    {"PIXEL_SIZE", AGL_PIXEL_SIZE, true},
    {"MINIMUM_POLICY", AGL_MINIMUM_POLICY, false},
    {"MAXIMUM_POLICY", AGL_MAXIMUM_POLICY, false},
    {"CLOSEST_POLICY", AGL_CLOSEST_POLICY, false},
    {"OFFSCREEN", AGL_OFFSCREEN, false},
    {"FULLSCREEN", AGL_FULLSCREEN, false},
    {"ALL_RENDERERS", AGL_ALL_RENDERERS, false},
    {"RENDERER_ID", AGL_RENDERER_ID, true},
    {"SINGLE_RENDERER", AGL_SINGLE_RENDERER, false},
    {"NO_RECOVERY", AGL_NO_RECOVERY, false},
    {"ACCELERATED", AGL_ACCELERATED, false},
    {"BACKING_STORE", AGL_BACKING_STORE, false},
    {"ROBUST", AGL_ROBUST, false},
    {"MP_SAFE", AGL_MP_SAFE, false},
};

std::function<void(GLView&)>& FinishCreateHook()
{
    static std::function<void(GLView&)> hook;
    return hook;
}

std::vector<std::string> Tokens(const std::string& text)
{
    std::vector<std::string> tokens;
    std::string token;
    for (char c : text)
    {
        if (c == '=' || c == ',' || c == ' ')
        {
            if (!token.empty())
                tokens.push_back(std::move(token));
            token.clear();
        }
        else
        {
            token += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    if (!token.empty())
        tokens.push_back(std::move(token));
    return tokens;
}

} // namespace

std::vector<std::int32_t> GLView::MakeAttrib(const std::string& keywords, bool bWantStencil)
{
    const std::vector<std::string> tokens = Tokens(keywords.substr(0, kMaxKeywordChars));
    std::vector<std::int32_t> attribs;
    for (std::size_t i = 0; i < tokens.size(); ++i)
    {
        if (tokens[i] == "NONE")
            break;
        const auto* kw = std::find_if(std::begin(KEYWORDS), std::end(KEYWORDS),
                                      [&](const SKeyword& k) { return tokens[i] == k.pszName; });
        if (kw == std::end(KEYWORDS))
            continue;
        if (!kw->bTakesValue)
        {
            attribs.push_back(kw->nAttrib);
        }
        else if (i + 1 < tokens.size())
        {
            attribs.push_back(kw->nAttrib);
            attribs.push_back(static_cast<std::int32_t>(std::atol(tokens[++i].c_str())));
        }
        // A keyword that needs a value but stands last asks for nothing.
    }
    // Accumulation is always asked for, so that high-quality blur is never refused.
    for (std::int32_t a :
         {AGL_ACCUM_RED_SIZE, AGL_ACCUM_GREEN_SIZE, AGL_ACCUM_BLUE_SIZE, AGL_ACCUM_ALPHA_SIZE})
    {
        attribs.push_back(a);
        attribs.push_back(16);
    }
    if (bWantStencil)
    {
        attribs.push_back(AGL_STENCIL_SIZE);
        attribs.push_back(8);
    }
    attribs.push_back(AGL_NONE);
    return attribs;
}

GLView::GLView(const SPaneSpec& spec, LView* super, LCommander* superCommander)
    : LView(spec, super, new GLPaneWidget(this)), LCommander(superCommander),
      m_strAttribs(spec.strText.substr(0, kMaxKeywordChars))
{
    GetGLWidget()->setFocusPolicy(Qt::NoFocus);
    m_pTargets = LvMakeDrawableTargets();
}

GLView::~GLView()
{
    if (GetLastPaneMoused() == this)
        MouseLeave();
    EndTracking();
    if (GLPaneWidget* w = GetGLWidget())
    {
        if (m_pTargets && w->context() != nullptr)
        {
            w->makeCurrent();
            m_pTargets.reset();
            w->doneCurrent();
        }
        w->ForgetView();
    }
    DeleteAllSubPanes();
}

GLPaneWidget* GLView::GetGLWidget() const
{
    return static_cast<GLPaneWidget*>(GetWidget());
}

void GLView::SetFinishCreateHook(std::function<void(GLView&)> hook)
{
    FinishCreateHook() = std::move(hook);
}

void GLView::FinishCreateSelf()
{
    if (FinishCreateHook())
        FinishCreateHook()(*this);
    m_pAttribs = MakeAttrib(m_strAttribs, m_bWantStencil);
    SetupAGL();
    DoReshapeGL();
}

void GLView::ApplyFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    format.setSwapBehavior(QSurfaceFormat::SingleBuffer);
    for (std::size_t i = 0; i < m_pAttribs.size() && m_pAttribs[i] != AGL_NONE; ++i)
    {
        const std::int32_t a = m_pAttribs[i];
        const bool hasValue = std::any_of(std::begin(KEYWORDS), std::end(KEYWORDS),
                                          [a](const SKeyword& k) { return k.nAttrib == a && k.bTakesValue; });
        const int value = hasValue && i + 1 < m_pAttribs.size() ? m_pAttribs[i + 1] : 0;
        switch (a)
        {
        case AGL_DOUBLEBUFFER:
            format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
            break;
        case AGL_RED_SIZE:
            format.setRedBufferSize(value);
            break;
        case AGL_GREEN_SIZE:
            format.setGreenBufferSize(value);
            break;
        case AGL_BLUE_SIZE:
            format.setBlueBufferSize(value);
            break;
        case AGL_ALPHA_SIZE:
            format.setAlphaBufferSize(value);
            break;
        case AGL_DEPTH_SIZE:
            format.setDepthBufferSize(value);
            break;
        case AGL_STENCIL_SIZE:
            format.setStencilBufferSize(std::max(format.stencilBufferSize(), value));
            break;
        default:
            break; // accumulation goes to the draw targets; the rest means nothing here
        }
        if (hasValue)
            ++i;
    }
    GetGLWidget()->setFormat(format);
}

void GLView::SetupAGL()
{
    if (m_bContextReady)
        return;
    GLPaneWidget* w = GetGLWidget();
    // The widget makes its context when it is first shown; until then only the format can
    // be chosen.
    if (!w->isValid())
    {
        if (w->context() == nullptr)
            ApplyFormat();
        return;
    }
    ContextCreated();
}

void GLView::ContextCreated()
{
    GLPaneWidget* w = GetGLWidget();
    if (w->context() == nullptr || !w->context()->isValid())
        throw LException(err_NilPointer, "no OpenGL context");
    m_bContextReady = true;
    m_bProjectionPending = true;
    m_bDrawnPicture = false;
}

void GLView::MakeGLContextCurrent()
{
    if (GetGLWidget()->context() != nullptr)
        GetGLWidget()->makeCurrent();
}

void GLView::DoReshapeGL()
{
    // A new size is a new framebuffer: whatever it held is gone.
    m_bDrawnPicture = false;
    m_bProjectionPending = true;
    AdjustOpenGLWindowSize();
}

void GLView::AdjustOpenGLWindowSize()
{
    const QSize size = GetFrameSize();
    m_nViewWidth = static_cast<std::int32_t>(size.width() / m_fZoom);
    m_nViewHeight = static_cast<std::int32_t>(size.height() / m_fZoom);
    m_nCenterX = m_nViewWidth / 2;
    m_nCenterY = m_nViewHeight / 2;
    m_bProjectionPending = true;
    GLPaneWidget* w = GetGLWidget();
    if (!m_bContextReady)
        return; // set when the context exists
    if (w->context() == nullptr || !w->context()->isValid())
        throw LException(err_NilPointer, "OpenGL context cannot be made current");
    w->makeCurrent();
    ApplyProjection();
}

void GLView::ApplyProjection()
{
    const QSize size = GetFrameSize();
    const qreal dpr = GetGLWidget()->devicePixelRatioF();
    glViewport(0, 0, static_cast<GLsizei>(size.width() * dpr), static_cast<GLsizei>(size.height() * dpr));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Top-down: y grows downward, one unit is one stage pixel at zoom 1.
    glOrtho(m_fOffsetX, m_fOffsetX + m_nViewWidth, m_fOffsetY + m_nViewHeight, m_fOffsetY, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (m_pTargets)
        m_pTargets->Attach(GetGLWidget()->defaultFramebufferObject(), static_cast<int>(size.width() * dpr),
                           static_cast<int>(size.height() * dpr));
    m_bProjectionPending = false;
}

void GLView::PaintGL()
{
    DrawPicture();
    if (m_pTargets)
        m_pTargets->Show();
}

void GLView::DrawPicture()
{
    if (!m_bContextReady)
        ContextCreated();
    // The matrices live in the pane's own context from one paint to the next; they are set
    // again only after something changed them (size, zoom, a new context).
    if (m_bProjectionPending)
        AdjustOpenGLWindowSize();
    if (m_pTargets)
        m_pTargets->Begin();
    DrawGL();
}

void GLView::Rebuild()
{
    // The widget keeps one context for its life; rebuilding re-chooses nothing but redoes
    // everything that depends on the pane's size and place.
    m_bContextReady = false;
    m_bDrawnPicture = false;
    SetupAGL();
    DoReshapeGL();
}

void GLView::ResizeFrameBy(int dw, int dh, bool bRefresh)
{
    LView::ResizeFrameBy(dw, dh, bRefresh);
    Rebuild();
}

void GLView::MoveBy(int dh, int dv, bool bRefresh)
{
    LView::MoveBy(dh, dv, bRefresh);
    Rebuild();
}

void GLView::DrawNow()
{
    GLPaneWidget* w = GetGLWidget();
    if (!w->isValid())
    {
        w->repaint();
        return;
    }
    // Drawn here and now, whatever the window system's paint scheduling does.
    if (m_bKeepDrawnPicture)
    {
        // Shown at once, with no trip through the event loop; a paint of the same state only
        // shows it again.
        w->makeCurrent();
        PaintGL();
        w->Present();
        m_bDrawnPicture = true;
        return;
    }
    if (IsDrawingHeld())
    {
        // What would be drawn now is not the pane's state yet; a paint after the hold draws it.
        m_bDrawnPicture = false;
        w->update();
        return;
    }
    w->makeCurrent();
    if (m_bPaintShowsDrawNow && m_pTargets)
    {
        // The targets keep the picture: the widget's paint only shows it, so a scene as large
        // as the stage's is drawn once and not again in the paint.
        DrawPicture();
        m_pTargets->Finish();
        m_bDrawnPicture = true;
    }
    else
    {
        // The widget's paint draws again and shows that.
        PaintGL();
        m_bDrawnPicture = false;
    }
    w->update();
}

void GLView::PaintForShow()
{
    // The window's buffer is lost at every swap; the targets keep the picture.
    if (TakeDrawnPicture() && m_pTargets)
        m_pTargets->Show();
    else
        PaintGL();
}

bool GLView::TakeDrawnPicture()
{
    const bool drawn = m_bDrawnPicture;
    m_bDrawnPicture = false;
    return drawn;
}

QImage GLView::ReadPixels()
{
    QImage shown = GetGLWidget()->grabFramebuffer();
    QImage picture = ReadPicture();
    return picture.isNull() ? shown : picture;
}

QImage GLView::ReadPicture()
{
    GLPaneWidget* w = GetGLWidget();
    if (!m_pTargets || w->context() == nullptr || !w->context()->isValid())
        return {};
    const QSize size = GetFrameSize();
    const qreal dpr = w->devicePixelRatioF();
    const int width = static_cast<int>(size.width() * dpr), height = static_cast<int>(size.height() * dpr);
    if (width <= 0 || height <= 0)
        return {};
    QImage image(width, height, QImage::Format_RGBA8888);
    w->makeCurrent();
    const bool read = m_pTargets->ReadPicture(width, height, image.bits());
    if (!read)
        return {};
    // GL rows run bottom up; the picture is shown opaque whatever alpha it was drawn with.
    image = image.mirrored(false, true).convertToFormat(QImage::Format_RGBX8888);
    return image;
}

void GLView::SetDrawTargets(std::unique_ptr<GLPaneTargets> targets)
{
    m_bDrawnPicture = false;
    m_pTargets = std::move(targets);
    m_bProjectionPending = true;
}

void GLView::Accum(unsigned int op, float value)
{
    if (m_pTargets)
        m_pTargets->Accum(op, value);
}

int GLView::GetAccumBits() const
{
    return m_pTargets ? m_pTargets->AccumBits() : 0;
}

bool GLView::ObeyCommand(CommandT command, void* ioParam)
{
    return LCommander::ObeyCommand(command, ioParam);
}

void GLView::FindCommandStatus(CommandT command, SCommandStatus& status)
{
    LCommander::FindCommandStatus(command, status);
}

void GLView::MouseEnter(QPoint, const EventRecord&)
{
    // A name typed in place ends as Return would end it when the pointer comes onto the
    // stage, which then has the keyboard: the next key (A for the select tool) is the stage's,
    // not a letter that replaces the name. A modal dialog keeps the keyboard.
    if (LInPlaceEditField* field = LInPlaceEditField::Editing();
        field != nullptr && gFocusLocked && QApplication::activeModalWidget() == nullptr)
        field->StopEditing(true);
    if (!gFocusLocked)
        SwitchTarget(this);
}

void GLView::ShowSelf()
{
    SwitchTarget(this);
}
void GLView::ActivateSelf()
{
    Refresh();
}
void GLView::BeTarget()
{
    GetGLWidget()->setFocus(Qt::OtherFocusReason);
}

void GLView::ClickSelf(const SMouseDownEvent& event)
{
    // The first click into a pane that does not have the keyboard only gives it the keyboard.
    if (!IsTarget())
    {
        SwitchTarget(this);
        return;
    }
    const std::uint32_t time = static_cast<std::uint32_t>(event.macEvent.when * 1000.0 / kTicksPerSecond);
    const auto dblTime = static_cast<std::uint32_t>(QApplication::doubleClickInterval());
    m_bDoubleClick = m_bHadClick && time - m_nLastClickTime <= dblTime;
    m_nLastClickTime = time;
    m_bHadClick = true;

    m_bTracking = true;
    m_ptLast = m_ptPointer = event.whereLocal;
    MouseDown(event.whereLocal);
    if (m_bDragAlways && m_bTracking)
    {
        if (!m_pDragTimer)
        {
            m_pDragTimer = std::make_unique<QTimer>();
            QObject::connect(m_pDragTimer.get(), &QTimer::timeout, [this] {
                if (m_bTracking)
                    LvGuardEvent([this] {
                        m_ptLast = m_ptPointer;
                        MouseDrag(m_ptPointer);
                    });
            });
        }
        m_pDragTimer->start(static_cast<int>(1000.0 / kTicksPerSecond));
    }
}

void GLView::TrackPointer(QPoint pt)
{
    m_ptPointer = pt;
    if (pt != m_ptLast)
    {
        m_ptLast = pt;
        MouseDrag(pt);
    }
}

void GLView::EndTracking()
{
    m_bTracking = false;
    if (m_pDragTimer)
        m_pDragTimer->stop();
}

void GLView::PointerArrived(QPoint localPt)
{
    m_bPointerIn = true;
    EventRecord event = LPeriodical::MakeNullEvent();
    event.where = GetWidget()->mapToGlobal(localPt);
    // The trackers' record may still name this pane from before the pointer went away and came
    // back between two of their looks: it arrived all the same.
    if (GetLastPaneMoused() != this)
        LvPointerArrived(this, LocalToPortPoint(localPt), event);
    else
        MouseEnter(LocalToPortPoint(localPt), event);
}

bool GLView::HandleWidgetEvent(QEvent* event)
{
    switch (event->type())
    {
    case QEvent::Enter:
        // The trackers look at the pointer only at idle time, and not while a button is held;
        // the pane's own enter event is sooner, as when the pointer jumps onto it.
        if (QApplication::mouseButtons() == Qt::NoButton)
            PointerArrived(static_cast<QEnterEvent*>(event)->position().toPoint());
        else
            m_bPointerIn = true;
        return false;
    case QEvent::Leave:
        m_bPointerIn = false;
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // The second press of a pair comes as a double-click event; the view times the pair
        // itself, so both presses are clicks to it.
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton)
            return false;
        // A press is the pointer's arrival too when nothing saw it come: it jumped here and
        // was pressed before the trackers looked, or came with no move at all. Only a pane
        // that the arrival did not make the keyboard target (a window held the keyboard)
        // takes this click as the one that makes it the target.
        if (!m_bPointerIn || GetLastPaneMoused() != this)
            PointerArrived(me->position().toPoint());
        if (event->type() == QEvent::MouseButtonDblClick)
        {
            QMouseEvent press(QEvent::MouseButtonPress, me->position(), me->scenePosition(),
                              me->globalPosition(), me->button(), me->buttons(), me->modifiers(),
                              me->pointingDevice());
            press.setTimestamp(me->timestamp());
            LView::HandleWidgetEvent(&press);
        }
        else
        {
            LView::HandleWidgetEvent(event);
        }
        return true;
    }
    case QEvent::MouseMove:
        if (m_bTracking)
            TrackPointer(static_cast<QMouseEvent*>(event)->position().toPoint());
        return m_bTracking;
    case QEvent::MouseButtonRelease:
        if (!m_bTracking || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        EndTracking();
        // The last point handed to MouseDown or MouseDrag, not a fresh reading.
        MouseUp(m_ptLast);
        return true;
    default:
        return LView::HandleWidgetEvent(event);
    }
}
