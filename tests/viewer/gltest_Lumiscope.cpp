// Lumiscope on a real display: the starter library played, stepped with the keyboard,
// zoomed, greyed, blurred and captured; the pane's picture placement, trails, restart,
// pool bound and mouse, all paced by a fake tick clock.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMainWindow>
#include <QTest>

#include <GL/gl.h>

#include <filesystem>

#include "app_start.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CLayer.h"
#include "CParticle.h"
#include "CViewer.h"
#include "CViewerPrefs.h"
#include "GLPane.h"
#include "ImageReader.h"
#include "LWindow.h"
#include "LvTestFolders.h"
#include "UModalScript.h"
#include "support_qt.h"
#include "support_viewer.h"
#include "GLPaneWidget.h"

namespace
{
// The fixture runs one app per test under a clock that moves only when the test advances it. The
// scratch folders, global state and fake clock are members declared before the app pointer, so
// they exist before SetUp builds the app and are still there when TearDown destroys it. Tests send
// commands or input, call Frame() to let playback advance, then compare the viewer's state with
// pixels read back from the pane.
class Lumiscope : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pApp = std::make_unique<CBasicApp>();
        StartOnStarter(*m_pApp, m_files);
        ASSERT_NE(m_pApp->GetWindow(), nullptr);
        m_pPane = m_pApp->GetPane();
        // The window must be on screen before the wait for the context. The tests read pixels
        // through that context, so a failure here ends the setup at once.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pApp->GetWindow()->GetWidget()));
        ASSERT_TRUE(WaitedFor([&] { return m_pPane->m_bContextReady; }, "the movie pane's context"));
        // Playback is driven by the test alone.
        m_pPane->StopRepeating();
    }
    void TearDown() override
    {
        // Target and default commander are cleared while the app still exists, so neither is left
        // pointing at something the reset destroys.
        LCommander::SwitchTarget(nullptr);
        LCommander::SetDefaultCommander(nullptr);
        m_pApp.reset();
    }

    CViewer& Viewer() { return m_pApp->Viewer(); }
    CViewerState& State() { return m_pApp->Viewer().m_state; }
    std::string Shown() { return static_cast<const char*>(State().m_strEmitterName); }
    // One frame: two ticks later, drawn now.
    void Frame(int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            // Two ticks are enough for a new frame, while one is too early, so each pass moves
            // playback on by one frame. The pixels are dropped because the call is made for its
            // painting.
            m_clock.Advance(2);
            m_pPane->ReadPixels(); // paints the pane now
        }
    }
    // The clock is not advanced here, so a call straight after Frame() shows that same frame
    // instead of playing another. Converting to RGB32 gives the tests one known pixel format.
    QImage Picture() { return m_pPane->ReadPixels().convertToFormat(QImage::Format_RGB32); }

    StTempXdgHome m_config{"XDG_CONFIG_HOME", "lvscopeconfig"};
    StTempXdgHome m_data{"XDG_DATA_HOME", "lvscopedata"};
    StTempXdgHome m_documents{"XDG_DOCUMENTS_DIR", "lvscopedocs"};
    StViewerGlobal m_global;
    StScratchFolder m_files;
    FakeTickClock m_clock;
    std::unique_ptr<CBasicApp> m_pApp;
    GLPane* m_pPane = nullptr;
};

int Grey(QRgb c)
{
    // Integer mean of the three channels, rounded down: (128, 128, 129) gives 128.
    return (qRed(c) + qGreen(c) + qBlue(c)) / 3;
}
} // namespace

TEST_F(Lumiscope, OpensTheStarterLibraryStepsToFireworksAndCaptures)
{
    EXPECT_EQ(State().mHaveOpenLib, 1);
    EXPECT_EQ(m_pPane->GetGLWidget()->size(), QSize(600, 600));
    // The widget could have the right size and still be partly covered or clipped by its parents,
    // so the visible region is checked as well.
    EXPECT_EQ(m_pPane->GetGLWidget()->visibleRegion().boundingRect(), QRect(0, 0, 600, 600))
        << "the whole pane shows";
    EXPECT_GT(State().m_nTotal, 10);
    EXPECT_EQ(State().m_nIndex, 1);
    Frame(20);
    EXPECT_GT(State().m_pEmitter->m_arrParticles.GetSize(), 0) << "the first emitter plays";

    QWidget* keys = m_pPane->GetGLWidget();
    // Stepping stops after m_nTotal key presses, so a library without this emitter fails the
    // assertion below instead of looping forever.
    for (int i = 0; i < State().m_nTotal && Shown() != "Fireworks"; ++i)
        QTest::keyClick(keys, Qt::Key_Right);
    ASSERT_EQ(Shown(), "Fireworks");
    const int index = State().m_nIndex;
    QTest::keyClick(keys, Qt::Key_Left);
    EXPECT_EQ(State().m_nIndex, index - 1);
    QTest::keyClick(keys, Qt::Key_Right);
    EXPECT_EQ(Shown(), "Fireworks");

    LCommander::ProcessCommand(kCmdZoomIn);
    LCommander::ProcessCommand(kCmdGrey);
    // The second press brings the background to 0.5. On a 0 to 255 scale that is 127.5, which is
    // why the corner pixel is expected near 128.
    LCommander::ProcessCommand(kCmdGrey);
    LCommander::ProcessCommand(kCmdBlur);
    EXPECT_FLOAT_EQ(State().m_fZoom, 2.0f);
    EXPECT_FLOAT_EQ(State().mColor, 0.5f);
    const std::string title = m_pApp->GetWindow()->GetTitle();
    EXPECT_NE(title.find(" - Fireworks    (200%"), std::string::npos) << title;
    EXPECT_NE(title.find(", blur)"), std::string::npos) << title;

    Frame(75);
    const QImage picture = Picture();
    // Grey 0.5 in a corner, and bright shells somewhere.
    EXPECT_NEAR(Grey(picture.pixel(3, 3)), 128, 2);
    // A sample counts as bright above 170, well over the grey background of about 128, so the
    // background alone cannot pass the check. Every second row and column is read, 300 by 300
    // samples.
    int bright = 0;
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2)
            bright += Grey(picture.pixel(x, y)) > 170 ? 1 : 0;
    EXPECT_GT(bright, 10);

    LCommander::ProcessCommand(kCmdCapture);
    EXPECT_EQ(m_pApp->m_nLastCapture, 1);
    const std::string file = m_documents.Path() + "/sparkwright/Lumiscope/Lscope_0000.tga";
    ASSERT_TRUE(std::filesystem::exists(file));
    const lvmedia::RgbaImage read = lvmedia::ImageReader::Read(file);
    ASSERT_EQ(read.m_nWidth, 600);
    ASSERT_EQ(read.m_nHeight, 600);
    // The file read back has four bytes a pixel and the viewer's frame has three, hence the two
    // strides. Alpha is left out, and a single differing colour byte fails the test.
    size_t differ = 0;
    for (size_t i = 0; i < size_t(600) * 600; ++i)
        for (int c = 0; c < 3; ++c)
            differ += read.m_arrPixels[i * 4 + c] != State().m_pFrame[i * 3 + c] ? 1 : 0;
    EXPECT_EQ(differ, 0u);
    // The capture is the picture on screen (the reader keeps the file's bottom-up rows).
    const QRgb shown = picture.pixel(300, 599 - 100);
    // Row 100 from the bottom is row 499 from the top of the screen image. Comparing red with byte
    // 0 and blue with byte 2 would expose swapped channels.
    const uint8_t* captured = &read.m_arrPixels[(size_t(100) * 600 + 300) * 4];
    EXPECT_EQ(qRed(shown), captured[0]);
    EXPECT_EQ(qBlue(shown), captured[2]);

    const QImage shot = m_pApp->GetWindow()->GetWidget()->grab().toImage();
    const char* dir = std::getenv("LV_UI_SCREENSHOT_DIR");
    ASSERT_TRUE(shot.save(QString::fromUtf8(dir != nullptr ? dir : ".") + "/lumiscope_fireworks.png"));

    // The app is still running here, so the preferences must have reached the disk before any
    // quit.
    CViewerPrefs prefs;
    std::string warning;
    ASSERT_TRUE(prefs.Read(m_files.File("Lumiscope.prefs"), warning));
    EXPECT_EQ(prefs.m_strLastLibrary, LV_STARTER_LIBRARY);
    EXPECT_EQ(prefs.m_nLastGroup, State().lastEmitterGroup);
    EXPECT_EQ(prefs.m_nLastType, State().lastEmitterType);
}

TEST_F(Lumiscope, PicturePlacementAtThreeZooms)
{
    LCommander::ProcessCommand(kCmdBackground);
    // The picture is 400 units wide and the view is 600 divided by the zoom. At zoom 1 the left
    // edge is (600 - 400) / 2 = 100 and the bottom edge 100 + 400 = 500. At zoom 5 the view is 120
    // units, so the left edge is (120 - 400) / 2 = -140 and those 140 hidden columns become the
    // skip.
    const struct
    {
        int zoomIndex;
        int x0, y0, skipX, skipY;
    } cases[] = {
        {2, 100, 500, 0, 0},      // zoom 1: centred, nothing skipped
        {0, 1000, 1400, 0, 0},    // zoom 0.25: small in the middle of a 2400-unit view
        {6, -140, 260, 140, 140}, // zoom 5: a 120-unit view clips 140 columns and rows
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.zoomIndex);
        // The zoom is held both as an index and as a factor. They are set together, before
        // AfterZoom() runs, so that they agree.
        State().m_nCurrZoomIndex = c.zoomIndex;
        State().m_fZoom = ZOOMVALS[c.zoomIndex];
        Viewer().AfterZoom();
        Frame();
        EXPECT_EQ(m_pPane->m_nPictureX0, c.x0);
        EXPECT_EQ(m_pPane->m_nPictureY0, c.y0);
        EXPECT_EQ(m_pPane->m_nSkipX, c.skipX);
        EXPECT_EQ(m_pPane->m_nSkipY, c.skipY);
        // Read back: the picture's pixel (px, py counted from its bottom) at its place.
        const QImage picture = Picture();
        const float z = State().m_fZoom;
        for (auto [px, py] : {std::pair{c.skipX + 2, c.skipY + 2}, std::pair{200, 200}, std::pair{390, 395}})
        {
            // The half unit aims at the middle of the enlarged picture pixel, away from its edges.
            // At zoom 5, px = 142 gives (-140 + 142 + 0.5) * 5 = 12.5, so column 12; py = 142
            // gives (260 - 142 - 0.5) * 5 = 587.5, so row 587.
            const int sx = static_cast<int>((c.x0 + px + 0.5f) * z);
            const int sy = static_cast<int>((c.y0 - py - 0.5f) * z);
            // A sample can fall outside the pane when zoomed in: at zoom 5, px = 390 lands at
            // column 1252.
            if (sx < 0 || sy < 0 || sx >= 600 || sy >= 600)
                continue;
            const uint8_t* want = &State().pBits[(size_t(py) * kPictureSide + px) * 3];
            const QRgb got = picture.pixel(sx, sy);
            // Particles may cross the picture: compare where the emitter is not.
            if (std::abs(sx - 300) < 60 && std::abs(sy - 300) < 200)
                continue;
            EXPECT_NEAR(qRed(got), want[0], 3) << px << "," << py;
            EXPECT_NEAR(qBlue(got), want[2], 3) << px << "," << py;
        }
    }
    // At zoom 0.25 the grey background surrounds it.
    State().m_nCurrZoomIndex = 0;
    State().m_fZoom = 0.25f;
    Viewer().AfterZoom();
    Frame();
    EXPECT_EQ(Grey(Picture().pixel(5, 5)), 0);
}

TEST_F(Lumiscope, NoEraseLeavesTrailsAndPauseStillCountsFrames)
{
    CEmitter* e = State().m_pEmitter;
    ASSERT_NE(e, nullptr);
    Frame(15);
    LCommander::ProcessCommand(kCmdNoErase);
    // Move the emitter away: with trails, the old particles stay on screen.
    const QImage before = Picture();
    // Press and release at one point place the emitter there. Sampling below starts at 100, clear
    // of the new place, so what is still lit comes from the old one.
    m_pPane->MouseDown(QPoint(60, 60));
    m_pPane->MouseUp(QPoint(60, 60));
    Frame(3);
    const QImage after = Picture();
    int kept = 0, lit = 0;
    for (int y = 100; y < 600; y += 3)
        for (int x = 100; x < 600; x += 3)
            if (Grey(before.pixel(x, y)) > 40)
            {
                ++lit;
                kept += Grey(after.pixel(x, y)) > 40 ? 1 : 0;
            }
    // Without a lit pixel in the first picture, the comparison below would hold as 0 == 0 and
    // prove nothing.
    ASSERT_GT(lit, 0);
    EXPECT_EQ(kept, lit) << "trails stay";

    // Pausing holds the particles but not the frame counter: five more frames raise the counter by
    // five while the pool keeps its size.
    LCommander::ProcessCommand(kCmdPause);
    const int frame = m_app.m_nCurrentFrame;
    const int particles = e->m_arrParticles.GetSize();
    Frame(5);
    EXPECT_EQ(m_app.m_nCurrentFrame, frame + 5);
    EXPECT_EQ(e->m_arrParticles.GetSize(), particles);
}

TEST_F(Lumiscope, ThrottleRestartAndPurge)
{
    CEmitter* e = State().m_pEmitter;
    ASSERT_NE(e, nullptr);
    const int frame = m_app.m_nCurrentFrame;
    m_clock.Advance(1);
    m_pPane->DrawNow();
    EXPECT_EQ(m_app.m_nCurrentFrame, frame) << "one tick is too early";
    // Three ticks have now passed since the counter was read, yet it rises by one: a late paint
    // does not make up for lost time.
    Frame();
    EXPECT_EQ(m_app.m_nCurrentFrame, frame + 1);

    // Restart after the last animated frame plus 30 frames a second of repeat pause.
    e->AddDataKey(10, kEmNumber, e->m_fNumber);
    ASSERT_EQ(e->GetLastAnimFrame(), 10);
    State().m_nRepeat = 1;
    // Starting at 39 tests both sides of the limit, 10 + 1 * 30 = 40. The next frame reaches 40
    // and stays, the one after would be 41 and goes back to 0.
    m_app.m_nCurrentFrame = 39;
    Frame();
    EXPECT_EQ(m_app.m_nCurrentFrame, 40);
    Frame();
    EXPECT_EQ(m_app.m_nCurrentFrame, 0) << "10 + 30 < 41";

    // More than 10,000 pooled particles empty the pool.
    for (int i = 0; i < GLPane::kMaxPooledParticles + 1; ++i)
        e->m_arrParticles.Add(new CParticle);
    Frame();
    EXPECT_EQ(e->m_arrParticles.GetSize(), 0);
}

TEST_F(Lumiscope, ClickRestartsShiftClickKeepsAndDragMovesAttached)
{
    CEmitter* e = State().m_pEmitter;
    ASSERT_NE(e, nullptr);
    Frame(20);
    ASSERT_GT(e->m_arrParticles.GetSize(), 0);
    // Counts particles with life left. The pool's size would not do, because it can still hold
    // particles whose life has run out.
    auto live = [&] {
        int n = 0;
        for (int i = 0; i < e->m_arrParticles.GetSize(); ++i)
            n += static_cast<CParticle*>(e->m_arrParticles[i])->m_fLifeLeft > 0 ? 1 : 0;
        return n;
    };
    QWidget* w = m_pPane->GetGLWidget();
    QTest::mouseClick(w, Qt::LeftButton, Qt::ShiftModifier, QPoint(150, 200));
    EXPECT_FLOAT_EQ(e->m_fX, 150.0f);
    EXPECT_FLOAT_EQ(e->m_fY, 200.0f);
    EXPECT_EQ(m_app.m_nCurrentFrame, 0);
    EXPECT_GT(live(), 0) << "Shift keeps the particles";
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    EXPECT_EQ(live(), 0) << "a plain click restarts";
    EXPECT_FLOAT_EQ(e->m_fX, 300.0f);

    // Two particles attached by different factors and one free one.
    auto* type = new CEmParticleType;
    type->m_fAttachAmount = 0.5f;
    CEmParticleType full;
    // Puts a particle with known life and position straight into the emitter's pool and returns
    // the pointer, so the test can follow it through the drag.
    auto add = [&](CEmParticleType* t, int attached) {
        auto* p = new CParticle;
        p->m_fLifeLeft = 1;
        p->m_fX = 100;
        p->m_fY = 100;
        p->m_bAttached = attached;
        p->m_pType = t;
        e->m_arrParticles.Add(p);
        return p;
    };
    CParticle* half = add(type, 1);
    CParticle* whole = add(&full, 1);
    CParticle* loose = add(&full, 0);
    m_pPane->MouseDown(QPoint(300, 300));
    // The press is a plain one and restarts the emitter, which ends live particles. Life and
    // position are therefore set again before the drag, or there would be nothing to move.
    for (CParticle* p : {half, whole, loose})
        p->m_fLifeLeft = 1, p->m_fX = 100, p->m_fY = 100;
    // The drag covers 40 across and 20 down. With factor 0.5 the particle goes from (100, 100) to
    // (120, 110), the fully attached one to (140, 120), and the free one stays.
    m_pPane->MouseDrag(QPoint(340, 320));
    m_pPane->MouseUp(QPoint(340, 320));
    EXPECT_FLOAT_EQ(half->m_fX, 120.0f);
    EXPECT_FLOAT_EQ(half->m_fY, 110.0f);
    EXPECT_FLOAT_EQ(whole->m_fX, 140.0f);
    EXPECT_FLOAT_EQ(whole->m_fY, 120.0f);
    EXPECT_FLOAT_EQ(loose->m_fX, 100.0f);
    EXPECT_FLOAT_EQ(e->m_fX, 340.0f);
    // The particles must let go of their types before the test ends: one type is deleted below and
    // the other is a local, while the emitter lives on until TearDown.
    for (CParticle* p : {half, whole, loose})
        p->m_pType = nullptr, p->m_fLifeLeft = 0;
    e->KillAllParticles();
    delete type;
}

TEST_F(Lumiscope, OddWidthCapturesAMultipleOfFourAndWheelSteps)
{
    // One pixel more makes the pane 601 wide. The capture width is cut down to a multiple of four,
    // 600, and the file must carry that width, not the pane's.
    m_pPane->ResizeFrameBy(1, 0, true);
    Frame(9); // past the capture throttle
    EXPECT_EQ(State().m_nWidth, 601);
    EXPECT_EQ(State().m_nCaptureWidth, 600);
    LCommander::ProcessCommand(kCmdCapture);
    ASSERT_EQ(m_pApp->m_nLastCapture, 1);
    const std::string bytes = ReadBytes(m_documents.Path() + "/sparkwright/Lumiscope/Lscope_0000.tga");
    ASSERT_GE(bytes.size(), 18u);
    // A Targa header stores the width in bytes 12 and 13, low byte first: 88 + 256 * 2 = 600.
    EXPECT_EQ(static_cast<uint8_t>(bytes[12]) + 256 * static_cast<uint8_t>(bytes[13]), 600);
    EXPECT_EQ(bytes.size(), 18u + 16u + 600u * State().m_nHeight * 3u);

    const int index = State().m_nIndex;
    // A delta of -120 is one wheel notch towards the user and steps forward; +120 steps back.
    // sendEvent delivers directly, so the index can be checked on the next line.
    QWheelEvent down(QPointF(50, 50), m_pPane->GetGLWidget()->mapToGlobal(QPointF(50, 50)), QPoint(),
                     QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_pPane->GetGLWidget(), &down);
    EXPECT_EQ(State().m_nIndex, index + 1);
    QWheelEvent up(QPointF(50, 50), m_pPane->GetGLWidget()->mapToGlobal(QPointF(50, 50)), QPoint(),
                   QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_pPane->GetGLWidget(), &up);
    EXPECT_EQ(State().m_nIndex, index);
}

TEST_F(Lumiscope, OpenCommandChoosesALibraryFromTheShippedFolder)
{
    const std::string other = m_files.File("Other.LV3");
    WriteTestLibrary(other, {0, 2});
    // WriteTestLibrary empties the current library: open the starter again first.
    ASSERT_EQ(Viewer().OpenEmitterLib(LV_STARTER_LIBRARY, 0, 0), 1);
    StModalScript script;
    // The file answer must be queued before the command, which asks for a file and takes the
    // queued one.
    UModalScript::PushFile(other);
    LCommander::ProcessCommand(kCmdOpen);
    EXPECT_EQ(Shown(), "B0");
    EXPECT_EQ(State().bPaused, 0);
    EXPECT_EQ(State().lastOpenFile, other);
    UModalScript::PushFileCancel();
    LCommander::ProcessCommand(kCmdOpen);
    EXPECT_EQ(Shown(), "B0") << "a cancelled open changes nothing";

    const auto filter = CBasicApp::LibraryFilter();
    EXPECT_TRUE(filter("/x/a.lvl", false));
    // Mixed case shows that the extension is matched without regard to case. Folders pass whatever
    // their name, so the user can still browse into them.
    EXPECT_TRUE(filter("/x/a.Elc", false));
    EXPECT_FALSE(filter("/x/a.lp3", false));
    EXPECT_TRUE(filter("/x/folder", true));
}

TEST_F(Lumiscope, FullScreenAndCursorFollowTheirCommands)
{
    QMainWindow* window = m_pApp->GetWindow()->GetMainWindow();
    LCommander::ProcessCommand(kCmdFullScreen);
    EXPECT_TRUE(window->isFullScreen());
    // The window system resizes the window some time after the command returns, so the new size
    // has to be waited for.
    ASSERT_TRUE(WaitedFor([&] { return m_pPane->GetFrameSize().width() > 600; },
                          "the full-screen pane to grow past 600 wide"));
    Frame(3);
    EXPECT_EQ(State().m_nWidth, m_pPane->GetFrameSize().width()) << "the pane took the screen's size";
    EXPECT_EQ(State().m_nCaptureWidth % 4, 0);
    LCommander::ProcessCommand(kCmdFullScreen);
    EXPECT_FALSE(window->isFullScreen());

    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    LCommander::ProcessCommand(kCmdCursor);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    EXPECT_FALSE(LCommander::ProcessCommandStatus(kCmdCursor).nMark == kCheckMarkChar);
    // Qt keeps override cursors on a stack. Getting null after one more command shows that hiding
    // pushed a single cursor and showing took it off again.
    LCommander::ProcessCommand(kCmdCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "shown again, never stacked";
}

TEST_F(Lumiscope, DamagedLibraryNoticeIsAStatementWithOKAlone)
{
    // The program's own host, so the notice is the real message box.
    CViewerHostServices host;
    StHostServices scope(host);
    std::string bytes = ReadBytes(LV_STARTER_LIBRARY);
    // Only the first 40 bytes are kept, so the file exists and can be opened but breaks off early.
    bytes.resize(40);
    const std::string damaged = m_files.File("Damaged.lv3");
    WriteBytes(damaged, bytes);
    const std::string shown = Shown();

    StModalScript script;
    UModalScript::PushFile(damaged);
    SModalAnswer notice;
    notice.nResID = kMessageDialogID;
    std::string text;
    // Starts as true so that the check at the end fails if the dialog step never runs.
    bool bCancelVisible = true;
    SModalStep look;
    // Runs while the notice is open. Text and button state are copied out here because the dialog
    // is closed by the time the test checks them. The short wait lets it paint before the
    // screenshot, and the click on OK ends it.
    look.action = [&](LDialogBox& d) {
        text = d.FindRequiredPane<LPane>(LvFourCC("mesg"))->GetDescriptor();
        bCancelVisible = d.FindRequiredPane<LPane>(LvFourCC("canc"))->IsVisible();
        QTest::qWait(30);
        const char* dir = std::getenv("LV_UI_SCREENSHOT_DIR");
        EXPECT_TRUE(d.GetMainWindow()->grab().save(QString::fromUtf8(dir != nullptr ? dir : ".") +
                                                   "/lumiscope_damaged_library.png"));
        QTest::mouseClick(d.FindRequiredPane<LPane>(LvFourCC("okay"))->GetWidget(), Qt::LeftButton);
    };
    notice.arrSteps.push_back(look);
    UModalScript::PushAnswer(notice);
    QWidget* window = m_pApp->GetWindow()->GetWidget();
    window->activateWindow();
    // A keyboard shortcut goes to the active window, so Ctrl+O is sent once activation has taken
    // effect.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);

    // Both queues must be empty: the file answer was taken by the open command and the other by
    // the notice.
    EXPECT_EQ(UModalScript::PendingAnswers() + UModalScript::PendingFileAnswers(), 0u) << "no notice came";
    // rfind with position 0 is a prefix test, so the reason after the colon may be worded freely.
    EXPECT_EQ(text.rfind("The emitter library \"Damaged.lv3\" cannot be read: ", 0), 0u) << text;
    EXPECT_FALSE(bCancelVisible) << "a statement has nothing to cancel";
    EXPECT_EQ(Shown(), shown) << "the library shown plays on";
}
