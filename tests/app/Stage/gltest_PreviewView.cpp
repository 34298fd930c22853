// The emitter preview in a window of its own, on the fake tick clock: the tick gate, the loop
// restart and its pool rule, the mouse, the menus, the preview picture and super emitters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include <QApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QTest>

#include "CDataKey.h"
#include "CGLDrawable.h"
#include "COffscreenContext.h"
#include "LvGL.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CParticle.h"
#include "CPreviewView.h"
#include "LWindow.h"
#include "UTickClock.h"
#include "support_app.h"
#include "support_qt.h"

namespace fs = std::filesystem;

namespace
{
// Turns a four-character code into a command number, so the tables below can list commands as
// plain strings.
CommandT C(const char* code)
{
    return static_cast<CommandT>(LvFourCCFromString(code));
}

// Builds one preview pane in a window of its own on the starter library, with its first emitter
// selected. Time stands still unless a test adds to m_fTicks, and tests ask for frames through
// Draw, so frame counts can be stated exactly.
class PreviewView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp here, which leaves m_pPreview null. The test body is then
        // not run, but TearDown still is, so it may only do what works without a window.
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display";
        ASSERT_EQ(m_app.LoadLibrary(StarterLibraryPath().c_str()), 1);
        m_app.SelectFirstEmitter();
        m_app.m_bPreviewDirty = 1;
        m_pWindow =
            std::make_unique<LWindow>(LvMakePaneSpec(LvFourCC("wind"), 1, QRect(0, 0, 200, 160), "Preview"));
        m_pPreview = new CPreviewView(LvMakePaneSpec(CPreviewView::class_ID, LvFourCC("rit1"),
                                                     QRect(0, 0, 200, 160), "AGL_RGBA AGL_DOUBLEBUFFER"),
                                      m_pWindow.get());
        m_pWindow->Show();
        QApplication::processEvents();
        // The source reads m_fTicks at each call, so adding to the member moves the clock. It
        // captures this and therefore has to be taken out again before the fixture is destroyed.
        UTickClock::SetSource([this] { return m_fTicks; });
        // The repeater is stopped and only the flag is raised again: the view still counts as
        // animating and steps its frames, while the test decides when a draw happens.
        m_pPreview->StopAnimating();
        m_pPreview->m_bAnimating = 1;
        // The library was marked dirty above, so this first forced draw is what gives the preview
        // its emitter. A failed assertion here keeps the test body from running on a null one.
        Draw(true);
        ASSERT_NE(m_pPreview->GetEmitter(), nullptr);
    }
    void TearDown() override
    {
        // An empty source removes the lambda that points at this fixture; left in place, it would
        // be called with a dead object by whatever reads the clock next.
        UTickClock::SetSource({});
        m_pWindow.reset();
    }

    // One call of the repeater; forced draws pass the gate.
    void Draw(bool force = false)
    {
        // The flag is written on both paths, so a forced draw cannot carry over into a later call
        // that is meant to be held back by the gate.
        m_pPreview->m_bForceDraw = force ? 1 : 0;
        m_pPreview->DrawNow();
    }
    CEmitter* Library()
    {
        // This is the emitter in the library, not the one the preview plays, which GetEmitter
        // returns. The selection must name an existing folder, as no index is checked here.
        return static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[m_app.m_nSelGroup])
            ->GetEmitter(m_app.m_nSelEmitter);
    }

    CAppTestState m_state;
    // The window is owned here, while the preview is a plain pointer to a pane created inside that
    // window. It is not deleted separately and must not be used once the window is reset.
    std::unique_ptr<LWindow> m_pWindow;
    CPreviewView* m_pPreview = nullptr;
    double m_fTicks = 1000.0;
};
} // namespace

TEST_F(PreviewView, TickGateDrawsAtMostOncePerSixtiethOverTheFrameRate)
{
    // The 24 fps rows pin the rounding: 60 / 24 is 2.5, and a frame after 2 ticks shows that the
    // fraction is dropped. At 120 fps an unchanged clock still draws nothing.
    const struct
    {
        int fps;
        double step;
        bool drawn;
    } cases[] = {
        {120, 0, false}, {120, 1, true}, // above 60 counts as 60: one frame a tick
        {24, 1, false},  {24, 2, true},  // 60 / 24 = 2 ticks
        {30, 1, false},  {30, 2, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.fps) + " fps, +" + std::to_string(c.step));
        m_app.m_nFps = c.fps;
        // The forced draw makes the present tick the time of the last frame, so each step is
        // measured from here and not from the previous case. The count is read after it, so it is
        // left out of the difference.
        Draw(true);
        const int before = m_pPreview->m_nFramesDrawn;
        m_fTicks += c.step;
        Draw();
        EXPECT_EQ(m_pPreview->m_nFramesDrawn - before, c.drawn ? 1 : 0);
    }
}

TEST_F(PreviewView, LoopRestartsOneSecondBeforeTheActiveStartAndThePoolRule)
{
    // A plain emitter of its own (no particle types, nothing keyed) in a folder of its own.
    auto* folder = new CEmitterGroup();
    auto* plain = new CEmitterType();
    // Type and emitter both go in at index 0, because the same m_nSelEmitter is used to look up an
    // emitter and its type.
    folder->m_arrEmitterTypes.Add(plain);
    folder->m_arrEmitters.Add(new CEmitter());
    m_app.m_arrEmitterGroups.Add(folder);
    m_app.m_nSelGroup = m_app.m_arrEmitterGroups.GetSize() - 1;
    m_app.m_nSelEmitter = 0;
    // The selection was changed directly, so the preview has to be told to take it up before
    // GetEmitter is read.
    m_pPreview->UpdateEmitter();
    m_app.m_nFps = 30;
    CEmitter* e = m_pPreview->GetEmitter();
    // With nothing keyed the last animated frame is -1, and this value goes into the loop end
    // worked out below: -1 + 30 x 2 = 59.
    ASSERT_EQ(e->GetLastAnimFrame(), -1);
    ASSERT_GT(e->m_arrActive.GetSize(), 0);

    // Nothing animated: the same frame for ever, unless the pool option finds too many.
    m_pPreview->m_nFrame = 5;
    Draw(true);
    EXPECT_EQ(m_pPreview->m_nFrame, 5);
    plain->m_bOwnDrawOrder = 1;
    // The loop runs until the pool holds kPoolLimit + 1 records, since a pool of exactly the limit
    // does not count as too many.
    while (e->m_arrParticles.GetSize() <= CPreviewView::kPoolLimit)
        e->m_arrParticles.Add(new CParticle());
    Draw(true);
    EXPECT_EQ(m_pPreview->m_nFrame, 6) << "too many: the loop runs";
    // Frame 59 steps to 60, which is past the end of 59, so the loop restarts at 0.
    m_pPreview->m_nFrame = 59; // -1 + 30 x 2 < 60
    Draw(true);
    EXPECT_EQ(m_pPreview->m_nFrame, 0);
    EXPECT_EQ(e->m_arrParticles.GetSize(), 0) << "the records themselves are deleted";
    // Without the option the pool is only killed and its records reused.
    plain->m_bOwnDrawOrder = 0;
    // The restart above emptied the array, so it is filled past the limit a second time to show
    // the other half of the rule.
    while (e->m_arrParticles.GetSize() <= CPreviewView::kPoolLimit)
        e->m_arrParticles.Add(new CParticle());
    Draw(true);
    EXPECT_EQ(m_pPreview->m_nFrame, 0);
    // Killed particles keep their records in the array, so its size stays above the limit; only
    // the option above brings it to 0.
    EXPECT_GT(e->m_arrParticles.GetSize(), CPreviewView::kPoolLimit);
    e->KillAllParticles();

    // Keys to frame 90 and an Active track starting at 40.
    e->AddDataKey(0, kEmNumber, 1.0f);
    e->AddDataKey(90, kEmNumber, 2.0f);
    // The key is moved in place, which makes the restart frame 40 - 30 = 10, one second before the
    // emitter becomes active.
    static_cast<CDataKey*>(e->m_arrActive[0])->m_nFrame = 40;
    ASSERT_EQ(e->GetLastAnimFrame(), 90);
    const struct
    {
        int frame;
        bool held;
        int after;
    } cases[] = {
        {148, false, 149},
        {149, false, 150}, // 90 + 30 x 2 = 150 is not yet passed
        {150, false, 10},  // 151 passes it: back to 40 - 30
        {150, true, 151},  // a held mouse plays on
    };
    for (const auto& c : cases)
    {
        // Frame and mouse state are both set for each row, so no row depends on where the one
        // before it ended.
        m_pPreview->m_nFrame = c.frame;
        m_pPreview->m_bMouseHeld = c.held ? 1 : 0;
        Draw(true);
        EXPECT_EQ(m_pPreview->m_nFrame, c.after) << c.frame << (c.held ? " held" : "");
    }
    m_pPreview->m_bMouseHeld = 0;
}

TEST_F(PreviewView, HeldMouseStopsTheReadoutAndDragsAttachedParticles)
{
    int captions = 0;
    m_pPreview->m_bInDialog = 1;
    // The callback zeroes the counter itself and so starts a new count. At 10 fps, the ten draws
    // below are then worth exactly one readout.
    m_pPreview->m_fnUpdateFrameRate = [&] {
        ++captions;
        m_pPreview->m_nFramesDrawn = 0;
    };
    m_app.m_nFps = 10;
    for (int i = 0; i < 10; ++i)
        Draw(true);
    EXPECT_EQ(captions, 1);

    m_pPreview->MouseDown(QPoint(50, 40));
    CEmitter* e = m_pPreview->GetEmitter();
    EXPECT_FLOAT_EQ(e->m_fX, 50.0f);
    // Twelve draws are more than the ten that brought a readout before, so an unchanged count is
    // due to the held button. They also give the emitter time to make the particle used below.
    for (int i = 0; i < 12; ++i)
        Draw(true);
    EXPECT_EQ(captions, 1) << "no readout while the button is held";
    ASSERT_GT(e->m_arrParticles.GetSize(), 0);
    // A live particle of an attached type follows by its amount; others stay.
    auto* p = static_cast<CParticle*>(e->m_arrParticles[0]);
    // The particle only has a const pointer to its type, and the type is not the particle's own,
    // so both settings are saved here and put back at the end.
    auto* attachedType = const_cast<CEmParticleType*>(p->m_pType);
    const int attached = attachedType->m_bAttached;
    const float amount = attachedType->m_fAttachAmount;
    attachedType->m_bAttached = 1;
    attachedType->m_fAttachAmount = 0.5f;
    // Life is set by hand so that the particle surely counts as live during the drag, however old
    // it was.
    p->m_fLifeLeft = 10.0f;
    const float x = p->m_fX, y = p->m_fY;
    // Stopped, so the drag's redraw steps nothing and only the drag moves the particle.
    m_pPreview->m_bAnimating = 0;
    m_pPreview->MouseDrag(QPoint(70, 60));
    EXPECT_FLOAT_EQ(e->m_fX, 70.0f);
    EXPECT_FLOAT_EQ(e->m_fY, 60.0f);
    // The mouse went 20 to the right and 20 down from (50, 40) to (70, 60); at an amount of 0.5
    // the particle follows by 10 on each axis, while the emitter goes the whole way.
    EXPECT_NEAR(p->m_fX, x + 10.0f, 1e-3);
    EXPECT_NEAR(p->m_fY, y + 10.0f, 1e-3);
    attachedType->m_bAttached = attached;
    attachedType->m_fAttachAmount = amount;
    m_pPreview->MouseUp(QPoint(70, 60));
    EXPECT_EQ(m_pPreview->m_bMouseHeld, 0);
}

TEST_F(PreviewView, MenusPictureAndColourItemsAndUnsafeNames)
{
    // A preview picture of 30 x 20 in the application's "Preview Images".
    const fs::path app = fs::path(m_state.DataHome()) / "app";
    fs::create_directories(app / "Preview Images");
    QImage picture(30, 20, QImage::Format_RGBA8888);
    picture.fill(QColor(250, 10, 10));
    ASSERT_TRUE(picture.save(QString::fromStdString((app / "Preview Images" / "red.png").string())));
    // The picture list holds bare names, which are looked up in "Preview Images" under this
    // folder.
    m_app.m_strAppFolder = app.string().c_str();
    m_app.m_arrPreviewImages.RemoveAll();
    m_app.m_arrPreviewImages.Add("red.png");
    m_app.m_arrPreviewImages.Add("../red.png");
    m_app.m_arrPreviewImages.Add("missing.png");

    // The digit in the code is the index into the list filled above, so only i__0 may end with a
    // picture loaded.
    const struct
    {
        const char* code;
        bool picture;
    } pictures[] = {{"i__0", true}, {"i__1", false}, {"i__2", false}};
    for (const auto& c : pictures)
    {
        m_pPreview->ObeyCommand(C(c.code), nullptr);
        CLayer* layer = m_pPreview->GetLayer();
        EXPECT_EQ(layer->m_bBgLoaded != 0, c.picture) << c.code;
        if (c.picture)
        {
            EXPECT_EQ(layer->m_nBgWidth, 30) << "its real size";
            EXPECT_EQ(layer->m_nBgHeight, 20);
            Draw(true);
            const QImage shot = m_pPreview->ReadPicture();
            // The 30 x 20 picture is much smaller than the 200 x 160 pane, so the centre is the
            // place to sample. Its red is 250, well over the bound of 200.
            const QRgb centre = shot.pixel(shot.width() / 2, shot.height() / 2);
            EXPECT_GT(qRed(centre), 200);
        }
    }
    // The last two items left no picture loaded, so one is loaded again to give the colour item
    // something to remove.
    m_pPreview->ObeyCommand(C("i__0"), nullptr);
    ASSERT_EQ(m_pPreview->GetLayer()->m_bBgLoaded, 1);
    m_pPreview->ObeyCommand(C("grey"), nullptr);
    EXPECT_EQ(m_pPreview->GetLayer()->m_bBgLoaded, 0) << "a colour item removes the picture";
    EXPECT_EQ(m_app.m_nPreviewImage, -1);
    EXPECT_EQ(m_app.m_nPreviewBgRed, 128);

    // Marks and the accumulation rule.
    const struct
    {
        const char* command;
        const char* status;
        bool marked;
    } marks[] = {{"_200", "_200", true}, {"_200", "_100", false}, {"__6s", "__6s", true},
                 {"blrr", "blrr", true}, {"blrh", "blrr", false}, {"blak", "blak", true}};
    for (const auto& m : marks)
    {
        m_pPreview->ObeyCommand(C(m.command), nullptr);
        SCommandStatus status;
        m_pPreview->FindCommandStatus(C(m.status), status);
        EXPECT_EQ(status.nMark == 18, m.marked) << m.command << " " << m.status;
    }
    EXPECT_FLOAT_EQ(m_pPreview->m_fZoom, 2.0f);
    EXPECT_EQ(m_pPreview->m_nLoopSeconds, 6);
    // With weak accumulation the high quality item must be greyed out, whatever was chosen before.
    m_pPreview->m_bWeakAccum = 1;
    SCommandStatus hq;
    m_pPreview->FindCommandStatus(C("blrh"), hq);
    EXPECT_FALSE(hq.bEnabled);
}

TEST_F(PreviewView, SuperEmitterGetsANewSeedPerCopyAndPlayingLeavesTheEngineAlone)
{
    CEmitter* source = Library();
    const int wasSuper = source->m_bSuperEmitter;
    source->m_bSuperEmitter = 1;
    // A super emitter needs types to emit, so it is given the one at its own index. That type also
    // stays in the folder's list, so it is taken out again below.
    source->m_arrEmitterTypes.Add(static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[m_app.m_nSelGroup])
                                      ->GetEmitterType(m_app.m_nSelEmitter));
    // A set drops duplicates, so four entries after four updates mean that no seed came twice. The
    // playing copy must carry the same seed as its library source.
    std::set<uint32_t> seeds;
    for (int i = 0; i < 4; ++i)
    {
        m_pPreview->UpdateEmitter();
        seeds.insert(source->m_nSeed);
        EXPECT_EQ(m_pPreview->GetEmitter()->m_nSeed, source->m_nSeed);
    }
    EXPECT_EQ(seeds.size(), 4u);
    source->m_arrEmitterTypes.RemoveAll();
    source->m_bSuperEmitter = wasSuper;
    m_pPreview->UpdateEmitter();

    // While the stage plays, the preview steps nothing.
    m_app.m_bPlaying = 1;
    m_pPreview->m_nFrame = 3;
    const int drawn = m_pPreview->m_nFramesDrawn;
    // Ten ticks would pass the gate at the frame rates tried in this file, so an unchanged count
    // comes from the stage playing.
    m_fTicks += 10;
    Draw();
    EXPECT_EQ(m_pPreview->m_nFramesDrawn, drawn);
    m_app.m_bPlaying = 0;

    // No current folder, or a folder without templates: nothing plays and nothing loops.
    m_app.m_arrEmitterGroups.Add(new CEmitterGroup());
    // -1 stands for no folder, and the last index is the empty folder just added.
    for (int group : {-1, m_app.m_arrEmitterGroups.GetSize() - 1})
    {
        m_app.m_nSelGroup = group;
        m_app.m_nSelEmitter = 0;
        m_app.m_bPreviewDirty = 1;
        // This draw uses up the dirty mark and lets the preview take the empty selection. Only the
        // second draw, after the counter is read, is measured.
        Draw(true);
        m_pPreview->m_nFrame = 7;
        const int frames = m_pPreview->m_nFramesDrawn;
        Draw(true);
        EXPECT_EQ(m_pPreview->m_nFrame, 7) << group;
        EXPECT_EQ(m_pPreview->m_nFramesDrawn, frames) << group;
        EXPECT_EQ(m_pPreview->GetEmitter()->m_arrParticles.GetSize(), 0) << group;
    }
}

TEST_F(PreviewView, AFrameReadBackMatchesTheEmitterDrawnAloneWithinOne)
{
    // Twenty frames let particles build up; an empty picture would match without proving anything.
    for (int i = 0; i < 20; ++i)
        Draw(true);
    CEmitter* e = m_pPreview->GetEmitter();
    ASSERT_GT(e->m_arrParticles.GetSize(), 0);
    const QImage shown = m_pPreview->ReadPicture().convertToFormat(QImage::Format_RGBA8888);
    ASSERT_FALSE(shown.isNull());

    // The same particles, drawn by the engine alone into an off-screen target of that size.
    if (QOpenGLContext* current = QOpenGLContext::currentContext())
        current->doneCurrent();
    // Four bytes a pixel leave no padding at the row ends, so ReadPixels can write straight into
    // the image's memory.
    QImage alone(shown.width(), shown.height(), QImage::Format_RGBA8888);
    {
        COffscreenContext context;
        context.MakeCurrent();
        {
            // The inner scope ends the drawable while its context is still current; the context is
            // released only after that.
            CGLDrawable drawable(shown.width(), shown.height());
            drawable.MakeCurrent();
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            // Zero is at the top, so y grows downwards as in the view. The projection uses the
            // view's size while the target has the picture's size, which keeps the scale right
            // should the two differ.
            glOrtho(0, m_pPreview->m_nViewWidth, m_pPreview->m_nViewHeight, 0, -1.0, 1.0);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            // Textures belong to a context, so they are built in this one and destroyed before it
            // is released.
            m_app.BuildParticleTextures(0);
            glClearColor(m_app.m_nPreviewBgRed / 255.0f, m_app.m_nPreviewBgGreen / 255.0f,
                         m_app.m_nPreviewBgBlue / 255.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            e->Draw(0, 0, -1, -1);
            glFinish();
            drawable.ReadPixels(0, 0, shown.width(), shown.height(), GL_RGBA, GL_UNSIGNED_BYTE, alone.bits());
            m_app.DestroyParticleTextures(0, 0);
            CGLDrawable::ForgetCurrent();
        }
        COffscreenContext::ReleaseCurrent();
    }
    alone = alone.mirrored(); // read bottom row first
    m_pPreview->LibraryChanged();
    int worst = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
        {
            const QRgb a = shown.pixel(x, y), b = alone.pixel(x, y);
            // Red, green and blue are compared and alpha is left out. One step of 255 is allowed
            // between the two renderings.
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
        }
    EXPECT_LE(worst, 1);
}
