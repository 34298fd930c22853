// The main window's dispatcher, keys, toolbar, frame controls and readouts on the real window
// after start-up, and the save, quit and reopen scenario with a picture of the whole window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <memory>
#include <string>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "CAutoUpdater.h"
#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CPaneDivider.h"
#include "CPreviewView.h"
#include "CStageView.h"
#include "LControls.h"
#include "LFileDialogs.h"
#include "LToolbarButton.h"
#include "LvAppMenus.h"
#include "LvMainToolbar.h"
#include "UModalScript.h"
#include "UModifiers.h"
#include "support_app.h"
#include "support_qt.h"

namespace fs = std::filesystem;

namespace
{
CommandT C(const char* code)
{
    return static_cast<CommandT>(LvFourCCFromString(code));
}

SKeyEvent DispatchKey(int key, std::uint16_t mods = 0)
{
    SKeyEvent k;
    k.nKey = key;
    k.modifiers = mods;
    return k;
}

class MainWindowDispatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pApp = LvStartedApp();
        ASSERT_NE(mainWindow, nullptr);
        m_pStage = mainWindow->GetStage();
        ASSERT_NE(m_pStage, nullptr);
    }
    void TearDown() override
    {
        if (m_app.m_bPlaying != 0)
            mainWindow->TogglePlay();
        m_pApp.reset();
    }

    LEditText* Field(PaneIDT id) { return dynamic_cast<LEditText*>(mainWindow->FindPaneByID(id)); }
    LControl* Control(PaneIDT id) { return dynamic_cast<LControl*>(mainWindow->FindPaneByID(id)); }
    std::string Text(PaneIDT id) { return mainWindow->FindPaneByID(id)->GetDescriptor(); }
    // What the user's typing does: the field's text changes and it announces itself.
    void Type(PaneIDT id, const std::string& text)
    {
        LEditText* field = Field(id);
        field->SetText(text);
    }

    CAppTestState m_state;
    std::unique_ptr<CGlowmoteApp> m_pApp;
    CStageView* m_pStage = nullptr;
};
} // namespace

TEST_F(MainWindowDispatch, RewindGoesToThePlayStartThenToZero)
{
    mainWindow->SetFrameNumber(40);
    EXPECT_EQ(m_app.m_nCurrentFrame, 40);
    m_pStage->m_nPlayStartFrame = 10;
    mainWindow->ListenToMessage(C("rewi"), nullptr);
    EXPECT_EQ(m_app.m_nCurrentFrame, 10);
    EXPECT_EQ(Field(kPaneFrameNum)->GetValue(), 11);
    EXPECT_EQ(Control(kPaneFrameCtl)->GetValue(), 11);
    mainWindow->ListenToMessage(C("rewI"), nullptr);
    EXPECT_EQ(m_app.m_nCurrentFrame, 0);
    EXPECT_EQ(Field(kPaneFrameNum)->GetValue(), 1);
}

TEST_F(MainWindowDispatch, FrameKeysAndTheEmitterDialogTakingTheKeys)
{
    mainWindow->SetFrameNumber(3);
    EXPECT_TRUE(mainWindow->HandleKeyPress(DispatchKey(Qt::Key_Left, kControlKey)));
    EXPECT_EQ(m_app.m_nCurrentFrame, 0);
    EXPECT_TRUE(mainWindow->HandleKeyPress(DispatchKey(Qt::Key_Left)));
    EXPECT_EQ(m_app.m_nCurrentFrame, 0) << "no frame before 0";
    EXPECT_TRUE(mainWindow->HandleKeyPress(DispatchKey(Qt::Key_Right)));
    EXPECT_TRUE(mainWindow->HandleKeyPress(DispatchKey(Qt::Key_Right, kControlKey)));
    EXPECT_EQ(m_app.m_nCurrentFrame, 6);
    EXPECT_EQ(Field(kPaneFrameNum)->GetValue(), 7);

    // Keys the window does not know are consumed; with the emitter dialog open they go on.
    EXPECT_TRUE(mainWindow->HandleKeyPress(DispatchKey(Qt::Key_Q)));
    mainWindow->m_bEmitterDlgOpen = 1;
    EXPECT_FALSE(mainWindow->HandleKeyPress(DispatchKey(Qt::Key_Right)));
    EXPECT_EQ(m_app.m_nCurrentFrame, 6);
    mainWindow->m_bEmitterDlgOpen = 0;

    // Keys that run commands: A the select tool, Alt+A the alpha view, Ctrl+B the blur.
    const unsigned char tool = m_pStage->m_bSelectTool;
    mainWindow->HandleKeyPress(DispatchKey(Qt::Key_A));
    EXPECT_NE(m_pStage->m_bSelectTool, tool);
    EXPECT_EQ(mainWindow->GetToolbarButton(C("emmi"))->IsPushed(), m_pStage->m_bSelectTool != 0);
    mainWindow->HandleKeyPress(DispatchKey(Qt::Key_A, kOptionKey));
    EXPECT_EQ(m_pStage->m_bAlphaView, 1);
    EXPECT_EQ(Text(kPaneChannel), " Alpha");
    const int blur = m_pStage->GetModel().m_bBlur;
    mainWindow->HandleKeyPress(DispatchKey(Qt::Key_B, kCommandKey));
    EXPECT_NE(m_pStage->GetModel().m_bBlur, blur);
    EXPECT_EQ(m_app.m_pDoc->m_bModified, 1);
}

TEST_F(MainWindowDispatch, FrameFieldsClampAndOnlyThePlayRangeMarksTheProject)
{
    m_app.m_pDoc->SetModifiedFlag(0);
    Type(kPaneFrameNum, "25");
    EXPECT_EQ(m_app.m_nCurrentFrame, 24);
    EXPECT_EQ(Control(kPaneFrameCtl)->GetValue(), 25);
    EXPECT_EQ(m_app.m_pDoc->m_bModified, 0);
    Type(kPaneFrameNum, "999999999");
    EXPECT_EQ(m_app.m_nCurrentFrame, CMainFrame::kMaxFrame);
    EXPECT_EQ(Field(kPaneFrameNum)->GetValue(), CMainFrame::kMaxFrame + 1);
    EXPECT_EQ(m_app.m_pDoc->m_bModified, 0);

    Type(kPaneStartNum, "5");
    EXPECT_EQ(m_app.m_nPlayStart, 4);
    EXPECT_EQ(Control(kPaneStartCtl)->GetValue(), 5);
    EXPECT_EQ(m_app.m_pDoc->m_bModified, 1);
    m_app.m_pDoc->SetModifiedFlag(0);
    Control(kPaneEndCtl)->SetValue(60);
    EXPECT_EQ(m_app.m_nPlayEnd, 59);
    EXPECT_EQ(Field(kPaneEndNum)->GetValue(), 60);
    EXPECT_EQ(m_app.m_pDoc->m_bModified, 1);
}

TEST_F(MainWindowDispatch, FrameRateReadoutOnTheFakeClock)
{
    StFakeTicks ticks;
    mainWindow->m_nLastTick = static_cast<std::uint32_t>(ticks.Now()) - 59;
    const std::string before = Text(kPaneFrameRate);
    CPreviewView* preview = mainWindow->GetPreview();
    preview->StopAnimating();
    preview->m_nFramesDrawn = 30;
    mainWindow->SpendTime(LPeriodical::MakeNullEvent());
    EXPECT_EQ(Text(kPaneFrameRate), before);
    EXPECT_EQ(preview->m_nFramesDrawn, 30);

    // Stopped: the preview is measured.
    mainWindow->m_nLastTick = static_cast<std::uint32_t>(ticks.Now()) - 60;
    m_pStage->m_nFramesDrawn = 7;
    mainWindow->SpendTime(LPeriodical::MakeNullEvent());
    EXPECT_EQ(Text(kPaneFrameRate), "30.0 fps (" + std::to_string(m_app.m_nFps) + ")");
    EXPECT_EQ(preview->m_nFramesDrawn, 0);
    EXPECT_EQ(m_pStage->m_nFramesDrawn, 7);

    // Playing: the stage is.
    m_app.m_bPlaying = 1;
    m_pStage->m_nFramesDrawn = 15;
    mainWindow->m_nLastTick = static_cast<std::uint32_t>(ticks.Now()) - 120;
    mainWindow->SpendTime(LPeriodical::MakeNullEvent());
    m_app.m_bPlaying = 0;
    EXPECT_EQ(Text(kPaneFrameRate), "7.5 fps (" + std::to_string(m_app.m_nFps) + ")");
    EXPECT_EQ(m_pStage->m_nFramesDrawn, 0);
}

namespace
{
// A toolbar button answers only in the active window, and a window shown is not active until
// the display says so: the click makes its window active first.
void ClickInActiveWindow(LPane* pane)
{
    QWidget* window = pane->GetWidget()->window();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QTest::mouseClick(pane->GetWidget(), Qt::LeftButton);
}
} // namespace

// A stage that draws slower than its rate leaves the window no idle time: only the stage's own
// timer runs. The readout must still show the playing rate, not what it showed before.
TEST_F(MainWindowDispatch, FrameRateReadoutFollowsPlaybackWithoutIdleTime)
{
    StFakeTicks ticks(2.0);
    auto* readout = dynamic_cast<LStaticText*>(mainWindow->FindPaneByID(kPaneFrameRate));
    ASSERT_NE(readout, nullptr);
    readout->SetDescriptor("stale");
    mainWindow->m_nLastTick = static_cast<std::uint32_t>(ticks.Now());
    m_app.m_nPlayStart = 0;
    m_app.m_nPlayEnd = 100;
    ClickInActiveWindow(mainWindow->GetToolbarButton(C("play")));
    ASSERT_EQ(m_app.m_bPlaying, 1);
    for (int guard = 0; guard < 200 && m_app.m_bPlaying != 0 && m_app.m_nCurrentFrame < 60; ++guard)
    {
        m_pStage->m_fLastDrawTick = -1e9;
        m_pStage->SpendTime(EventRecord{});
    }
    EXPECT_GE(m_app.m_nCurrentFrame, 60);
    // Posted events still come when timers do not.
    QCoreApplication::sendPostedEvents();
    const std::string shown = Text(kPaneFrameRate);
    EXPECT_NE(shown.find(" fps ("), std::string::npos) << shown;
    EXPECT_GT(std::atof(shown.c_str()), 0.0) << shown;
}

TEST_F(MainWindowDispatch, ToolbarFollowsPlaybackAndItsButtonsRunTheirCommands)
{
    LToolbarButton* play = mainWindow->GetToolbarButton(C("play"));
    LToolbarButton* loop = mainWindow->GetToolbarButton(C("loop"));
    EXPECT_TRUE(mainWindow->GetToolbarButton(C("new "))->IsEnabled());
    EXPECT_FALSE(mainWindow->GetToolbarButton(C("save"))->IsEnabled()) << "nothing to save";
    EXPECT_FALSE(mainWindow->GetToolbarButton(C("cut "))->IsEnabled());
    EXPECT_TRUE(loop->IsPushed());

    ClickInActiveWindow(loop);
    EXPECT_EQ(m_app.m_bLoop, 0);
    EXPECT_FALSE(loop->IsPushed());

    ClickInActiveWindow(play);
    ASSERT_EQ(m_app.m_bPlaying, 1);
    EXPECT_EQ(play->GetNormalIconID(), kStopIconID);
    EXPECT_FALSE(mainWindow->GetToolbarButton(C("new "))->IsEnabled());
    EXPECT_FALSE(Field(kPaneFrameNum)->IsEnabled());
    EXPECT_TRUE(play->IsEnabled());
    SCommandStatus status;
    mainWindow->FindCommandStatus(C("plaY"), status);
    EXPECT_EQ(status.strName, "Stop");
    mainWindow->FindCommandStatus(C("undo"), status);
    EXPECT_FALSE(status.bEnabled);
    EXPECT_EQ(status.strName, "Undo");

    // A click in the right column while playing marks it active but leaves the preview off.
    m_app.m_bRightColumnActive = 0;
    LPane* right = mainWindow->FindPaneByID(kPaneRightColumn);
    QTest::mouseClick(mainWindow->GetPreview()->GetWidget(), Qt::LeftButton);
    EXPECT_EQ(m_app.m_bRightColumnActive, 1);
    EXPECT_FALSE(mainWindow->GetPreview()->IsAnimating());
    (void)right;

    m_app.m_nCurrentFrame = 17;
    ClickInActiveWindow(play);
    EXPECT_EQ(m_app.m_bPlaying, 0);
    EXPECT_EQ(play->GetNormalIconID(), kPlayIconID);
    // The stage's timer may still advance a frame while the click is delivered.
    EXPECT_GE(m_app.m_nCurrentFrame, 17);
    EXPECT_EQ(Field(kPaneFrameNum)->GetValue(), m_app.m_nCurrentFrame + 1)
        << "the field shows where playback stopped";
    EXPECT_TRUE(mainWindow->GetToolbarButton(C("new "))->IsEnabled());

    QTest::mouseClick(mainWindow->GetPreview()->GetWidget(), Qt::LeftButton);
    EXPECT_TRUE(mainWindow->GetPreview()->IsAnimating());
    QTest::mouseClick(m_pStage->GetWidget(), Qt::LeftButton);
    EXPECT_EQ(m_app.m_bRightColumnActive, 0);
    EXPECT_FALSE(mainWindow->GetPreview()->IsAnimating());
}

TEST_F(MainWindowDispatch, ViewTogglesAndAddModes)
{
    const unsigned char shown = m_pStage->m_bShowParticles;
    mainWindow->ListenToMessage(C("show"), nullptr);
    EXPECT_NE(m_pStage->m_bShowParticles, shown);
    EXPECT_EQ(mainWindow->GetToolbarButton(C("show"))->IsPushed(), m_pStage->m_bShowParticles != 0);
    mainWindow->ListenToMessage(C("show"), nullptr);

    m_pStage->m_bSelectTool = 0;
    mainWindow->ListenToMessage(C("defl"), nullptr);
    mainWindow->ListenToMessage(C("addF"), nullptr);
    EXPECT_EQ(m_app.m_bAddDeflector, 0) << "one add mode at a time";
    EXPECT_EQ(m_app.m_bAddForce, 1);
    EXPECT_FALSE(mainWindow->GetToolbarButton(C("defl"))->IsPushed());
    EXPECT_TRUE(mainWindow->GetToolbarButton(C("forc"))->IsPushed());

    m_app.m_pDoc->SetModifiedFlag(0);
    for (const char* code : {"ovra", "safe"})
        mainWindow->ListenToMessage(C(code), nullptr);
    EXPECT_EQ(m_pStage->GetModel().m_bOverlayA, 1);
    EXPECT_EQ(m_pStage->GetModel().m_bSafeAreas, 1);
    EXPECT_EQ(m_app.m_pDoc->m_bModified, 1);

    // While a program update transfers or swupdate runs, commands and keys do nothing.
    const unsigned char loop = m_app.m_bLoop;
    {
        CAutoUpdater::StBusy busy;
        mainWindow->ListenToMessage(C("loop"), nullptr);
        EXPECT_TRUE(mainWindow->HandleKeyPress(DispatchKey(Qt::Key_Right)));
    }
    EXPECT_EQ(m_app.m_bLoop, loop);
    EXPECT_EQ(m_app.m_nCurrentFrame, 0);
}

// Issue scenario: save from the toolbar, quit, start again, reopen from the first recent item,
// then two layouts; the whole window is kept as a picture.
TEST(MainWindowScenario, SaveQuitRestartReopenAndLayouts)
{
    CAppTestState state;
    const std::string scene = state.DataHome() + "/Scene.lp3";
    {
        auto app = LvStartedApp();
        ASSERT_NE(mainWindow, nullptr);
        EXPECT_EQ(mainWindow->GetTitle(), "untitled");
        EXPECT_EQ(std::string(m_app.m_strLibraryName), "Starter.lv3");
        EXPECT_GT(m_app.m_arrEmitterGroups.GetSize(), 0) << "the starter library";
        StModalScript script;
        UModalScript::PushFile(scene);
        m_app.m_pDoc->SetModifiedFlag(1);
        mainWindow->UpdateToolbarButtons();
        LToolbarButton* save = mainWindow->GetToolbarButton(C("save"));
        ASSERT_TRUE(save->IsEnabled());
        ClickInActiveWindow(save);
        ASSERT_TRUE(fs::is_regular_file(scene));
        EXPECT_EQ(mainWindow->GetTitle(), "Scene");
        EXPECT_TRUE(app->DoQuit(CGlowmoteApp::kQuitAsk));
    }
    ASSERT_EQ(mainWindow, nullptr);
    auto app = LvStartedApp();
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_EQ(mainWindow->GetTitle(), "untitled");
    ASSERT_GT(m_app.m_arrRecentFiles.GetSize(), 0);
    EXPECT_TRUE(app->ObeyCommand(Lv_Cmd("RF0A"), nullptr));
    EXPECT_EQ(mainWindow->GetTitle(), "Scene");

    auto ver1 = [] { return mainWindow->FindPaneByID(kDividerLeft)->CalcPortFrameRect().x(); };
    const int before = ver1();
    EXPECT_TRUE(app->ObeyCommand(Lv_Cmd("lly2"), nullptr));
    const int moved = ver1();
    EXPECT_GT(std::abs(moved - before), 20);
    EXPECT_TRUE(app->ObeyCommand(Lv_Cmd("lly0"), nullptr));
    EXPECT_NEAR(ver1(), before, 2);

    mainWindow->SetFrameNumber(12);
    QWidget* window = mainWindow->GetWidget()->window();
    // The splash would cover part of the picture.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != window && top->isVisible())
            top->hide();
    window->show();
    window->raise();
    QTest::qWait(300);
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(window->winId()).toImage();
    SaveDialogPicture(shot, "lumivora_mainwindow.png");
}

// The open dialog's preview of a project the program wrote: its stored picture upright, with
// the file's dates; a picture block of width 0 or cut short shows none.
TEST_F(MainWindowDispatch, OpenDialogPreviewShowsTheStoredPictureUpright)
{
    CStageModel& model = m_pStage->GetModel();
    // 6 x 4, blue-green-red bytes, bottom row first: the top row stored last is red.
    const int w = 6, h = 4;
    std::vector<uint8_t> pixels(static_cast<size_t>(w * h * 3));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            uint8_t* p = pixels.data() + (y * w + x) * 3;
            p[0] = y == 0 ? 255 : 0;     // bottom row blue
            p[2] = y == h - 1 ? 255 : 0; // top row red
        }
    model.SetThumbnail(w, h, pixels);
    const std::string path = m_state.DataHome() + "/Pictured.lp3";
    ASSERT_TRUE(m_app.m_pDoc->Save(path));

    SFilePreview preview;
    ASSERT_TRUE(LvRunFilePreview(CMainFrame::ProjectPreview, path, preview));
    ASSERT_FALSE(preview.image.isNull());
    const QImage image = preview.image.convertToFormat(QImage::Format_RGB32);
    const QColor top = image.pixelColor(image.width() / 2, 0);
    const QColor bottom = image.pixelColor(image.width() / 2, image.height() - 1);
    EXPECT_GT(top.red(), 200);
    EXPECT_LT(top.blue(), 60);
    EXPECT_GT(bottom.blue(), 200);
    EXPECT_LT(bottom.red(), 60);
    EXPECT_NE(preview.strText.find("Modified: "), std::string::npos);

    // The marker is followed by one ignored byte, then width low, width high and height.
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const size_t marker = bytes.find("LUMI3tHuMB");
    ASSERT_NE(marker, std::string::npos);
    const size_t width = marker + 10 + 1;
    auto writeFile = [&](const std::string& content) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
    };
    std::string zeroWidth = bytes;
    zeroWidth[width] = 0;
    zeroWidth[width + 1] = 0;
    writeFile(zeroWidth);
    EXPECT_FALSE(LvRunFilePreview(CMainFrame::ProjectPreview, path, preview)) << "width 0";
    writeFile(bytes.substr(0, width + 3 + 10));
    EXPECT_FALSE(LvRunFilePreview(CMainFrame::ProjectPreview, path, preview)) << "cut short";
}
