// The OpenGL pane on a real display: keywords, projection, click tracking, read-back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include <QApplication>
#include <QScreen>
#include <QWindow>
#include <QTest>

#include <GL/gl.h>

#include "CDialog.h"
#include "CScrollWheelAttachment.h"
#include "GLView.h"
#include "LvGL.h"
#include "LWindow.h"
#include "UReanimator.h"
#include "URegistrar.h"
#include "support_qt.h"
#include "GLPaneWidget.h"

TEST(GLAttrib, KeywordStrings)
{
    const std::vector<std::int32_t> tail = {AGL_ACCUM_RED_SIZE,  16, AGL_ACCUM_GREEN_SIZE, 16,
                                            AGL_ACCUM_BLUE_SIZE, 16, AGL_ACCUM_ALPHA_SIZE, 16};
    const auto with = [&](std::vector<std::int32_t> head, bool stencil) {
        head.insert(head.end(), tail.begin(), tail.end());
        if (stencil)
        {
            head.push_back(AGL_STENCIL_SIZE);
            head.push_back(8);
        }
        head.push_back(AGL_NONE);
        return head;
    };
    const struct
    {
        const char* keywords;
        bool stencil;
        std::vector<std::int32_t> expected;
    } cases[] = {
        {"", false, with({}, false)},
        {"", true, with({}, true)},
        {"rgba, doubleBuffer depth_size=16", false,
         with({AGL_RGBA, AGL_DOUBLEBUFFER, AGL_DEPTH_SIZE, 16}, false)},
        {"RGBA NONE DOUBLEBUFFER", false, with({AGL_RGBA}, false)},
        {"FOO RGBA RGB", false, with({AGL_RGBA}, false)},       // unknown words and prefixes skipped
        {"RGBA,,  ==DEPTH_SIZE", true, with({AGL_RGBA}, true)}, // a last keyword has no value to read
        {"renderer_id=1234 accelerated mp_safe", false,
         with({AGL_RENDERER_ID, 1234, AGL_ACCELERATED, AGL_MP_SAFE}, false)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GLView::MakeAttrib(c.keywords, c.stencil), c.expected) << '"' << c.keywords << '"';

    // The keyword field holds 254 characters; a keyword past them is not seen.
    const std::string longText = std::string(250, ' ') + "RGBA DOUBLEBUFFER";
    EXPECT_EQ(GLView::MakeAttrib(longText, false), with({AGL_RGBA}, false));
}

namespace
{
constexpr ResIDT kGLWindowID = 9301;

// Draws one red rectangle in stage units over a blue clear, and records the mouse calls.
struct TestGLView : GLView, CMiddleDragTarget
{
    explicit TestGLView(const SPaneSpec& spec) : GLView(spec) {}
    void DrawGL() override
    {
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3f(1.0f, 0.0f, 0.0f);
        glRectf(20.0f, 10.0f, 120.0f, 60.0f);
        if (fnDrawn)
            fnDrawn();
    }
    void MouseDown(QPoint pt) override
    {
        arrCalls.push_back({'D', pt});
        bDoubleAtDown = m_bDoubleClick;
    }
    void MouseDrag(QPoint pt) override { arrCalls.push_back({'M', pt}); }
    void MouseUp(QPoint pt) override { arrCalls.push_back({'U', pt}); }
    void StartScroll() override { ++nScrollStarts; }
    int Count(char kind) const
    {
        return static_cast<int>(
            std::count_if(arrCalls.begin(), arrCalls.end(), [kind](auto& c) { return c.first == kind; }));
    }
    std::vector<std::pair<char, QPoint>> arrCalls;
    std::function<void()> fnDrawn;
    bool bDoubleAtDown = false;
    int nScrollStarts = 0;
};

SPaneSpec GLWindowLayout()
{
    SPaneSpec w = MakeSpec("wind", "", QRect(40, 40, 660, 500), "GL");
    w.arrSubPanes.push_back(
        MakeSpec("tglv", "mid1", QRect(10, 10, 640, 480), "RGBA DOUBLEBUFFER DEPTH_SIZE 24"));
    return w;
}

struct GLPane : ::testing::Test
{
    static void SetUpTestSuite()
    {
        URegistrar::RegisterClass<TestGLView>(LvFourCC("tglv"));
        UReanimator::RegisterLayout(kGLWindowID, GLWindowLayout);
    }
    void SetUp() override
    {
        window.reset(LWindow::CreateWindow(kGLWindowID, nullptr));
        view = window->FindRequiredPane<TestGLView>(LvFourCC("mid1"));
        window->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->GetWidget()));
        ASSERT_TRUE(WaitedFor([&] { return view->m_bContextReady; }, "the GL pane's context"));
    }
    void TearDown() override { LCommander::SwitchTarget(nullptr); }
    QWidget* W() const { return view->GetWidget(); }

    std::unique_ptr<LWindow> window;
    TestGLView* view = nullptr;
};

QRgb Pixel(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}
} // namespace

TEST_F(GLPane, ZoomTwoOnA640By480PaneGivesA320By240View)
{
    EXPECT_EQ(view->m_nViewWidth, 640);
    view->m_fZoom = 2.0f;
    view->AdjustOpenGLWindowSize();
    EXPECT_EQ(view->m_nViewWidth, 320);
    EXPECT_EQ(view->m_nViewHeight, 240);
    EXPECT_EQ(view->m_nCenterX, 160);
    EXPECT_EQ(view->m_nCenterY, 120);
    GLfloat m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    EXPECT_NEAR(m[0], 2.0f / 320.0f, 1e-6);
    EXPECT_NEAR(m[5], -2.0f / 240.0f, 1e-6) << "y grows downward";
    EXPECT_NEAR(m[12], -1.0f, 1e-6);
    EXPECT_NEAR(m[13], 1.0f, 1e-6);
}

// The pane's picture may still be on the rasterizer's threads when the window repaints: the
// window's other widgets are painted first, and the pane in the same repaint after them.
TEST_F(GLPane, AWindowsRepaintShowsItsPaneAfterItsOtherWidgets)
{
    struct Recorder : QWidget
    {
        using QWidget::QWidget;
        void paintEvent(QPaintEvent*) override { *pLog += 'W'; }
        std::string* pLog = nullptr;
    };
    std::string order;
    // Made after the pane, it lies above it and would be painted after it.
    auto* other = new Recorder(window->GetWidget());
    other->pLog = &order;
    other->setGeometry(0, 0, 6, 6);
    other->show();
    view->fnDrawn = [&] { order += 'G'; };
    ASSERT_TRUE(WaitedFor([&] { return order.find('W') != std::string::npos; },
                          "the window's frame to reach the screen"));
    QCoreApplication::processEvents();

    order.clear();
    W()->update();
    other->update();
    QCoreApplication::processEvents();
    EXPECT_EQ(order, "WG");

    // A paint of the pane alone is not held back.
    order.clear();
    W()->update();
    QCoreApplication::processEvents();
    EXPECT_EQ(order, "G");
    view->fnDrawn = nullptr;
}

TEST_F(GLPane, PixelsDrawnInThePaneReadBack)
{
    const QRgb red = 0xFF0000, blue = 0x0000FF;
    QImage image = view->ReadPixels();
    ASSERT_EQ(image.size(), QSize(640, 480));
    EXPECT_EQ(Pixel(image, 25, 15), red);
    EXPECT_EQ(Pixel(image, 119, 59), red);
    EXPECT_EQ(Pixel(image, 25, 65), blue) << "the rectangle ends at y 60 counted from the top";
    EXPECT_EQ(Pixel(image, 300, 300), blue);

    // Zoom 2 scrolled by 10 stage units: the rectangle covers pixels (20, 20) to (220, 120).
    view->m_fZoom = 2.0f;
    view->m_fOffsetX = 10.0f;
    view->AdjustOpenGLWindowSize();
    image = view->ReadPixels();
    EXPECT_EQ(Pixel(image, 25, 25), red);
    EXPECT_EQ(Pixel(image, 215, 115), red);
    EXPECT_EQ(Pixel(image, 15, 25), blue);
    EXPECT_EQ(Pixel(image, 225, 25), blue);
}

// Every pane draws into its own drawable: a second (alpha) picture, a stencil and an
// accumulation buffer a widget's framebuffer lacks, and the widget shows the colour picture.
// The screen shows the pane's picture in the pane's place after its window was hidden and shown
// again (what a minimise and a restore do to it) and then changed size, as on the first showing:
// not from the window's corner, over whatever the window holds there.
TEST_F(GLPane, AfterItsWindowWasHiddenAndShownThePaneDrawsInItsOwnPlace)
{
    const QRgb red = 0xFF0000, blue = 0x0000FF;
    QWidget* top = window->GetWidget();
    // What the screen shows at a point of the window: the X server's pixels, native child
    // windows (the pane's own) and all.
    const auto screenAt = [top](QPoint inWindow) {
        const QPoint global = top->mapToGlobal(inWindow);
        const QImage shot =
            QGuiApplication::primaryScreen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage();
        return shot.isNull() ? QRgb(0) : shot.pixel(0, 0) & 0xFFFFFF;
    };
    const QPoint paneAt = W()->mapTo(top, QPoint(0, 0));
    ASSERT_GE(std::min(paneAt.x(), paneAt.y()), 5) << "the window's corner must lie outside the pane";
    const struct
    {
        const char* what;
        QSize change;
    } cases[] = {{"hidden and shown", {}}, {"hidden, shown and given another size", {40, 30}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QSize size = top->size();
        ASSERT_TRUE(
            WaitedFor([&] { return screenAt(paneAt + QPoint(25, 15)) == red; }, "the pane's picture"));
        window->Hide();
        ASSERT_TRUE(WaitedFor([&] { return !top->windowHandle()->isExposed(); }, "the window to go"));
        window->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
        if (c.change.isValid())
            top->resize(size + c.change);
        // Every pane's place moves with the window's layout; the window's own corner keeps its
        // background.
        W()->update();
        EXPECT_TRUE(WaitedFor([&] { return screenAt(paneAt + QPoint(25, 15)) == red; },
                              "the rectangle in the pane's place, 25, 15 into it"));
        EXPECT_EQ(screenAt(paneAt + QPoint(300, 300)), blue);
        EXPECT_NE(screenAt(QPoint(3, 3)), blue) << "the pane's picture at the window's corner";
        EXPECT_NE(screenAt(QPoint(3, 3)), red) << "the pane's picture at the window's corner";
        top->resize(size);
    }
}

TEST_F(GLPane, DrawsIntoItsOwnDrawableWithAccumulation)
{
    struct BlurView : GLView
    {
        using GLView::GLView;
        void DrawGL() override
        {
            GLint bits = 0;
            LvGetIntegerv(GL_ACCUM_RED_BITS, &bits);
            nAccumBits = bits;
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            LvClearAccum(0, 0, 0, 0);
            LvClear(GL_ACCUM_BUFFER_BIT);
            // Two sub-frames, one white left half and one white right half, averaged.
            for (int s = 0; s < 2; ++s)
            {
                glClear(GL_COLOR_BUFFER_BIT);
                glColor3f(1, 1, 1);
                glRectf(s * 160.0f, 0.0f, s * 160.0f + 160.0f, 240.0f);
                LvAccum(GL_ACCUM, 0.5f);
            }
            LvAccum(GL_RETURN, 1.0f);
            // The alpha picture is not what the window shows.
            LvDrawBuffer(GL_BACK);
            glClearColor(0, 1, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            LvDrawBuffer(GL_FRONT);
        }
        int nAccumBits = 0;
    };
    SPaneSpec spec;
    spec.nPaneID = LvFourCC("blur");
    spec.rFrame = QRect(0, 0, 320, 240);
    spec.bVisible = false; // shown once it is whole
    // A window with alpha of its own, which must show the picture opaque.
    spec.strText = "RGBA ALPHA_SIZE 8 DOUBLEBUFFER";
    auto* blur = new BlurView(spec, view->GetSuperView());
    blur->FinishCreate();
    blur->GetGLWidget()->show();
    QImage image = blur->ReadPixels();
    ASSERT_EQ(image.size(), QSize(320, 240));
    EXPECT_EQ(blur->GetAccumBits(), 16);
    EXPECT_EQ(blur->nAccumBits, 16);
    for (QPoint p : {QPoint(40, 100), QPoint(280, 100)})
    {
        const QRgb c = image.pixel(p);
        EXPECT_NEAR(qRed(c), 128, 2) << p.x();
        EXPECT_NEAR(qGreen(c), 128, 2) << p.x();
        EXPECT_EQ(qAlpha(c), 255);
    }
    // What the widget shows is the same picture, opaque though the picture's alpha is not.
    const QImage shown = blur->GetGLWidget()->grabFramebuffer();
    EXPECT_NEAR(qGreen(shown.pixel(40, 100)), 128, 2);
    GLPaneWidget* pane = blur->GetGLWidget();
    pane->makeCurrent();
    blur->PaintForShow();
    GLint alphaBits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    EXPECT_GT(alphaBits, 0);
    std::uint8_t rgba[4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(40, 100, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    EXPECT_NEAR(rgba[1], 128, 2);
    EXPECT_EQ(rgba[3], 255);
    delete blur;
}

// The pane takes the keyboard when the pointer arrives, however it arrives: a click that lands
// with no move before it is a click on the pane. Only where the arrival could not give it the
// keyboard (a dialog held it) does the first click just make it the target.
TEST_F(GLPane, ThePointersArrivalGivesTheKeyboardSoOnlyAnUnreachedPaneSwallowsAClick)
{
    const QPoint off(-5, -5); // in the window, beside the pane
    const struct
    {
        const char* what;
        bool bMoveOnFirst;
        bool bLocked;
        int nDowns;
    } cases[] = {
        {"a click with no move before it", false, false, 1},
        {"a move onto the pane, then a click", true, false, 1},
        {"a move onto the pane while a dialog held the keyboard, then a click", true, true, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The pointer moves on the display: the window system tells of it a moment later.
        QTest::mouseMove(W(), off);
        ASSERT_TRUE(WaitUntil([&] { return !W()->underMouse(); }, 5000)) << "the pointer never left the pane";
        LCommander::SwitchTarget(nullptr);
        view->arrCalls.clear();
        if (c.bMoveOnFirst)
        {
            gFocusLocked = c.bLocked;
            QTest::mouseMove(W(), QPoint(50, 50));
            ASSERT_TRUE(WaitUntil([&] { return W()->underMouse(); }, 5000)) << "the pointer never came";
            gFocusLocked = false;
            EXPECT_EQ(view->IsTarget(), !c.bLocked);
        }
        QTest::mouseClick(W(), Qt::LeftButton, {}, QPoint(50, 50));
        EXPECT_TRUE(view->IsTarget());
        EXPECT_EQ(view->Count('D'), c.nDowns);
        EXPECT_EQ(view->Count('U'), c.nDowns);
        QTest::qWait(QApplication::doubleClickInterval() + 20);
    }
}

TEST_F(GLPane, FirstClickOnlyFocusesAndAStillPressGivesNoDrag)
{
    // The pointer reached the pane while a dialog held the keyboard.
    LCommander::SwitchTarget(nullptr);
    QTest::mouseMove(W(), QPoint(-5, -5));
    ASSERT_TRUE(WaitUntil([&] { return !W()->underMouse(); }, 5000)) << "the pointer never left the pane";
    gFocusLocked = true;
    QTest::mouseMove(W(), QPoint(50, 50));
    ASSERT_TRUE(WaitUntil([&] { return W()->underMouse(); }, 5000)) << "the pointer never came";
    gFocusLocked = false;
    QTest::mouseClick(W(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_TRUE(view->IsTarget());
    EXPECT_TRUE(view->arrCalls.empty());

    QTest::mousePress(W(), Qt::LeftButton, {}, QPoint(50, 50));
    QTest::qWait(100);
    QTest::mouseRelease(W(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(view->Count('D'), 1);
    EXPECT_EQ(view->Count('M'), 0);
    ASSERT_EQ(view->arrCalls.back().first, 'U');
    EXPECT_EQ(view->arrCalls.back().second, QPoint(50, 50));

    view->arrCalls.clear();
    view->m_bDragAlways = true;
    QTest::mousePress(W(), Qt::LeftButton, {}, QPoint(60, 60), 1000);
    QTest::qWait(100);
    QTest::mouseRelease(W(), Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_GT(view->Count('M'), 0) << "drags on every poll while held";
    EXPECT_EQ(view->arrCalls.back().second, QPoint(60, 60));
}

TEST_F(GLPane, DragsFollowThePointerAndReleaseGetsTheLastPoint)
{
    LCommander::SwitchTarget(view);
    QTest::mousePress(W(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(W(), QPoint(30, 40));
    QTest::mouseMove(W(), QPoint(30, 40)); // no movement: no drag
    QTest::mouseRelease(W(), Qt::LeftButton, {}, QPoint(35, 45));
    ASSERT_EQ(view->arrCalls.size(), 3u);
    EXPECT_EQ(view->arrCalls[1], std::make_pair('M', QPoint(30, 40)));
    EXPECT_EQ(view->arrCalls[2], std::make_pair('U', QPoint(30, 40))) << "not a fresh reading";

    // Double clicks go by the event times and the system's double-click interval (the
    // synthetic events of the test library are spaced to never make one).
    const auto clickAt = [&](std::uint32_t ms) {
        view->ClickSelf(LvMakeMouseDownEvent(*view, QPoint(5, 5), 1, 0, ms));
        QTest::mouseRelease(W(), Qt::LeftButton, {}, QPoint(5, 5));
        return view->bDoubleAtDown;
    };
    const auto interval = static_cast<std::uint32_t>(QApplication::doubleClickInterval());
    EXPECT_FALSE(clickAt(50000));
    EXPECT_TRUE(clickAt(50000 + interval / 2));
    EXPECT_FALSE(clickAt(50000 + interval / 2 + interval + 20));
}

TEST_F(GLPane, MouseEnterTakesTheKeyboardUnlessFocusIsLocked)
{
    LCommander::SwitchTarget(nullptr);
    gFocusLocked = true;
    view->MouseEnter(QPoint(), EventRecord{});
    EXPECT_FALSE(view->IsTarget());
    gFocusLocked = false;
    view->MouseEnter(QPoint(), EventRecord{});
    EXPECT_TRUE(view->IsTarget());
}

TEST_F(GLPane, MiddleButtonDragsTheStage)
{
    CScrollWheelAttachment wheel;
    QTest::mousePress(W(), Qt::MiddleButton, {}, QPoint(100, 100));
    QTest::mouseRelease(W(), Qt::MiddleButton, {}, QPoint(100, 100));
    EXPECT_EQ(view->nScrollStarts, 1);
    ASSERT_EQ(view->arrCalls.size(), 2u);
    EXPECT_EQ(view->arrCalls[0], std::make_pair('D', QPoint(100, 100)));
    EXPECT_EQ(view->arrCalls[1].first, 'U');
}

TEST_F(GLPane, AccumulationGoesToThePluggedInTargets)
{
    struct FakeTargets : GLPaneTargets
    {
        void Attach(unsigned int fbo, int w, int h) override { size = QSize(w, h), nFbo = fbo, ++nAttach; }
        void Accum(unsigned int op, float v) override { ops.emplace_back(op, v); }
        void ClearAccum() override {}
        int AccumBits() const override { return 16; }
        QSize size;
        unsigned int nFbo = 0;
        int nAttach = 0;
        std::vector<std::pair<unsigned int, float>> ops;
    };
    view->SetDrawTargets(nullptr);
    EXPECT_EQ(view->GetAccumBits(), 0);
    view->Accum(GL_ACCUM, 0.5f); // nothing plugged in: no effect
    auto targets = std::make_unique<FakeTargets>();
    FakeTargets* t = targets.get();
    view->SetDrawTargets(std::move(targets));
    view->ReadPixels();
    EXPECT_GE(t->nAttach, 1);
    EXPECT_EQ(t->size, QSize(640, 480));
    view->Accum(GL_RETURN, 1.0f);
    EXPECT_EQ(t->ops, (std::vector<std::pair<unsigned int, float>>{{GL_RETURN, 1.0f}}));
    EXPECT_EQ(view->GetAccumBits(), 16);
}
