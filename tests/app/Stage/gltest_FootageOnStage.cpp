// Layer footage in the running application, driven by the frame field, the arrow key and the
// menus: a movie held past its end shows its out point however the stage got to the frame,
// as LvRender does; and an output with alpha holds the matte the Alpha View shows, never the
// footage. Each scenario leaves a picture of the stage beside what was written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "CGlowmoteApp.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CStageMouse.h"
#include "CStageView.h"
#include "ImageReader.h"
#include "GLPaneWidget.h"
#include "ImageWriter.h"
#include "LvMainToolbar.h"
#include "LvNumberedMovie.h"
#include "PathForms.h"
#include "URenderProgram.h"
#include "support_DemoWindow.h"
#include "support_app.h"
#include "support_qt.h"

namespace fs = std::filesystem;

namespace
{
constexpr int kWidth = 160;
constexpr int kHeight = 120;
// The colour of the opaque footage plate.
constexpr uint8_t kFootage[3] = {200, 90, 30};

QImage SideBySide(const std::vector<QImage>& pictures)
{
    int width = 0, height = 0;
    for (const QImage& p : pictures)
    {
        width += p.width() + 12;
        height = std::max(height, p.height());
    }
    QImage out(width, height, QImage::Format_RGB32);
    out.fill(QColor(90, 90, 90));
    QPainter painter(&out);
    int x = 0;
    for (const QImage& p : pictures)
    {
        painter.drawImage(x, 0, p);
        x += p.width() + 12;
    }
    return out;
}

QImage Enlarged(const QImage& picture)
{
    return picture.scaled(picture.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

class FootageOnStage : public DemoWindowTest
{
protected:
    FootageOnStage() : DemoWindowTest({.bShow = true, .bDrawNow = true}) {}

    void SetUp() override
    {
        DemoWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeScratchFolder("lvfootage");
        Model().m_nStageWidth = kWidth;
        Model().m_nStageHeight = kHeight;
        stage->AdjustOpenGLWindowSize();
        // The pictures compared show the particles and the footage, not the handles.
        stage->m_bShowObjects = 0;
        m_app.m_nPlayStart = 0;
        m_app.m_nPlayEnd = 99;
    }

    // The file in the scratch folder as the first layer's footage, as a loaded project has it.
    CLayer& GiveFootage(const std::string& name, const std::function<void(CLayer&)>& setUp)
    {
        CLayer& layer = *stage->GetLayer(0);
        layer.m_strBgFolder = PathToFolderText(folder.string()).c_str();
        layer.m_arrBgFiles.RemoveAll();
        layer.m_arrBgFiles.Add(CLvString(name.c_str()));
        setUp(layer);
        layer.RelocateFootage();
        layer.m_bShowBg = 1;
        stage->m_bFootageDirty = 1;
        stage->RedrawWindow();
        QTest::qWait(20);
        return layer;
    }

    // A click on a place of the stage with nothing on it: the stage takes the keyboard as the
    // pointer arrives, and the click changes nothing. The pause keeps the next click from making
    // a double click of it.
    void ClickEmptyStage()
    {
        QTest::mouseClick(stage->GetGLWidget(), Qt::LeftButton, {}, EmptyStagePlace(), 10);
        QTest::qWait(QApplication::doubleClickInterval() + 20);
    }

    // A key as the window system delivers it to the window, to the pane holding the keyboard.
    void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(stage->GetGLWidget()->window()->windowHandle(), key, modifiers);
    }

    // The right arrow key on the stage, which holds the keyboard.
    void StepOn()
    {
        const int before = m_app.m_nCurrentFrame;
        PressKey(Qt::Key_Right);
        ASSERT_EQ(m_app.m_nCurrentFrame, before + 1);
        WaitForDrawing();
    }

    // The stage rectangle of the pane's picture as last drawn, top row first.
    QImage StagePicture()
    {
        const QImage pane = stage->ReadPicture().convertToFormat(QImage::Format_RGBA8888);
        const SStageGeometry g = stage->Geometry();
        return pane.copy(g.nScissorX, pane.height() - g.nScissorY - g.nScissorHeight, g.nScissorWidth,
                         g.nScissorHeight);
    }

    static int FrameShown(const QImage& rgba)
    {
        std::vector<uint8_t> bytes;
        for (int y = 0; y < rgba.height(); ++y)
            bytes.insert(bytes.end(), rgba.constScanLine(y), rgba.constScanLine(y) + rgba.width() * 4);
        return lvtest::NumberedFrameShown(bytes.data(), bytes.size() / 4);
    }

    QImage Window() { return mainWindow->GetWidget()->window()->grab().toImage(); }

    // File > Save Output with alpha and remove black, each window answered as a person answers
    // it (LvSaveOutputByHand): PNG keyed in the type's popup, the path entered in the file
    // dialog, in the options Single Frame, Alpha and Remove Black clicked to what is wanted and
    // the frames typed (the first too: the output starts at the play range's start unless
    // told), OK; the file names' notice closed with Return. One frame (first == last) is
    // written as a single image at path, more as a numbered sequence beside it. The output has
    // ended when this returns.
    void SaveOutput(const fs::path& path, int first, int last)
    {
        const bool single = first == last;
        const std::vector<std::string> unexpected = LvSaveOutputByHand({.path = path,
                                                                        .nFirst = first,
                                                                        .nLast = single ? 0 : last,
                                                                        .bSingle = single,
                                                                        .bAlpha = true,
                                                                        .bRemoveBlack = true});
        EXPECT_TRUE(unexpected.empty()) << unexpected.front();
        EXPECT_TRUE(WaitUntil([&] { return !stage->m_bOutputting; }, 60000)) << "the output did not end";
    }

    // A PNG of kFootage's colour over the whole stage, as the first layer's footage.
    CLayer& GivePlate()
    {
        lvmedia::RgbaImage plate;
        plate.m_nWidth = kWidth;
        plate.m_nHeight = kHeight;
        for (int i = 0; i < kWidth * kHeight; ++i)
            plate.m_arrPixels.insert(plate.m_arrPixels.end(), {kFootage[0], kFootage[1], kFootage[2], 255});
        lvmedia::ImageWriter::Write((folder / "plate.png").string(), lvmedia::OutputType::Png,
                                    lvmedia::RgbaView::Of(plate));
        return GiveFootage("plate.png", [](CLayer&) {});
    }

    // The frame on the stage written as one PNG with alpha and remove black.
    lvmedia::RgbaImage SaveStill(const std::string& name)
    {
        const fs::path path = folder / "out" / name;
        SaveOutput(path, m_app.m_nCurrentFrame + 1, m_app.m_nCurrentFrame + 1);
        if (!fs::exists(path))
        {
            ADD_FAILURE() << path << " was not written";
            return {};
        }
        lvmedia::RgbaImage image = lvmedia::ImageReader::Read(path.string());
        EXPECT_TRUE(image.m_bHasAlpha);
        return image;
    }
};

} // namespace

// A movie of 75 numbered frames held for the rest of a 100-frame project: typing a frame
// number, stepping with the arrow key and LvRender's render of that frame alone all show the
// frame's own movie frame, the out point once past the movie's end.
TEST_F(FootageOnStage, HeldMovieShowsItsOutPointHoweverTheFrameIsReached)
{
    lvtest::WriteNumberedMovie(folder / "count.mov", 75, kWidth, kHeight);
    GiveFootage("count.mov", [](CLayer& layer) {
        layer.m_nBgIn = 0;
        layer.m_nBgOut = 74;
        layer.m_bBgHold = 1;
        layer.m_nBgHoldFrames = 0;
    });

    QImage typed90;
    for (int number : {76, 90, 100, 40, 75, 1, 100})
    {
        SCOPED_TRACE("typed " + std::to_string(number));
        TypeFrameDigits(number);
        EXPECT_EQ(FrameShown(StagePicture()), std::min(number - 1, 74));
        if (number == 90)
            typed90 = Window();
    }
    TypeFrameDigits(72);
    ClickEmptyStage();
    for (int number = 73; number <= 80; ++number)
    {
        SCOPED_TRACE("stepped to " + std::to_string(number));
        StepOn();
        EXPECT_EQ(FrameShown(StagePicture()), std::min(number - 1, 74));
    }

    if (FindRenderProgram().empty())
        GTEST_SKIP() << "LvRender is not built";
    const SLvRenderRun run = SaveAndRunLvRender(folder / "held.lp3", folder / "held.png", 90, 90);
    ASSERT_EQ(run.nStatus, 0) << run.strErrors;
    const QImage rendered = QImage(QString::fromStdString((folder / "held0090.png").string()))
                                .convertToFormat(QImage::Format_RGBA8888);
    EXPECT_EQ(FrameShown(rendered), 74) << "LvRender -start 90 -end 90";
    LvSaveScreenshot(SideBySide({typed90, Enlarged(rendered)}), "footage_held_movie_stage_and_lvrender.png");
}

// Opaque coloured footage behind the demo's particles: the alpha of a still written with
// alpha by Save Output is the matte the Alpha View shows for that frame, which is the alpha
// written with the footage hidden; where it is clear the footage's own colour is written
// (remove black on).
TEST_F(FootageOnStage, SavedAlphaIsTheAlphaViewsMatte)
{
    CLayer& layer = GivePlate();
    // A black background, so that a row the footage left to it would not pass for footage.
    m_app.m_nBgRed = m_app.m_nBgGreen = m_app.m_nBgBlue = 0;
    TypeFrameDigits(30);

    ASSERT_TRUE(LvChooseMenuCommand(LvFourCC("alph")));
    ASSERT_EQ(stage->m_bAlphaView, 1);
    stage->RedrawWindow();
    QTest::qWait(50);
    const QImage matte = StagePicture();
    const QImage alphaWindow = Window();
    ASSERT_TRUE(LvChooseMenuCommand(LvFourCC("alph")));
    ASSERT_EQ(stage->m_bAlphaView, 0);
    WaitForDrawing();
    const QImage colourWindow = Window();

    const lvmedia::RgbaImage written = SaveStill("still.png");
    layer.m_bShowBg = 0;
    const lvmedia::RgbaImage bare = SaveStill("bare.png");
    layer.m_bShowBg = 1;
    ASSERT_EQ(written.m_nWidth, matte.width());
    ASSERT_EQ(written.m_nHeight, matte.height());
    ASSERT_EQ(bare.m_arrPixels.size(), written.m_arrPixels.size());

    int clear = 0, covered = 0, shownClear = 0, unlike = 0;
    QImage alpha(matte.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < matte.height(); ++y)
    {
        for (int x = 0; x < matte.width(); ++x)
        {
            const size_t i = (static_cast<size_t>(y) * written.m_nWidth + x) * 4;
            const uint8_t* p = &written.m_arrPixels[i];
            alpha.scanLine(y)[x] = p[3];
            shownClear += matte.constScanLine(y)[x * 4] == 0 ? 1 : 0;
            unlike += std::abs(int(p[3]) - int(matte.constScanLine(y)[x * 4])) > 1 ? 1 : 0;
            ASSERT_EQ(p[3], bare.m_arrPixels[i + 3]) << x << ", " << y;
            if (p[3] != 0)
            {
                ++covered;
                continue;
            }
            // The stage-sized footage covers every row of the frame: where the matte is clear,
            // its colour is written.
            const bool footage = std::equal(p, p + 3, kFootage);
            EXPECT_TRUE(footage) << x << ", " << y << ": " << int(p[0]) << ", " << int(p[1]) << ", "
                                 << int(p[2]);
            clear += footage ? 1 : 0;
        }
    }
    EXPECT_EQ(unlike, 0) << "pixels whose alpha is not the Alpha View's";
    EXPECT_GT(clear, kWidth * kHeight * 9 / 10);
    EXPECT_GT(covered, 50);
    EXPECT_GT(shownClear, kWidth * kHeight * 9 / 10) << "the Alpha View hides the footage";
    LvSaveScreenshot(SideBySide({alphaWindow, colourWindow, Enlarged(alpha)}),
                     "footage_alpha_view_and_saved_alpha.png");

    // LvRender writes the same frame, alone, from the project as saved.
    if (FindRenderProgram().empty())
        GTEST_SKIP() << "LvRender is not built";
    const SLvRenderRun run = SaveAndRunLvRender(folder / "plate.lp3", folder / "out" / "lv.png", 30, 30,
                                                {"-alpha", "lp3", "-remove"});
    ASSERT_EQ(run.nStatus, 0) << run.strErrors;
    const lvmedia::RgbaImage rendered = lvmedia::ImageReader::Read((folder / "out" / "lv0030.png").string());
    ASSERT_EQ(rendered.m_arrPixels.size(), written.m_arrPixels.size());
    // Colour and alpha apart: where both are clear the colours must still agree.
    int unlikeColour = 0, unlikeAlpha = 0;
    for (size_t i = 0; i < written.m_arrPixels.size(); ++i)
        (i % 4 == 3 ? unlikeAlpha : unlikeColour) +=
            std::abs(int(rendered.m_arrPixels[i]) - int(written.m_arrPixels[i])) > 1 ? 1 : 0;
    EXPECT_EQ(unlikeColour, 0) << "colour bytes unlike LvRender's frame 30";
    EXPECT_EQ(unlikeAlpha, 0) << "alpha bytes unlike LvRender's frame 30";
}

// Opaque coloured footage behind the demo's particles, frames 30 to 32 saved as a PNG sequence
// with alpha and remove black from the File menu, once from the colour view and once after Alt+A on the
// stage: the frames written are the same bytes whatever the stage shows, hold the footage's colour and are
// LvRender's frames; the stage is in the Alpha View again once the output is done.
TEST_F(FootageOnStage, OutputFromTheAlphaViewWritesTheColourFrames)
{
    constexpr int kFirst = 30, kLast = 32;
    GivePlate();
    TypeFrameDigits(10);

    // The sequence written by Save Output into its own folder, the range typed into the dialog.
    const auto saveSequence = [&](const std::string& name) {
        const fs::path path = folder / name / "f.png";
        SaveOutput(path, kFirst, kLast);
        std::vector<lvmedia::RgbaImage> frames;
        for (int n = kFirst; n <= kLast; ++n)
        {
            char file[32];
            std::snprintf(file, sizeof file, "f%04d.png", n);
            if (!fs::exists(path.parent_path() / file))
            {
                ADD_FAILURE() << name << "/" << file << " was not written";
                return frames;
            }
            frames.push_back(lvmedia::ImageReader::Read((path.parent_path() / file).string()));
        }
        return frames;
    };

    const std::vector<lvmedia::RgbaImage> colour = saveSequence("colour");
    ClickEmptyStage();
    PressKey(Qt::Key_A, Qt::AltModifier);
    ASSERT_EQ(stage->m_bAlphaView, 1);
    WaitForDrawing();
    const std::vector<lvmedia::RgbaImage> fromAlpha = saveSequence("alpha");
    const QImage alphaWindow = Window();
    EXPECT_EQ(stage->m_bAlphaView, 1) << "the stage is in the Alpha View again";
    auto* channel = mainWindow->FindPaneByID(kPaneChannel);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->GetDescriptor(), " Alpha");
    // The stage shows the matte again: the footage is hidden there.
    int footageShown = 0;
    const QImage matte = StagePicture();
    for (int y = 0; y < matte.height(); ++y)
        for (int x = 0; x < matte.width(); ++x)
            footageShown += std::equal(kFootage, kFootage + 3, matte.constScanLine(y) + x * 4) ? 1 : 0;
    EXPECT_EQ(footageShown, 0);

    if (FindRenderProgram().empty())
        GTEST_SKIP() << "LvRender is not built";
    const SLvRenderRun run = SaveAndRunLvRender(folder / "plate.lp3", folder / "lvrender" / "f.png", kFirst,
                                                kLast, {"-alpha", "lp3", "-remove"});
    ASSERT_EQ(run.nStatus, 0) << run.strErrors;

    ASSERT_EQ(colour.size(), size_t(kLast - kFirst + 1));
    ASSERT_EQ(fromAlpha.size(), colour.size());
    for (size_t f = 0; f < colour.size(); ++f)
    {
        SCOPED_TRACE("frame " + std::to_string(kFirst + int(f)));
        char file[32];
        std::snprintf(file, sizeof file, "f%04d.png", kFirst + int(f));
        const lvmedia::RgbaImage rendered = lvmedia::ImageReader::Read((folder / "lvrender" / file).string());
        ASSERT_EQ(rendered.m_arrPixels.size(), colour[f].m_arrPixels.size());
        ASSERT_EQ(fromAlpha[f].m_arrPixels.size(), colour[f].m_arrPixels.size());
        // Colour bytes [0] and alpha bytes [1] apart: where both are clear the colours must
        // still agree.
        int unlikeColour[2] = {}, unlikeRendered[2] = {}, footage = 0;
        for (size_t i = 0; i < colour[f].m_arrPixels.size(); ++i)
        {
            const int kind = i % 4 == 3 ? 1 : 0;
            unlikeColour[kind] +=
                std::abs(int(fromAlpha[f].m_arrPixels[i]) - int(colour[f].m_arrPixels[i])) > 1 ? 1 : 0;
            unlikeRendered[kind] +=
                std::abs(int(fromAlpha[f].m_arrPixels[i]) - int(rendered.m_arrPixels[i])) > 1 ? 1 : 0;
        }
        for (size_t i = 0; i < fromAlpha[f].m_arrPixels.size(); i += 4)
            footage += std::equal(kFootage, kFootage + 3, &fromAlpha[f].m_arrPixels[i]) ? 1 : 0;
        EXPECT_EQ(unlikeColour[0], 0) << "colour bytes unlike the frame saved from the colour view";
        EXPECT_EQ(unlikeColour[1], 0) << "alpha bytes unlike the frame saved from the colour view";
        EXPECT_EQ(unlikeRendered[0], 0) << "colour bytes unlike LvRender's frame";
        EXPECT_EQ(unlikeRendered[1], 0) << "alpha bytes unlike LvRender's frame";
        EXPECT_GT(footage, kWidth * kHeight / 2) << "pixels of the footage's colour";
    }
    QImage written(QSize(kWidth, kHeight), QImage::Format_RGBA8888);
    std::memcpy(written.bits(), fromAlpha.front().m_arrPixels.data(), fromAlpha.front().m_arrPixels.size());
    LvSaveScreenshot(SideBySide({alphaWindow, Enlarged(written.convertToFormat(QImage::Format_RGB32))}),
                     "footage_output_from_the_alpha_view.png");
}
