// Lumiscope left alone on the real clock: once its window shows, the shown emitter plays
// without any input, and a capture taken through the menu holds the frame on screen. No test
// paints frames by hand here: each frame comes from the pane's own repeat.
#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>

#include <cstdlib>
#include <filesystem>

#include "app_start.h"
#include "CEmitter.h"
#include "CViewer.h"
#include "GLPane.h"
#include "ImageReader.h"
#include "LWindow.h"
#include "LvTestFolders.h"
#include "support_qt.h"
#include "support_viewer.h"
#include "GLPaneWidget.h"

namespace
{
// Looks one level deep, through the items directly under each top-level menu, and returns the
// first whose text matches exactly. Items inside submenus are not found, and no match gives null.
QAction* MenuAction(QMainWindow* window, const QString& text)
{
    for (QAction* menu : window->menuBar()->actions())
        if (menu->menu() != nullptr)
            for (QAction* item : menu->menu()->actions())
                if (item->text() == text)
                    return item;
    return nullptr;
}

// The capture's pixels as R, G, B bytes, bottom row first.
std::vector<std::uint8_t> CapturedRgb(const std::string& file)
{
    const lvmedia::RgbaImage read = lvmedia::ImageReader::Read(file);
    std::vector<std::uint8_t> rgb;
    // Copies three bytes out of every four, dropping alpha, so that the counts below are about
    // colour alone.
    for (std::size_t i = 0; i + 3 < read.m_arrPixels.size(); i += 4)
        rgb.insert(rgb.end(), {read.m_arrPixels[i], read.m_arrPixels[i + 1], read.m_arrPixels[i + 2]});
    return rgb;
}

std::size_t LitPixels(const std::vector<std::uint8_t>& rgb)
{
    std::size_t lit = 0;
    // A pixel is lit when its three channels add up to more than 60, an average above 20 each, so
    // black and almost black pixels do not count.
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        lit += rgb[i] + rgb[i + 1] + rgb[i + 2] > 60 ? 1 : 0;
    return lit;
}
} // namespace

// The test first finds the emitter by key, then leaves the event loop running and measures how far
// the frame counter moves. Two captures a second apart are then compared, to show that each holds
// a picture and that the picture moves.
TEST(LumiscopePlayback, CampfirePlaysByItselfAndCapturesFollowThePicture)
{
    StTempXdgHome config{"XDG_CONFIG_HOME", "lvplayconfig"};
    StTempXdgHome data{"XDG_DATA_HOME", "lvplaydata"};
    StTempXdgHome documents{"XDG_DOCUMENTS_DIR", "lvplaydocs"};
    StViewerGlobal global;
    StScratchFolder files;
    auto app = std::make_unique<CBasicApp>();
    StartOnStarter(*app, files, "YES");
    ASSERT_NE(app->GetWindow(), nullptr);
    QMainWindow* window = app->GetWindow()->GetMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    GLPane* pane = app->GetPane();
    CViewerState& state = app->Viewer().m_state;

    QWidget* keys = pane->GetGLWidget();
    for (int i = 0; i < state.m_nTotal && std::string(state.m_strEmitterName) != "Campfire"; ++i)
        QTest::keyClick(keys, Qt::Key_Right);
    ASSERT_EQ(std::string(state.m_strEmitterName), "Campfire");

    // Nothing but the event loop runs from here on.
    const int start = m_app.m_nCurrentFrame;
    // qWait keeps handling events while it waits, which lets the pane's repeat fire. The upper
    // limit is 31 because one frame more than 30 can fall within the second; the lower limit of 15
    // leaves room for a slow machine.
    QTest::qWait(1000);
    const int oneSecond = m_app.m_nCurrentFrame;
    EXPECT_GE(oneSecond - start, 15) << "about 30 frames a second; never more";
    EXPECT_LE(oneSecond - start, 31);
    EXPECT_GT(state.m_pEmitter->m_arrParticles.GetSize(), 0) << "the fire burns";

    QAction* capture = MenuAction(window, "Save Frame as Targa");
    ASSERT_NE(capture, nullptr);
    const std::string folder = documents.Path() + "/sparkwright/Lumiscope/";
    const char* dir = std::getenv("LV_UI_SCREENSHOT_DIR");
    const QString shots = QString::fromUtf8(dir != nullptr ? dir : ".");

    capture->trigger();
    ASSERT_EQ(app->m_nLastCapture, 1);
    ASSERT_TRUE(std::filesystem::exists(folder + "Lscope_0000.tga"));
    window->grab().save(shots + "/lumiscope_campfire_1.png");
    // This wait does two jobs: it lets playback move on, so the pictures differ, and it gets past
    // the capture throttle, so the second file is written.
    QTest::qWait(1000);
    EXPECT_GE(m_app.m_nCurrentFrame - oneSecond, 15) << "still playing a second later";
    capture->trigger();
    ASSERT_TRUE(std::filesystem::exists(folder + "Lscope_0001.tga")) << "a second later is past the throttle";
    window->grab().save(shots + "/lumiscope_campfire_2.png");

    const std::vector<std::uint8_t> first = CapturedRgb(folder + "Lscope_0000.tga");
    const std::vector<std::uint8_t> second = CapturedRgb(folder + "Lscope_0001.tga");
    // The comparison below indexes both captures by the length of the first, so unequal sizes must
    // stop the test here.
    ASSERT_EQ(first.size(), second.size());
    EXPECT_GT(LitPixels(first), 200u) << "the first capture holds the fire, not a black frame";
    EXPECT_GT(LitPixels(second), 200u);
    std::size_t differ = 0;
    // Counts differing colour bytes, not pixels. One pixel adds at most three, so more than 1000
    // means at least 334 changed pixels.
    for (std::size_t i = 0; i < first.size(); ++i)
        differ += first[i] != second[i] ? 1 : 0;
    EXPECT_GT(differ, 1000u) << "a second apart the captures show different frames";

    // The same order as the fixture's TearDown in the other display test: commanders are cleared
    // first, then the app goes, while the scratch folders and global state it was started with
    // still exist.
    LCommander::SwitchTarget(nullptr);
    LCommander::SetDefaultCommander(nullptr);
    app.reset();
}
