// File > Save Output against LvRender on the same saved project, whatever the stage did before
// the output: right after the project opened, after playing it with Space, after a Shift drag
// that scrubs the stage, after a typed frame, after steps with the arrow key, after an earlier
// output. Every output starts from what LvRender starts from, and draws every row of its
// frame as LvRender does, so its files hold LvRender's frames within a level of rounding, for
// frames at the start of the project and for a range far into it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "CBlocker.h"
#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CLayer.h"
#include "CLayerTable.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CStageModel.h"
#include "CTransparencyDlg.h"
#include "CStageMouse.h"
#include "CStageView.h"
#include "LvAppMenus.h"
#include "GLPaneWidget.h"
#include "ImageReader.h"
#include "ImageWriter.h"
#include "PathForms.h"
#include "UModalScript.h"
#include "UModifiers.h"
#include "URenderProgram.h"
#include "support_ContextMenu.h"
#include "support_DemoWindow.h"
#include "support_app.h"
#include "support_qt.h"

namespace fs = std::filesystem;

// Named: the test programs are built in batches of sources, and other files have helpers of
// these names.
namespace output_like_render
{
using Range = std::pair<int, int>; // first and last frame, counted from 1
// As tall as the demo's stage, whose ground (a blocker) reaches the frame's last row; narrow,
// so that a frame costs little.
constexpr int kStageWidth = 320;
constexpr int kStageHeight = 720;
constexpr Range kOpening{1, 3};
constexpr Range kLater{100, 110};

// What a person does before choosing File > Save Output, and the frames typed into its window.
struct SOutputCase
{
    const char* what;
    std::function<void()> before;
    Range frames;
};

// How far two pictures of one frame are apart, colour and alpha counted apart: a pixel that
// both leave clear must still have the same colour.
struct SUnlike
{
    int nColour = 0; // pixels with a colour channel more than one level away
    int nAlpha = 0;  // pixels whose alpha is more than one level away
    int nWorst = 0;  // the largest difference of a channel
    int Pixels() const { return nColour + nAlpha; }
};

SUnlike Compare(const lvmedia::RgbaImage& a, const lvmedia::RgbaImage& b)
{
    SUnlike unlike;
    if (a.m_nWidth != b.m_nWidth || a.m_nHeight != b.m_nHeight)
        return {a.m_nWidth * a.m_nHeight, a.m_nWidth * a.m_nHeight, 256};
    for (size_t i = 0; i < a.m_arrPixels.size(); i += 4)
    {
        int colour = 0;
        for (size_t c = 0; c < 3; ++c)
            colour = std::max(colour, std::abs(int(a.m_arrPixels[i + c]) - int(b.m_arrPixels[i + c])));
        const int alpha = std::abs(int(a.m_arrPixels[i + 3]) - int(b.m_arrPixels[i + 3]));
        unlike.nColour += colour > 1 ? 1 : 0;
        unlike.nAlpha += alpha > 1 ? 1 : 0;
        unlike.nWorst = std::max({unlike.nWorst, colour, alpha});
    }
    return unlike;
}

QImage ToQImage(const lvmedia::RgbaImage& image)
{
    return QImage(image.m_arrPixels.data(), image.m_nWidth, image.m_nHeight, QImage::Format_RGBA8888).copy();
}

class OutputLikeRenderByHand : public DemoWindowTest
{
protected:
    OutputLikeRenderByHand() : DemoWindowTest({.bShow = true, .bDrawNow = true}) {}

    void SetUp() override
    {
        DemoWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (FindRenderProgram().empty())
            GTEST_SKIP() << "LvRender is not built";
        // The window as large as the screen and the stage at 100 %, so that the stage draws
        // the frames in its pane and writes them itself.
        mainWindow->GetWidget()->window()->resize(1900, 1180);
        ASSERT_TRUE(WaitedFor(
            [] {
                return mainWindow->GetWidget()->window()->size() == QSize(1900, 1180) &&
                       LvMainWindowSettled();
            },
            "the main window to be 1900 x 1180 with its panes settled"));
        ResizeStage(kStageWidth, kStageHeight);
        ASSERT_TRUE(ChooseFromStageMenu(Lv_Cmd("z100")).bClicked);
        ASSERT_EQ(stage->m_fStageZoom, 1.0f);
        m_app.m_bAppendExtension = 1;
        MakeScratchFolder("lvoutputlikerender");
        // The saved project LvRender renders: the stage's own, as it opened.
        m_project = folder / "demo.lp3";
        ASSERT_TRUE(m_app.m_pDoc->Save(m_project.string()));
    }
    void TearDown() override
    {
        UModifiers::SetSource({});
        if (stage != nullptr && stage->m_bOutputting)
            stage->SaveOutput(false);
        DemoWindowTest::TearDown();
    }

    QWidget* Pane() { return stage->GetGLWidget(); }

    // The first click into the stage after another pane only gives it the keyboard; the pause
    // keeps the next click from making a double click of it.
    void ClickEmptyStage()
    {
        QTest::mouseClick(Pane(), Qt::LeftButton, {}, EmptyStagePlace(), 10);
        QTest::qWait(QApplication::doubleClickInterval() + 20);
    }

    void PressKey(Qt::Key key) { QTest::keyClick(Pane()->window()->windowHandle(), key); }

    // Space on the stage, the project played until the frame field reaches frame, Space again.
    void PlayTo(int frame)
    {
        ClickEmptyStage();
        PressKey(Qt::Key_Space);
        ASSERT_TRUE(m_app.m_bPlaying) << "Space started playback";
        EXPECT_TRUE(
            WaitUntil([&] { return !m_app.m_bPlaying || m_app.m_nCurrentFrame >= frame - 1; }, 120000))
            << "playback reached frame " << frame;
        PressKey(Qt::Key_Space);
        ASSERT_TRUE(WaitUntil([&] { return !m_app.m_bPlaying; }, 10000)) << "Space stopped playback";
        WaitForDrawing();
    }

    // The right arrow on the stage, frame after frame.
    void StepOn(int frames)
    {
        ClickEmptyStage();
        for (int i = 0; i < frames; ++i)
        {
            const int before = m_app.m_nCurrentFrame;
            PressKey(Qt::Key_Right);
            ASSERT_EQ(m_app.m_nCurrentFrame, before + 1) << "the arrow key steps one frame";
            WaitForDrawing();
        }
    }

    // A Shift drag on an empty place of the stage, four pixels a frame: to the right by right,
    // then back by left.
    void ScrubBy(int right, int left)
    {
        ClickEmptyStage();
        const QPoint from = EmptyStagePlace();
        const int before = m_app.m_nCurrentFrame;
        // The keyboard reports Shift held while the button is down.
        UModifiers::SetSource([] { return std::uint16_t(kShiftKey); });
        QTest::mousePress(Pane(), Qt::LeftButton, Qt::ShiftModifier, from, 10);
        const int sign = from.x() < Pane()->width() / 2 ? 1 : -1;
        for (int dx = 8; dx <= right; dx += 8)
            QTest::mouseMove(Pane(), from + QPoint(sign * dx, 0), 5);
        for (int dx = right - 8; dx >= right - left; dx -= 8)
            QTest::mouseMove(Pane(), from + QPoint(sign * dx, 0), 5);
        QTest::mouseRelease(Pane(), Qt::LeftButton, Qt::ShiftModifier,
                            from + QPoint(sign * (right - left), 0), 10);
        UModifiers::SetSource({});
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        if (sign > 0)
        {
            EXPECT_EQ(m_app.m_nCurrentFrame, before + (right - left) / 4) << "the drag scrubbed the stage";
        }
        WaitForDrawing();
    }

    // The open project changed by edit, saved as the project LvRender renders, and opened
    // from that file as a person opens a saved project.
    void SaveAndReopen(const std::function<void()>& edit)
    {
        edit();
        ASSERT_TRUE(m_app.m_pDoc->Save(m_project.string()));
        ASSERT_TRUE(mainWindow->LoadProject(m_project.string()));
        stage = mainWindow->GetStage();
        ASSERT_NE(stage, nullptr);
        m_references.clear();
        WaitForDrawing();
    }

    int LayerNamed(const char* name)
    {
        for (int i = 0; i < stage->GetLayerCount(); ++i)
            if (std::string(static_cast<const char*>(stage->GetLayer(i)->m_strName)) == name)
                return i;
        ADD_FAILURE() << "the project has no layer " << name;
        return 0;
    }

    // File > Save chosen from the menu bar; LvRender's frames are from then on those of the
    // file it saved.
    void SaveFromMenu()
    {
        m_app.m_pDoc->SetModifiedFlag(1);
        ASSERT_TRUE(LvChooseMenuCommand(Lv_Cmd("save"))) << "File > Save was enabled";
        ASSERT_TRUE(WaitUntil([] { return m_app.m_pDoc->m_bModified == 0; }, 20000))
            << "File > Save saved the project";
        m_references.clear();
    }

    // The layers panel's row of layer scrolled into view, and a click on one of its switch
    // icons (1 transparency, 2 objects, 3 visible, 4 footage), or elsewhere on the row.
    void ClickLayerRow(int layer, int icon)
    {
        CLayerTable* table = mainWindow->GetLayers();
        ASSERT_NE(table, nullptr);
        table->ScrollImageTo(table->RowTop(layer));
        QApplication::processEvents();
        const int top = table->RowTop(layer) - table->GetScrollPosition();
        const QPoint at = icon > 0 ? CLayerTable::IconRect(icon, top).center() : QPoint(200, top + 52);
        QTest::mouseClick(table->GetViewport(), Qt::LeftButton, {}, at, 10);
        // The next click must not make a double click of this one.
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        WaitForDrawing();
    }

    // The layers panel's menu (a right click on the layer's row, which makes it current) and one
    // of its items.
    void ChooseFromLayersMenu(int layer, const char* item)
    {
        CLayerTable* table = mainWindow->GetLayers();
        ASSERT_NE(table, nullptr);
        const int number = LvMenuItemNumber(CLayerTable::kMenuID, item);
        ASSERT_GT(number, 0) << item;
        table->ScrollImageTo(table->RowTop(layer));
        QApplication::processEvents();
        const int top = table->RowTop(layer) - table->GetScrollPosition();
        const SMenuClick click = LvContextMenuClick(table->GetViewport(), QPoint(200, top + 52), {number});
        ASSERT_TRUE(click.bClicked) << "the layers menu's item " << item << " was clicked";
        WaitForDrawing();
    }

    // The Sky layer given footage as large as the demo's stage, with alpha, saved hidden, and
    // the project opened from its file: its Hill blocker shows the footage wherever it is shown.
    // A black band across it is what a key of black takes out.
    void GiveSkyFootageHidden()
    {
        lvmedia::RgbaImage image;
        image.m_nWidth = 1280;
        image.m_nHeight = 720;
        image.m_arrPixels.reserve(size_t(1280) * 720 * 4);
        for (int y = 0; y < 720; ++y)
            for (int x = 0; x < 1280; ++x)
            {
                const bool band = y >= 560 && y < 600;
                image.m_arrPixels.insert(image.m_arrPixels.end(),
                                         {static_cast<uint8_t>(band ? 0 : 40 + x / 8),
                                          static_cast<uint8_t>(band ? 0 : 60 + y / 4),
                                          static_cast<uint8_t>(band ? 0 : 200 - x / 10),
                                          static_cast<uint8_t>(x % 200 < 20 ? 128 : 255)});
            }
        const fs::path file = folder / "sky.png";
        lvmedia::ImageWriter::Write(file.string(), lvmedia::OutputType::Png, lvmedia::RgbaView::Of(image));
        SaveAndReopen([&] {
            CLayer& sky = *stage->GetLayer(LayerNamed("Sky"));
            sky.m_strBgFolder = PathToFolderText(folder.string()).c_str();
            sky.m_arrBgFiles.RemoveAll();
            sky.m_arrBgFiles.Add(CLvString("sky.png"));
            sky.m_nBgFileCount = 1;
            sky.m_nBgImage = -1;
            sky.m_bBgNeedsLoad = 1;
            sky.m_bShowBg = 0;
        });
        const CLayer& sky = *stage->GetLayer(LayerNamed("Sky"));
        ASSERT_EQ(sky.m_bBgLoaded, 1) << "the footage loaded with the project";
        ASSERT_EQ(sky.m_bShowBg, 0);
    }

    // LvRender's files of the saved project for a range, rendered once.
    const fs::path& Reference(Range frames)
    {
        auto done = m_references.find(frames);
        if (done != m_references.end())
            return done->second;
        const fs::path out = folder / ("lvrender_" + std::to_string(frames.first)) / "f.png";
        const SLvRenderRun run = LvRunLvRender(m_project, out, frames.first, frames.second);
        EXPECT_EQ(run.nStatus, 0) << run.strErrors;
        return m_references[frames] = out.parent_path();
    }

    static fs::path FrameFile(const fs::path& in, int number)
    {
        char name[32];
        std::snprintf(name, sizeof name, "f%04d.png", number);
        return in / name;
    }

    // Each case in turn: what the person does, then File > Save Output of its frames, answered
    // by hand, and the files against LvRender's.
    void Run(const std::vector<SOutputCase>& cases)
    {
        for (size_t i = 0; i < cases.size(); ++i)
        {
            const SOutputCase& c = cases[i];
            const std::string what = std::string(c.what) + ", frames " + std::to_string(c.frames.first) +
                                     "-" + std::to_string(c.frames.second);
            SCOPED_TRACE(what);
            if (c.before)
                c.before();
            if (HasFatalFailure())
                return;
            const fs::path written = folder / ("stage_" + std::to_string(i));
            // The frames the stage itself wrote (not LvRender's, had the output been handed off).
            std::set<int> drawn;
            const auto showFrame = stage->m_fnShowFrame;
            stage->m_fnShowFrame = [&](int frame) {
                if (stage->m_bOutputting && frame >= c.frames.first - 1)
                    drawn.insert(frame + 1);
                if (showFrame)
                    showFrame(frame);
            };
            const std::vector<std::string> unexpected = LvSaveOutputByHand(
                {.path = written / "f.png", .nFirst = c.frames.first, .nLast = c.frames.second});
            EXPECT_TRUE(unexpected.empty()) << unexpected.front();
            const bool ended = WaitUntil([&] { return !stage->m_bOutputting; }, 240000);
            stage->m_fnShowFrame = showFrame;
            ASSERT_TRUE(ended) << "the output of frames " << c.frames.first << " to " << c.frames.second
                               << " ended";
            ASSERT_EQ(drawn.size(), static_cast<size_t>(c.frames.second - c.frames.first + 1))
                << "the stage wrote every frame";
            EXPECT_TRUE(WaitedFor(
                [&] {
                    for (int n = c.frames.first; n <= c.frames.second; ++n)
                    {
                        if (!fs::exists(FrameFile(written, n)))
                            return false;
                    }
                    return true;
                },
                "every frame written to be in its folder"));
            const fs::path& reference = Reference(c.frames);
            std::ostringstream unlike;
            bool any = false;
            for (int n = c.frames.first; n <= c.frames.second; ++n)
            {
                ASSERT_TRUE(fs::exists(FrameFile(written, n))) << FrameFile(written, n);
                const lvmedia::RgbaImage ours = lvmedia::ImageReader::Read(FrameFile(written, n).string());
                const lvmedia::RgbaImage theirs =
                    lvmedia::ImageReader::Read(FrameFile(reference, n).string());
                const SUnlike u = Compare(ours, theirs);
                unlike << " " << n << ": " << u.nColour << " in colour, " << u.nAlpha << " in alpha ("
                       << u.nWorst << ")";
                if (u.Pixels() == 0)
                    continue;
                if (!any)
                    LvSaveScreenshot(SideBySide(ours, theirs),
                                     ("output_like_render_" + std::to_string(i) + "_unlike.png").c_str());
                any = true;
            }
            EXPECT_FALSE(any) << what
                              << ": pixels unlike LvRender's (largest difference) per frame:" << unlike.str();
            if (i == m_nShot)
            {
                // The stage as the output left it, on its last frame, beside LvRender's file of it:
                // the frame's part of the pane and a margin round it.
                const SStageGeometry g = stage->Geometry();
                const QImage pane = stage->ReadPicture().copy(g.nCenterX - kStageWidth / 2 - 8,
                                                              g.nCenterY - kStageHeight / 2 - 8,
                                                              kStageWidth + 16, kStageHeight + 16);
                const lvmedia::RgbaImage theirs =
                    lvmedia::ImageReader::Read(FrameFile(reference, c.frames.second).string());
                LvSaveScreenshot(SideBySide(pane, ToQImage(theirs)), "output_vs_lvrender.png");
            }
        }
    }

    static QImage SideBySide(const lvmedia::RgbaImage& a, const lvmedia::RgbaImage& b)
    {
        return SideBySide(ToQImage(a), ToQImage(b));
    }
    static QImage SideBySide(const QImage& a, const QImage& b)
    {
        QImage both(a.width() + b.width() + 12, std::max(a.height(), b.height()), QImage::Format_RGB32);
        both.fill(QColor(90, 90, 90));
        QPainter painter(&both);
        painter.drawImage(0, 0, a);
        painter.drawImage(a.width() + 12, 0, b);
        painter.end();
        return both;
    }

    fs::path m_project;
    std::map<Range, fs::path> m_references;
    size_t m_nShot = size_t(-1); // the case whose stage is pictured beside LvRender's frame
};
} // namespace output_like_render

using output_like_render::OutputLikeRenderByHand;

TEST_F(OutputLikeRenderByHand, FramesAtTheStartAfterOpeningPlayingAndScrubbing)
{
    using namespace output_like_render;
    m_nShot = 2;
    Run({
        {"right after opening", {}, kOpening},
        {"after an earlier output", {}, kLater},
        {"after Space played to frame 117 and stopped", [&] { PlayTo(117); }, kOpening},
        {"after playing again", [&] { PlayTo(117); }, kLater},
        {"after a Shift drag scrubbed forward and back", [&] { ScrubBy(240, 80); }, kOpening},
        {"after frame 57 was typed", [&] { TypeFrame(57); }, kLater},
        {"after an earlier output of later frames", {}, kOpening},
    });
}

TEST_F(OutputLikeRenderByHand, LaterFramesRightAfterOpeningThenAfterScrubbingAndStepping)
{
    using namespace output_like_render;
    Run({
        {"right after opening", {}, kLater},
        {"after a Shift drag scrubbed forward and back", [&] { ScrubBy(240, 80); }, kLater},
        {"after the right arrow stepped on", [&] { StepOn(5); }, kOpening},
    });
}

// A layer whose offset and angle are keyed turns and moves its blocker with it: frame 1 of an
// output shows the blocker as frame 1 places it, whatever frame the stage showed before.
TEST_F(OutputLikeRenderByHand, ABlockerOnAKeyedLayerAtFrameOneAfterOtherFrames)
{
    using namespace output_like_render;
    SaveAndReopen([&] {
        CLayer& sky = *stage->GetLayer(LayerNamed("Sky"));
        // The Hill nearer the layer's centre, so that it stays in the narrow frame as it turns.
        ASSERT_GT(sky.m_arrBlockers.GetSize(), 0);
        static_cast<CBlocker*>(sky.m_arrBlockers[0])->AddKey(0, 0, 150);
        sky.AddAngleKey(0, 39);
        sky.AddAngleKey(39, 70);
        sky.AddKey(39, 40, -30);
    });
    m_nShot = 0;
    Run({
        {"after frame 40 was typed", [&] { TypeFrame(40); }, {1, 3}},
        {"after frame 3 was typed", [&] { TypeFrame(3); }, {1, 3}},
        {"after frame 40 was typed again", [&] { TypeFrame(40); }, {50, 52}},
        {"after an output of later frames", {}, {1, 3}},
    });
}

// The switches of a layer's footage change what its blockers show: an output after a switch
// shows the saved project as LvRender renders it.
TEST_F(OutputLikeRenderByHand, BlockerFillsFollowTheFootageSwitches)
{
    using namespace output_like_render;
    GiveSkyFootageHidden();
    if (HasFatalFailure())
        return;
    const int sky = LayerNamed("Sky");
    const int other = sky == 0 ? 1 : 0;
    m_nShot = 0;
    Run({
        {"after the film icon showed the footage and File > Save",
         [&] {
             ClickLayerRow(sky, CLayerTable::kSwitchFootage);
             ASSERT_EQ(stage->GetLayer(sky)->m_bShowBg, 1) << "the click showed the footage";
             SaveFromMenu();
         },
         {1, 2}},
        {"after the film icon hid it again and File > Save",
         [&] {
             ClickLayerRow(sky, CLayerTable::kSwitchFootage);
             ASSERT_EQ(stage->GetLayer(sky)->m_bShowBg, 0) << "the click hid the footage";
             SaveFromMenu();
         },
         {1, 2}},
        {"after Current Layer Footage Only with the Sky current, and File > Save",
         [&] {
             ClickLayerRow(sky, 0);
             ChooseFromLayersMenu(sky, "Current Layer Footage Only");
             ASSERT_EQ(stage->GetLayer(sky)->m_bShowBg, 1) << "the current layer's footage is shown";
             SaveFromMenu();
         },
         {1, 2}},
        {"after another layer was made current in that mode, and File > Save",
         [&] {
             ClickLayerRow(other, 0);
             ASSERT_EQ(stage->GetLayer(sky)->m_bShowBg, 0) << "only the current layer's footage is shown";
             SaveFromMenu();
         },
         {1, 2}},
        {"after the Sky was made current again, its transparency switched on and a key of black "
         "set in Transparency..., and File > Save",
         [&] {
             ClickLayerRow(sky, 0);
             ClickLayerRow(sky, CLayerTable::kSwitchAlpha);
             ASSERT_EQ(stage->GetLayer(sky)->m_bKeying, 1) << "the click switched transparency on";
             {
                 StModalScript script;
                 UModalScript::PushClicks({LvFourCC("ch01"), LvFourCC("okay")}, CTransparencyDlg::kResID);
                 ChooseFromLayersMenu(sky, "Transparency...");
             }
             ASSERT_EQ(stage->GetLayer(sky)->m_bKeyOn[0], 1) << "the dialog set key 1";
             SaveFromMenu();
         },
         {1, 2}},
    });
}
