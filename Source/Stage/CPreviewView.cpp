/*
 * Plays an emitter in a small looping GL view, either a copy of the library's selected template or
 * an emitter lent through SetEmitter. The repeater calls SpendTime, which leads to DrawGL; that
 * refreshes a stale copy, paces itself, draws the background, steps the emitter by one update and
 * lets LoopControl advance or restart m_nFrame. The view owns a private layer whose first
 * deflector is the preview's edge. Menu commands and the mouse change the state that DrawGL reads,
 * and set m_bForceDraw where the change must show outside the normal pacing.
 */
#include "CPreviewView.h"

#include "CCMAttachment.h"
#include "CDataKey.h"
#include "CDeflector.h"
#include "CDialog.h"
#include "CEPoint.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CLayer.h"
#include "CMainFrame.h"
#include "CParticle.h"
#include "CStageView.h"
#include "ImageReader.h"
#include "LException.h"
#include "LMenu.h"
#include "LvAppLinks.h"
#include "LvGlobalRef.h"
#include "LvLibraryStore.h"
#include "LvPixelDrawing.h"
#include "LvSettings.h"
#include "LvTextureNames.h"
#include "UTickClock.h"
#include "GLPaneWidget.h"

#include <QOpenGLContext>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
constexpr std::uint16_t kCheckMark = 18;
constexpr std::uint16_t kBlankMark = 32;

// The settings the particle drawing reads, which projects store: the preview changes them
// only for its own frame.
class StPreviewDrawGlobals
{
public:
    // Fields and half frames are switched off at once. The three blur values are only saved here,
    // because DrawEmitter changes the blur alpha later; the destructor puts all five back on
    // whichever path DrawEmitter leaves by.
    StPreviewDrawGlobals()
        : m_nFields(m_appSettings.m_nFields), m_bHalfFrame(m_appSettings.m_bHalfFrame),
          m_fBlurStep(m_appSettings.m_fBlurStep), m_fBlurAlpha(m_appSettings.m_fBlurAlpha),
          m_fBlurLength(m_appSettings.m_fBlurLength)
    {
        m_appSettings.m_nFields = 0;
        m_appSettings.m_bHalfFrame = 0;
    }
    ~StPreviewDrawGlobals()
    {
        m_appSettings.m_nFields = m_nFields;
        m_appSettings.m_bHalfFrame = m_bHalfFrame;
        m_appSettings.m_fBlurStep = m_fBlurStep;
        m_appSettings.m_fBlurAlpha = m_fBlurAlpha;
        m_appSettings.m_fBlurLength = m_fBlurLength;
    }
    StPreviewDrawGlobals(const StPreviewDrawGlobals&) = delete;
    StPreviewDrawGlobals& operator=(const StPreviewDrawGlobals&) = delete;

private:
    int m_nFields;
    unsigned char m_bHalfFrame;
    float m_fBlurStep;
    float m_fBlurAlpha;
    float m_fBlurLength;
};

int FirstKeyFrame(const CLvObArray& keys)
{
    return keys.GetSize() > 0 ? static_cast<const CDataKey*>(keys[0])->m_nFrame : 0;
}

// A super emitter keeps its types in m_arrEmitterTypes, a plain one has the single m_pEmitterType.
// A null type is skipped, so an emitter without a template is accepted.
template <class TFn>
void ForEachParticleType(CEmitter& e, TFn fn)
{
    auto each = [&](CEmitterType* t) {
        for (int i = 0; t != nullptr && i < t->m_arrParticleTypes.GetSize(); ++i)
            fn(*static_cast<CEmParticleType*>(t->m_arrParticleTypes[i]));
    };
    if (e.m_bSuperEmitter)
        for (int i = 0; i < e.m_arrEmitterTypes.GetSize(); ++i)
            each(static_cast<CEmitterType*>(e.m_arrEmitterTypes[i]));
    else
        each(e.m_pEmitterType);
}

// The width and height are half sizes around the deflector's own position: 100 and 75 give a
// rectangle of 200 by 150. The fifth point repeats the first to close the outline.
void SetClosedRectangle(CDeflector& d, float w, float h)
{
    CEmitter::ClearArray(&d.m_arrPoints);
    const float pts[5][2] = {{-w, -h}, {-w, h}, {w, h}, {w, -h}, {-w, -h}};
    for (const auto& p : pts)
        d.m_arrPoints.Add(new CEPoint(p[0], p[1]));
}

} // namespace

void CPreviewView::RegisterMenus()
{
    // Each new preview calls this from its constructor, so the menus are built only the first
    // time.
    if (LMenu::Find(CPreviewView::kMenuID) != nullptr)
        return;
    auto item = [](const char* text, const char* code) {
        SMenuItem i;
        i.strText = text;
        i.nCommand = static_cast<CommandT>(LvFourCCFromString(code));
        return i;
    };
    auto sub = [](const char* text, ResIDT id) {
        SMenuItem i;
        i.strText = text;
        i.nSubmenuID = id;
        return i;
    };
    SMenuItem sep;
    sep.strText = "-";
    // Items of the own menu count from 3 in the command codes, so Edges is 3 and Trails 8.
    LMenu::Register(
        LMenu(136, "Preview",
              {item("Edges", "edgz"), sub("Motion Blur", 137), sub("Zoom", 138), sub("Loop Length", 139),
               sub("Background", 140), item("Trails", "dera"), sep, sub("Preview Image", 141)}));
    LMenu::Register(
        LMenu(137, "Motion Blur", {item("Motion Blur", "blrr"), item("High Quality Blur", "blrh")}));
    LMenu::Register(LMenu(138, "Zoom",
                          {item("25%", "__25"), item("50%", "__50"), item("100%", "_100"),
                           item("200%", "_200"), item("300%", "_300"), item("400%", "_400")}));
    LMenu::Register(LMenu(139, "Loop Length",
                          {item("2 Seconds", "__2s"), item("4 Seconds", "__4s"), item("6 Seconds", "__6s"),
                           item("8 Seconds", "__8s"), item("10 Seconds", "_10s")}));
    LMenu::Register(LMenu(140, "Background",
                          {item("Stage Color", "stag"), sep, item("Black", "blak"), item("Grey", "grey"),
                           item("White", "whit")}));
    // The picture menu is registered empty, and only if no menu has that ID yet, so a filled one
    // is not replaced.
    if (LMenu::Find(141) == nullptr)
        LMenu::Register(LMenu(141, "Preview Image"));
}

// One row of the contextual menus: where it sits, its command, what it does and its status.
struct CPreviewView::SMenuEntry
{
    int nMenu;
    int nItem; // the item's number in the code the attachment sends; 0: any
    const char* szCode;
    enum Kind
    {
        kEdges,
        kTrails,
        kBlur,
        kHQBlur,
        kZoom,
        kLoop,
        kBackground,
        kPicture
    } eKind;
    float fValue;
};

namespace
{
using E = CPreviewView;
// The item numbers count separators too: in the Background menu Stage Color is 1, the line is 2
// and Black is 3. They must follow any change to the order in RegisterMenus, because FindEntry
// matches on them. For zoom, loop and background the last column is the factor, the seconds or the
// choice.
const CPreviewView::SMenuEntry kPreviewMenu[] = {
    {136, 3, "edgz", E::SMenuEntry::kEdges, 0},      {136, 8, "dera", E::SMenuEntry::kTrails, 0},
    {137, 1, "blrr", E::SMenuEntry::kBlur, 0},       {137, 2, "blrh", E::SMenuEntry::kHQBlur, 0},
    {138, 1, "__25", E::SMenuEntry::kZoom, 0.25f},   {138, 2, "__50", E::SMenuEntry::kZoom, 0.5f},
    {138, 3, "_100", E::SMenuEntry::kZoom, 1.0f},    {138, 4, "_200", E::SMenuEntry::kZoom, 2.0f},
    {138, 5, "_300", E::SMenuEntry::kZoom, 3.0f},    {138, 6, "_400", E::SMenuEntry::kZoom, 4.0f},
    {139, 1, "__2s", E::SMenuEntry::kLoop, 2},       {139, 2, "__4s", E::SMenuEntry::kLoop, 4},
    {139, 3, "__6s", E::SMenuEntry::kLoop, 6},       {139, 4, "__8s", E::SMenuEntry::kLoop, 8},
    {139, 5, "_10s", E::SMenuEntry::kLoop, 10},      {140, 1, "stag", E::SMenuEntry::kBackground, 0},
    {140, 3, "blak", E::SMenuEntry::kBackground, 1}, {140, 4, "grey", E::SMenuEntry::kBackground, 2},
    {140, 5, "whit", E::SMenuEntry::kBackground, 3},
};
} // namespace

CPreviewView::CPreviewView(const SPaneSpec& spec, LView* super, LCommander* superCommander)
    : GLView(spec, super, superCommander)
{
    m_bDragAlways = true;
    RegisterMenus();
    auto menu = std::make_unique<CCMAttachment>();
    menu->SetMenuID(kMenuID);
    menu->SetCommandTarget(this);
    AddAttachment(menu.release());
}

CPreviewView::~CPreviewView()
{
    StopAnimating();
    ReleaseLibraryTextures();
    // An emitter set through SetEmitter belongs to its caller and is left alone; the layer is
    // created by this view and deleted with it.
    if (m_bOwnsEmitter)
        delete m_pEmitter;
    delete m_pLayer;
}

void CPreviewView::StartAnimating()
{
    // The lower bound of 1 keeps the interval below from dividing by zero. A repeater that already
    // runs keeps its old interval, so a changed frame rate reaches it only after StopAnimating.
    const int fps = Lv_GlobalExists() ? std::max(1, m_appSettings.m_nFps) : 30;
    if (!IsRepeating())
        StartRepeating(1.0 / fps);
    m_bAnimating = 1;
}

void CPreviewView::StopAnimating()
{
    StopRepeating();
    m_bAnimating = 0;
}

void CPreviewView::ShowSelf()
{
    GLView::ShowSelf();
    StartAnimating();
}

void CPreviewView::SpendTime(const EventRecord&)
{
    DrawNow();
}

void CPreviewView::EnsureTextures()
{
    if (m_bTexturesBuilt || !Lv_GlobalExists())
        return;
    if (m_bLibraryTextures)
        m_appTextures.BuildParticleTextures(0);
    else
        m_appTextures.BuildLocalTextures();
    m_bTexturesBuilt = true;
}

void CPreviewView::ReleaseLibraryTextures()
{
    // Destroying textures needs a current GL context, so nothing is released when the widget has
    // none. Local textures are not destroyed here; only the built flag is cleared for them.
    if (!m_bTexturesBuilt || !Lv_GlobalExists() || GetGLWidget()->context() == nullptr)
        return;
    MakeGLContextCurrent();
    if (m_bLibraryTextures)
        m_appTextures.DestroyParticleTextures(0, 0);
    m_bTexturesBuilt = false;
}

void CPreviewView::LibraryChanged()
{
    // Only flags are set here. The textures and the emitter copy are renewed in the next DrawGL
    // that gets that far, where the GL context is at hand.
    m_bTexturesBuilt = false;
    m_appSettings.m_bPreviewDirty = 1;
    Refresh();
}

void CPreviewView::Rebuild()
{
    GLView::Rebuild();
    // The flag is cleared because textures built for the former GL surface can't be counted on
    // after a rebuild; EnsureTextures then builds them again.
    m_bTexturesBuilt = false;
    if (GetGLWidget()->context() != nullptr)
    {
        MakeGLContextCurrent();
        EnsureTextures();
    }
}

bool CPreviewView::PassTickGate()
{
    const int fps = std::clamp(m_appSettings.m_nFps, 1, 60);
    const std::uint32_t now = UTickClock::TickCount();
    // The gap is counted in ticks of a sixtieth of a second: 30 frames a second gives 60 / 30 = 2
    // ticks, and 25 also gives 2 because the division drops the remainder. The clamp to 1..60
    // keeps the gap between 60 ticks and 1. Unsigned subtraction stays right when the tick count
    // wraps.
    if (!m_bForceDraw && now - m_nLastDrawTick < static_cast<std::uint32_t>(60 / fps))
        return false;
    m_nLastDrawTick = now;
    // The force flag is used up by the frame it lets through, so a request draws one frame and
    // pacing resumes.
    m_bForceDraw = 0;
    return true;
}

void CPreviewView::DrawGL()
{
    if (!Lv_GlobalExists() || (!m_bAnimating && !m_bForceDraw))
        return;
    // Playback steps the engine's one shared generator: a preview frame in between would
    // make playing differ from re-simulating.
    if (m_appSettings.m_bPlaying && !m_bForceDraw)
        return;
    // This comes before the tick gate, so a library change is taken over even if this call draws
    // nothing. During playback without a forced draw the flag stays set until a later call. Only a
    // view with library textures follows the library's selection.
    if (m_appSettings.m_bPreviewDirty && m_bLibraryTextures)
    {
        UpdateEmitter();
        m_appSettings.m_bPreviewDirty = 0;
    }
    if (!PassTickGate())
        return;
    EnsureTextures();
    glClearColor(m_appSettings.m_nPreviewBgRed / 255.0f, m_appSettings.m_nPreviewBgGreen / 255.0f,
                 m_appSettings.m_nPreviewBgBlue / 255.0f, 1.0f);
    // Trails are made by not clearing, so old frames stay under the new one. m_bClearOnce wipes
    // them for a single frame after a restart or a click.
    if (!m_bTrails || m_bClearOnce)
        glClear(GL_COLOR_BUFFER_BIT);
    m_bClearOnce = 0;
    if (m_pLayer != nullptr)
    {
        if (m_pLayer->m_bBgLoaded && m_pLayer->m_pBgPixels)
            DrawPicture();
        // The layer is moved to the frame before the emitter is updated, so both stand at the same
        // frame when the particles are stepped.
        m_pLayer->GotoFrameOffset(m_nFrame);
        m_pLayer->GotoFrameAngle(m_nFrame);
    }
    // Without a template (no current folder, or none in it) there is nothing to play or loop.
    if (m_pEmitter == nullptr || !m_bAnimating || m_pEmitter->m_pEmitterType == nullptr)
    {
        // A forced draw in a stopped preview ends here too: it shows the background and the
        // picture but doesn't step the emitter.
        glFlush();
        return;
    }
    m_pEmitter->UpdateActivateFrame(m_nFrame);
    m_pEmitter->GotoFrame(m_nFrame, 0, 1.0f);
    m_pEmitter->Update(1, 0);
    DrawEmitter();
    ++m_nFramesDrawn;
    // The callback waits for a second's worth of drawn frames, and is held back while the mouse
    // button is down.
    if (m_nFramesDrawn >= m_appSettings.m_nFps && m_bInDialog && !m_bMouseHeld && m_fnUpdateFrameRate)
        m_fnUpdateFrameRate();
    LoopControl();
    glFlush();
}

void CPreviewView::DrawPicture()
{
    const int W = m_nViewWidth, H = m_nViewHeight;
    const int w = m_pLayer->m_nBgWidth, h = m_pLayer->m_nBgHeight;
    // The bottom-left pixel's place, as the stage puts footage.
    const int x0 = Lv_PictureLeft(W / 2, w);
    const int y0 = Lv_PictureBottom(H / 2, h);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The pixels left of and below the view are skipped rather than drawn from a raster
    // position outside it, which would draw nothing at all.
    Lv_DrawPixelsClipped(m_pLayer->m_pBgPixels.get(), w, h, x0, y0, -1, H, m_fZoom);
    glDisable(GL_BLEND);
    m_pLayer->m_nBgCenterX = -x0;
    m_pLayer->m_nBgCenterY = y0 - H;
}

int CPreviewView::StageBlurFrames() const
{
    // The stage's blur count wins when a main window with a stage exists; the view's own value is
    // the fallback. Both are raised to at least 1 because DrawEmitter divides by the result.
    if (m_appLinks.m_pMainFrame != nullptr)
        if (CStageView* stage = m_appLinks.m_pMainFrame->GetStage())
            return std::max(1, stage->GetModel().m_nBlurFrames);
    return std::max(1, m_nBlurFrames);
}

void CPreviewView::DrawEmitter()
{
    StPreviewDrawGlobals keep;
    if (!m_bBlur && !m_bHQBlur)
    {
        m_pEmitter->Draw(0, 0, -1, -1);
        return;
    }
    const int n = StageBlurFrames();
    m_appSettings.m_fBlurAlpha = 1.0f / static_cast<float>(n);
    if (!m_bHQBlur)
    {
        m_pEmitter->DrawMB(0, 0, -1, -1, -1.0f);
        return;
    }
    // Each pass is drawn at its own time offset and added with weight 1 / n, so the weights sum to
    // one. With n = 4 and a blur length of 0.5 the offsets are 0, 0.125, 0.25 and 0.375, each
    // weighted 0.25.
    for (int i = 0; i < n; ++i)
    {
        m_pEmitter->DrawMB(0, 0, -1, -1,
                           static_cast<float>(i) * m_appSettings.m_fBlurLength / static_cast<float>(n));
        // The first pass loads the accumulation buffer, which discards the previous frame's sum;
        // the later ones add to it. Clearing the colour buffer afterwards keeps one pass's
        // particles from being counted again in the next.
        Accum(i == 0 ? GL_LOAD : GL_ACCUM, m_appSettings.m_fBlurAlpha);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    Accum(GL_RETURN, 1.0f);
}

void CPreviewView::LoopControl()
{
    const int last = m_pEmitter->GetLastAnimFrame();
    // A template with its own draw order also counts as finished when its particle array outgrows
    // kPoolLimit. This is not tested while the mouse is held, so the particles aren't taken away
    // during a drag.
    const bool tooMany = !m_bMouseHeld && m_pEmitter->m_pEmitterType != nullptr &&
                         m_pEmitter->m_pEmitterType->m_bOwnDrawOrder &&
                         m_pEmitter->m_arrParticles.GetSize() > kPoolLimit;
    // With a last frame of -1 and no overfull array, m_nFrame stays where it is and the loop never
    // restarts.
    if (last == -1 && !tooMany)
        return;
    ++m_nFrame;
    // The loop length is added after the last animated frame. With a last frame of 60, 30 frames a
    // second and 2 seconds, the sum is 120 and the restart comes at frame 121. A held mouse button
    // lets the count run on.
    if (!m_bMouseHeld && last + m_appSettings.m_nFps * m_nLoopSeconds < m_nFrame)
        Restart(tooMany);
}

void CPreviewView::Restart(bool tooMany)
{
    CEmitter& e = *m_pEmitter;
    e.KillAllParticles();
    e.KillFreeEmitters(1);
    // RemoveAll only drops the pointers, so the particles are deleted first. The pool cursor goes
    // back to 0 because it would otherwise index into an array that is now empty.
    if (tooMany)
    {
        for (int i = 0; i < e.m_arrParticles.GetSize(); ++i)
            delete static_cast<CParticle*>(e.m_arrParticles[i]);
        e.m_arrParticles.RemoveAll();
        e.m_nPoolCursor = 0;
    }
    e.m_nMaskHoldCount = e.m_nMaskHold;
    e.m_nMaskIndex = e.m_nMaskOffset - 1;
    // Playback resumes one second before the first active key, but not before frame 0: at 30
    // frames a second a first key at 45 gives 15, and one at 20 gives 0.
    m_nFrame = std::max(0, FirstKeyFrame(e.m_arrActive) - m_appSettings.m_nFps);
    e.RebuildAddTimeArray();
    e.UpdateActivateFrame(m_nFrame);
    e.GotoFrame(m_nFrame, 0, 1.0f);
    ResetColorCounts();
    m_bClearOnce = 1;
}

void CPreviewView::CreateEmitter()
{
    if (m_bOwnsEmitter)
        delete m_pEmitter;
    // The new emitter needs a layer to point to, and UpdateDeflector creates it together with the
    // edge deflector.
    if (m_pLayer == nullptr)
        UpdateDeflector();
    m_pEmitter = new CEmitter();
    m_bOwnsEmitter = true;
    m_pEmitter->m_pApp = &m_app;
    m_pEmitter->m_bPreview = 1;
    m_pEmitter->m_bNoEmission = 0;
    m_pEmitter->m_pLayer = m_pLayer;
    // The previous position is set equal to the current one, so the emitter starts at the middle
    // of the view without an apparent jump.
    m_pEmitter->m_fX = m_pEmitter->m_fPrevX = static_cast<float>(m_nViewWidth / 2);
    m_pEmitter->m_fY = m_pEmitter->m_fPrevY = static_cast<float>(m_nViewHeight / 2);
}

void CPreviewView::SetEmitter(CEmitter* emitter)
{
    if (m_bOwnsEmitter)
        delete m_pEmitter;
    m_pEmitter = emitter;
    // The emitter is only borrowed from here on, so neither the destructor nor a later SetEmitter
    // deletes it. Null is accepted and leaves the view with only its background.
    m_bOwnsEmitter = false;
    UpdateDeflector();
    m_nFrame = 0;
}

void CPreviewView::UpdateEmitter()
{
    if (m_pEmitter == nullptr)
        CreateEmitter();
    CEmitter& e = *m_pEmitter;
    if (e.m_bSuperEmitter)
        e.Purge();
    else
        e.KillAllParticles();
    m_nFrame = 0;
    // Without a current folder or a template in it there is nothing to play.
    const int g = m_appLibrary.m_nSelGroup;
    auto* folder = g >= 0 && g < m_appLibrary.m_arrEmitterGroups.GetSize()
                       ? static_cast<CEmitterGroup*>(m_appLibrary.m_arrEmitterGroups[g])
                       : nullptr;
    // A folder with templates but no selection gets its first one selected, and the choice is
    // written back to the library rather than kept in the preview.
    if (folder != nullptr && m_appLibrary.m_nSelEmitter < 0 && folder->m_arrEmitterTypes.GetSize() > 0)
        m_appLibrary.m_nSelEmitter = 0;
    CEmitterType* type = folder != nullptr ? folder->GetEmitterType(m_appLibrary.m_nSelEmitter) : nullptr;
    CEmitter* source = folder != nullptr ? folder->GetEmitter(m_appLibrary.m_nSelEmitter) : nullptr;
    if (type == nullptr || source == nullptr)
    {
        // DrawGL takes a null type as nothing to play. The super-emitter state is cleared with it,
        // so no types of the former template stay listed.
        e.m_pEmitterType = nullptr;
        e.m_bSuperEmitter = 0;
        e.m_arrEmitterTypes.RemoveAll();
        return;
    }
    e.m_pEmitterType = type;
    e.SetPropsEqual(source);
    e.SetDataKeysEqual(source, 0xFFFFF);
    // These fields are set after the copy from the source, which could otherwise leave the
    // template's own values in them.
    e.m_bPreview = 1;
    e.m_bInProject = 0;
    e.m_pLayer = m_pLayer;
    if (source->m_bSuperEmitter)
    {
        // The clock's seconds would give two copies made within a second the same seed.
        source->m_nSeed = Lv_NewSuperEmitterSeed(15021);
        e.m_nSeed = source->m_nSeed;
        e.SeedRand(e.m_nSeed, 0, 0);
        e.m_arrEmitterTypes.RemoveAll();
        for (int i = 0; i < source->m_arrEmitterTypes.GetSize(); ++i)
            e.m_arrEmitterTypes.Add(source->m_arrEmitterTypes[i]);
    }
    for (int i = 0; i < type->m_arrParticleTypes.GetSize(); ++i)
        static_cast<CEmParticleType*>(type->m_arrParticleTypes[i])->m_bEnabled = 1;
    // For a super emitter this reaches the types in its list, which the loop above doesn't cover.
    // Since the types are shared, the enabling is done on the library's own objects.
    ForEachParticleType(e, [](CEmParticleType& p) { p.m_bEnabled = 1; });
    e.AdjustPreviewShape(1.0f);
    e.RebuildSingleArray();
    e.RebuildAddTimeArray();
    if (e.m_bSuperEmitter)
        e.RebuildFEAddTimeArray();
    e.m_fAngle = e.m_arrAngle.GetSize() > 0 ? static_cast<CDataKey*>(e.m_arrAngle[0])->m_fValue : 0.0f;
    e.UpdateActivateFrame(0);
}

void CPreviewView::CreateDeflector(float w, float h)
{
    auto* d = new CDeflector(w, h);
    SetClosedRectangle(*d, w, h);
    // Switching the edges off keeps the deflector in place and only drops its probability to 0, so
    // it can be switched on again without rebuilding the layer. m_pLayer must exist before this is
    // called.
    d->m_fProbability = m_bEdges ? 1.0f : 0.0f;
    m_pLayer->m_arrDeflectors.Add(d);
}

void CPreviewView::UpdateDeflector()
{
    if (m_pLayer == nullptr)
    {
        m_pLayer = new CLayer();
        m_pLayer->m_pApp = &m_app;
        CreateDeflector(static_cast<float>(m_nCenterX), static_cast<float>(m_nCenterY));
        if (m_pEmitter != nullptr)
            m_pEmitter->m_pLayer = m_pLayer;
        return;
    }
    if (m_pEmitter != nullptr)
        m_pEmitter->m_pLayer = m_pLayer;
    if (m_pLayer->m_arrDeflectors.GetSize() == 0)
        CreateDeflector(static_cast<float>(m_nCenterX), static_cast<float>(m_nCenterY));
    // The edge is found by position: it must remain the first deflector of the layer. Its place,
    // outline and probability are renewed together, so the same call serves a resize and the Edges
    // command.
    auto* d = static_cast<CDeflector*>(m_pLayer->m_arrDeflectors[0]);
    d->m_fX = static_cast<float>(m_nCenterX);
    d->m_fY = static_cast<float>(m_nCenterY);
    SetClosedRectangle(*d, static_cast<float>(m_nCenterX), static_cast<float>(m_nCenterY));
    d->m_fProbability = m_bEdges ? 1.0f : 0.0f;
}

void CPreviewView::ResetColorCounts()
{
    if (m_pEmitter == nullptr)
        return;
    ForEachParticleType(*m_pEmitter, [](CEmParticleType& p) {
        p.m_nKeyColorIndex = 0;
        p.m_nKeyColorCount = 0;
    });
}

std::string CPreviewView::PreviewImagePath(const std::string& name)
{
    // An empty name, a slash, a lone dot or two dots in a row give an empty path, which LoadImage
    // takes as no picture. The test is on the text alone, so a..b.png is refused as well.
    if (name.empty() || name.find('/') != std::string::npos || name == "." ||
        name.find("..") != std::string::npos)
        return {};
    return std::string(m_appSettings.m_strAppFolder) + "/Preview Images/" + name;
}

void CPreviewView::LoadImage()
{
    if (m_pLayer == nullptr)
        return;
    // The old picture is dropped before anything is checked, so a bad index, a refused name or a
    // failed read leaves the view without a picture.
    m_pLayer->UnloadBitmap();
    const int index = m_appSettings.m_nPreviewImage;
    if (index < 0 || index >= m_appSettings.m_arrPreviewImages.GetSize())
        return;
    const std::string path =
        PreviewImagePath(static_cast<const char*>(m_appSettings.m_arrPreviewImages[index]));
    if (path.empty())
        return;
    try
    {
        lvmedia::RgbaImage image = lvmedia::ImageReader::Read(path);
        m_pLayer->m_nBgFields = 0;
        m_pLayer->m_pGWorld = std::make_unique<lvmedia::RgbaImage>(std::move(image));
        // The converted pixels are dropped so that UpdateBitmap makes them from the new image. The
        // loaded flag then depends on whether it produced any, and DrawGL tests both.
        m_pLayer->m_pBgPixels.reset();
        m_pLayer->UpdateBitmap();
        m_pLayer->m_bBgLoaded = m_pLayer->m_pBgPixels ? 1 : 0;
    }
    catch (const std::exception&)
    {
        m_pLayer->UnloadBitmap();
    }
}

void CPreviewView::AdjustOpenGLWindowSize()
{
    // The base class goes first, as the new view size is used below to recentre the emitter.
    GLView::AdjustOpenGLWindowSize();
    if (m_pEmitter != nullptr)
    {
        m_pEmitter->KillAllParticles();
        m_pEmitter->m_fX = m_pEmitter->m_fPrevX = static_cast<float>(m_nViewWidth / 2);
        m_pEmitter->m_fY = m_pEmitter->m_fPrevY = static_cast<float>(m_nViewHeight / 2);
    }
    UpdateDeflector();
    if (Lv_GlobalExists() && m_appSettings.m_nPreviewImage >= 0)
        LoadImage();
    // With fewer than 16 accumulation bits the high quality blur is disabled in the menu by
    // FindCommandStatus.
    m_bWeakAccum = GetAccumBits() < 16 ? 1 : 0;
    m_bForceDraw = 1;
}

void CPreviewView::MouseDown(QPoint pt)
{
    m_bMouseHeld = 1;
    if (m_pEmitter == nullptr)
        return;
    CEmitter& e = *m_pEmitter;
    if (e.m_bSuperEmitter)
        e.Purge();
    else
        e.KillAllParticles();
    // A click starts right at the first active key, without the second of lead that Restart gives.
    m_nFrame = std::max(0, FirstKeyFrame(e.m_arrActive));
    e.RebuildSingleArray();
    e.RebuildAddTimeArray();
    // Mouse points are in screen pixels and the emitter lives in unzoomed units: x = 150 at 200%
    // becomes 75.
    e.m_fX = e.m_fPrevX = static_cast<float>(pt.x()) / m_fZoom;
    e.m_fY = e.m_fPrevY = static_cast<float>(pt.y()) / m_fZoom;
    e.RebuildSingleArray();
    e.RebuildAddTimeArray();
    m_bClearOnce = 1;
    ResetColorCounts();
}

void CPreviewView::MouseDrag(QPoint pt)
{
    if (!m_bMouseHeld || m_pEmitter == nullptr)
        return;
    CEmitter& e = *m_pEmitter;
    const float x = static_cast<float>(pt.x()) / m_fZoom, y = static_cast<float>(pt.y()) / m_fZoom;
    const float dx = x - e.m_fX, dy = y - e.m_fY;
    e.m_fX = x;
    e.m_fY = y;
    for (int i = 0; i < e.m_arrParticles.GetSize(); ++i)
    {
        auto* p = static_cast<CParticle*>(e.m_arrParticles[i]);
        if (p->m_fLifeLeft <= 0 || p->m_pType == nullptr)
            continue;
        const CEmParticleType& type = *p->m_pType;
        // Attached particles follow by their own share, so a 10 unit move with an amount of 0.5
        // shifts them by 5. Single particles follow in full, and attachment wins when a type has
        // both flags. Particles without life left or without a type are passed over.
        if (type.m_bAttached)
        {
            p->m_fX += dx * type.m_fAttachAmount;
            p->m_fY += dy * type.m_fAttachAmount;
        }
        else if (type.m_bSingle)
        {
            if (type.m_bAngleAlign)
                p->m_fAngle =
                    static_cast<float>(std::atan2(dx, dy) * 57.295) + static_cast<float>(type.m_nAlignOffset);
            p->m_fX += dx;
            p->m_fY += dy;
        }
    }
    // Forcing the draw takes it past the tick gate, so the particles keep up with the pointer
    // between timer frames.
    m_bForceDraw = 1;
    if (GetGLWidget()->context() != nullptr)
        DrawNow();
}

void CPreviewView::MouseUp(QPoint)
{
    m_bMouseHeld = 0;
}

void CPreviewView::MouseEnter(QPoint portPt, const EventRecord& event)
{
    if (!gFocusLocked)
        GLView::MouseEnter(portPt, event);
}

const CPreviewView::SMenuEntry* CPreviewView::FindEntry(CommandT command)
{
    const int menu = static_cast<int>(command >> 16);
    const int item = static_cast<int>(command & 0xFFFF);
    // A command matches by its four-letter code or by menu number x 65536 + item. For example 138
    // x 65536 + 3 = 9043971 finds the 100% zoom, the same row as _100.
    for (const SMenuEntry& entry : kPreviewMenu)
        if (command == static_cast<CommandT>(LvFourCCFromString(entry.szCode)) ||
            (menu == entry.nMenu && item == entry.nItem))
            return &entry;
    return nullptr;
}

void CPreviewView::RunEntry(const SMenuEntry& entry)
{
    switch (entry.eKind)
    {
    case SMenuEntry::kEdges:
        m_bEdges = m_bEdges ? 0 : 1;
        UpdateDeflector();
        break;
    case SMenuEntry::kTrails:
        m_bTrails = m_bTrails ? 0 : 1;
        break;
    case SMenuEntry::kBlur:
        m_bBlur = m_bBlur ? 0 : 1;
        // The two blur modes exclude each other: switching one on switches the other off, while
        // switching one off leaves both off.
        if (m_bBlur)
            m_bHQBlur = 0;
        break;
    case SMenuEntry::kHQBlur:
        m_bHQBlur = m_bHQBlur ? 0 : 1;
        if (m_bHQBlur)
            m_bBlur = 0;
        break;
    case SMenuEntry::kZoom:
        m_fZoom = entry.fValue;
        break;
    case SMenuEntry::kLoop:
        m_nLoopSeconds = static_cast<int>(entry.fValue);
        break;
    case SMenuEntry::kBackground: {
        const int choice = static_cast<int>(entry.fValue);
        // Choices 1 to 3 pick 0, 128 and 255 for all three channels. Entry 0 only pads the table,
        // since choice 0 copies the stage's colour above.
        static const int grey[4] = {0, 0, 128, 255};
        if (choice == 0)
        {
            m_appSettings.m_nPreviewBgRed = m_appSettings.m_nBgRed;
            m_appSettings.m_nPreviewBgGreen = m_appSettings.m_nBgGreen;
            m_appSettings.m_nPreviewBgBlue = m_appSettings.m_nBgBlue;
        }
        else
            m_appSettings.m_nPreviewBgRed = m_appSettings.m_nPreviewBgGreen = m_appSettings.m_nPreviewBgBlue =
                grey[choice];
        m_appSettings.m_bPreviewBgCustom = choice;
        break;
    }
    case SMenuEntry::kPicture:
        break;
    }
}

bool CPreviewView::ObeyCommand(CommandT command, void* ioParam)
{
    const int menu = static_cast<int>(command >> 16);
    const auto picture0 = static_cast<CommandT>(LvFourCCFromString("i__0"));
    // The ten picture commands are consecutive, so the distance from the first is the picture's
    // index. The stored background choice 4 matches no row of the table, which leaves the
    // Background menu without a check mark.
    if (command >= picture0 && command < picture0 + 10)
    {
        m_appSettings.m_nPreviewImage = static_cast<int>(command - picture0);
        m_appSettings.m_bPreviewBgCustom = 4;
        LoadImage();
        m_bForceDraw = 1;
        return true;
    }
    const SMenuEntry* entry = FindEntry(command);
    // Commands from menus 136 to 141 are taken as handled even when no row matches; other unknown
    // ones go to the base class.
    if (entry == nullptr && !(menu >= 136 && menu <= 141))
        return GLView::ObeyCommand(command, ioParam);
    if (entry != nullptr)
        RunEntry(*entry);
    const int entryMenu = entry != nullptr ? entry->nMenu : menu;
    if (entryMenu == 141 && entry == nullptr && menu == 141)
    {
        const int item = static_cast<int>(command & 0xFFFF);
        // A picture item is turned into its picture command and sent through this method again:
        // item 3 becomes index 2.
        if (item >= 1 && item <= 10)
            return ObeyCommand(picture0 + static_cast<CommandT>(item - 1), ioParam);
    }
    // RunEntry has only stored the zoom factor; this applies it, which also clears the particles
    // and recentres the emitter.
    if (entryMenu == 138)
        AdjustOpenGLWindowSize();
    if (entryMenu == 140)
    {
        // Choosing a background colour gives up the picture. The index is reset too, or the next
        // resize would load it again.
        m_appSettings.m_nPreviewImage = -1;
        if (m_pLayer != nullptr)
            m_pLayer->UnloadBitmap();
    }
    m_bForceDraw = 1;
    return true;
}

void CPreviewView::FindCommandStatus(CommandT command, SCommandStatus& status)
{
    const auto code = [](const char* s) { return static_cast<CommandT>(LvFourCCFromString(s)); };
    const bool playing = m_appSettings.m_bPlaying != 0;
    const auto picture0 = code("i__0");
    if (command >= picture0 && command < picture0 + 10)
    {
        status.bEnabled = true;
        return;
    }
    // These codes belong to no row of the table, so they are answered before the lookup. They are
    // disabled while the project plays.
    for (const char* title : {"blur", "zoom", "rpet", "colr", "imag"})
        if (command == code(title))
        {
            status.bEnabled = !playing;
            return;
        }
    const SMenuEntry* entry = FindEntry(command);
    if (entry == nullptr)
    {
        GLView::FindCommandStatus(command, status);
        return;
    }
    bool marked = false;
    switch (entry->eKind)
    {
    case SMenuEntry::kEdges:
        status.bEnabled = !playing;
        marked = m_bEdges != 0;
        break;
    case SMenuEntry::kTrails:
        status.bEnabled = !playing;
        marked = m_bTrails != 0;
        break;
    case SMenuEntry::kBlur:
        status.bEnabled = !playing;
        marked = m_bBlur != 0;
        break;
    case SMenuEntry::kHQBlur:
        status.bEnabled = !playing && !m_bWeakAccum;
        marked = m_bHQBlur != 0;
        break;
    case SMenuEntry::kZoom:
        status.bEnabled = true;
        // Both factors are compared as whole tenths: 25% gives 2, 50% gives 5 and 100% gives 10,
        // so the six zooms stay apart without comparing floats directly.
        marked = static_cast<int>(m_fZoom * 10) == static_cast<int>(entry->fValue * 10);
        break;
    case SMenuEntry::kLoop:
        status.bEnabled = true;
        marked = m_nLoopSeconds == static_cast<int>(entry->fValue);
        break;
    case SMenuEntry::kBackground:
        status.bEnabled = true;
        marked = m_appSettings.m_bPreviewBgCustom == static_cast<int>(entry->fValue);
        break;
    case SMenuEntry::kPicture:
        status.bEnabled = true;
        break;
    }
    status.bUsesMark = true;
    status.nMark = marked ? kCheckMark : kBlankMark;
}

// Pauses the preview for the lifetime of this object. The running state is recorded before the
// stop, so a preview that was already stopped stays stopped afterwards. Null is accepted;
// otherwise the preview must outlive this object, because the destructor uses it.
StPreviewPaused::StPreviewPaused(CPreviewView* preview)
    : m_pPreview(preview), m_bWasAnimating(preview != nullptr && preview->IsRepeating())
{
    if (m_pPreview != nullptr)
        m_pPreview->StopAnimating();
}

StPreviewPaused::~StPreviewPaused()
{
    if (m_pPreview != nullptr && m_bWasAnimating)
        m_pPreview->StartAnimating();
}
