#include "CStageView.h"

#include "CBlocker.h"
#include "CDeflector.h"
#include "CEmitter.h"
#include "CForce.h"
#include "CGlowmoteDoc.h"
#include "CKey.h"
#include "CLayer.h"
#include "CLayerSimulator.h"
#include "CResimulationBusy.h"
#include "CStageMouse.h"
#include "LvAppLinks.h"
#include "LvGL.h"
#include "LvGlobalRef.h"
#include "LvHandleDrawing.h"
#include "LvPixelDrawing.h"
#include "LvProjectThumbnail.h"
#include "LvRandom.h"
#include "LvSettings.h"
#include "LvTextureNames.h"
#include "UModifiers.h"
#include "UThemes.h"
#include "UTickClock.h"
#include "GLPaneWidget.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Puts the stage's own sequence of the engine's generators in place for a scope and keeps
// where it got to; nested scopes share the outermost one's.
class StStageRandom
{
public:
    explicit StStageRandom(CStageView& view) : m_view(view)
    {
        if (m_view.m_nSimRandomDepth++ == 0)
        {
            m_outside = Lv_SaveRandom();
            Lv_RestoreRandom(m_view.m_simRandom);
        }
    }
    ~StStageRandom()
    {
        if (--m_view.m_nSimRandomDepth == 0)
        {
            m_view.m_simRandom = Lv_SaveRandom();
            Lv_RestoreRandom(m_outside);
        }
    }
    StStageRandom(const StStageRandom&) = delete;
    StStageRandom& operator=(const StStageRandom&) = delete;

private:
    CStageView& m_view;
    SLvRandomSnapshot m_outside;
};

namespace
{

constexpr ResIDT kCursorIDs[CStageView::kCursorCount] = {130, 131, 132, 409, 408, 133, 137, 138, 139};

// The angle glyph: a ring with two curved arrows.
constexpr int kVertAngleSmall[32][2] = {
    {-2, -1}, {-2, 0}, {-2, 1}, {-1, 2}, {0, 2},  {1, 2},  {2, 1},  {2, 0},   {2, -1}, {1, -2}, {0, -2},
    {-1, -2}, {-4, 1}, {-4, 2}, {-4, 3}, {-3, 4}, {-2, 5}, {-1, 5}, {0, 5},   {1, 5},  {0, 4},  {0, 6},
    {4, -1},  {4, -2}, {4, -3}, {3, -4}, {2, -5}, {1, -5}, {0, -5}, {-1, -5}, {0, -4}, {0, -6}};
// The offset marker: a square with four arrows.
constexpr int kVertOffsetSmall[44][2] = {
    {-3, -2}, {-3, -1}, {-3, 0}, {-3, 1},  {-3, 2}, {3, -2}, {3, -1}, {3, 0},  {3, 1},  {3, 2},  {-2, -3},
    {-1, -3}, {0, -3},  {1, -3}, {2, -3},  {-2, 3}, {-1, 3}, {0, 3},  {1, 3},  {2, 3},  {-4, 0}, {-5, 0},
    {-6, 0},  {-7, 0},  {-6, 1}, {-6, -1}, {4, 0},  {5, 0},  {6, 0},  {7, 0},  {6, 1},  {6, -1}, {0, 4},
    {0, 5},   {0, 6},   {0, 7},  {1, 6},   {-1, 6}, {0, -4}, {0, -5}, {0, -6}, {0, -7}, {1, -6}, {-1, -6}};

void Colour255(int r, int g, int b, float a = 1.0f)
{
    glColor4f(r / 255.0f, g / 255.0f, b / 255.0f, a);
}

void Quad(int x1, int y1, int x2, int y2)
{
    glBegin(GL_QUADS);
    glVertex2i(x1, y1);
    glVertex2i(x2, y1);
    glVertex2i(x2, y2);
    glVertex2i(x1, y2);
    glEnd();
}

void Outline(int x1, int y1, int x2, int y2)
{
    glBegin(GL_LINE_LOOP);
    glVertex2i(x1, y1);
    glVertex2i(x2, y1);
    glVertex2i(x2, y2);
    glVertex2i(x1, y2);
    glEnd();
}

template <size_t N>
void DrawGlyph(const int (&points)[N][2], float x, float y)
{
    glBegin(GL_POINTS);
    for (const auto& p : points)
        glVertex2f(x + static_cast<float>(p[0]), y + static_cast<float>(p[1]));
    glEnd();
}

} // namespace

SStageGeometry SStageGeometry::Compute(int viewWidth, int viewHeight, int stageWidth, int stageHeight,
                                       float zoom, float scrollX, float scrollY, float devicePixelRatio)
{
    SStageGeometry g;
    g.nCenterX = viewWidth / 2;
    g.nCenterY = viewHeight / 2;
    // Below 100 % a pixel spans n units (2 at 50 %): a stage edge between two of them would
    // split each pixel across two stage pixels of different squares, and which half a pixel
    // shows would depend on the pane's parity (the first footage row on one, the third on
    // another). The centre moves by less than a pixel so that both edges lie on whole pixels.
    const float scale = zoom * devicePixelRatio;
    if (scale > 0.0f && scale < 1.0f)
    {
        const int n = static_cast<int>(std::lround(1.0f / scale));
        if (n > 1 && std::fabs(1.0f / scale - static_cast<float>(n)) < 1e-4f)
        {
            const auto mod = [n](long v) { return static_cast<int>(((v % n) + n) % n); };
            g.nCenterX -= mod(long(g.nCenterX) - stageWidth / 2 - std::lround(scrollX));
            const long bottomEdge = long(g.nCenterY) - stageHeight / 2 + stageHeight;
            g.nCenterY += mod(long(viewHeight) - bottomEdge + std::lround(scrollY));
        }
    }
    g.nHalfStageWidth = stageWidth / 2;
    g.nHalfStageHeight = stageHeight / 2;
    g.nStageLeft = g.nCenterX - stageWidth / 2;
    g.nStageRight = g.nStageLeft + stageWidth;
    // Where a stage-sized picture (footage, an output's frame) lies: its rows on the grid
    // that clicks and keys use, as its columns are.
    g.nStageBottom = Lv_PictureBottom(g.nCenterY, stageHeight);
    g.nStageTop = g.nStageBottom - stageHeight;
    const float z = zoom * devicePixelRatio;
    g.nScissorX = static_cast<int>((static_cast<float>(g.nStageLeft) - scrollX) * z);
    // Window rows count from the bottom: the view's bottom edge is row 0 whatever the
    // parity of its height.
    g.nScissorY = static_cast<int>((static_cast<float>(viewHeight - g.nStageBottom) + scrollY) * z);
    g.nScissorWidth = static_cast<int>(static_cast<float>(stageWidth) * z);
    g.nScissorHeight = static_cast<int>(static_cast<float>(stageHeight) * z);
    return g;
}

CStageView::CStageView(const SPaneSpec& spec, LView* super, LCommander* superCommander)
    : GLView(spec, super, superCommander)
{
    m_bWantStencil = true;
    // Every change of the stage's picture asks for a redraw; a drawing with many handles
    // costs as much as reading a large project, so a paint must not repeat it.
    m_bPaintShowsDrawNow = true;
    m_model.m_pView = this;
    for (int i = 0; i < kCursorCount; ++i)
        m_hCursor[static_cast<size_t>(i)] = LvGetCursorResource(kCursorIDs[i]);
    if (Lv_GlobalExists() && m_appLinks.m_pDoc != nullptr)
        m_appLinks.m_pDoc->SetModel(&m_model);
}

CStageView::~CStageView()
{
    StopAnimating();
    if (Lv_GlobalExists() && m_appLinks.m_pDoc != nullptr && m_appLinks.m_pDoc->GetModel() == &m_model)
        m_appLinks.m_pDoc->SetModel(nullptr);
}

void CStageView::FinishCreateSelf()
{
    GLView::FinishCreateSelf();
    auto menu = std::make_unique<CCMAttachment>();
    menu->m_bUseStageMenu = true;
    menu->m_pStageView = this;
    menu->SetMenuID(kStageMenuID);
    m_pContextMenu = menu.get();
    AddAttachment(menu.release());
    // The accumulation is the OpenGL layer's emulation, always 16 bits; a pane without it
    // would draw high-quality blur black, so weak accumulation is never reported.
    m_bWeakAccum = GetAccumBits() < kLvAccumBits ? 1 : 0;
    // An emitter dragged from the library panel is placed where it is dropped.
    GetWidget()->setAcceptDrops(true);
}

void CStageView::Rebuild()
{
    GLView::Rebuild();
    m_composer.ForgetMask();
    if (Lv_GlobalExists() && m_bContextReady)
    {
        MakeGLContextCurrent();
        if (m_appTextures.m_nMaxTextureSize == -1)
        {
            GLint size = 0;
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
            m_appTextures.m_nMaxTextureSize = size;
        }
        m_appTextures.BuildLocalTextures();
    }
}

void CStageView::AdjustOpenGLWindowSize()
{
    m_fZoom = m_fStageZoom;
    m_fOffsetX = m_fScrollX;
    m_fOffsetY = m_fScrollY;
    GLView::AdjustOpenGLWindowSize();
    RecalcStageSizes();
}

SStageGeometry CStageView::Geometry() const
{
    const float dpr = static_cast<float>(GetGLWidget()->devicePixelRatioF());
    return SStageGeometry::Compute(m_nViewWidth, m_nViewHeight, m_model.m_nStageWidth, m_model.m_nStageHeight,
                                   m_fStageZoom, m_fScrollX, m_fScrollY, dpr);
}

void CStageView::RecalcStageSizes()
{
    const SStageGeometry g = Geometry();
    ApplyGeometry(g);
    m_composer.ForgetMask();
    if (!m_bContextReady)
        return;
    MakeGLContextCurrent();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScissor(g.nScissorX, g.nScissorY, g.nScissorWidth, g.nScissorHeight);
}

void CStageView::ApplyGeometry(const SStageGeometry& g)
{
    m_nCenterX = g.nCenterX;
    m_nCenterY = g.nCenterY;
    m_nHalfStageWidth = g.nHalfStageWidth;
    m_nHalfStageHeight = g.nHalfStageHeight;
    m_nStageLeft = g.nStageLeft;
    m_nStageTop = g.nStageTop;
    m_nStageRight = g.nStageRight;
    m_nStageBottom = g.nStageBottom;
}

QPoint CStageView::PaneToLayer(QPoint pane) const
{
    return CStageMouse::PaneToStage(pane, m_fStageZoom, static_cast<float>(m_nCenterX),
                                    static_cast<float>(m_nCenterY), m_fScrollX, m_fScrollY);
}

QPointF CStageView::LayerToPane(QPointF layer) const
{
    return QPointF((layer.x() + m_nCenterX - m_fScrollX) * m_fStageZoom,
                   (layer.y() + m_nCenterY - m_fScrollY) * m_fStageZoom);
}

void CStageView::StartZoom()
{
    // A running output reads the stage at the size and place it was set up with.
    if (m_bOutputting)
        return;
    if (!m_bZoomDrag)
    {
        m_bZoomDrag = 1;
        m_bScrollDrag = 0;
        m_fZoomAtDrag = m_fStageZoom;
    }
    else
        m_bZoomDrag = 0;
}

void CStageView::StartScroll()
{
    if (m_bOutputting)
        return;
    if (!m_bScrollDrag)
    {
        m_bScrollDrag = 1;
        m_bZoomDrag = 0;
        m_fScrollXAtDrag = m_fScrollX;
        m_fScrollYAtDrag = m_fScrollY;
    }
    else
        m_bScrollDrag = 0;
}

void CStageView::SetWheelZoom(float zoom)
{
    if (m_bOutputting)
        return;
    m_fStageZoom = zoom;
    AdjustOpenGLWindowSize();
    RedrawOverlays();
    ZoomChanged();
}

ResIDT CStageView::DecideWhichMenu(QPoint localPt)
{
    return DecideMouseMenu(localPt);
}

void CStageView::SpendTime(const EventRecord&)
{
    // A timer run by the events the busy indicator handles.
    if (m_bInDraw)
        return;
    if (m_appSettings.m_bPlaying && WillResimulate() &&
        PassesTickGate(UTickClock::Now(), m_fLastDrawTick, m_appSettings.m_nFps))
        ResimulateBeforeDraw();
    DrawNow();
}

void CStageView::RedrawWindow()
{
    m_bResimulate = 1;
    ResimulateBeforeDraw();
    DrawNow();
}

void CStageView::Invalidate()
{
    RedrawWindow();
}

void CStageView::RedrawOverlays()
{
    DrawNow();
}

void CStageView::ResimulationChanged()
{
    m_bResimulate = 1;
    m_nSimulatedFrame = -1;
    ResimulateBeforeDraw();
    DrawNow();
}

bool CStageView::PassesTickGate(double now, double lastTick, int fps)
{
    const int ticks = 60 / std::max(1, fps);
    return now - lastTick >= ticks - 0.5;
}

// ---------------------------------------------------------------------------------------
// The frame composer's scene.

int CStageView::GetLayerCount()
{
    return m_model.m_layers.GetSize();
}

CLayer* CStageView::GetLayer(int index)
{
    return static_cast<CLayer*>(m_model.m_layers[index]);
}

bool CStageView::IsLayerVisible(CLayer& layer)
{
    return layer.m_bShowObjects != 0 && (m_appSettings.m_bPlaying || m_bShowParticles);
}

void CStageView::ResimulateLayer(CLayer& layer, int frame)
{
    const auto done = std::find(m_arrResimulated.begin(), m_arrResimulated.end(), &layer);
    if (done != m_arrResimulated.end() && frame == m_nResimulatedFrame)
    {
        m_arrResimulated.erase(done);
        return;
    }
    SimulateLayer(layer, frame);
}

int CStageView::SimulateLayer(CLayer& layer, int frame)
{
    std::vector<CEmitter*> emitters;
    for (int i = 0; i < layer.m_arrEmitters.GetSize(); ++i)
        if (auto* e = static_cast<CEmitter*>(layer.m_arrEmitters[i]))
            emitters.push_back(e);
    CLayerSimulator::SceneHooks hooks;
    hooks.fnLayerToFrame = [&layer](int f) {
        layer.GotoFrameOffset(f);
        layer.GotoFrameAngle(f);
    };
    hooks.fnObjectsToFrame = [&layer](int f) {
        for (int i = 0; i < layer.m_arrDeflectors.GetSize(); ++i)
            static_cast<CDeflector*>(layer.m_arrDeflectors[i])->GotoFrame(f);
        for (int i = 0; i < layer.m_arrForces.GetSize(); ++i)
            static_cast<CForce*>(layer.m_arrForces[i])->GotoFrame(f);
        // Blockers stop particles too: left where the last frame shown put them, a jump
        // would depend on the frame it came from.
        layer.MoveBlockers(f);
    };
    hooks.fnContinue = m_fnResimContinue;
    StStageRandom random(*this);
    return CLayerSimulator(std::move(emitters), std::move(hooks))
        .SimulateTo(frame,
                    CLayerSimulator::ResimulationStep(m_appSettings.m_nResimQuality, m_bOutputting != 0));
}

bool CStageView::WillResimulate() const
{
    const int frame = m_appSettings.m_nCurrentFrame;
    if (m_appSettings.m_bPlaying)
        return m_bResimulate != 0;
    if (!m_bResimulate && m_bStepAllowed && m_nSimulatedFrame == frame - 1)
        return false;
    return m_bResimulate || m_nSimulatedFrame != frame;
}

bool CStageView::ContinueLongWork(int layer, int frame)
{
    // Other panes may draw while the indicator handles events, and drawing takes numbers of
    // the engine's generators: the simulation's sequence is kept out of their reach.
    const SLvRandomSnapshot random = Lv_SaveRandom();
    CResimulationBusy& busy = GetBusy();
    const bool go = busy.Continue(layer, frame);
    if (busy.HandledEvents())
    {
        Lv_RestoreRandom(random);
        MakeGLContextCurrent();
    }
    return go;
}

CResimulationBusy& CStageView::GetBusy()
{
    if (!m_pBusy)
        m_pBusy = std::make_unique<CResimulationBusy>(GetGLWidget());
    return *m_pBusy;
}

namespace
{
// Keeps a flag set for a scope, whatever leaves it.
struct StFlag
{
    explicit StFlag(unsigned char& flag) : m_flag(flag) { m_flag = 1; }
    ~StFlag() { m_flag = 0; }
    StFlag(const StFlag&) = delete;
    StFlag& operator=(const StFlag&) = delete;
    unsigned char& m_flag;
};
} // namespace

void CStageView::ResimulateBeforeDraw()
{
    m_arrResimulated.clear();
    m_nResimulatedFrame = -1;
    // Inside a paint no events may run; that draw re-simulates by itself.
    if (m_bInDraw || m_bPainting || !Lv_GlobalExists() || m_model.m_bLoading || !WillResimulate())
        return;
    // An output's first frame is stepped on from the frames before it, replayed here (where
    // the busy indicator may show) rather than in its draw.
    if (ReplaysLikeRender() || m_bOutputting)
    {
        ReplayBeforeDraw();
        return;
    }
    const int target = m_appSettings.m_nCurrentFrame;
    std::vector<CLayer*> layers;
    for (int i = 0; i < GetLayerCount(); ++i)
        if (CLayer* layer = GetLayer(i); layer != nullptr && IsLayerVisible(*layer))
            layers.push_back(layer);
    if (layers.empty())
        return;
    MakeGLContextCurrent();
    CResimulationBusy& busy = GetBusy();
    busy.Begin(target, static_cast<int>(layers.size()));
    int reached = target;
    size_t stoppedLayer = layers.size();
    {
        // Timers and exposes during the indicator's events draw nothing of a half-simulated scene.
        StFlag inDraw(m_bInDraw);
        for (size_t i = 0; i < layers.size() && reached == target; ++i)
        {
            m_fnResimContinue = [this, i](int frame) { return ContinueLongWork(static_cast<int>(i), frame); };
            reached = SimulateLayer(*layers[i], target);
            if (reached < target)
                stoppedLayer = i;
        }
        m_fnResimContinue = nullptr;
        if (reached < target)
        {
            // Every layer to the frame reached: the ones before went all the way, the ones
            // after had not begun.
            for (size_t i = 0; i < layers.size(); ++i)
                if (i != stoppedLayer)
                    SimulateLayer(*layers[i], reached);
        }
    }
    MakeGLContextCurrent();
    m_arrResimulated = std::move(layers);
    m_nResimulatedFrame = reached;
    m_appSettings.m_nCurrentFrame = reached;
    FinishLongWork(busy, reached < target, reached, target);
}

void CStageView::StepLayer(CLayer& layer, int frame, int noHalfStep)
{
    // A redraw while editing shows the live particles; only playing, writing and a forward
    // scrub move them. A scrub leaves a hidden layer where it is, as a jump does.
    if (m_appSettings.m_bPlaying || m_bOutputting || (m_bStepAllowed && IsLayerVisible(layer)))
    {
        StStageRandom random(*this);
        IFrameScene::StepLayer(layer, frame, noHalfStep);
    }
}

bool CStageView::ReplaysLikeRender() const
{
    // An output steps its own frames from its first one.
    return !m_bOutputting && CLayerSimulator::ResimulationStep(m_appSettings.m_nResimQuality, false) == 1;
}

bool CStageView::AnyLayerVisible()
{
    for (int i = 0; i < GetLayerCount(); ++i)
        if (CLayer* layer = GetLayer(i); layer != nullptr && IsLayerVisible(*layer))
            return true;
    return false;
}

void CStageView::StartFromFrameZero()
{
    m_arrResimulated.clear();
    m_nResimulatedFrame = -1;
    // Frame 0's pre-runs and first step meet the layers, forces, deflectors and blockers
    // before the re-simulation moves them: they start as a project read from its file has
    // them (at frame 0, a deflector coming from the stage's origin), not where the last frame
    // left them. The layer goes first: a blocker is placed and turned with its layer.
    for (int l = 0; l < GetLayerCount(); ++l)
    {
        CLayer* layer = GetLayer(l);
        if (layer == nullptr)
            continue;
        layer->GotoFrameOffset(0);
        layer->GotoFrameAngle(0);
        for (int i = 0; i < layer->m_arrForces.GetSize(); ++i)
            static_cast<CForce*>(layer->m_arrForces[i])->GotoFrame(0);
        for (int i = 0; i < layer->m_arrDeflectors.GetSize(); ++i)
        {
            auto* deflector = static_cast<CDeflector*>(layer->m_arrDeflectors[i]);
            deflector->m_fX = deflector->m_fY = 0;
            deflector->GotoFrame(0);
        }
        layer->MoveBlockers(0);
    }
    m_composer.RequestResimulation();
}

int CStageView::ReplayTo(int last, bool allowStop)
{
    // Fields only ever apply to an output.
    const int savedFields = m_appSettings.m_nFields;
    m_appSettings.m_nFields = 0;
    const bool stepAllowed = m_bStepAllowed;
    m_bStepAllowed = true;
    const SFrameSettings settings = MakeSettings(m_appSettings.m_bPlaying != 0);
    StartFromFrameZero();
    m_composer.StepFrame(settings, 0);
    int reached = 0;
    for (int f = 1; f <= last; ++f)
    {
        if (allowStop && !ContinueLongWork(0, f - 1))
            break;
        m_composer.StepFrame(settings, f);
        reached = f;
    }
    m_bStepAllowed = stepAllowed;
    m_appSettings.m_nFields = savedFields;
    m_nSimulatedFrame = reached;
    return reached;
}

void CStageView::ReplayBeforeDraw()
{
    const int target = m_appSettings.m_nCurrentFrame;
    const bool playing = m_appSettings.m_bPlaying != 0;
    // Playback draws a frame by stepping to it, so its replay stops one frame short; at
    // frame 0 the draw itself re-simulates, as a render's first frame does.
    const int last = playing ? target - 1 : target;
    if (last < 0 || !AnyLayerVisible())
        return;
    MakeGLContextCurrent();
    CResimulationBusy& busy = GetBusy();
    busy.Begin(target, 1);
    int reached = last;
    {
        // Timers and exposes during the indicator's events draw nothing of a half-simulated scene.
        StFlag inDraw(m_bInDraw);
        reached = ReplayTo(last, true);
    }
    MakeGLContextCurrent();
    m_bResimulate = 0;
    const int shown = playing ? reached + 1 : reached;
    m_appSettings.m_nCurrentFrame = shown;
    FinishLongWork(busy, reached < last, shown, target);
}

void CStageView::FinishLongWork(CResimulationBusy& busy, bool stopped, int shown, int target)
{
    if (stopped)
    {
        m_nStoppedAtFrame = shown;
        busy.ShowStopped(shown, target);
        if (m_fnShowFrame)
            m_fnShowFrame(shown);
    }
    else
    {
        m_nStoppedAtFrame = -1;
        busy.End();
    }
}

void CStageView::DrawFrameLikeRender(const SFrameSettings& settings, int frame, bool playing)
{
    if (!playing && !AnyLayerVisible())
    {
        // Nothing simulated is shown: the particles stay as they are until they are.
        m_composer.DrawPicture(settings, LvPass::kColor, frame, false);
        m_bResimulate = 0;
        m_nSimulatedFrame = -1;
        return;
    }
    const bool stepsOn = m_nSimulatedFrame == frame - 1 && (playing || m_bStepAllowed);
    bool step = stepsOn;
    if (m_bResimulate || (m_nSimulatedFrame != frame && !stepsOn))
    {
        // No events may run inside a paint: this replay goes without the busy indicator.
        if (frame > 0)
            ReplayTo(frame - 1, false);
        else
            StartFromFrameZero();
        step = true;
    }
    const bool stepAllowed = m_bStepAllowed;
    m_bStepAllowed = m_bStepAllowed || step;
    m_composer.DrawPicture(settings, LvPass::kColor, frame, step);
    m_bStepAllowed = stepAllowed;
    m_bResimulate = 0;
    m_nSimulatedFrame = frame;
}

QPoint CStageView::PictureLimits() const
{
    // An output's frame is cut where LvRender's is: what reaches past its left edge or below
    // its last row is not drawn, even where the pane would show it.
    if (m_bOutputting)
        return QPoint(m_nCenterX - m_model.m_nStageWidth / 2 - 1,
                      Lv_PictureBottom(m_nCenterY, m_model.m_nStageHeight) + 1);
    return QPoint(static_cast<int>(m_fScrollX), static_cast<int>(m_fScrollY) + m_nViewHeight);
}

void CStageView::ShowFootage(CLayer& layer, int subFrame)
{
    const QPoint limits = PictureLimits();
    layer.ShowBgImage(subFrame, m_nCenterX, m_nCenterY, m_fStageZoom, limits.x(), limits.y());
}

void CStageView::DrawMask(CLayer& layer, const SFrameSettings&)
{
    const QPoint limits = PictureLimits();
    layer.DrawStencil(m_nCenterX, m_nCenterY, m_fStageZoom, limits.x(), limits.y());
}

void CStageView::MoveBlockers(CLayer& layer, int frame)
{
    layer.MoveBlockers(frame);
}

void CStageView::DrawBlockers(CLayer& layer, int mode)
{
    const QPoint limits = PictureLimits();
    layer.DrawBlockers(m_nCenterX, m_nCenterY, m_fStageZoom, limits.x(), limits.y(), mode);
}

void CStageView::LayerDrawn(CLayer& layer, int index)
{
    if (m_bRecording && index == m_model.m_nCurLayer && m_model.m_nCurEmitter >= 0 &&
        m_model.m_nCurEmitter < layer.m_arrEmitters.GetSize())
    {
        // Recording keys the selected emitter where the mouse holds it, frame by frame.
        static_cast<CEmitter*>(layer.m_arrEmitters[m_model.m_nCurEmitter])
            ->AddKey(m_appSettings.m_nCurrentFrame, static_cast<float>(m_nRecordX),
                     static_cast<float>(m_nRecordY));
    }
    // Handles shown on top of every layer are drawn once, there: a second set under them
    // would be hidden and costs as much as the first with many emitters.
    const bool onTop = !m_fnHandlesOnTop || m_fnHandlesOnTop();
    if (!m_appSettings.m_bPlaying && m_bShowObjects && !m_bShowOffsetPath && !m_bShowAnglePath && !onTop)
        DrawHandles(layer, index);
}

// ---------------------------------------------------------------------------------------
// Drawing.

SFrameSettings CStageView::MakeSettings(bool bPlaying) const
{
    SFrameSettings s;
    s.nCenterX = m_nCenterX;
    s.nCenterY = m_nCenterY;
    s.nHalfWidth = m_nHalfStageWidth;
    s.nHalfHeight = m_nHalfStageHeight;
    s.nBgRed = m_appSettings.m_nBgRed;
    s.nBgGreen = m_appSettings.m_nBgGreen;
    s.nBgBlue = m_appSettings.m_nBgBlue;
    // Editing shows blur only with the preview switch as well.
    const bool blur = m_model.m_bBlur && (bPlaying || m_model.m_bBlurPreview);
    s.eBlur = !blur ? LvBlur::kOff : (m_model.m_bHQBlur ? LvBlur::kHighQuality : LvBlur::kSimple);
    s.nBlurFrames = std::max(1, m_model.m_nBlurFrames);
    s.fBlurLength = m_appSettings.m_fBlurLength;
    s.fAlphaThreshold = m_appSettings.m_fAlphaThreshold;
    s.bNoErase = bPlaying && m_model.m_bTrails;
    s.bAlphaView = m_bAlphaView != 0;
    s.bUpperFieldFirst = m_model.m_bUpperFieldFirst != 0;
    return s;
}

void CStageView::DrawGL()
{
    if (m_bInDraw || !Lv_GlobalExists() || m_model.m_bLoading)
        return;
    if (m_bOutputting && m_pOutput)
    {
        DrawOutputFrame();
        return;
    }
    struct StPainting
    {
        explicit StPainting(CStageView& v) : view(v), was(v.m_bPainting) { view.m_bPainting = true; }
        ~StPainting()
        {
            view.m_bPainting = was;
            // Layers re-simulated for this draw and not drawn (hidden since) are not ready for another.
            if (!was)
                view.m_arrResimulated.clear();
        }
        StPainting(const StPainting&) = delete;
        StPainting& operator=(const StPainting&) = delete;
        CStageView& view;
        bool was;
    } painting(*this);
    const bool playing = m_appSettings.m_bPlaying != 0;
    const double now = UTickClock::Now();
    if (playing && !PassesTickGate(now, m_fLastDrawTick, m_appSettings.m_nFps))
        return;
    m_fLastDrawTick = now;
    m_nLastDrawTick = static_cast<std::uint32_t>(now);

    // Fields only ever apply to an output.
    const int savedFields = m_appSettings.m_nFields;
    if (!m_bOutputting)
        m_appSettings.m_nFields = 0;

    const SFrameSettings settings = MakeSettings(playing);
    LvDrawBuffer(GL_FRONT);
    LvReadBuffer(GL_FRONT);
    glDisable(GL_SCISSOR_TEST);
    if (!settings.bNoErase)
    {
        // The alpha view shows the matte as an output writes it: black where it is clear.
        if (settings.bAlphaView)
            glClearColor(0, 0, 0, 1.0f);
        else
            glClearColor(settings.nBgRed / 255.0f, settings.nBgGreen / 255.0f, settings.nBgBlue / 255.0f,
                         1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // A project read since the last resize may have another stage size: the border, the
    // guides and the scissor all follow the model's size as it is now.
    const SStageGeometry g = Geometry();
    if (g.nStageLeft != m_nStageLeft || g.nStageTop != m_nStageTop || g.nStageRight != m_nStageRight ||
        g.nStageBottom != m_nStageBottom)
    {
        ApplyGeometry(g);
        m_composer.ForgetMask();
    }
    DrawBorder();
    glScissor(g.nScissorX, g.nScissorY, g.nScissorWidth, g.nScissorHeight);
    glEnable(GL_SCISSOR_TEST);

    const int frame = m_appSettings.m_nCurrentFrame;
    if (playing)
        ++m_nFramesDrawn;
    if (ReplaysLikeRender())
        DrawFrameLikeRender(settings, frame, playing);
    else if (playing)
    {
        if (m_bResimulate)
            m_composer.RequestResimulation();
        m_composer.DrawPicture(settings, LvPass::kColor, frame, true);
        m_nSimulatedFrame = frame;
    }
    else if (!m_bResimulate && m_bStepAllowed && m_nSimulatedFrame == frame - 1)
    {
        m_composer.DrawPicture(settings, LvPass::kColor, frame, true);
        m_nSimulatedFrame = frame;
    }
    else if (m_bResimulate || m_nSimulatedFrame != frame)
    {
        m_composer.RequestResimulation();
        m_composer.DrawPicture(settings, LvPass::kColor, frame, true);
        m_nSimulatedFrame = frame;
    }
    else
        m_composer.DrawPicture(settings, LvPass::kColor, frame, false);
    m_bResimulate = 0;
    m_appSettings.m_nCurrentFrame = frame;

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    DrawOverlays();
    ShowSafeAreas();
    glDisable(GL_SCISSOR_TEST);
    glFlush();
    m_appSettings.m_nFields = savedFields;

    // A layer's footage is read by the first picture that shows it (a project just opened has
    // none read before): the layers panel gets that layer's thumbnail then. Only from a picture
    // that was read: making one from nothing would replace the footage shown.
    for (int i = 0; i < GetLayerCount(); ++i)
        if (CLayer* layer = GetLayer(i);
            layer != nullptr && layer->m_bBgLoaded && layer->m_pGWorld && !layer->m_pThumbGWorld)
            CreateLayerThumbnail(layer);

    if (playing)
        AdvanceFrame();
    else if (m_fnEditDrawn)
        m_fnEditDrawn();
}

void CStageView::DrawBorder()
{
    if (m_bOutputting && m_fStageZoom < 1.0f)
        return;
    // The border is the ring of pixels just outside the stage's scissor box, drawn through
    // pixel centres in window pixels. Drawn in stage units, at a whole zoom its top and right
    // lines fell on the box's own edge, inside it, and the stage's picture covered them.
    const SStageGeometry g = Geometry();
    const float left = static_cast<float>(g.nScissorX) - 0.5f;
    const float right =
        static_cast<float>(g.nScissorX + g.nScissorWidth + (m_appSettings.m_bOutputAdjustW ? 1 : 0)) + 0.5f;
    const float bottom = static_cast<float>(g.nScissorY - (m_appSettings.m_bOutputAdjustH ? 1 : 0)) - 0.5f;
    const float top = static_cast<float>(g.nScissorY + g.nScissorHeight) + 0.5f;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Whatever the last picture left enabled (a particle texture, blending, the stencil) must
    // not tint or hide the line.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
    for (GLenum state : {GL_TEXTURE_2D, GL_BLEND, GL_STENCIL_TEST, GL_DEPTH_TEST, GL_LINE_SMOOTH,
                         GL_LINE_STIPPLE, GL_SCISSOR_TEST, GL_ALPHA_TEST})
        glDisable(state);
    glLineWidth(1.0f);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, viewport[2], 0, viewport[3], -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    Colour255(64, 64, 64);
    glBegin(GL_LINE_LOOP);
    glVertex2f(left, bottom);
    glVertex2f(right, bottom);
    glVertex2f(right, top);
    glVertex2f(left, top);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

void CStageView::DrawHandles(CLayer& layer, int index)
{
    {
        const StHandleBatch batch;
        const int cur = m_model.m_nCurLayer;
        for (int i = 0; i < layer.m_arrEmitters.GetSize(); ++i)
        {
            auto* e = static_cast<CEmitter*>(layer.m_arrEmitters[i]);
            e->ShowGL(index == cur && i == m_model.m_nCurEmitter ? 1 : 0, m_nCenterX, m_nCenterY,
                      m_fStageZoom);
        }
        for (int i = 0; i < layer.m_arrDeflectors.GetSize(); ++i)
            static_cast<CDeflector*>(layer.m_arrDeflectors[i])
                ->ShowGL(cur, m_nCenterX, m_nCenterY, m_fStageZoom);
        for (int i = 0; i < layer.m_arrBlockers.GetSize(); ++i)
            static_cast<CBlocker*>(layer.m_arrBlockers[i])->ShowGL(cur, m_nCenterX, m_nCenterY, m_fStageZoom);
        for (int i = 0; i < layer.m_arrForces.GetSize(); ++i)
            static_cast<CForce*>(layer.m_arrForces[i])->ShowGL(cur, m_nCenterX, m_nCenterY, m_fStageZoom);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void CStageView::DrawOverlays()
{
    if (m_appSettings.m_bPlaying)
        return;
    CLayer* current = m_model.GetCurrentLayer();
    if (m_bShowObjects && !m_bShowOffsetPath && !m_bShowAnglePath &&
        (!m_fnHandlesOnTop || m_fnHandlesOnTop()))
    {
        // Once more on top of every layer, so no layer's particles hide another's handles.
        const StHandleBatch batch;
        for (int i = 0; i < GetLayerCount(); ++i)
            if (CLayer* layer = GetLayer(i))
                DrawHandles(*layer, i);
    }
    if (current != nullptr && m_bShowOffsetPath)
        ShowOffsetGL(m_nCenterX, m_nCenterY, m_fStageZoom);
    if (current != nullptr && m_bShowAnglePath)
        ShowAngleGL(m_nCenterX, m_nCenterY, m_fStageZoom);
    if (m_bBandSelect)
        DrawBand();
}

void CStageView::DrawBand()
{
    glLoadIdentity();
    Colour255(200, 200, 200);
    Outline(m_nBandX1 + m_nCenterX, m_nBandY1 + m_nCenterY, m_nBandX2 + m_nCenterX, m_nBandY2 + m_nCenterY);
}

void CStageView::ShowSafeAreas()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (m_model.m_bSafeAreas)
    {
        glEnable(GL_BLEND);
        Colour255(m_appSettings.m_nSafeRed, m_appSettings.m_nSafeGreen, m_appSettings.m_nSafeBlue, 0.7f);
        for (int div : {10, 5})
        {
            const int dx = m_nHalfStageWidth / div, dy = m_nHalfStageHeight / div;
            Outline(m_nStageLeft + dx, m_nStageTop + dy, m_nStageRight - dx, m_nStageBottom - dy);
        }
        glDisable(GL_BLEND);
    }
    if (!m_model.m_bOverlayA && !m_model.m_bOverlayB)
        return;
    glEnable(GL_BLEND);
    const int stageWidth = m_model.m_nStageWidth;
    float w = static_cast<float>(stageWidth);
    if (m_bCropGuideA)
        w = static_cast<float>(static_cast<int>(w * 0.8925781f));
    else if (m_bCropGuideB)
        w *= 0.96484375f;
    const auto bars = [&](float aspect) {
        const int bar = m_nHalfStageHeight - static_cast<int>(w / std::max(aspect, 0.01f) * 0.5f);
        Quad(m_nStageLeft - 1, m_nStageTop - 2, m_nStageRight + 1, m_nStageTop + bar - m_nOverlayShift);
        Quad(m_nStageLeft - 1, m_nStageBottom + 1, m_nStageRight + 1, m_nStageBottom - bar - m_nOverlayShift);
    };
    if (m_model.m_bOverlayA)
    {
        Colour255(m_appSettings.m_nOverlayARed, m_appSettings.m_nOverlayAGreen, m_appSettings.m_nOverlayABlue,
                  0.5f);
        bars(m_model.m_fOverlayAspectA);
        if (m_bCropGuideA || m_bLeftMatte)
            Quad(m_nStageLeft - 1, m_nStageTop - 2, m_nStageLeft + stageWidth * 220 / 2048,
                 m_nStageBottom + 2);
        if (m_bCropGuideB)
        {
            const int matte = stageWidth * 36 / 2048;
            Quad(m_nStageLeft - 1, m_nStageTop - 2, m_nStageLeft + matte, m_nStageBottom + 2);
            Quad(m_nStageRight - matte, m_nStageTop - 2, m_nStageRight + 1, m_nStageBottom + 2);
        }
    }
    if (m_model.m_bOverlayB)
    {
        Colour255(m_appSettings.m_nOverlayBRed, m_appSettings.m_nOverlayBGreen, m_appSettings.m_nOverlayBBlue,
                  0.5f);
        bars(m_model.m_fOverlayAspectB);
    }
    glDisable(GL_BLEND);
}

void CStageView::ShowAngleGL(int centerX, int centerY, float zoom)
{
    CLayer* layer = m_model.GetCurrentLayer();
    if (layer == nullptr)
        return;
    const float r = static_cast<float>(std::max(m_nHalfStageWidth, m_nHalfStageHeight)) * 1.7f;
    const float theta = layer->m_fAngle * -6.28f / 360.0f;
    const float dx = r * std::cos(theta), dy = r * std::sin(theta);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPointSize(1);
    for (int pass = 0; pass < 2; ++pass)
    {
        const float offset = pass == 0 ? 1.0f / zoom : 0.0f;
        if (pass == 0)
            Colour255(0, 0, 0);
        else
            Colour255(235, 235, 0);
        glLoadIdentity();
        glTranslatef(static_cast<float>(centerX) + offset, static_cast<float>(centerY) + offset + 1.0f / zoom,
                     0);
        DrawGlyph(kVertAngleSmall, 0, 0);
        glBegin(GL_LINES);
        glVertex2f(0, 0);
        glVertex2f(dx, dy);
        glEnd();
    }
    glLoadIdentity();
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
}

void CStageView::ShowOffsetGL(int centerX, int centerY, float zoom)
{
    CLayer* layer = m_model.GetCurrentLayer();
    if (layer == nullptr || layer->m_arrOffsetKeys.GetSize() == 0)
        return;
    const int frame = m_appSettings.m_nCurrentFrame;
    const int count = layer->m_arrOffsetKeys.GetSize();
    const auto key = [&](int i) { return static_cast<CKey*>(layer->m_arrOffsetKeys[i]); };
    // The segment the current frame is in: from the last break at or before it to the key
    // before the first break after it.
    int first = 0, last = count - 1;
    for (int i = 0; i < count; ++i)
    {
        if (!key(i)->m_bJoined)
            continue;
        if (key(i)->m_nFrame <= frame)
            first = i;
        else if (i > first)
        {
            last = i - 1;
            break;
        }
    }
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (int pass = 0; pass < 2; ++pass)
    {
        const float offset = pass == 0 ? 1.0f / zoom : 0.0f;
        if (pass == 0)
            Colour255(0, 0, 0);
        else
            Colour255(0, 235, 0);
        glLoadIdentity();
        glTranslatef(static_cast<float>(centerX), static_cast<float>(centerY), 0);
        glRotatef(-layer->m_fAngle, 0, 0, 1);
        glTranslatef(offset, offset, 0);
        bool marker = false;
        float lastX = key(first)->m_fX, lastY = key(first)->m_fY;
        for (int i = first; i <= last; ++i)
        {
            const CKey* k = key(i);
            if (i > first)
            {
                const CKey* p = key(i - 1);
                const int span = k->m_nFrame - p->m_nFrame;
                for (int j = 0; j <= span; ++j)
                {
                    const float t = span > 0 ? static_cast<float>(j) / static_cast<float>(span) : 0.0f;
                    const float x = p->m_fX + (k->m_fX - p->m_fX) * t, y = p->m_fY + (k->m_fY - p->m_fY) * t;
                    if (j != 0)
                    {
                        glPointSize(1);
                        glBegin(GL_POINTS);
                        glVertex2f(x, y);
                        glEnd();
                    }
                    if (p->m_nFrame + j == frame && !marker)
                    {
                        DrawGlyph(kVertOffsetSmall, x, y);
                        marker = true;
                    }
                }
            }
            glPointSize(3);
            glBegin(GL_POINTS);
            glVertex2f(k->m_fX, k->m_fY - 1.0f / zoom);
            glEnd();
            lastX = k->m_fX;
            lastY = k->m_fY;
        }
        glPointSize(1);
        if (!marker)
            DrawGlyph(kVertOffsetSmall, lastX, lastY);
    }
    glLoadIdentity();
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
}

// ---------------------------------------------------------------------------------------
// Playback.

void CStageView::AdvanceFrame()
{
    if (m_appSettings.m_nCurrentFrame >= m_appSettings.m_nPlayEnd)
    {
        if (m_appSettings.m_bLoop)
        {
            // Stopping and starting again kills every particle and re-simulates the start. The
            // frames drawn go on being counted: the frame-rate readout measures them since its
            // own last reading, which a loop does not restart.
            m_appSettings.m_nCurrentFrame = m_appSettings.m_nPlayStart;
            const int drawn = m_nFramesDrawn;
            TogglePlayback(false);
            TogglePlayback(false);
            m_nFramesDrawn = drawn;
            if (m_fnShowFrame)
                m_fnShowFrame(m_appSettings.m_nCurrentFrame);
            if (m_fnAfterAdvance)
                m_fnAfterAdvance();
            return;
        }
        m_appSettings.m_nCurrentFrame = m_appSettings.m_nPlayEnd;
        TogglePlayback(true);
        return;
    }
    if (m_fnShowFrame)
        m_fnShowFrame(m_appSettings.m_nCurrentFrame);
    ++m_appSettings.m_nCurrentFrame;
    if (m_fnFrameLine)
    {
        m_bInDraw = 1;
        m_fnFrameLine(m_appSettings.m_nCurrentFrame);
        m_bInDraw = 0;
    }
    if (m_fnAfterAdvance)
        m_fnAfterAdvance();
}

void CStageView::KillAllParticles()
{
    for (int l = 0; l < GetLayerCount(); ++l)
    {
        CLayer* layer = GetLayer(l);
        if (layer == nullptr)
            continue;
        for (int i = 0; i < layer->m_arrEmitters.GetSize(); ++i)
        {
            auto* e = static_cast<CEmitter*>(layer->m_arrEmitters[i]);
            e->RemoveDeadParticles();
            e->KillAllParticles();
            e->RebuildSingleArray();
            e->RebuildAddTimeArray();
        }
    }
    m_nSimulatedFrame = -1;
}

void CStageView::TogglePlayback(bool updateUI)
{
    m_appSettings.m_bPlaying = m_appSettings.m_bPlaying ? 0 : 1;
    // Between played frames a paint only shows the frame drawn last.
    m_bKeepDrawnPicture = m_appSettings.m_bPlaying != 0;
    KillAllParticles();
    m_bAlphaPass = 0;
    if (m_appSettings.m_bPlaying)
    {
        if (m_fnGetTitle)
            m_strSavedTitle = m_fnGetTitle();
        m_bResimulate = 1;
        m_nPlayStartFrame = m_appSettings.m_nCurrentFrame;
        m_bSavedShowParticles = m_bShowParticles;
        m_bShowParticles = 0;
        m_nFramesDrawn = 0;
        // The first frame draws at once.
        m_fLastDrawTick = -1e9;
        StartAnimating();
        if (updateUI && m_fnShowFrame)
            m_fnShowFrame(m_appSettings.m_nCurrentFrame);
        return;
    }
    m_bShowParticles = m_bSavedShowParticles;
    if (updateUI)
    {
        StopAnimating();
        if (m_strSavedTitle && m_fnSetTitle)
            m_fnSetTitle(*m_strSavedTitle);
        if (!(m_model.m_bBlurPreview && m_model.m_bBlur))
            m_appSettings.m_fBlurStep = 0;
    }
    for (int l = 0; l < GetLayerCount(); ++l)
        if (CLayer* layer = GetLayer(l))
            for (int i = 0; i < layer->m_arrBlockers.GetSize(); ++i)
            {
                auto* b = static_cast<CBlocker*>(layer->m_arrBlockers[i]);
                if (b->m_fActive != 0)
                    b->UpdateImage();
            }
    if (UModifiers::IsPressed(kControlKey))
        m_appSettings.m_nCurrentFrame = m_appSettings.m_nPlayStart;
    m_bResimulate = 1;
    if (updateUI)
    {
        ResimulateBeforeDraw();
        DrawNow();
        if (m_fnShowFrame)
            m_fnShowFrame(m_appSettings.m_nCurrentFrame);
    }
}

void CStageView::StartAnimating()
{
    StartRepeating(1.0 / std::max(1, m_appSettings.m_nFps));
}

void CStageView::StopAnimating()
{
    StopRepeating();
}

void CStageView::SetCurrentFrame(int frame)
{
    const int from = m_nSimulatedFrame;
    const bool oneFrameSteps = CLayerSimulator::ResimulationStep(m_appSettings.m_nResimQuality, false) == 1;
    m_appSettings.m_nCurrentFrame = frame;
    m_bFootageDirty = 1;
    if (!m_bResimulate && oneFrameSteps && from >= 0 && frame > from && !m_appSettings.m_bPlaying)
    {
        // Playing the frames between lands on the same particles as starting from 0.
        const SFrameSettings settings = MakeSettings(false);
        m_bStepAllowed = true;
        CResimulationBusy& busy = GetBusy();
        busy.Begin(frame, 1);
        int reached = frame;
        MakeGLContextCurrent();
        {
            StFlag inDraw(m_bInDraw);
            // Fields only ever apply to an output: a scrub steps whole frames, as the draw does.
            const int savedFields = m_appSettings.m_nFields;
            m_appSettings.m_nFields = 0;
            struct StFields
            {
                int saved;
                ~StFields() { m_appSettings.m_nFields = saved; }
            } fields{savedFields};
            for (int f = from + 1; f < frame; ++f)
            {
                // Asked before the step: a stop then leaves frame f to the draw, as a scrub
                // to f would.
                if (!ContinueLongWork(0, f - 1))
                {
                    reached = f;
                    break;
                }
                m_composer.StepFrame(settings, f);
            }
        }
        MakeGLContextCurrent();
        if (reached < frame)
        {
            m_appSettings.m_nCurrentFrame = reached;
            m_nSimulatedFrame = reached - 1;
            m_nStoppedAtFrame = reached;
            busy.ShowStopped(reached, frame);
            if (m_fnShowFrame)
                m_fnShowFrame(reached);
        }
        else
        {
            busy.End();
            // Stepping leaves the global frame at the last one stepped.
            m_appSettings.m_nCurrentFrame = frame;
            // The frame itself is stepped by the draw.
            m_nSimulatedFrame = frame - 1;
        }
    }
    else
    {
        m_bResimulate = 1;
        ResimulateBeforeDraw();
    }
    DrawNow();
    m_bStepAllowed = false;
}

// ---------------------------------------------------------------------------------------
// Thumbnails and the document.

void CStageView::UpdateThumbnail()
{
    const QImage picture = ReadPicture();
    if (picture.isNull())
        return;
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888).mirrored(false, true);
    const int w = rgba.width(), h = rgba.height();
    std::vector<uint8_t> bytes(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int y = 0; y < h; ++y)
        std::memcpy(bytes.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 4, rgba.constScanLine(y),
                    static_cast<size_t>(w) * 4);
    const LvThumbSize size = Lv_ProjectThumbnailSize(w, h);
    m_model.SetThumbnail(size.nWidth, size.nHeight, Lv_ScaleToProjectThumbnail(bytes.data(), w, h, size));
    if (Lv_GlobalExists() && m_appLinks.m_pDoc != nullptr)
        m_appLinks.m_pDoc->SetModifiedFlag(1);
}

void CStageView::CaptureThumbnail(CStageModel&)
{
    UpdateThumbnail();
}

void CStageView::BuildProjectTextures()
{
    if (!m_bContextReady || !Lv_GlobalExists())
        return;
    MakeGLContextCurrent();
    m_appTextures.BuildLocalTextures();
}

void CStageView::ProjectReplaced(bool)
{
    m_composer.ForgetMask();
    AdjustOpenGLWindowSize();
    ResimulationChanged();
}
