// Stage points, footage pixels and output pixels on one grid, in the running application, with
// a coordinate plate made here (every pixel holds its own place: R = x mod 256, G = y mod 256,
// B the parts above 255) as the footage of an otherwise empty project: a click with the real
// pointer on the screen pixel that shows plate pixel (x, y) reads "x,y" and places an emitter
// there, whose keyframe text says x, y, and which keyframe text of x, y puts back in the same
// place; File > Save Output writes the plate in place at 50 %, 100 % and 200 % of even and odd
// stages, as a movie cut from an odd stage's top left, and moved by a line adjustment the way
// its dialog says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QProgressDialog>
#include <QTest>

#include "CEmitter.h"
#include "CExportDlg.h"
#include "CImportDlg.h"
#include "CKey.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "COutputDlg.h"
#include "CStageModel.h"
#include "CStageView.h"
#include "CTreeTable.h"
#include "CHierarchyTree.h"
#include "GLPaneWidget.h"
#include "ImageWriter.h"
#include "LControls.h"
#include "LToolbarButton.h"
#include "LvAppMenus.h"
#include "LvMainToolbar.h"
#include "LvTestTools.h"
#include "PathForms.h"
#include "UModalScript.h"
#include "URenderProgram.h"
#include "support_DemoWindow.h"
#include "support_QtApp.h"
#include "support_app.h"
#include "support_qt.h"

namespace fs = std::filesystem;

namespace one_grid
{
struct SRgb
{
    std::uint8_t r, g, b;
    bool operator==(const SRgb&) const = default;
};

SRgb PlateColour(int x, int y)
{
    // Blue never 0, so that no plate pixel passes for the black around the stage.
    return {std::uint8_t(x % 256), std::uint8_t(y % 256), std::uint8_t(64 + x / 256 + 8 * (y / 256))};
}

// The plate, top row first, opaque.
std::vector<std::uint8_t> PlatePixels(int width, int height)
{
    std::vector<std::uint8_t> pixels(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const SRgb c = PlateColour(x, y);
            std::uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = 255;
        }
    return pixels;
}

// A frame read back by ffmpeg, top row first: how far it is from the plate sampled by where
// (which plate pixel output pixel (i, j) must show; none where it shows no plate), colour and
// alpha counted apart.
struct SAgainstPlate
{
    int nColour = 0, nAlpha = 0, nCompared = 0;
    std::string strFirst; // the first pixel whose colour is not the plate's
};

SAgainstPlate CompareWithPlate(const std::vector<std::uint8_t>& frame, int width, int height,
                               const std::function<std::optional<std::pair<int, int>>(int, int)>& where)
{
    SAgainstPlate result;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
        {
            const auto at = where(i, j);
            if (!at)
                continue;
            ++result.nCompared;
            const std::uint8_t* p = &frame[(size_t(j) * width + i) * 4];
            const SRgb want = PlateColour(at->first, at->second);
            if (!(SRgb{p[0], p[1], p[2]} == want))
            {
                if (result.strFirst.empty())
                    result.strFirst = "output " + std::to_string(i) + "," + std::to_string(j) + " holds " +
                                      std::to_string(p[0]) + "," + std::to_string(p[1]) + "," +
                                      std::to_string(p[2]) + " for plate " + std::to_string(at->first) + "," +
                                      std::to_string(at->second);
                ++result.nColour;
            }
            result.nAlpha += p[3] == 255 ? 0 : 1;
        }
    return result;
}

class OneGridByHand : public DemoWindowTest
{
protected:
    OneGridByHand() : DemoWindowTest({.bShow = true, .bDrawNow = true}) {}

    void SetUp() override
    {
        DemoWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        mainWindow->GetWidget()->window()->resize(1900, 1180);
        ASSERT_TRUE(WaitedFor(
            [] {
                return mainWindow->GetWidget()->window()->size() == QSize(1900, 1180) &&
                       LvMainWindowSettled();
            },
            "the main window to be 1900 x 1180 with its panes settled"));
        // An empty project: nothing on the stage but the footage.
        mainWindow->NewProject();
        MakeScratchFolder("lvonegrid");
        m_app.m_bAppendExtension = 1;
        m_app.m_nOutputAdjustX = m_app.m_nOutputAdjustY = 0;
        m_app.m_bOutputAdjustW = m_app.m_bOutputAdjustH = 0;
    }
    void TearDown() override
    {
        if (stage != nullptr && stage->m_bOutputting)
            stage->SaveOutput(false);
        m_app.m_nOutputAdjustX = m_app.m_nOutputAdjustY = 0;
        m_app.m_bOutputAdjustW = m_app.m_bOutputAdjustH = 0;
        DemoWindowTest::TearDown();
    }

    // The stage width x height at 100 % with the plate of its size as the first layer's
    // footage, as a loaded project has it.
    void UsePlate(int width, int height)
    {
        ResizeStage(width, height);
        ASSERT_TRUE(ChooseFromStageMenu(Lv_Cmd("z100")).bClicked);
        ASSERT_EQ(stage->m_fStageZoom, 1.0f);
        const std::string name = "plate" + std::to_string(width) + "x" + std::to_string(height) + ".png";
        const std::vector<std::uint8_t> pixels = PlatePixels(width, height);
        lvmedia::ImageWriter::Write(
            (folder / name).string(), lvmedia::OutputType::Png,
            lvmedia::RgbaView{pixels.data(), width, height, std::ptrdiff_t(width) * 4});
        CLayer& layer = *stage->GetLayer(0);
        layer.m_strBgFolder = PathToFolderText(folder.string()).c_str();
        layer.m_arrBgFiles.RemoveAll();
        layer.m_arrBgFiles.Add(CLvString(name.c_str()));
        layer.RelocateFootage();
        layer.m_bShowBg = 1;
        stage->m_bFootageDirty = 1;
        stage->RedrawWindow();
        WaitForDrawing();
    }

    // The pane pixel that shows plate pixel (x, y), found on the screen's picture of the pane.
    std::optional<QPoint> ScreenPixelOf(const QImage& pane, int x, int y)
    {
        const SRgb want = PlateColour(x, y);
        const qreal dpr = stage->GetGLWidget()->devicePixelRatioF();
        for (int j = 0; j < pane.height(); ++j)
        {
            const std::uint8_t* row = pane.constScanLine(j);
            for (int i = 0; i < pane.width(); ++i)
                if (SRgb{row[i * 4], row[i * 4 + 1], row[i * 4 + 2]} == want)
                    return QPoint(int(i / dpr), int(j / dpr));
        }
        return std::nullopt;
    }

    // The main window made a pixel wider or higher than base where needed, so that the stage
    // pane's width and height have the parities asked for.
    void PaneOfParity(QSize base, bool oddWidth, bool oddHeight)
    {
        QWidget* window = mainWindow->GetWidget()->window();
        QSize want = base;
        for (int attempt = 0; attempt < 4; ++attempt)
        {
            if (window->size() != want)
            {
                window->resize(want);
                ASSERT_TRUE(WaitedFor([&] { return window->size() == want && LvMainWindowSettled(); },
                                      "the main window to take its new size with its panes settled"));
            }
            const QSize pane = stage->GetFrameSize();
            const int dx = (pane.width() % 2 != 0) != oddWidth ? 1 : 0;
            const int dy = (pane.height() % 2 != 0) != oddHeight ? 1 : 0;
            if (dx == 0 && dy == 0)
                return;
            want += QSize(dx, dy);
        }
        FAIL() << "the stage pane never took the parity asked for";
    }

    std::string PositionShown() { return mainWindow->FindPaneByID(kPanePosition)->GetDescriptor(); }

    // File > Save Output of the current frame alone as a PNG at percent (or of frames 1 to 2 as
    // a movie), every window answered by hand; the frame written, read back by ffmpeg, and its
    // size from ffprobe.
    std::vector<std::uint8_t> SaveOutput(const std::string& name, int percent, bool movie, int& width,
                                         int& height, const std::function<void(QWidget&)>& optionsShown = {})
    {
        const fs::path path = folder / "out" / name;
        SOutputAnswers answers{.strType = movie ? "QuickTime Movie" : "PNG",
                               .bMovie = movie,
                               .path = path,
                               .nFirst = 1,
                               .nLast = movie ? 2 : 0,
                               .bSingle = movie ? std::optional<bool>{} : std::optional<bool>{true},
                               .bAlpha = false,
                               .nPercent = percent,
                               .fnOptionsShown = optionsShown};
        const std::vector<std::string> unexpected = LvSaveOutputByHand(answers);
        EXPECT_TRUE(unexpected.empty()) << unexpected.front();
        EXPECT_TRUE(WaitedFor([&] { return !stage->m_bOutputting; }, "the output to end", 60000));
        if (!fs::exists(path))
        {
            ADD_FAILURE() << path << " was not written";
            return {};
        }
        width = std::stoi(lvtest::FfprobeStreamEntry(path.string(), "width"));
        height = std::stoi(lvtest::FfprobeStreamEntry(path.string(), "height"));
        std::vector<std::uint8_t> frames = lvtest::FfmpegDecodeRgba(path.string());
        frames.resize(std::min(frames.size(), size_t(width) * height * 4));
        return frames;
    }
};

struct SStageCase
{
    int nWidth, nHeight;
};
constexpr SStageCase kStages[] = {{320, 240}, {321, 241}, {1920, 1080}};

// A modal answer for the keyframe option dialogs: the popup's item, the layer boxes off, OK.
SModalAnswer KeyOptions(ResIDT resID, int item)
{
    SModalAnswer a;
    a.nResID = resID;
    SModalStep s;
    s.action = [item](LDialogBox& dlg) {
        LvPickPopupItem(dlg, LvFourCC("list"), item);
        for (PaneIDT box : {CImportDlg::kPaneAngle, CImportDlg::kPaneOffset, CExportDlg::kPaneOffset})
            if (auto* c = dynamic_cast<LControl*>(dlg.FindPaneByID(box)); c != nullptr && c->GetValue() != 0)
                LvClickPane(dlg, box);
    };
    a.arrSteps.push_back(s);
    SModalStep ok;
    ok.nClickPane = LvFourCC("okay");
    a.arrSteps.push_back(ok);
    return a;
}

TEST_F(OneGridByHand, AClickOnAPlatePixelReadsItPlacesAnEmitterThereAndItsKeyframeTextSaysIt)
{
    QWidget* pane = stage->GetGLWidget();
    for (const SStageCase& c : kStages)
    {
        SCOPED_TRACE(testing::Message() << c.nWidth << " x " << c.nHeight);
        UsePlate(c.nWidth, c.nHeight);
        const QImage picture = stage->ReadPicture().convertToFormat(QImage::Format_RGBA8888);
        ASSERT_FALSE(picture.isNull());
        const int W = c.nWidth, H = c.nHeight;
        // The corners, the pixels either side of the centre and one more; a stage larger than
        // the pane shows only its middle, where the centre's pixels are.
        const std::vector<std::pair<int, int>> points = {{0, 0},         {W - 1, H - 1},
                                                         {W / 2, H / 2}, {W / 2 - 1, H / 2 - 1},
                                                         {17, H - 5},    {W / 2 + 37, H / 2 - 61}};
        // The add-emitter tool, from its toolbar button.
        LToolbarButton* tool = mainWindow->GetToolbarButton(LvFourCC("emmi"));
        ASSERT_NE(tool, nullptr);
        if (stage->m_bSelectTool)
            QTest::mouseClick(tool->GetWidget(), Qt::LeftButton, {}, tool->GetWidget()->rect().center());
        ASSERT_EQ(stage->m_bSelectTool, 0) << "the tool button chose the add-emitter tool";
        int clicked = 0;
        for (const auto& [x, y] : points)
        {
            SCOPED_TRACE(testing::Message() << "plate pixel " << x << "," << y);
            const std::optional<QPoint> at = ScreenPixelOf(picture, x, y);
            if (!at)
            {
                EXPECT_GT(W, 1000) << "the stage at 100 % is wholly in the pane, yet the pixel is not shown";
                continue;
            }
            CLayer& layer = *stage->GetLayer(0);
            const int before = layer.m_arrEmitters.GetSize();
            // The pointer brought onto the pixel and clicked there: the readout says the point.
            const std::string readout = " " + std::to_string(x) + "," + std::to_string(y);
            PointerOntoStage(*at);
            QTest::mouseClick(pane, Qt::LeftButton, {}, *at, 10);
            QTest::qWait(QApplication::doubleClickInterval() + 20);
            ++clicked;
            EXPECT_EQ(PositionShown(), readout);
            ASSERT_EQ(layer.m_arrEmitters.GetSize(), before + 1) << "the click placed an emitter";
            auto* placed = static_cast<CEmitter*>(layer.m_arrEmitters[before]);
            ASSERT_GE(placed->m_arrKeys.GetSize(), 1);
            const auto* placedKey = static_cast<const CKey*>(placed->m_arrKeys[0]);
            EXPECT_EQ(placedKey->m_fX, float(x - W / 2));
            EXPECT_EQ(placedKey->m_fY, float(y - H / 2));

            // Its keyframe text: frame, x, y as the stage's point.
            Model().SetCurEmitter(before);
            StModalScript script;
            QApplication::clipboard()->clear();
            UModalScript::PushAnswer(KeyOptions(CExportDlg::kResID, 3));
            ASSERT_TRUE(mainWindow->GetHierarchy()->ObeyCommand(LvTreeCommand::kExport, nullptr));
            const std::string text = QApplication::clipboard()->text().toStdString();
            const std::string pair = std::to_string(x) + ".000\t" + std::to_string(y) + ".000";
            EXPECT_NE(text.find(pair), std::string::npos) << text;

            // The same text taken back onto the first emitter puts it on that point.
            if (before > 0)
            {
                Model().SetCurEmitter(0);
                UModalScript::PushAnswer(KeyOptions(CImportDlg::kResID, 2));
                ASSERT_TRUE(mainWindow->GetHierarchy()->ObeyCommand(LvTreeCommand::kImport, nullptr));
                auto* first = static_cast<CEmitter*>(layer.m_arrEmitters[0]);
                ASSERT_GE(first->m_arrKeys.GetSize(), 1);
                const auto* key = static_cast<const CKey*>(first->m_arrKeys[0]);
                EXPECT_EQ(key->m_fX, placedKey->m_fX);
                EXPECT_EQ(key->m_fY, placedKey->m_fY);
            }
        }
        EXPECT_GE(clicked, 3) << "the centre's pixels are always on the screen";
        if (!stage->m_bSelectTool)
            QTest::mouseClick(tool->GetWidget(), Qt::LeftButton, {}, tool->GetWidget()->rect().center());
        if (c.nWidth == 321)
            ShootWholeStage("one_grid_321x241_clicked.png");
        mainWindow->NewProject();
    }
}

// How far a frame is from the plate drawn at percent: every pixel its plate pixel, or at 50 %
// one of the four plate pixels of its 2 x 2 square (which one is the rasterizer's choice), none
// background, none from a square beside it.
SAgainstPlate AgainstPlateAt(const std::vector<std::uint8_t>& frame, int width, int height, int percent)
{
    if (percent != 50)
        return CompareWithPlate(frame, width, height, [&](int i, int j) {
            return std::optional(std::pair(i * 100 / percent, j * 100 / percent));
        });
    SAgainstPlate against;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
        {
            const std::uint8_t* p = &frame[(size_t(j) * width + i) * 4];
            bool inSquare = false;
            for (int d = 0; d < 4; ++d)
                inSquare = inSquare || SRgb{p[0], p[1], p[2]} == PlateColour(2 * i + d % 2, 2 * j + d / 2);
            ++against.nCompared;
            if (!inSquare && against.strFirst.empty())
                against.strFirst = "output " + std::to_string(i) + "," + std::to_string(j) + " holds " +
                                   std::to_string(p[0]) + "," + std::to_string(p[1]) + "," +
                                   std::to_string(p[2]);
            against.nColour += inSquare ? 0 : 1;
            against.nAlpha += p[3] == 255 ? 0 : 1;
        }
    return against;
}

// The stage's picture on the screen at 50 %, against the plate: its top-left pixel is the
// first screen pixel (row by row) that shows one of the plate's first square, and from there
// every pixel of the stage's whole squares shows its square.
SAgainstPlate ScreenAgainstPlateAtHalf(const QImage& shown, int stageWidth, int stageHeight)
{
    SAgainstPlate against;
    std::optional<QPoint> corner;
    for (int j = 0; j < shown.height() && !corner; ++j)
        for (int i = 0; i < shown.width() && !corner; ++i)
        {
            const std::uint8_t* p = shown.constScanLine(j) + i * 4;
            for (int d = 0; d < 4 && !corner; ++d)
                if (SRgb{p[0], p[1], p[2]} == PlateColour(d % 2, d / 2))
                    corner = QPoint(i, j);
        }
    if (!corner)
    {
        against.strFirst = "no pixel of the plate's first square is shown";
        against.nColour = 1;
        return against;
    }
    const int width = stageWidth / 2, height = stageHeight / 2;
    if (corner->x() + width > shown.width() || corner->y() + height > shown.height())
    {
        against.strFirst = "the stage's squares reach past the pane";
        against.nColour = 1;
        return against;
    }
    const QImage part = shown.copy(corner->x(), corner->y(), width, height);
    std::vector<std::uint8_t> pixels(size_t(width) * height * 4);
    for (int j = 0; j < height; ++j)
        std::copy_n(part.constScanLine(j), size_t(width) * 4, pixels.data() + size_t(j) * width * 4);
    return AgainstPlateAt(pixels, width, height, 50);
}

TEST_F(OneGridByHand, SaveOutputWritesThePlateInPlaceAtEverySizeWhateverThePanesParity)
{
    const QSize base = mainWindow->GetWidget()->window()->size();
    const SStageCase stages[] = {{320, 240}, {321, 241}};
    for (const bool oddPaneWidth : {false, true})
        for (const bool oddPaneHeight : {false, true})
        {
            PaneOfParity(base, oddPaneWidth, oddPaneHeight);
            if (HasFatalFailure())
                return;
            const QSize pane = stage->GetFrameSize();
            for (const SStageCase& c : stages)
                for (const int percent : {50, 100, 200})
                    for (const bool movie : {false, true})
                    {
                        SCOPED_TRACE(testing::Message() << "pane " << pane.width() << " x " << pane.height()
                                                        << ", " << c.nWidth << " x " << c.nHeight << " at "
                                                        << percent << " %" << (movie ? ", movie" : ""));
                        UsePlate(c.nWidth, c.nHeight);
                        std::string caption;
                        int width = 0, height = 0;
                        const std::string name = std::to_string(c.nWidth) + "_" + std::to_string(percent) +
                                                 "_" + std::to_string(pane.width()) + "x" +
                                                 std::to_string(pane.height()) + (movie ? ".mov" : ".png");
                        const std::vector<std::uint8_t> frame =
                            SaveOutput(name, percent, movie, width, height, [&](QWidget& options) {
                                auto* dialog = dynamic_cast<LWindow*>(LPane::FromWidget(&options));
                                if (dialog != nullptr)
                                    caption = dialog->FindPaneByID(COutputDlg::kSizeCaption)->GetDescriptor();
                            });
                        // The whole pixels the stage covers at that size, an odd stage's
                        // movie whole too.
                        const int outWidth = c.nWidth * percent / 100, outHeight = c.nHeight * percent / 100;
                        ASSERT_EQ(std::pair(width, height), std::pair(outWidth, outHeight));
                        ASSERT_EQ(frame.size(), size_t(width) * height * 4);
                        EXPECT_EQ(caption,
                                  "(" + std::to_string(width) + " x " + std::to_string(height) + ")");
                        const SAgainstPlate against = AgainstPlateAt(frame, width, height, percent);
                        EXPECT_EQ(against.nColour, 0) << against.strFirst;
                        EXPECT_EQ(against.nAlpha, 0);
                        EXPECT_EQ(against.nCompared, width * height);
                        if (percent == 50 && !movie)
                        {
                            // The zoom stays at the output's: the stage on the screen at 50 %
                            // starts with the plate's first 2 x 2 square and shows every square
                            // in place after it.
                            WaitForDrawing();
                            const QImage shown =
                                stage->ReadPicture().convertToFormat(QImage::Format_RGBA8888);
                            const SAgainstPlate onScreen =
                                ScreenAgainstPlateAtHalf(shown, c.nWidth, c.nHeight);
                            EXPECT_EQ(onScreen.nColour, 0) << "on the screen: " << onScreen.strFirst;
                            EXPECT_EQ(onScreen.nCompared, width * height);
                            if (c.nWidth == 321 && oddPaneWidth && oddPaneHeight)
                                LvSaveScreenshot(shown, "one_grid_321x241_stage_at_50_percent.png");
                        }
                        if (against.nColour != 0)
                            LvSaveScreenshot(
                                QImage(frame.data(), width, height, QImage::Format_RGBA8888).copy(),
                                ("one_grid_output_" + name + ".png").c_str());
                        mainWindow->NewProject();
                    }
        }
}

// A codec that takes even sizes only loses an odd stage's last column and row, and no more,
// in Save Output as in LvRender; the options' caption says so.
TEST_F(OneGridByHand, AnEvenSizedCodecCutsOnlyTheOddColumnAndRowInSaveOutputAndLvRender)
{
    if (FindRenderProgram().empty())
        GTEST_SKIP() << "LvRender is not built beside the tests";
    struct Case
    {
        int nWidth, nHeight;
        const char* pszCodec;
        CommandT nCommand;
        int nOutWidth, nOutHeight;
        const char* pszCaption;
    };
    const CommandT saveOutput = LvFourCC("svoT"), withRenderer = LvFourCC("svoL");
    const Case cases[] = {
        {321, 241, "H.264", saveOutput, 320, 240,
         "(320 x 240) the top left of 321 x 241: H.264 needs an even width and height"},
        {321, 241, "H.264", withRenderer, 320, 240,
         "(320 x 240) the top left of 321 x 241: H.264 needs an even width and height"},
        {241, 641, "H.264", saveOutput, 240, 640,
         "(240 x 640) the top left of 241 x 641: H.264 needs an even width and height"},
        {321, 241, "Animation", withRenderer, 321, 241, "(321 x 241)"},
        {2, 2, "Animation", saveOutput, 2, 2, "(2 x 2)"},
        {2, 2, "Animation", withRenderer, 2, 2, "(2 x 2)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.nWidth << " x " << c.nHeight << " " << c.pszCodec
                                        << (c.nCommand == saveOutput ? " by Save Output" : " by LvRender"));
        UsePlate(c.nWidth, c.nHeight);
        const fs::path path =
            folder / "out" / (std::to_string(c.nWidth) + c.pszCodec + std::to_string(c.nCommand) + ".mov");
        std::string caption;
        bool shot = false;
        SOutputAnswers answers{
            .strType = "QuickTime Movie",
            .bMovie = true,
            .strCodec = c.pszCodec,
            .path = path,
            // LvRender's progress while it renders.
            .fnOther = [](QWidget& w) { return qobject_cast<QProgressDialog*>(&w) != nullptr; },
            .nFirst = 1,
            .nLast = 2,
            .bAlpha = false,
            .fnOptionsShown =
                [&](QWidget& options) {
                    auto* dialog = dynamic_cast<LWindow*>(LPane::FromWidget(&options));
                    if (dialog != nullptr)
                        caption = dialog->FindPaneByID(COutputDlg::kSizeCaption)->GetDescriptor();
                    if (!shot && c.nWidth == 321 && c.nCommand == saveOutput)
                        LvSaveScreenshot(options.grab().toImage(), "output_options_odd_stage_h264.png");
                    shot = true;
                },
            .nCommand = c.nCommand};
        const std::vector<std::string> unexpected = LvSaveOutputByHand(answers);
        EXPECT_TRUE(unexpected.empty()) << unexpected.front();
        EXPECT_TRUE(WaitedFor([&] { return !stage->m_bOutputting; }, "the output to end", 60000));
        EXPECT_EQ(caption, c.pszCaption);
        ASSERT_TRUE(fs::exists(path)) << path;
        EXPECT_EQ(lvtest::FfprobeStreamEntry(path.string(), "width"), std::to_string(c.nOutWidth));
        EXPECT_EQ(lvtest::FfprobeStreamEntry(path.string(), "height"), std::to_string(c.nOutHeight));
        mainWindow->NewProject();
    }
}

// LvRender writes the whole stage at any zoom, so Render with LvRender... asks nothing about
// the zoom; a stage too large for the pane goes to LvRender, and the options' line names the
// pane as the window shows it.
TEST_F(OneGridByHand, RenderWithLvRenderAsksNothingOfTheZoomAndTheHandOffNamesThePaneShown)
{
    if (FindRenderProgram().empty())
        GTEST_SKIP() << "LvRender is not built beside the tests";
    UsePlate(320, 240);
    // The zoom as the wheel leaves it, not 100 %.
    stage->m_fStageZoom = 0.5f;
    stage->AdjustOpenGLWindowSize();
    WaitForDrawing();
    const fs::path frame = folder / "out" / "handoff.png";
    const auto progress = [](QWidget& w) { return qobject_cast<QProgressDialog*>(&w) != nullptr; };
    // A question about the zoom would be a notice other than the file names'.
    std::vector<std::string> unexpected = LvSaveOutputByHand({.strType = "PNG",
                                                              .path = frame,
                                                              .fnOther = progress,
                                                              .bSingle = true,
                                                              .nCommand = LvFourCC("svoL")});
    EXPECT_TRUE(unexpected.empty()) << unexpected.front();
    EXPECT_TRUE(fs::is_regular_file(frame)) << "LvRender wrote no frame";
    EXPECT_EQ(stage->m_fStageZoom, 0.5f) << "the zoom stays as it was";

    ResizeStage(2400, 1400);
    ASSERT_TRUE(ChooseFromStageMenu(Lv_Cmd("z100")).bClicked);
    const QSize shown = stage->GetFrameSize();
    std::string line;
    unexpected = LvSaveOutputByHand(
        {.strType = "PNG",
         .path = folder / "out" / "large.png",
         .bSingle = true,
         .fnOptionsShown =
             [&](QWidget& options) {
                 auto* dialog = dynamic_cast<LWindow*>(LPane::FromWidget(&options));
                 if (dialog != nullptr)
                     line = dialog->FindPaneByID(COutputDlg::kWhoWritesNote)->GetDescriptor();
                 LvSaveScreenshot(options.grab().toImage(), "output_options_handoff_pane.png");
             },
         .bCancelOptions = true});
    EXPECT_TRUE(unexpected.empty()) << unexpected.front();
    const std::string pane =
        "(" + std::to_string(shown.width()) + " x " + std::to_string(shown.height()) + ")";
    EXPECT_NE(line.find("does not fit in the stage pane " + pane), std::string::npos) << line;
}

// Save Output and LvRender on the same project, footage and particles over it, write the same
// bytes: every pixel of every frame, colour and alpha each.
TEST_F(OneGridByHand, SaveOutputAndLvRenderWriteTheSameFramesOfFootageAndParticles)
{
    if (FindRenderProgram().empty())
        GTEST_SKIP() << "LvRender is not built beside the tests";
    constexpr int kWidth = 321, kHeight = 241, kFrames = 8;
    UsePlate(kWidth, kHeight);
    // Two emitters placed with the add-emitter tool, one at the centre and one off it.
    LToolbarButton* tool = mainWindow->GetToolbarButton(LvFourCC("emmi"));
    ASSERT_NE(tool, nullptr);
    if (stage->m_bSelectTool)
        QTest::mouseClick(tool->GetWidget(), Qt::LeftButton, {}, tool->GetWidget()->rect().center());
    const QImage picture = stage->ReadPicture().convertToFormat(QImage::Format_RGBA8888);
    for (const auto& [x, y] : {std::pair(kWidth / 2, kHeight / 2), std::pair(57, 181)})
    {
        const std::optional<QPoint> at = ScreenPixelOf(picture, x, y);
        ASSERT_TRUE(at.has_value());
        PointerOntoStage(*at);
        QTest::mouseClick(stage->GetGLWidget(), Qt::LeftButton, {}, *at, 10);
        QTest::qWait(QApplication::doubleClickInterval() + 20);
    }
    ASSERT_EQ(stage->GetLayer(0)->m_arrEmitters.GetSize(), 2);
    QTest::mouseClick(tool->GetWidget(), Qt::LeftButton, {}, tool->GetWidget()->rect().center());

    const fs::path own = folder / "same" / "own.png", rendered = folder / "same" / "lv.png";
    const std::vector<std::string> unexpected = LvSaveOutputByHand(
        {.strType = "PNG", .path = own, .nFirst = 1, .nLast = kFrames, .bSingle = false, .bAlpha = false});
    EXPECT_TRUE(unexpected.empty()) << unexpected.front();
    ASSERT_TRUE(WaitedFor([&] { return !stage->m_bOutputting; }, "the output to end", 60000));
    const SLvRenderRun run = SaveAndRunLvRender(folder / "same" / "job.lp3", rendered, 1, kFrames);
    ASSERT_EQ(run.nStatus, 0) << run.strErrors;

    int particlesSeen = 0;
    for (int frame = 1; frame <= kFrames; ++frame)
    {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        char number[8];
        std::snprintf(number, sizeof number, "%04d", frame);
        const std::vector<std::uint8_t> a =
            lvtest::FfmpegDecodeRgba((folder / "same" / ("own" + std::string(number) + ".png")).string());
        const std::vector<std::uint8_t> b =
            lvtest::FfmpegDecodeRgba((folder / "same" / ("lv" + std::string(number) + ".png")).string());
        ASSERT_EQ(a.size(), size_t(kWidth) * kHeight * 4);
        ASSERT_EQ(b.size(), a.size());
        int colour = 0, alpha = 0, worst = 0;
        std::string first;
        for (size_t i = 0; i < a.size(); i += 4)
        {
            bool differs = false;
            for (size_t c = 0; c < 3; ++c)
            {
                worst = std::max(worst, std::abs(int(a[i + c]) - int(b[i + c])));
                differs = differs || a[i + c] != b[i + c];
            }
            if (differs && first.empty())
                first = "pixel " + std::to_string(i / 4 % kWidth) + "," + std::to_string(i / 4 / kWidth);
            colour += differs ? 1 : 0;
            alpha += a[i + 3] != b[i + 3] ? 1 : 0;
            const int x = int(i / 4 % kWidth), y = int(i / 4 / kWidth);
            particlesSeen += SRgb{b[i], b[i + 1], b[i + 2]} == PlateColour(x, y) ? 0 : 1;
        }
        EXPECT_EQ(colour, 0) << first << ", by up to " << worst << " levels";
        EXPECT_EQ(alpha, 0);
    }
    EXPECT_GT(particlesSeen, 1000) << "the frames hold particles over the footage";
}

// A line adjustment of +1 reads the frame a pixel right of or above the stage, as its dialog
// says: the plate moves left or down in the frame, and only while the shift's box is ticked.
TEST_F(OneGridByHand, ALineAdjustmentMovesThePlateAsItsDialogSays)
{
    struct Case
    {
        int nX, nY;
        bool bWidthBox, bHeightBox;
        int nPlateDx, nPlateDy; // output pixel (i, j) shows plate pixel (i + dx, j + dy)
    };
    const Case cases[] = {
        {0, 1, false, true, 0, -1},
        {1, 0, true, false, 1, 0},
        {-1, -2, true, true, -1, 2},
        {2, 2, false, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "shift " << c.nX << "," << c.nY << " boxes " << c.bWidthBox << "," << c.bHeightBox);
        UsePlate(320, 240);
        m_app.m_nOutputAdjustX = c.nX;
        m_app.m_nOutputAdjustY = c.nY;
        m_app.m_bOutputAdjustW = c.bWidthBox ? 1 : 0;
        m_app.m_bOutputAdjustH = c.bHeightBox ? 1 : 0;
        int width = 0, height = 0;
        const std::vector<std::uint8_t> frame = SaveOutput(
            "adjust" + std::to_string(c.nX) + std::to_string(c.nY) + std::to_string(c.bWidthBox) + ".png",
            100, false, width, height);
        ASSERT_EQ(std::pair(width, height), std::pair(320, 240));
        const SAgainstPlate against =
            CompareWithPlate(frame, width, height, [&](int i, int j) -> std::optional<std::pair<int, int>> {
                const int x = i + c.nPlateDx, y = j + c.nPlateDy;
                if (x < 0 || y < 0 || x >= 320 || y >= 240)
                    return std::nullopt;
                return std::pair(x, y);
            });
        EXPECT_EQ(against.nColour, 0) << against.strFirst;
        EXPECT_EQ(against.nAlpha, 0);
        EXPECT_GE(against.nCompared, 318 * 238);
        mainWindow->NewProject();
    }
}
} // namespace one_grid
