// Every route an output takes writes the stage's picture in place: a new project whose only
// content is an opaque plate of the stage's size, as a still or as a movie, written by the
// stage itself (File > Save Output), handed to LvRender (File > Render with LvRender...),
// rendered by LvRender from the saved project, and run by LvRenderBatch as a job, for an even
// and an odd stage height. Each writes the plate exactly, row for row: colour and alpha are
// compared on their own. Over it, on a layer of its own, a blocker filled from the layer below
// shows the plate where it stands, and one without that box shows the background colour on
// every pixel inside its outline, 40 x 65, and on none outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "BatchEntry.h"
#include "CBatchRunner.h"
#include "CBlocker.h"
#include "CDataKey.h"
#include "CEPoint.h"
#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "COutputDlg.h"
#include "CRenderHandOff.h"
#include "CStageView.h"
#include "ImageReader.h"
#include "ImageWriter.h"
#include "LControls.h"
#include "MovieWriter.h"
#include "PathForms.h"
#include "UModalScript.h"
#include "URenderProgram.h"
#include "support_DemoWindow.h"
#include "support_app.h"
#include "support_qt.h"

namespace fs = std::filesystem;

// Named: the test programs are built in batches of sources, and other files have helpers of
// these names.
namespace output_in_place
{
constexpr int kWidth = 160;
constexpr int kTypePng = 5;
// Far from every colour of the plate, whose red stays below 160.
constexpr uint8_t kBackground[3] = {250, 20, 240};

enum class Route
{
    kStage,   // File > Save Output, drawn by the stage
    kHandOff, // File > Render with LvRender...
    kLvRender,
    kBatchJob,
};

const char* RouteName(Route route)
{
    switch (route)
    {
    case Route::kStage:
        return "Save Output drawn by the stage";
    case Route::kHandOff:
        return "Render with LvRender";
    case Route::kLvRender:
        return "LvRender";
    case Route::kBatchJob:
        return "an LvRenderBatch job";
    }
    return "";
}

// A plate whose every row and column has colours of its own, so a picture moved by a row or a
// column is told from it; top row first, opaque.
lvmedia::RgbaImage Plate(int width, int height)
{
    lvmedia::RgbaImage plate;
    plate.m_nWidth = width;
    plate.m_nHeight = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            plate.m_arrPixels.insert(plate.m_arrPixels.end(),
                                     {uint8_t(x), uint8_t(2 * y), uint8_t((7 * x + 13 * y) & 0xFF), 255});
    plate.m_bHasAlpha = true;
    return plate;
}

// A rectangle of output pixels, right and bottom excluded.
struct SBox
{
    int left, top, right, bottom;
    bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    SBox Grown(int n) const { return {left - n, top - n, right + n, bottom + n}; }
};

// A blocker's rectangle in layer coordinates (from the stage's centre, y down).
struct SRect
{
    int x0, y0, x1, y1;
};
constexpr SRect kFilledFromBelow{-60, -40, -10, 30};
constexpr SRect kOwnLayer{15, -20, 55, 45};
// How far the antialiased edge of the blocker filled from below may reach from its corners,
// either way, where it blends the plate over itself.
constexpr int kEdge = 3;

// The output pixels inside a rectangle of layer coordinates: the layer's origin is the stage's
// centre, (width / 2, height / 2) counted from the frame's top-left corner, and output pixel
// (x, y) is the unit square right of and below that point of the stage.
SBox OutputBox(const SRect& r, int width, int height)
{
    const int dx = width / 2;
    const int dy = height / 2;
    return {r.x0 + dx, r.y0 + dy, r.x1 + dx, r.y1 + dy};
}

// How an output frame differs from what it should hold, colour and alpha counted apart: a
// pixel of alpha 0 must still have the right colour.
struct SMismatch
{
    int nColour = 0; // pixels whose colour is off
    int nAlpha = 0;  // pixels whose alpha is off
    int nFirstX = -1, nFirstY = -1;
    std::string Text() const
    {
        std::ostringstream s;
        s << nColour << " pixels of another colour, " << nAlpha << " of another alpha";
        if (nFirstX >= 0)
            s << ", the first at (" << nFirstX << ", " << nFirstY << ")";
        return s.str();
    }
};

class OutputInPlace : public DemoWindowTest
{
protected:
    OutputInPlace() : DemoWindowTest({.bShow = true, .bDrawNow = true}) {}

    void SetUp() override
    {
        DemoWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (FindRenderProgram().empty())
            GTEST_SKIP() << "LvRender is not built";
        MakeScratchFolder("lvinplace");
    }
    void TearDown() override
    {
        if (stage != nullptr && stage->m_bOutputting)
            stage->SaveOutput(false);
        DemoWindowTest::TearDown();
    }

    // A new project: the plate as Layer 0's footage, and on Layer 1 above it two blockers,
    // off in the first frame and on in the second: one filled from the layer below, one
    // without that box. Layer 0 stays the current layer.
    void BuildProject(int height, bool movie)
    {
        m_app.m_pDoc->OnNewDocument();
        mainWindow->NewProject();
        QApplication::processEvents();
        ResizeStage(kWidth, height);
        m_app.m_nBgRed = kBackground[0];
        m_app.m_nBgGreen = kBackground[1];
        m_app.m_nBgBlue = kBackground[2];
        m_app.m_nPlayStart = 0;
        m_app.m_nPlayEnd = 1;
        m_app.m_bAppendExtension = 1;

        const lvmedia::RgbaImage plate = Plate(kWidth, height);
        const std::string name = "plate" + std::to_string(height) + (movie ? ".mov" : ".png");
        if (movie)
        {
            lvmedia::MovieSettings settings;
            settings.m_nWidth = kWidth;
            settings.m_nHeight = height;
            settings.m_eCodec = lvmedia::MovieCodec::Animation;
            lvmedia::MovieWriter writer((folder / name).string(), settings);
            for (int i = 0; i < 3; ++i)
                writer.WriteFrame(lvmedia::RgbaView::Of(plate));
            writer.Finish();
        }
        else
            lvmedia::ImageWriter::Write((folder / name).string(), lvmedia::OutputType::Png,
                                        lvmedia::RgbaView::Of(plate));

        ASSERT_EQ(Model().m_layers.GetSize(), 1);
        CLayer& ground = *stage->GetLayer(0);
        ground.m_strBgFolder = PathToFolderText(folder.string()).c_str();
        ground.m_arrBgFiles.RemoveAll();
        ground.m_arrBgFiles.Add(CLvString(name.c_str()));
        ground.RelocateFootage();
        ground.m_bShowBg = 1;

        auto* top = new CLayer;
        top->m_pApp = &m_app;
        top->m_strName = "Layer 1";
        Model().m_layers.Add(top);
        AddBlocker(*top, kFilledFromBelow, true);
        AddBlocker(*top, kOwnLayer, false);
        Model().SetCurLayer(0);
        stage->m_bFootageDirty = 1;
        stage->RedrawWindow();
        WaitForDrawing();
    }

    static void AddBlocker(CLayer& layer, const SRect& r, bool fromBelow)
    {
        auto* blocker = new CBlocker(0, 0);
        blocker->m_pLayer = &layer;
        blocker->m_bUseLayerBelow = fromBelow ? 1 : 0;
        for (const auto& [x, y] : {std::pair{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}})
        {
            auto* point = new CEPoint(float(x), float(y));
            point->AddKey(0, float(x), float(y));
            blocker->m_arrPoints.Add(point);
        }
        // Off at the first frame, on from the second.
        static_cast<CDataKey*>(blocker->m_arrActive[0])->m_fValue = 0;
        auto* on = new CDataKey(1.0f);
        on->m_nFrame = 1;
        blocker->m_arrActive.Add(on);
        layer.m_arrBlockers.Add(blocker);
        blocker->AddKey(0, 0, 0);
        blocker->DigForImage();
    }

    // Frames 1 and 2 as a PNG sequence "<case>/s0001.png"... through the route, in a new folder
    // of the scratch folder.
    fs::path Render(Route route, const std::string& name)
    {
        const fs::path out = folder / name;
        fs::create_directories(out);
        const fs::path path = out / "s.png";
        switch (route)
        {
        case Route::kStage:
        case Route::kHandOff: {
            StModalScript script;
            // Not 100 %: the output is written at the stage's zoom.
            if (route == Route::kStage && stage->m_fStageZoom != 1.0f)
                UModalScript::PushResult(kDialogCancel, kMessageDialogID);
            SModalAnswer type;
            type.nResID = 152;
            type.arrSteps.push_back({kPaneIDNone, msg_Nothing, [](LDialogBox& d) {
                                         d.FindRequiredPane<LControl>(LvFourCC("stls"))->SetValue(kTypePng);
                                     }});
            type.arrSteps.push_back({kPaneIDNone, msg_OK, {}});
            UModalScript::PushAnswer(std::move(type));
            UModalScript::PushFile(path.string());
            SModalAnswer options;
            options.nResID = COutputDlg::kResID;
            options.arrSteps.push_back({kPaneIDNone, msg_OK, {}});
            UModalScript::PushAnswer(std::move(options));
            if (route == Route::kStage)
            {
                // The file names' notice.
                UModalScript::PushResult(kDialogOK, kMessageDialogID);
                stage->SaveOutput(true);
                EXPECT_TRUE(stage->m_bOutputting) << "the stage did not start the output";
                EXPECT_TRUE(
                    WaitedFor([&] { return !stage->m_bOutputting; }, "the stage's output to end", 120000));
            }
            else
                stage->SaveOutputWithRenderer();
            for (const std::string& text : LvMessagesShown())
                EXPECT_TRUE(text.rfind("Filenames will be in the format", 0) == 0 ||
                            text.rfind("Stage zoom is not 100%", 0) == 0)
                    << text;
            break;
        }
        case Route::kLvRender: {
            const SLvRenderRun run = SaveAndRunLvRender(out / "p.lp3", path, 1, 2);
            EXPECT_EQ(run.nStatus, 0) << run.strErrors;
            break;
        }
        case Route::kBatchJob: {
            const fs::path project = out / "p.lp3";
            EXPECT_TRUE(m_app.m_pDoc->Save(project.string()));
            const std::string entry = "-in " + QuoteEntryPath(project.string()) + " -out " +
                                      QuoteEntryPath(path.string()) + " -start 1 -end 2";
            CBatchRunner runner(FindRenderProgram());
            EXPECT_TRUE(runner.Start({entry}));
            EXPECT_TRUE(WaitedFor([&] { return !runner.IsRunning(); }, "the batch job to end", 120000));
            EXPECT_EQ(runner.RowTexts(), std::vector<std::string>{"rendered"}) << runner.Summary();
            break;
        }
        }
        return out;
    }

    // The written frame against the plate: every pixel the plate's colour, opaque; in the second
    // frame the blocker without the box the background colour inside its edges, and the one
    // filled from below the plate's colour within a level where its edge blends it over the
    // plate.
    static SMismatch Check(const lvmedia::RgbaImage& written, const lvmedia::RgbaImage& plate,
                           bool blockersOn)
    {
        SMismatch m;
        const SBox below = OutputBox(kFilledFromBelow, plate.m_nWidth, plate.m_nHeight);
        const SBox own = OutputBox(kOwnLayer, plate.m_nWidth, plate.m_nHeight);
        for (int y = 0; y < plate.m_nHeight; ++y)
            for (int x = 0; x < plate.m_nWidth; ++x)
            {
                const size_t i = (size_t(y) * plate.m_nWidth + x) * 4;
                const uint8_t* got = &written.m_arrPixels[i];
                const uint8_t* want = &plate.m_arrPixels[i];
                int tolerance = 0;
                bool colourOk = true;
                // The blocker without the box hides every pixel inside its outline and none
                // outside: its edges run along the pixels' own.
                if (blockersOn && own.Holds(x, y))
                    want = kBackground;
                else if (blockersOn && below.Grown(kEdge).Holds(x, y) && !below.Grown(-kEdge).Holds(x, y))
                    tolerance = 1;
                for (int c = 0; c < 3; ++c)
                    colourOk = colourOk && std::abs(int(got[c]) - int(want[c])) <= tolerance;
                const bool alphaOk = got[3] == 255;
                m.nColour += colourOk ? 0 : 1;
                m.nAlpha += alphaOk ? 0 : 1;
                if ((!colourOk || !alphaOk) && m.nFirstX < 0)
                    m.nFirstX = x, m.nFirstY = y;
            }
        return m;
    }
};

} // namespace output_in_place

using output_in_place::OutputInPlace;

TEST_F(OutputInPlace, EveryRouteWritesThePlateRowForRowAndTheBlockerFilledFromBelowShowsIt)
{
    using namespace output_in_place;
    std::vector<QImage> pictures;
    for (const int height : {120, 121})
        for (const bool movie : {false, true})
            for (const Route route : {Route::kStage, Route::kHandOff, Route::kLvRender, Route::kBatchJob})
            {
                const std::string what = std::string(RouteName(route)) + ", stage " + std::to_string(kWidth) +
                                         " x " + std::to_string(height) + ", " + (movie ? "movie" : "still");
                SCOPED_TRACE(what);
                BuildProject(height, movie);
                if (HasFatalFailure())
                    return;
                const fs::path out =
                    Render(route, "route" + std::to_string(int(route)) + "_" + std::to_string(height) +
                                      (movie ? "_movie" : "_still"));
                const lvmedia::RgbaImage plate = Plate(kWidth, height);
                for (const int frame : {1, 2})
                {
                    const fs::path file = out / ("s000" + std::to_string(frame) + ".png");
                    ASSERT_TRUE(fs::exists(file)) << file;
                    const lvmedia::RgbaImage written = lvmedia::ImageReader::Read(file.string());
                    ASSERT_EQ(written.m_nWidth, kWidth);
                    ASSERT_EQ(written.m_nHeight, height);
                    const SMismatch m = Check(written, plate, frame == 2);
                    EXPECT_TRUE(m.nColour == 0 && m.nAlpha == 0) << "frame " << frame << ": " << m.Text();
                    if (frame == 2 && height == 121 && !movie)
                        pictures.push_back(
                            QImage(written.m_arrPixels.data(), kWidth, height, QImage::Format_RGBA8888)
                                .scaled(kWidth * 2, height * 2)
                                .copy());
                }
            }
    // The odd-height still's second frame from each route, side by side, enlarged.
    QImage side(int(pictures.size()) * (kWidth * 2 + 12), 121 * 2, QImage::Format_RGB32);
    side.fill(QColor(90, 90, 90));
    QPainter painter(&side);
    for (size_t i = 0; i < pictures.size(); ++i)
        painter.drawImage(int(i) * (kWidth * 2 + 12), 0, pictures[i]);
    painter.end();
    LvSaveScreenshot(side, "output_in_place_routes.png");
}

// At 200 % the stage writes each row of the plate as two rows and each column as two columns,
// starting at the first: the frame is read where the picture is drawn at that zoom too.
TEST_F(OutputInPlace, SaveOutputAtTwiceTheSizeWritesEachRowTwiceInPlace)
{
    using namespace output_in_place;
    for (const int height : {120, 121})
    {
        SCOPED_TRACE("stage " + std::to_string(kWidth) + " x " + std::to_string(height));
        BuildProject(height, false);
        if (HasFatalFailure())
            return;
        stage->SetWheelZoom(2.0f);
        stage->RedrawWindow();
        WaitForDrawing();
        const fs::path out = Render(Route::kStage, "zoom2_" + std::to_string(height));
        const lvmedia::RgbaImage plate = Plate(kWidth, height);
        const fs::path file = out / "s0001.png";
        ASSERT_TRUE(fs::exists(file)) << file;
        const lvmedia::RgbaImage written = lvmedia::ImageReader::Read(file.string());
        ASSERT_EQ(written.m_nWidth, kWidth * 2);
        ASSERT_EQ(written.m_nHeight, height * 2);
        // Each output pixel against the plate's pixel it enlarges.
        lvmedia::RgbaImage enlarged = written;
        for (int y = 0; y < written.m_nHeight; ++y)
            for (int x = 0; x < written.m_nWidth; ++x)
                std::copy_n(&plate.m_arrPixels[(size_t(y / 2) * kWidth + x / 2) * 4], 4,
                            &enlarged.m_arrPixels[(size_t(y) * written.m_nWidth + x) * 4]);
        int colour = 0, alpha = 0, firstX = -1, firstY = -1;
        for (size_t i = 0; i < written.m_arrPixels.size(); i += 4)
        {
            const bool colourOk =
                std::equal(&written.m_arrPixels[i], &written.m_arrPixels[i] + 3, &enlarged.m_arrPixels[i]);
            const bool alphaOk = written.m_arrPixels[i + 3] == 255;
            colour += colourOk ? 0 : 1;
            alpha += alphaOk ? 0 : 1;
            if ((!colourOk || !alphaOk) && firstX < 0)
                firstX = int(i / 4) % written.m_nWidth, firstY = int(i / 4) / written.m_nWidth;
        }
        EXPECT_EQ(colour, 0) << "pixels of another colour, the first at (" << firstX << ", " << firstY << ")";
        EXPECT_EQ(alpha, 0) << "pixels of another alpha";
        stage->SetWheelZoom(1.0f);
    }
}
