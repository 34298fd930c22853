// The main window's layouts, its saved placement and the recent-files menu, on the real
// window after start-up.
#include <gtest/gtest.h>

#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CGlowmoteApp.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "CPaneDivider.h"
#include "LMenu.h"
#include "LvAppMenus.h"
#include "UModalScript.h"
#include "UModifiers.h"
#include "support_app.h"
#include "support_qt.h"

namespace
{
const PaneIDT kDividers[] = {kDividerLeft, kDividerRight, kDividerLeftColumn, kDividerMiddleColumn,
                             kDividerRightColumn};

QPoint Place(CMainFrame* frame, PaneIDT id)
{
    return frame->FindPaneByID(id)->CalcPortFrameRect().topLeft();
}

class MainWindowLayouts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pApp = LvStartedApp();
        ASSERT_NE(mainWindow, nullptr);
    }
    void TearDown() override { m_pApp.reset(); }

    CAppTestState m_state;
    std::unique_ptr<CGlowmoteApp> m_pApp;
};
} // namespace

TEST_F(MainWindowLayouts, SavedLayoutComesBackWithinAPixel)
{
    StModalScript script;
    mainWindow->LoadLayout(3);
    std::vector<QPoint> saved;
    for (PaneIDT id : kDividers)
        saved.push_back(Place(mainWindow, id));
    mainWindow->SaveLayout(7);
    mainWindow->LoadLayout(0);
    EXPECT_NE(Place(mainWindow, kDividerLeft), saved[0]) << "layout 0 puts 'ver1' elsewhere";
    mainWindow->LoadLayout(7);
    for (size_t i = 0; i < saved.size(); ++i)
    {
        const QPoint now = Place(mainWindow, kDividers[i]);
        EXPECT_LE(std::abs(now.x() - saved[i].x()), 1) << LvFourCCToString(kDividers[i]);
        EXPECT_LE(std::abs(now.y() - saved[i].y()), 1) << LvFourCCToString(kDividers[i]);
    }
    EXPECT_EQ(LvMessagesShown(), std::vector<std::string>{"Layout 'All Preview' updated."});
}

TEST_F(MainWindowLayouts, LayoutTwoThenZeroMoveTheDividers)
{
    const QSize size = mainWindow->GetFrameSize();
    mainWindow->LoadLayout(2); // "Full-screen Stage": 'ver1' at 3, 'midh' at 968
    EXPECT_LE(Place(mainWindow, kDividerLeft).x(), 60 + 1) << "cut short at the left column's minimum";
    EXPECT_GT(Place(mainWindow, kDividerMiddleColumn).y(), size.height() * 800 / 1000);
    mainWindow->LoadLayout(0);
    EXPECT_NEAR(Place(mainWindow, kDividerLeft).x(), (size.width() + 1) * 160 / 1000, 2);
    EXPECT_NEAR(Place(mainWindow, kDividerRight).x(), (size.width() + 1) * 810 / 1000, 2);
    EXPECT_NEAR(Place(mainWindow, kDividerMiddleColumn).y(), (size.height() + 1) * 664 / 1000, 2);
    // What a column holds is fitted to it.
    mainWindow->LoadLayout(3);
    for (auto [column, inner] : {std::pair{kPaneLeftColumn, kPaneLayers}, std::pair{kPaneLeftColumn, kPaneHierarchy},
                                 std::pair{kPaneMiddleColumn, kPaneStage}, std::pair{kPaneMiddleColumn, kPaneGraph},
                                 std::pair{kPaneRightColumn, kPaneLibrary}})
        EXPECT_EQ(mainWindow->FindPaneByID(inner)->GetFrameSize().width(),
                  mainWindow->FindPaneByID(column)->GetFrameSize().width())
            << LvFourCCToString(inner);
    if (const char* dir = std::getenv("LV_UI_SCREENSHOT_DIR"))
    {
        QTest::qWait(300);
        mainWindow->GetWidget()->window()->grab().save(
            QString::fromStdString(std::string(dir) + "/lumivora_layout3.png"));
    }
}

TEST_F(MainWindowLayouts, LayoutElevenIsSavedWithoutAMessage)
{
    StModalScript script;
    mainWindow->SaveLayout(11);
    EXPECT_TRUE(LvMessagesShown().empty());
    EXPECT_EQ(static_cast<int>(m_app.m_arrLayoutLeftWidth[11]),
              Place(mainWindow, kDividerLeft).x() * 1000 / (mainWindow->GetFrameSize().width() + 1));
}

TEST_F(MainWindowLayouts, PlacementSavedIsRestoredInANewWindow)
{
    mainWindow->LoadLayout(4);
    mainWindow->SaveWindowPositions();
    std::vector<QPoint> saved;
    for (PaneIDT id : kDividers)
        saved.push_back(Place(mainWindow, id));
    EXPECT_EQ(m_app.m_nWinPos[2], mainWindow->GetFrameSize().width());
    const auto* ver1 = dynamic_cast<CPaneDivider*>(mainWindow->FindPaneByID(kDividerLeft));
    EXPECT_EQ(m_app.m_nWinPos[5], saved[0].x() - ver1->GetHomeLocation().x());
    EXPECT_NE(m_app.m_nWinPos[5], 0) << "layout 4 moved 'ver1' from where it was built";

    CMainFrame* first = mainWindow;
    m_app.m_bWinPosValid = 1;
    auto* second = dynamic_cast<CMainFrame*>(LWindow::CreateWindow(kMainWindowID, m_pApp.get()));
    ASSERT_NE(second, nullptr);
    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_EQ(Place(second, kDividers[i]), saved[i]) << LvFourCCToString(kDividers[i]);
    delete second;
    mainWindow = first;
    m_app.m_pMainFrame = first;
}

TEST_F(MainWindowLayouts, RecentMenuFollowsTheList)
{
    m_app.m_nMaxRecent = 2;
    mainWindow->AddRecentFile("/p/One.lp3", true);
    mainWindow->AddRecentFile("/p/Two.lp3", true);
    mainWindow->AddRecentFile("/p/One.lp3", true);
    mainWindow->AddRecentFile("/p/Three.lp3", true);
    const LMenu* menu = LMenu::Find(kRecentFilesMenuID);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->CountItems(), 2);
    EXPECT_EQ(menu->GetItems()[0].strText, "Three");
    EXPECT_EQ(menu->GetItems()[1].strText, "One");
    EXPECT_EQ(menu->CommandFromIndex(2), Lv_Cmd("RF0B"));
    m_app.m_arrRecentFiles.RemoveAll();
    mainWindow->AddRecentFile("", false);
    EXPECT_EQ(LMenu::Find(kRecentFilesMenuID)->CountItems(), 0);
}
