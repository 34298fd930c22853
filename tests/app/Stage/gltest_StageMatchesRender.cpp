// The stage against LvRender: whether a frame is reached by typing its number, by playing or
// by stepping with the arrow key, right after a load or after loading the project again, the
// stage holds the particles LvRender writes for that frame. The demo project and a project of
// a super emitter and a plain emitter on two layers (made here from the demo) are checked.
//
// Two comparisons, each byte for byte:
// - the stage's particles drawn by the frame composer at the stage's size with LvRender's
//   settings (the drawing LvRender does, in the stage's GL context) against LvRender's PNG;
// - the stage pane's own picture of the frame against the pane's picture after a jump to it
//   (the same drawing on the same widget), for playback, whose frames pass while it plays.
// The Alpha View's picture at 100 % is checked against the alpha of LvRender's -alpha frames,
// within a step of rounding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QStringList>
#include <QTest>

#include "CBgImageDlg.h"
#include "CEmitter.h"
#include "CFrameComposer.h"
#include "CGLDrawable.h"
#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CHierarchyTree.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CParticle.h"
#include "CStageView.h"
#include "CTreeTable.h"
#include "ImageReader.h"
#include "ImageWriter.h"
#include "LControls.h"
#include "LToolbarButton.h"
#include "LvAppMenus.h"
#include "LvGL.h"
#include "LvMainToolbar.h"
#include "LvPixelDrawing.h"
#include "UModalScript.h"
#include "URenderProgram.h"
#include "support_AppFiles.h"
#include "support_DemoWindow.h"
#include "support_app.h"
#include "support_qt.h"
#include "GLPaneWidget.h"

namespace fs = std::filesystem;

namespace
{

// The frame numbers checked, as the frame field and LvRender count them (from 1).
constexpr int kChecked[] = {1, 40, 120};
constexpr int kLastChecked = 120;

// FNV-1a over every live particle of every emitter, free emitters and theirs included.
std::uint64_t ParticleHash(CStageView& stage)
{
    std::uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i)
        {
            h ^= static_cast<const unsigned char*>(p)[i];
            h *= 1099511628211ull;
        }
    };
    const std::function<void(const CEmitter&)> emitter = [&](const CEmitter& e) {
        for (int k = 0; k < e.m_arrParticles.GetSize(); ++k)
        {
            const auto* p = static_cast<const CParticle*>(e.m_arrParticles[k]);
            if (!(p->m_fLifeLeft > 0))
                continue;
            for (float f : {p->m_fX, p->m_fY, p->m_fVelX, p->m_fVelY, p->m_fLifeLeft, p->m_fSizeX})
                mix(&f, sizeof f);
        }
        for (int k = 0; k < e.m_arrFreeEmitters.GetSize(); ++k)
            emitter(*static_cast<const CEmitter*>(e.m_arrFreeEmitters[k]));
    };
    for (int l = 0; l < stage.GetLayerCount(); ++l)
    {
        CLayer* layer = stage.GetLayer(l);
        for (int i = 0; i < layer->m_arrEmitters.GetSize(); ++i)
        {
            mix(&l, sizeof l);
            emitter(*static_cast<const CEmitter*>(layer->m_arrEmitters[i]));
        }
    }
    return h;
}

// Live particles per layer, for the messages.
std::string ParticleCounts(CStageView& stage)
{
    const std::function<int(const CEmitter&)> count = [&](const CEmitter& e) {
        int n = 0;
        for (int k = 0; k < e.m_arrParticles.GetSize(); ++k)
            n += static_cast<const CParticle*>(e.m_arrParticles[k])->m_fLifeLeft > 0 ? 1 : 0;
        for (int k = 0; k < e.m_arrFreeEmitters.GetSize(); ++k)
            n += count(*static_cast<const CEmitter*>(e.m_arrFreeEmitters[k]));
        return n;
    };
    std::ostringstream text;
    for (int l = 0; l < stage.GetLayerCount(); ++l)
    {
        int n = 0;
        CLayer* layer = stage.GetLayer(l);
        for (int i = 0; i < layer->m_arrEmitters.GetSize(); ++i)
            n += count(*static_cast<const CEmitter*>(layer->m_arrEmitters[i]));
        text << (l > 0 ? " + " : "") << n;
    }
    return text.str();
}

// The project's layers as LvRender's frame source shows them: from the stage's centre at
// 100 %, the drawable being the frame (a stage-sized picture's bottom edge one unit above
// centred is the drawable's), footage and blockers cut at the stage's left and bottom edges.
// It draws only.
class CRenderLikeScene : public IFrameScene
{
public:
    CRenderLikeScene(CLvObArray& layers, int width, int height)
        : m_layers(layers), m_nWidth(width), m_nHeight(height)
    {
    }
    int GetLayerCount() override { return m_layers.GetSize(); }
    CLayer* GetLayer(int index) override { return static_cast<CLayer*>(m_layers[index]); }
    bool IsLayerVisible(CLayer& layer) override { return layer.m_bShowObjects != 0; }
    void ShowFootage(CLayer& layer, int subFrame) override
    {
        layer.ShowBgImage(subFrame, m_nWidth / 2, CenterY(m_nHeight), 1.0f, -1, m_nHeight + 1);
    }
    void DrawBlockers(CLayer& layer, int mode) override
    {
        layer.DrawBlockers(m_nWidth / 2, CenterY(m_nHeight), 1.0f, -1, m_nHeight + 1, mode);
    }
    // Written out rather than taken from the drawing code, so that a fault there cannot move
    // this picture along with the one it is compared with: a stage-sized picture's rows start
    // h/2 above the centre, as its columns start w/2 left of it, and the drawable is h rows high.
    static int CenterY(int height) { return height / 2; }
    void ResimulateLayer(CLayer&, int) override { ADD_FAILURE() << "the picture only draws"; }
    void StepLayer(CLayer&, int, int) override { ADD_FAILURE() << "the picture only draws"; }

private:
    CLvObArray& m_layers;
    int m_nWidth, m_nHeight;
};

class StageMatchesRender : public DemoWindowTest
{
protected:
    StageMatchesRender() : DemoWindowTest({.bShow = true, .bDrawNow = true}) {}

    void SetUp() override
    {
        DemoWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (FindRenderProgram().empty())
            GTEST_SKIP() << "LvRender is not built";
        MakeScratchFolder("lvmatch");
        // The pictures compared show the particles and the scene objects, not the handles.
        stage->m_bShowObjects = 0;
    }

    // LvRender's frames 1 to kLastChecked of the project, written as its command line does,
    // with the switches given after the range.
    void RenderWithLvRender(const fs::path& project, const QStringList& switches = {})
    {
        const fs::path out = folder / ("render_" + project.stem().string());
        const SLvRenderRun run = LvRunLvRender(project, out / "f.png", 1, kLastChecked, switches);
        ASSERT_EQ(run.nStatus, 0) << run.strErrors;
        m_renderFolder = out;
    }

    lvmedia::RgbaImage RenderedFrame(int number)
    {
        char name[32];
        std::snprintf(name, sizeof name, "f%04d.png", number);
        return lvmedia::ImageReader::Read((m_renderFolder / name).string());
    }

    // The stage's particles drawn as LvRender draws a frame, top row first, opaque.
    std::vector<std::uint8_t> DrawAsLvRender()
    {
        CStageModel& model = Model();
        const int w = model.m_nStageWidth, h = model.m_nStageHeight;
        std::vector<std::uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        stage->MakeGLContextCurrent();
        CGLDrawable* pane = CGLDrawable::Current();
        const float blurLength = m_app.m_fBlurLength, blurStep = m_app.m_fBlurStep;
        {
            CGLDrawable drawable(w, h);
            drawable.MakeCurrent();
            glViewport(0, 0, w, h);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glOrtho(0.0, w, h, 0.0, -1.0, 1.0);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            const GLdouble planes[4][4] = {{0.0, 1.0, 0.0, 0.0},
                                           {0.0, -1.0, 0.0, double(h)},
                                           {1.0, 0.0, 0.0, 1.0},
                                           {-1.0, 0.0, 0.0, double(w - 1)}};
            for (int i = 0; i < 4; ++i)
                glClipPlane(GLenum(GL_CLIP_PLANE0 + i), planes[i]);
            glDisable(GL_SCISSOR_TEST);
            SFrameSettings s;
            s.nCenterX = w / 2;
            s.nCenterY = CRenderLikeScene::CenterY(h);
            s.nHalfWidth = w / 2;
            s.nHalfHeight = h / 2;
            s.nBgRed = m_app.m_nBgRed;
            s.nBgGreen = m_app.m_nBgGreen;
            s.nBgBlue = m_app.m_nBgBlue;
            s.fAlphaThreshold = m_app.m_fAlphaThreshold;
            s.nReadWidth = w;
            s.nReadHeight = h;
            CRenderLikeScene scene(model.m_layers, w, h);
            CFrameComposer composer(scene);
            LvDrawBuffer(GL_FRONT);
            composer.DrawPicture(s, LvPass::kColor, stage->m_nSimulatedFrame, false);
            LvReadBuffer(GL_FRONT);
            std::vector<std::uint8_t> bottomUp(rgba.size());
            LvReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
            const size_t row = static_cast<size_t>(w) * 4;
            for (int y = 0; y < h; ++y)
                std::copy_n(bottomUp.data() + static_cast<size_t>(h - 1 - y) * row, row,
                            rgba.data() + static_cast<size_t>(y) * row);
            for (size_t i = 3; i < rgba.size(); i += 4)
                rgba[i] = 255;
        }
        if (pane != nullptr)
            pane->MakeCurrent();
        else
            CGLDrawable::ForgetCurrent();
        m_app.m_fBlurLength = blurLength;
        m_app.m_fBlurStep = blurStep;
        return rgba;
    }

    // The frame the stage shows against LvRender's frame of the same number.
    void ExpectLvRenderFrame(int number, const std::string& how)
    {
        SCOPED_TRACE(how + ", frame " + std::to_string(number));
        ASSERT_EQ(m_app.m_nCurrentFrame, number - 1);
        ASSERT_EQ(stage->m_nSimulatedFrame, number - 1);
        const lvmedia::RgbaImage rendered = RenderedFrame(number);
        const std::vector<std::uint8_t> ours = DrawAsLvRender();
        ASSERT_EQ(rendered.m_arrPixels.size(), ours.size());
        size_t different = 0;
        for (size_t i = 0; i < ours.size(); i += 4)
            different += std::equal(ours.begin() + static_cast<std::ptrdiff_t>(i),
                                    ours.begin() + static_cast<std::ptrdiff_t>(i) + 4,
                                    rendered.m_arrPixels.begin() + static_cast<std::ptrdiff_t>(i))
                             ? 0
                             : 1;
        EXPECT_EQ(different, 0u) << "pixels unlike LvRender's; live particles per layer "
                                 << ParticleCounts(*stage);
        if (different != 0)
        {
            QImage picture(ours.data(), Model().m_nStageWidth, Model().m_nStageHeight,
                           QImage::Format_RGBA8888);
            LvSaveScreenshot(
                picture.copy(),
                ("match_" + m_strProject + "_" + std::to_string(number) + "_unlike.png").c_str());
        }
    }

    LEditText* Field(PaneIDT id) { return dynamic_cast<LEditText*>(mainWindow->FindPaneByID(id)); }

    // A frame number pasted into a frame field, as the user pastes one: one change of the field.
    void PasteInto(PaneIDT id, int number)
    {
        auto* line = static_cast<QLineEdit*>(Field(id)->GetWidget());
        line->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QApplication::clipboard()->setText(QString::number(number));
        QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(Field(id)->GetValue(), number);
    }

    void Jump(int number)
    {
        PasteInto(kPaneFrameNum, number);
        ASSERT_EQ(m_app.m_nCurrentFrame, number - 1);
    }

    // The right arrow key on the stage, given the keyboard by a click, frame after frame, with
    // the window's timers (the emitter preview among them) running between the presses as they
    // do for a person.
    void StepTo(int number)
    {
        QWidget* window = stage->GetGLWidget()->window();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        ClickEmptyStage();
        while (m_app.m_nCurrentFrame < number - 1)
        {
            const int before = m_app.m_nCurrentFrame;
            QTest::keyClick(window->windowHandle(), Qt::Key_Right);
            ASSERT_EQ(m_app.m_nCurrentFrame, before + 1) << "the arrow key steps one frame";
            QTest::qWait(5);
        }
    }

    struct SShown
    {
        std::uint64_t nParticles = 0;
        QImage picture;
    };

    SShown Shown() { return {ParticleHash(*stage), stage->ReadPicture()}; }

    // Two pictures of the stage at one frame; when they differ, how much and where, and both
    // are kept to be looked at.
    ::testing::AssertionResult SamePicture(const QImage& shown, const QImage& jumpedTo,
                                           const std::string& how)
    {
        if (shown == jumpedTo)
            return ::testing::AssertionSuccess();
        const QImage a = shown.convertToFormat(QImage::Format_RGBA8888);
        const QImage b = jumpedTo.convertToFormat(QImage::Format_RGBA8888);
        LvSaveScreenshot(a, ("match_" + m_strProject + "_" + how + ".png").c_str());
        LvSaveScreenshot(b, ("match_" + m_strProject + "_" + how + "_jumped.png").c_str());
        if (a.size() != b.size())
            return ::testing::AssertionFailure()
                   << how << ": " << a.width() << " x " << a.height() << " shown, " << b.width() << " x "
                   << b.height() << " jumped to";
        int different = 0;
        QRect where;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y))
                {
                    ++different;
                    where |= QRect(x, y, 1, 1);
                }
        return ::testing::AssertionFailure()
               << how << ": " << different << " pixels unlike the jump's, within (" << where.left() << ", "
               << where.top() << ") - (" << where.right() << ", " << where.bottom() << ")";
    }

    // The play button from frame from on; what the stage showed at each checked frame as it
    // passed, taken when the frame was drawn.
    std::map<int, SShown> Play(int from)
    {
        std::map<int, SShown> shown;
        // Playback ends at the play range's last frame by starting again from empty pools: a
        // range past the last checked frame lets that frame pass like the others.
        PasteInto(kPaneEndNum, kLastChecked + 5);
        Jump(from);
        const size_t wanted = static_cast<size_t>(
            std::count_if(std::begin(kChecked), std::end(kChecked), [from](int n) { return n >= from; }));
        const auto showFrame = stage->m_fnShowFrame;
        stage->m_fnShowFrame = [&](int frame) {
            for (int n : kChecked)
                if (frame == n - 1 && m_app.m_bPlaying && stage->m_nSimulatedFrame == frame)
                    shown[n] = Shown();
            if (showFrame)
                showFrame(frame);
        };
        Click("play");
        EXPECT_TRUE(m_app.m_bPlaying);
        for (int guard = 0; guard < 6000 && m_app.m_bPlaying && shown.size() < wanted; ++guard)
            QTest::qWait(10);
        Click("play");
        EXPECT_FALSE(m_app.m_bPlaying);
        stage->m_fnShowFrame = showFrame;
        return shown;
    }

    // Every way to the checked frames on the project as it was just loaded.
    void CheckEveryPath(const std::string& load)
    {
        SCOPED_TRACE(m_strProject + ", " + load);
        ASSERT_EQ(m_app.m_nCurrentFrame, 0) << "the project opens at its first frame";
        stage->DrawNow();
        ExpectLvRenderFrame(1, "first look");

        // The first re-simulation after the load, then jumps forward (which play the frames
        // between) and back (which simulate again from frame 0).
        std::map<int, SShown> jumped;
        for (int n : {40, 120, 40, 1, 120, 1})
        {
            Jump(n);
            ExpectLvRenderFrame(n, "jump");
            if (jumped.count(n) == 0)
                jumped[n] = Shown();
            else
                EXPECT_EQ(Shown().nParticles, jumped[n].nParticles) << "a second jump to frame " << n;
        }

        // Stepping from frame 1.
        for (int n : kChecked)
        {
            StepTo(n);
            ExpectLvRenderFrame(n, "step");
            EXPECT_EQ(Shown().nParticles, jumped[n].nParticles) << "stepped to frame " << n;
            EXPECT_TRUE(SamePicture(Shown().picture, jumped[n].picture, "stepped_" + std::to_string(n)));
        }

        // Playing from frame 1, and from a later frame, which simulates the frames before it first.
        for (int from : {1, 40})
        {
            const std::map<int, SShown> played = Play(from);
            for (int n : kChecked)
            {
                if (n < from)
                    continue;
                SCOPED_TRACE("played from frame " + std::to_string(from) + " to frame " + std::to_string(n));
                ASSERT_EQ(played.count(n), 1u);
                EXPECT_EQ(played.at(n).nParticles, jumped[n].nParticles);
                EXPECT_TRUE(SamePicture(played.at(n).picture, jumped[n].picture,
                                        "played_from_" + std::to_string(from) + "_" + std::to_string(n)));
            }
        }
        if (load == "first load")
            LvSaveScreenshot(mainWindow->GetWidget()->window()->grab().toImage(),
                             ("match_" + m_strProject + "_window.png").c_str());
    }

    // Loads the project twice (after whatever was open before) and checks every path each time.
    void CheckProject(const fs::path& project, bool alreadyLoaded)
    {
        m_strProject = project.stem().string();
        RenderWithLvRender(project);
        if (HasFatalFailure())
            return;
        if (!alreadyLoaded)
            Open(project);
        CheckEveryPath("first load");
        Open(project);
        CheckEveryPath("second load");
    }

    // The toolbar's Open button and the file chosen in its dialog.
    void Open(const fs::path& project)
    {
        // The play range changed for playing is not kept.
        m_app.m_pDoc->SetModifiedFlag(0);
        StModalScript script;
        UModalScript::PushFile(project.string());
        Click("open");
        stage = mainWindow->GetStage();
        ASSERT_EQ(std::string(m_app.m_strProjectName), project.stem().string());
        stage->m_bShowObjects = 0;
    }

    // A toolbar button answers only in the active window: the click makes it active first.
    void Click(const char* code)
    {
        LToolbarButton* button =
            mainWindow->GetToolbarButton(static_cast<CommandT>(LvFourCCFromString(code)));
        QWidget* window = button->GetWidget()->window();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        QTest::mouseClick(button->GetWidget(), Qt::LeftButton);
    }

    // A click on a place of the stage with nothing on it: the stage takes the keyboard as the
    // pointer arrives, and the click changes nothing. The pause keeps the next click from making
    // a double click of it.
    void ClickEmptyStage()
    {
        QTest::mouseClick(stage->GetGLWidget(), Qt::LeftButton, {}, EmptyStagePlace(), 10);
        QTest::qWait(QApplication::doubleClickInterval() + 20);
    }

    // Alt+A as the window system delivers it, after a click gave the stage the keyboard.
    void PressAltA()
    {
        QWidget* window = stage->GetGLWidget()->window();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        ClickEmptyStage();
        QTest::keyClick(window->windowHandle(), Qt::Key_A, Qt::AltModifier);
        QTest::qWait(50);
    }

    std::string ChannelReadout()
    {
        const std::string text =
            dynamic_cast<LStaticText*>(mainWindow->FindPaneByID(kPaneChannel))->GetDescriptor();
        return QString::fromStdString(text).trimmed().toStdString();
    }

    // The part of a rendered frame a picture of the pane at 100 % shows, top row first, and
    // where that part starts in the frame. The frame is where the stage draws a stage-sized
    // picture, as an output reads it.
    struct SStagePart
    {
        QImage picture;
        int nLeft = 0, nTop = 0;
    };
    SStagePart StagePart(const QImage& pane)
    {
        const QImage rgba = pane.convertToFormat(QImage::Format_RGBA8888);
        const SStageGeometry g = stage->Geometry();
        const int w = Model().m_nStageWidth, h = Model().m_nStageHeight;
        // The stage draws a stage-sized picture from h/2 above its centre, as wide ones from w/2
        // left of it.
        const QRect frame(g.nCenterX - w / 2, g.nCenterY - h / 2, w, h);
        const QRect stageRect(g.nScissorX, rgba.height() - g.nScissorY - g.nScissorHeight, g.nScissorWidth,
                              g.nScissorHeight);
        const QRect shown = frame.intersected(stageRect).intersected(rgba.rect());
        return {rgba.copy(shown), shown.left() - frame.left(), shown.top() - frame.top()};
    }

    static int AlphaAt(const lvmedia::RgbaImage& image, int x, int y)
    {
        return image.m_arrPixels[(static_cast<size_t>(y) * static_cast<size_t>(image.m_nWidth) + x) * 4 + 3];
    }

    // The stage's picture of a frame in the Alpha View against the alpha LvRender wrote for it
    // with -alpha: each of red, green and blue is that alpha, within a step of rounding.
    void ExpectMatte(const QImage& pane, int number, const std::string& how)
    {
        SCOPED_TRACE(how + ", frame " + std::to_string(number));
        const SStagePart part = StagePart(pane);
        const QImage& shown = part.picture;
        const lvmedia::RgbaImage rendered = RenderedFrame(number);
        ASSERT_TRUE(rendered.m_bHasAlpha);
        ASSERT_EQ(rendered.m_nWidth, Model().m_nStageWidth);
        ASSERT_EQ(rendered.m_nHeight, Model().m_nStageHeight);
        size_t unlike = 0, covered = 0;
        QImage matte(shown.size(), QImage::Format_Grayscale8);
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
            {
                const int a = AlphaAt(rendered, part.nLeft + x, part.nTop + y);
                const uchar* p = shown.constScanLine(y) + x * 4;
                matte.scanLine(y)[x] = static_cast<uchar>(a);
                covered += a != 0 ? 1 : 0;
                unlike += std::abs(p[0] - a) > 1 || std::abs(p[1] - a) > 1 || std::abs(p[2] - a) > 1 ? 1 : 0;
            }
        EXPECT_GT(covered, 100u) << "LvRender's matte holds particles";
        EXPECT_EQ(unlike, 0u) << "stage pixels unlike LvRender's alpha, of "
                              << shown.width() * shown.height();
        if (unlike != 0)
        {
            QImage both(shown.width() * 2 + 8, shown.height(), QImage::Format_RGB32);
            both.fill(Qt::gray);
            QPainter painter(&both);
            painter.drawImage(0, 0, shown);
            painter.drawImage(shown.width() + 8, 0, matte);
            painter.end();
            LvSaveScreenshot(
                both, ("alpha_view_" + m_strProject + "_" + std::to_string(number) + "_unlike.png").c_str());
        }
    }

    fs::path m_renderFolder;
    std::string m_strProject;
};

} // namespace

TEST_F(StageMatchesRender, DemoProject)
{
    CStageModel& model = Model();
    ASSERT_EQ(model.m_bBlur, 0) << "the comparison draws without motion blur";
    ASSERT_EQ(model.m_bTrails, 0);
    ASSERT_GE(model.m_layers.GetSize(), 2);
    CheckProject(DemoProjectPath(), true);
}

TEST_F(StageMatchesRender, SuperEmitterAndPlainEmitterOnTwoLayers)
{
    // From the demo: its super emitter alone on the first layer, one plain emitter (and the
    // deflector) on the second; the third layer and the rest go.
    CStageModel& model = Model();
    ASSERT_GE(model.m_layers.GetSize(), 3);
    const auto keepOnly = [](CLayer& layer, const std::function<bool(CEmitter&)>& keep) {
        for (int i = layer.m_arrEmitters.GetSize() - 1; i >= 0; --i)
        {
            auto* e = static_cast<CEmitter*>(layer.m_arrEmitters[i]);
            if (!keep(*e))
            {
                delete e;
                layer.m_arrEmitters.RemoveAt(i);
            }
        }
    };
    while (model.m_layers.GetSize() > 2)
    {
        delete static_cast<CLayer*>(model.m_layers[2]);
        model.m_layers.RemoveAt(2);
    }
    auto& first = *static_cast<CLayer*>(model.m_layers[0]);
    auto& second = *static_cast<CLayer*>(model.m_layers[1]);
    keepOnly(first, [](CEmitter& e) { return e.m_bSuperEmitter != 0; });
    bool kept = false;
    keepOnly(second, [&kept](CEmitter& e) { return e.m_bSuperEmitter == 0 && !std::exchange(kept, true); });
    ASSERT_EQ(first.m_arrEmitters.GetSize(), 1) << "the demo has one super emitter, on its first layer";
    ASSERT_EQ(second.m_arrEmitters.GetSize(), 1);
    model.SetCurLayer(0);
    model.ClearCurObjects();
    const fs::path project = folder / "super_two_layers.lp3";
    ASSERT_TRUE(m_app.m_pDoc->Save(project.string()));
    CheckProject(project, false);
}

// Stage > Alpha View, reached with Alt+A, shows the matte LvRender writes with -alpha: black
// where no particle is, whatever the project's background colour and a layer's opaque
// footage, at frames typed into the frame field and while the project plays.
TEST_F(StageMatchesRender, AlphaViewShowsTheMatteLvRenderWrites)
{
    const QColor background(m_app.m_nBgRed, m_app.m_nBgGreen, m_app.m_nBgBlue);
    ASSERT_NE(background, QColor(Qt::black)) << "the demo's background is not black";
    // The window as large as the screen holds most of the stage at 100 %.
    mainWindow->GetWidget()->window()->resize(1900, 1180);
    QTest::qWait(200);
    EXPECT_TRUE(ChooseFromStageMenu(Lv_Cmd("z100")).bClicked);
    ASSERT_EQ(stage->m_fStageZoom, 1.0f);
    {
        const QImage shown = StagePart(stage->ReadPicture()).picture;
        ASSERT_GT(shown.width(), Model().m_nStageWidth * 3 / 4);
        ASSERT_GT(shown.height(), Model().m_nStageHeight * 3 / 4);
    }

    const QColor plate(200, 90, 30);
    for (const bool footage : {false, true})
    {
        m_strProject = footage ? "alpha_footage" : "alpha_demo";
        SCOPED_TRACE(m_strProject);
        if (footage)
        {
            // Opaque footage over the whole stage, chosen for the first layer (the current one
            // once a project opens) with Stage > Layer Footage... and its settings' OK.
            QImage picture(Model().m_nStageWidth, Model().m_nStageHeight, QImage::Format_RGBA8888);
            picture.fill(plate);
            lvmedia::ImageWriter::Write((folder / "plate.png").string(), lvmedia::OutputType::Png,
                                        {picture.constBits(), picture.width(), picture.height(),
                                         static_cast<std::ptrdiff_t>(picture.bytesPerLine())});
            ASSERT_EQ(Model().m_nCurLayer, 0);
            StModalScript script;
            UModalScript::PushFile((folder / "plate.png").string());
            UModalScript::PushResult(kDialogOK, CBgImageDlg::kResID);
            ASSERT_TRUE(LvChooseMenuCommand(Lv_Cmd("lyFT")));
            ASSERT_TRUE(LvMessagesShown().empty());
            ASSERT_EQ(stage->GetLayer(0)->m_nBgFileCount, 1) << "the layer took the footage";
        }
        const fs::path project = folder / (m_strProject + ".lp3");
        ASSERT_TRUE(m_app.m_pDoc->Save(project.string()));
        RenderWithLvRender(project, {"-alpha", "lp3"});
        if (HasFatalFailure())
            return;

        // The colour view shows the background or the footage where the matte is clear.
        TypeFrameDigits(40);
        const SStagePart colour = StagePart(stage->ReadPicture());
        const lvmedia::RgbaImage rendered = RenderedFrame(40);
        const QColor behind = footage ? plate : background;
        int clear = 0, showsBehind = 0;
        for (int y = 0; y < colour.picture.height(); ++y)
            for (int x = 0; x < colour.picture.width(); ++x)
                if (AlphaAt(rendered, colour.nLeft + x, colour.nTop + y) == 0)
                {
                    ++clear;
                    showsBehind += colour.picture.pixelColor(x, y).rgb() == behind.rgb() ? 1 : 0;
                }
        EXPECT_GT(showsBehind, clear * 9 / 10) << "the colour view shows what is behind the particles";

        PressAltA();
        ASSERT_EQ(ChannelReadout(), "Alpha");
        for (int n : {40, 120, 1})
        {
            TypeFrameDigits(n);
            ExpectMatte(stage->ReadPicture(), n, "typed");
        }
        if (footage)
            LvSaveScreenshot(mainWindow->GetWidget()->window()->grab().toImage(),
                             "alpha_view_footage_window.png");
        const std::map<int, SShown> played = Play(1);
        for (int n : kChecked)
        {
            ASSERT_EQ(played.count(n), 1u) << "frame " << n << " passed while playing";
            ExpectMatte(played.at(n).picture, n, "played");
        }
        PressAltA();
        EXPECT_EQ(ChannelReadout(), "RGB");
    }
}

// Footage with its own alpha, chosen for the demo's Ground layer with Stage > Layer Footage...
// and its windows answered by hand: a picture of the stage's size, clear but for an opaque
// green band and a half-transparent red rectangle. Its clear parts show the layers below and
// the background, and the red rectangle blends with them, on the stage, in the frames File >
// Save Output writes and in LvRender's frames of the project saved with Ctrl+S, within a level;
// the Alpha View still shows LvRender's -alpha matte.
TEST_F(StageMatchesRender, FootageWithItsOwnAlphaIsBlendedAsLvRenderBlendsIt)
{
    // A copy of the demo that Ctrl+S saves to.
    const fs::path project = folder / "ground_footage.lp3";
    fs::copy_file(DemoProjectPath(), project);
    Open(project);
    m_strProject = "ground_footage";
    mainWindow->GetWidget()->window()->resize(1900, 1180);
    QTest::qWait(200);
    EXPECT_TRUE(ChooseFromStageMenu(Lv_Cmd("z100")).bClicked);
    ASSERT_EQ(stage->m_fStageZoom, 1.0f);

    const int w = Model().m_nStageWidth, h = Model().m_nStageHeight;
    QImage picture(w, h, QImage::Format_RGBA8888);
    picture.fill(Qt::transparent);
    const QRect red(w / 4, h / 4, w / 2, h / 2), green(0, 0, w, h / 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            uchar* p = picture.scanLine(y) + x * 4;
            if (green.contains(x, y))
                std::copy_n(std::data({uchar(20), uchar(160), uchar(40), uchar(255)}), 4, p);
            else if (red.contains(x, y))
                std::copy_n(std::data({uchar(255), uchar(0), uchar(0), uchar(128)}), 4, p);
        }
    const fs::path png = folder / "ground.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(png.string()), "PNG"));
    ASSERT_TRUE(lvmedia::ImageReader::Read(png.string()).m_bHasAlpha) << "the picture has its own alpha";

    // The Ground layer made current with a click on its row in the hierarchy.
    int ground = -1;
    for (int l = 0; l < stage->GetLayerCount(); ++l)
        if (std::string(stage->GetLayer(l)->m_strName) == "Ground")
            ground = l;
    ASSERT_GE(ground, 0) << "the demo has a Ground layer";
    ASSERT_GT(ground, 0) << "a layer lies below Ground";
    CTreeTable& tree = *mainWindow->GetHierarchy();
    LvClickTreeRow(tree, LvTreeRowOf(tree, LvTreeKind::kLayer, ground, -2));
    ASSERT_EQ(Model().m_nCurLayer, ground);

    // The open dialog given the file's path, the footage settings taken as they open.
    std::vector<std::string> unexpected;
    {
        const CModalAnswerer answerer([&](QWidget* window) {
            if (auto* files = qobject_cast<QFileDialog*>(window))
            {
                auto* name = files->findChild<QLineEdit*>("fileNameEdit");
                name->setFocus();
                name->setText(QString::fromStdString(png.string()));
                QTest::keyClick(name, Qt::Key_Return);
                return;
            }
            if (window->windowTitle() == "Layer Footage")
            {
                QTest::mouseClick(LvButtonLabelled(*window, "OK"), Qt::LeftButton);
                return;
            }
            unexpected.push_back(LvLabelsText(*window));
            QTest::keyClick(window, Qt::Key_Escape);
        });
        ASSERT_TRUE(LvChooseMenuCommand(Lv_Cmd("lyFT")));
    }
    ASSERT_TRUE(unexpected.empty()) << unexpected.front();
    ASSERT_EQ(stage->GetLayer(ground)->m_nBgFileCount, 1) << "the layer took the footage";
    const Bytes before = ReadFileBytes(project.string());
    QWidget* window = stage->GetGLWidget()->window();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ClickEmptyStage();
    QTest::keyClick(window->windowHandle(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return ReadFileBytes(project.string()) != before; }, 10000))
        << "Ctrl+S did not save the project";

    constexpr int kFrame = 105;
    const fs::path rendered = folder / "lvrender";
    for (const auto& [first, last] : {std::pair{1, 3}, std::pair{kFrame, kFrame}})
    {
        const SLvRenderRun run = LvRunLvRender(project, rendered / "f.png", first, last);
        ASSERT_EQ(run.nStatus, 0) << run.strErrors;
    }
    m_renderFolder = rendered;
    // Pixels of a and b (top row first, RGB compared) further apart than a level, over the
    // part of b a starts at.
    const auto unlike = [](const QImage& a, const lvmedia::RgbaImage& b, int left, int top) {
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
            {
                const uchar* p = a.constScanLine(y) + x * 4;
                const uint8_t* q = &b.m_arrPixels[(static_cast<size_t>(top + y) * b.m_nWidth + left + x) * 4];
                n += std::abs(p[0] - q[0]) > 1 || std::abs(p[1] - q[1]) > 1 || std::abs(p[2] - q[2]) > 1 ? 1
                                                                                                         : 0;
            }
        return n;
    };

    // File > Save Output, PNG frames 1 to 3 without alpha, before the stage goes further: what
    // it did before an output is another matter.
    const fs::path output = folder / "output" / "f.png";
    const std::vector<std::string> notices =
        LvSaveOutputByHand({.path = output, .nFirst = 1, .nLast = 3, .bSingle = false, .bAlpha = false});
    EXPECT_TRUE(notices.empty()) << notices.front();
    ASSERT_TRUE(WaitUntil([&] { return !stage->m_bOutputting; }, 120000)) << "the output did not end";
    for (int n = 1; n <= 3; ++n)
    {
        SCOPED_TRACE("Save Output's frame " + std::to_string(n));
        char name[32];
        std::snprintf(name, sizeof name, "f%04d.png", n);
        ASSERT_TRUE(fs::exists(output.parent_path() / name)) << name << " was not written";
        const lvmedia::RgbaImage written = lvmedia::ImageReader::Read((output.parent_path() / name).string());
        const lvmedia::RgbaImage lv = RenderedFrame(n);
        ASSERT_EQ(written.m_arrPixels.size(), lv.m_arrPixels.size());
        QImage image(written.m_arrPixels.data(), w, h, QImage::Format_RGBA8888);
        EXPECT_EQ(unlike(image, lv, 0, 0), 0) << "pixels unlike LvRender's frame " << n;
    }

    // The stage at the frame typed into the frame field.
    TypeFrameDigits(kFrame);
    const SStagePart shown = StagePart(stage->ReadPicture());
    const lvmedia::RgbaImage lvFrame = RenderedFrame(kFrame);
    ASSERT_GT(shown.picture.width() * shown.picture.height(), w * h / 2) << "most of the stage in view";
    EXPECT_EQ(unlike(shown.picture, lvFrame, shown.nLeft, shown.nTop), 0)
        << "stage pixels unlike LvRender's frame " << kFrame << ", of "
        << shown.picture.width() * shown.picture.height();
    {
        QImage lv(lvFrame.m_arrPixels.data(), w, h, QImage::Format_RGBA8888);
        const QImage part = lv.copy(shown.nLeft, shown.nTop, shown.picture.width(), shown.picture.height());
        QImage both(part.width() * 2 + 12, part.height(), QImage::Format_RGB32);
        both.fill(Qt::gray);
        QPainter painter(&both);
        painter.drawImage(0, 0, shown.picture);
        painter.drawImage(part.width() + 12, 0, part);
        painter.end();
        LvSaveScreenshot(both.scaled(both.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                         "footage_alpha_stage_beside_lvrender.png");
    }

    // The Alpha View against LvRender's -alpha frames of the same project.
    RenderWithLvRender(project, {"-alpha", "lp3"});
    if (HasFatalFailure())
        return;
    PressAltA();
    ASSERT_EQ(ChannelReadout(), "Alpha");
    for (int n : {40, 1})
    {
        TypeFrameDigits(n);
        ExpectMatte(stage->ReadPicture(), n, "typed");
    }
    PressAltA();
}
