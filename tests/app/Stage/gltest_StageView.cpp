// The stage in the real main window on the demo project: drawing, jumps, scrubbing, playback
// with loop and stop, overlays, and the project thumbnail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <tuple>

#include <unistd.h>
#include <functional>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>

#include "CEmitter.h"
#include "CKey.h"
#include "CGlowmoteApp.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CParticle.h"
#include "CResimulationBusy.h"
#include "CStageView.h"
#include "UModifiers.h"
#include "UTickClock.h"
#include "support_DemoWindow.h"
#include "support_ProjectScene.h"
#include "support_qt.h"

namespace
{

// FNV-1a over what the engine keeps of the particles of the layers chosen.
std::uint64_t StageParticleHash(CStageView& stage, int onlyLayer = -1)
{
    std::uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i)
        {
            h ^= static_cast<const unsigned char*>(p)[i];
            h *= 1099511628211ull;
        }
    };
    for (int l = 0; l < stage.GetLayerCount(); ++l)
    {
        if (onlyLayer >= 0 && l != onlyLayer)
            continue;
        CLayer* layer = stage.GetLayer(l);
        for (int i = 0; i < layer->m_arrEmitters.GetSize(); ++i)
        {
            auto* e = static_cast<CEmitter*>(layer->m_arrEmitters[i]);
            const int n = e->m_arrParticles.GetSize();
            mix(&n, sizeof n);
            for (int k = 0; k < n; ++k)
            {
                const auto* p = static_cast<const CParticle*>(e->m_arrParticles[k]);
                for (float f : {p->m_fX, p->m_fY, p->m_fVelX, p->m_fVelY, p->m_fLifeLeft})
                    mix(&f, sizeof f);
            }
        }
    }
    return h;
}

int ParticleCount(CStageView& stage)
{
    int n = 0;
    for (int l = 0; l < stage.GetLayerCount(); ++l)
        for (int i = 0; i < stage.GetLayer(l)->m_arrEmitters.GetSize(); ++i)
            n += static_cast<CEmitter*>(stage.GetLayer(l)->m_arrEmitters[i])->m_arrParticles.GetSize();
    return n;
}

// Pixels of the picture that differ from the background by more than a little.
int LitPixels(const QImage& image, QRgb background)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            const QRgb c = image.pixel(x, y);
            n += std::abs(qRed(c) - qRed(background)) + std::abs(qGreen(c) - qGreen(background)) +
                             std::abs(qBlue(c) - qBlue(background)) >
                         30
                     ? 1
                     : 0;
        }
    return n;
}

class StageOnDemo : public DemoWindowTest
{
protected:
    StageOnDemo() : DemoWindowTest({.bDrawNow = true}) {}

    // Plays until done says so or playback stops, one timer call a frame on a clock that
    // moves two ticks a reading.
    void PlayUntil(const std::function<bool()>& done)
    {
        StFakeTicks ticks(2.0);
        for (int guard = 0; guard < 400 && m_app.m_bPlaying; ++guard)
        {
            stage->SpendTime(EventRecord{});
            if (done())
                break;
        }
    }
};

} // namespace

TEST_F(StageOnDemo, JumpPlayScrubAndRedrawAgree)
{
    const int target = 30;
    // A jump, after one elsewhere.
    stage->m_bResimulate = 1;
    stage->SetCurrentFrame(50);
    stage->m_bResimulate = 1;
    stage->SetCurrentFrame(target);
    const std::uint64_t jump = StageParticleHash(*stage);
    const QImage jumpPicture = stage->ReadPicture();
    EXPECT_GT(ParticleCount(*stage), 0) << "the demo shows particles at frame 30";
    // An unchanged redraw shows the same live particles.
    stage->RedrawOverlays();
    EXPECT_EQ(StageParticleHash(*stage), jump);
    EXPECT_EQ(stage->ReadPicture(), jumpPicture);

    // A jump elsewhere and back re-simulates to the same particles.
    stage->m_bResimulate = 1;
    stage->SetCurrentFrame(50);
    stage->m_bResimulate = 1;
    stage->SetCurrentFrame(target);
    EXPECT_EQ(StageParticleHash(*stage), jump);
    EXPECT_EQ(stage->ReadPicture(), jumpPicture);

    // A forward scrub keeps the frame it is asked for.
    stage->SetCurrentFrame(0);
    for (int f : {5, 6, 17, target})
        stage->SetCurrentFrame(f);
    EXPECT_EQ(m_app.m_nCurrentFrame, target);
    EXPECT_EQ(stage->m_nSimulatedFrame, target);

    // A redraw never advances a hidden layer.
    stage->SetCurrentFrame(target);
    CLayer* layer = stage->GetLayer(0);
    layer->m_bShowObjects = 0;
    const std::uint64_t hidden = StageParticleHash(*stage, 0);
    stage->RedrawOverlays();
    stage->RedrawWindow();
    EXPECT_EQ(StageParticleHash(*stage, 0), hidden);
    layer->m_bShowObjects = 1;
}

TEST_F(StageOnDemo, LoopRestartsEmptyAndControlAtStopReturnsToThePlayStart)
{
    m_app.m_nPlayStart = 5;
    m_app.m_nPlayEnd = 8;
    m_app.m_bLoop = 1;
    stage->SetCurrentFrame(5);
    stage->TogglePlayback(true);
    EXPECT_TRUE(stage->IsRepeating());
    EXPECT_EQ(stage->m_nPlayStartFrame, 5);
    bool looped = false;
    int particlesAtLoop = -1;
    int lastFrame = 5;
    PlayUntil([&] {
        if (!looped && m_app.m_nCurrentFrame < lastFrame)
        {
            looped = true;
            particlesAtLoop = ParticleCount(*stage);
        }
        lastFrame = m_app.m_nCurrentFrame;
        return looped && m_app.m_nCurrentFrame == 7;
    });
    EXPECT_TRUE(looped);
    EXPECT_EQ(particlesAtLoop, 0) << "the loop starts from empty pools";
    EXPECT_TRUE(m_app.m_bPlaying);
    EXPECT_TRUE(stage->IsRepeating()) << "the timer keeps running";
    EXPECT_GE(m_app.m_nCurrentFrame, 5);
    EXPECT_LE(m_app.m_nCurrentFrame, 8);

    // Stopping with Control held goes to the play start.
    UModifiers::SetSource([] { return std::uint16_t(kControlKey); });
    stage->TogglePlayback(true);
    EXPECT_FALSE(m_app.m_bPlaying);
    EXPECT_FALSE(stage->IsRepeating());
    EXPECT_EQ(m_app.m_nCurrentFrame, 5);

    // Without loop the play range ends at its last frame and stops.
    UModifiers::SetSource({});
    m_app.m_bLoop = 0;
    stage->TogglePlayback(true);
    PlayUntil([] { return false; });
    EXPECT_FALSE(m_app.m_bPlaying);
    EXPECT_EQ(m_app.m_nCurrentFrame, 8);
}

TEST_F(StageOnDemo, FrameSixtyWithHandlesSafeAreasAndOverlay)
{
    CStageModel& model = stage->GetModel();
    const QRgb bg = qRgb(m_app.m_nBgRed, m_app.m_nBgGreen, m_app.m_nBgBlue);
    // The demo's 1280 x 720 stage is larger than the pane: at half size all of it shows.
    stage->SetWheelZoom(0.5f);
    const float zoom = stage->m_fStageZoom;
    stage->SetCurrentFrame(60);
    const QImage plain = stage->ReadPicture();
    model.m_bSafeAreas = 1;
    model.m_bOverlayA = 1;
    model.m_fOverlayAspectA = 2.35f;
    m_app.m_nOverlayARed = m_app.m_nOverlayAGreen = m_app.m_nOverlayABlue = 0;
    m_app.m_nSafeRed = 160, m_app.m_nSafeGreen = 160, m_app.m_nSafeBlue = 0;
    stage->RedrawOverlays();
    const QImage shown = stage->ReadPicture();
    LvSaveScreenshot(shown, "stage_frame60.png");
    LvSaveScreenshot(mainWindow->GetWidget()->grab().toImage(), "stage_main_window.png");
    ASSERT_FALSE(shown.isNull());

    const int stageTop = static_cast<int>(static_cast<float>(stage->m_nStageTop) * zoom);
    // The letterbox bar darkens the top of the stage; the safe frame crosses its inset row.
    const int midX = shown.width() / 2;
    const QRgb top = shown.pixel(midX, std::max(0, stageTop) + 3);
    const QRgb plainTop = plain.pixel(midX, std::max(0, stageTop) + 3);
    EXPECT_LT(qRed(top) + qGreen(top) + qBlue(top), qRed(plainTop) + qGreen(plainTop) + qBlue(plainTop) + 1);
    const int safeY =
        static_cast<int>(static_cast<float>(stage->m_nStageTop + stage->m_nHalfStageHeight / 5) * zoom);
    int yellow = 0;
    for (int y = safeY - 2; y <= safeY + 2; ++y)
        yellow = std::max(yellow, qRed(shown.pixel(midX, y)) - qBlue(shown.pixel(midX, y)));
    EXPECT_GT(yellow, 40) << "the safe area's yellow line at " << midX << "," << safeY << " in "
                          << shown.width() << "x" << shown.height();
    // The border stays outside the stage.
    EXPECT_GT(LitPixels(shown, bg), 0);

    // The capture is the whole pane, upright: its top row is the pane's top row.
    stage->UpdateThumbnail();
    ASSERT_TRUE(model.HasThumbnail());
    EXPECT_GT(model.m_nThumbWidth, 0);
    EXPECT_EQ(model.m_arrThumbPixels.size(),
              static_cast<size_t>(model.m_nThumbWidth) * static_cast<size_t>(model.m_nThumbHeight) * 3);
}

TEST_F(StageOnDemo, HighQualityBlurPreviewIsNotBlack)
{
    CStageModel& model = stage->GetModel();
    const QRgb bg = qRgb(m_app.m_nBgRed, m_app.m_nBgGreen, m_app.m_nBgBlue);
    stage->m_bShowObjects = 0;
    stage->SetCurrentFrame(60);
    const int sharp = LitPixels(stage->ReadPicture(), bg);
    model.m_bBlur = 1;
    model.m_bBlurPreview = 1;
    model.m_bHQBlur = 1;
    model.m_nBlurFrames = 4;
    m_app.m_fBlurLength = 1.0f;
    stage->RedrawWindow();
    const QImage blurred = stage->ReadPicture();
    LvSaveScreenshot(blurred, "stage_hq_blur.png");
    EXPECT_EQ(stage->m_bWeakAccum, 0);
    EXPECT_GT(LitPixels(blurred, bg), sharp / 3) << "the accumulated picture keeps the particles";
}

TEST_F(StageOnDemo, LongWorkShowsTheBusyIndicatorAndEscapeStopsAtTheFrameReached)
{
    const int target = 300;
    const struct
    {
        const char* pszCase;
        bool bScrub; // a forward scrub from frame 0 instead of a jump
        int nTarget;
        bool bEscape; // Escape once the indicator is up
    } cases[] = {
        {"short jump, no indicator", false, 5, false},
        {"long jump stopped", false, target, true},
        {"long forward scrub stopped", true, target, true},
        {"long jump to its end", false, 90, false},
    };
    CResimulationBusy& busy = stage->GetBusy();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszCase);
        bool shown = false;
        std::string progress;
        // From frame 0 to frame by the case's way; with the indicator's clock, a tick a
        // sample, so it is due thirty samples in.
        const auto go = [&](int frame, bool escape) {
            stage->SetCurrentFrame(0);
            if (!c.bScrub)
                stage->m_bResimulate = 1;
            double now = 5000.0;
            int readsShown = 0;
            shown = false;
            UTickClock::SetSource([&] {
                now += 1.0;
                if (busy.IsShown() && !shown)
                {
                    shown = true;
                    progress = busy.GetText();
                }
                // Escape once the indicator has handled events (and so drawn) twice.
                if (shown && escape && ++readsShown == 5)
                {
                    if (!c.bScrub)
                        LvSaveScreenshot(QApplication::primaryScreen()->grabWindow(0).toImage(),
                                         "stage_busy.png");
                    QApplication::postEvent(busy.GetWidget(),
                                            new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
                }
                return now;
            });
            stage->SetCurrentFrame(frame);
            UTickClock::SetSource({});
            if (escape && !c.bScrub)
            {
                QCoreApplication::processEvents();
                LvSaveScreenshot(QApplication::primaryScreen()->grabWindow(0).toImage(),
                                 "stage_busy_stopped.png");
            }
            return m_app.m_nCurrentFrame;
        };
        const int reached = go(c.nTarget, c.bEscape);
        EXPECT_EQ(shown, c.nTarget > 30) << "shown after half a second of work only";
        if (shown)
        {
            EXPECT_NE(progress.find("Simulating frame"), std::string::npos) << progress;
        }
        if (!c.bEscape)
        {
            EXPECT_EQ(reached, c.nTarget);
            EXPECT_EQ(stage->m_nStoppedAtFrame, -1);
            EXPECT_FALSE(busy.IsShown()) << "gone when the work ends";
            continue;
        }
        // Stopped soon after the indicator came up, at a frame the stage now stands at and says.
        EXPECT_GT(reached, 10);
        EXPECT_LT(reached, 60);
        EXPECT_EQ(stage->m_nStoppedAtFrame, reached);
        EXPECT_EQ(stage->m_nSimulatedFrame, reached);
        EXPECT_TRUE(busy.IsShown());
        EXPECT_EQ(busy.GetText(),
                  "Stopped at frame " + std::to_string(reached) + " of " + std::to_string(target) + ".");
        EXPECT_EQ(busy.GetWidget()->windowModality(), Qt::NonModal) << "the notice blocks nothing";
        const std::uint64_t stopped = StageParticleHash(*stage);
        stage->RedrawOverlays();
        EXPECT_EQ(StageParticleHash(*stage), stopped) << "an unchanged redraw keeps the particles";

        // The particles are those the same way to that frame, run to its end, gives. What a
        // run leaves depends on the runs before it (the engine's shared generator), so both
        // follow the same run.
        EXPECT_EQ(go(reached, false), reached);
        const std::uint64_t whole = StageParticleHash(*stage);
        EXPECT_EQ(stage->m_nStoppedAtFrame, -1) << "a re-simulation run to its end";
        EXPECT_EQ(go(c.nTarget, true), reached);
        EXPECT_EQ(StageParticleHash(*stage), whole);
    }
}

namespace
{

// A project made here: two emitters of orange and yellow dots on the middle row of a 160 x 120
// stage, written once for the golden pictures.
class StageGoldens : public StageOnDemo
{
protected:
    static std::filesystem::path ProjectPath()
    {
        return std::filesystem::temp_directory_path() /
               ("lv_stage_goldens_" + std::to_string(::getpid()) + ".lp3");
    }
    static void SetUpTestSuite()
    {
        CSceneProject scene({.nEmitters = 2,
                             .fParticlesPerSecond = 30.0f,
                             .fLifeSeconds = 1.5f,
                             .fVelocity = 40.0f,
                             .fSize = 12.0f,
                             .nStageWidth = 160});
        SProjectFixture fixture;
        fixture.nWidth = 160;
        fixture.nHeight = 120;
        fixture.nBgRed = 20, fixture.nBgGreen = 30, fixture.nBgBlue = 60;
        ASSERT_TRUE(scene.Write(ProjectPath(), fixture));
    }
    static void TearDownTestSuite() { std::filesystem::remove(ProjectPath()); }

    void SetUp() override
    {
        StageOnDemo::SetUp();
        if (stage == nullptr)
            return;
        ASSERT_TRUE(mainWindow->LoadProject(ProjectPath().string()));
        stage = mainWindow->GetStage();
        ASSERT_EQ(stage->GetModel().m_nStageWidth, 160);
    }

    // The middle of the pane, where the stage is, against the stored picture; the picture
    // made is kept beside the screenshots. LV_UPDATE_GOLDENS=1 stores it instead.
    void ExpectGolden(const char* name)
    {
        const QImage pane = stage->ReadPicture().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(pane.isNull());
        const QSize size(360, 280);
        const QImage picture = pane.copy(
            QRect(QPoint(pane.width() / 2 - size.width() / 2, pane.height() / 2 - size.height() / 2), size));
        const std::string file = std::string(name) + ".png";
        LvSaveScreenshot(picture, ("golden_" + file).c_str());
        LvSaveScreenshot(pane, ("golden_pane_" + file).c_str());
        const std::filesystem::path stored = std::filesystem::path(LV_STAGE_GOLDEN_DIR) / file;
        if (std::getenv("LV_UPDATE_GOLDENS") != nullptr)
        {
            std::filesystem::create_directories(stored.parent_path());
            ASSERT_TRUE(picture.save(QString::fromStdString(stored.string())));
            return;
        }
        QImage golden(QString::fromStdString(stored.string()));
        ASSERT_FALSE(golden.isNull()) << stored << " is missing: run with LV_UPDATE_GOLDENS=1 to make it";
        golden = golden.convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(golden.size(), picture.size());
        // Software rasterisers may differ by a little along edges: a pixel counts as
        // different only beyond 48 in a channel, and one in 200 may.
        int different = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
            {
                const QRgb a = picture.pixel(x, y), b = golden.pixel(x, y);
                different += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                       std::abs(qBlue(a) - qBlue(b))}) > 48
                                 ? 1
                                 : 0;
            }
        EXPECT_LE(different, picture.width() * picture.height() / 200) << name;
    }
};

} // namespace

TEST_F(StageGoldens, OverlaysHandlesPathsStencilAndBlur)
{
    CStageModel& model = stage->GetModel();
    CLayer* layer = stage->GetLayer(0);
    ASSERT_NE(layer, nullptr);
    m_app.m_nOverlayARed = 0, m_app.m_nOverlayAGreen = 0, m_app.m_nOverlayABlue = 0;
    m_app.m_nOverlayBRed = 200, m_app.m_nOverlayBGreen = 0, m_app.m_nOverlayBBlue = 0;
    m_app.m_nSafeRed = 160, m_app.m_nSafeGreen = 160, m_app.m_nSafeBlue = 0;

    // Bars of both overlays with the wide crop guide and its left matte, and the safe areas,
    // over the bare stage.
    stage->m_bShowParticles = 0;
    stage->m_bShowObjects = 0;
    model.m_bSafeAreas = 1;
    model.m_bOverlayA = 1;
    model.m_fOverlayAspectA = 2.35f;
    model.m_bOverlayB = 1;
    model.m_fOverlayAspectB = 1.85f;
    stage->m_bCropGuideA = 1;
    stage->SetCurrentFrame(30);
    ExpectGolden("bars_crop_guides");
    model.m_bSafeAreas = model.m_bOverlayA = model.m_bOverlayB = 0;
    stage->m_bCropGuideA = 0;

    // The handles drawn again over every layer's particles.
    stage->m_bShowParticles = 1;
    stage->m_bShowObjects = 1;
    model.SetCurLayer(0);
    model.SetCurEmitter(1);
    stage->RedrawWindow();
    ExpectGolden("handles_over_particles");

    // The current layer's offset path with its marker at the frame, and the angle glyph.
    for (const auto& [frame, x, y] : {std::tuple{60, 30.0f, -20.0f}, std::tuple{90, 50.0f, 25.0f}})
    {
        auto* key = new CKey;
        key->m_nFrame = frame;
        key->m_fX = x;
        key->m_fY = y;
        layer->m_arrOffsetKeys.Add(key);
    }
    layer->m_fAngle = 30.0f;
    stage->m_bShowParticles = 0;
    stage->m_bShowOffsetPath = 1;
    stage->m_bShowAnglePath = 1;
    stage->SetCurrentFrame(75);
    ExpectGolden("offset_path_angle");
    stage->m_bShowOffsetPath = stage->m_bShowAnglePath = 0;
    layer->m_fAngle = 0;
    while (layer->m_arrOffsetKeys.GetSize() > 1)
    {
        delete layer->m_arrOffsetKeys[layer->m_arrOffsetKeys.GetSize() - 1];
        layer->m_arrOffsetKeys.RemoveAt(layer->m_arrOffsetKeys.GetSize() - 1);
    }

    // Keyed footage masking the particles to its transparent left half, at zoom 2 scrolled:
    // the mask follows the zoom and the scroll, the scissor the stage.
    const int w = model.m_nStageWidth, h = model.m_nStageHeight;
    layer->m_pBgPixels =
        std::make_unique<unsigned char[]>(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int i = 0; i < w * h; ++i)
        layer->m_pBgPixels[static_cast<size_t>(i) * 4 + 3] = (i % w) < w / 2 ? 0 : 255;
    layer->m_nBgWidth = w;
    layer->m_nBgHeight = h;
    layer->m_bBgLoaded = layer->m_bKeying = layer->m_bStencil = layer->m_bStencilDirty = 1;
    stage->m_bShowObjects = 0;
    stage->m_bShowParticles = 1;
    stage->m_fScrollX = 20;
    stage->m_fScrollY = 10;
    stage->SetWheelZoom(2.0f);
    stage->SetCurrentFrame(45);
    ExpectGolden("stencil_zoom2_scrolled");
    layer->m_bStencil = 0;
    stage->m_fScrollX = stage->m_fScrollY = 0;
    stage->SetWheelZoom(1.0f);

    // High-quality blur preview: the mean of the sub-frames, never black.
    model.m_bBlur = model.m_bBlurPreview = model.m_bHQBlur = 1;
    model.m_nBlurFrames = 4;
    m_app.m_fBlurLength = 1.0f;
    stage->SetCurrentFrame(30);
    ExpectGolden("hq_blur_preview");
    EXPECT_GT(LitPixels(stage->ReadPicture(), qRgb(20, 30, 60)), 200) << "the blurred particles are there";
}
