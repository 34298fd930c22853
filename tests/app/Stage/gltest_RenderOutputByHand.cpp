// File > Save Output on the shown main window as a person does it, every dialog answered with
// the mouse and keyboard: once the output has written its last frame and ended by itself, the
// window is theirs again. The frame field takes a typed frame, the emitter preview moves, the
// stage shows the particles of the frame it names (the picture it showed for that frame before
// the output), and the frames before it were stepped once to get there. The file dialog starts
// in the documents folder, then where the last output went. A hand-off to LvRender moves the
// graph's frame line with the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTest>

#include "CGraphView.h"
#include "CLayerSimulator.h"
#include "CLibraryTable.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CPreviewView.h"
#include "CStageView.h"
#include "GLPaneWidget.h"
#include "LControls.h"
#include "LvTestFolders.h"
#include "LvMainToolbar.h"
#include "MovieReader.h"
#include "support_DemoWindow.h"
#include "support_app.h"
#include "support_qt.h"

namespace fs = std::filesystem;

// Named: the test programs are built in batches of sources, and other files have helpers of
// these names.
namespace output_by_hand
{
constexpr int kLastFrame = 8;  // as the fields count, from 1
constexpr int kOtherFrame = 3; // typed once the output is over

struct SOutputCase
{
    const char* what;
    const char* type; // as the output-type dialog names it
    const char* file;
};

class RenderOutputByHand : public DemoWindowTest
{
protected:
    RenderOutputByHand() : DemoWindowTest({.bShow = true, .bFrameZero = true, .bDrawNow = true}) {}

    void SetUp() override
    {
        DemoWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Small enough for the stage to draw the frames in its pane: the stage writes them.
        ResizeStage(400, 300);
        m_app.m_bAppendExtension = 1;
        MakeScratchFolder("lvoutputbyhand");
    }
    void TearDown() override
    {
        if (stage != nullptr && stage->m_bOutputting)
            stage->SaveOutput(false);
        DemoWindowTest::TearDown();
    }

    // The documents folder of a new user.
    StTempXdgHome m_documents{"XDG_DOCUMENTS_DIR", "lvdocuments"};

    LControl* FrameField() { return dynamic_cast<LControl*>(mainWindow->FindPaneByID(kPaneFrameNum)); }

    bool PreviewMoves()
    {
        QWidget* pane = mainWindow->GetPreview()->GetWidget();
        const QImage a = LvOnScreen(pane);
        const QImage b = LvOnScreen(pane);
        return LvShareDiffering(a, b) > 0.0;
    }

    // File > Save Output, the windows that come up answered as a person would
    // (LvSaveOutputByHand): the type picked in its popup with the arrow keys, the path entered
    // in the file dialog (or what files does there), the end frame typed into the options and
    // OK (or Cancel); the file names' notice read and closed with Return. Returns the texts of
    // the windows that were not expected.
    std::vector<std::string> SaveOutputByHand(const SOutputCase& c,
                                              const std::function<void(QFileDialog&)>& files = {},
                                              bool cancelOptions = false)
    {
        return LvSaveOutputByHand({.strType = c.type,
                                   .bMovie = std::string(c.type) != "PNG",
                                   .path = folder / c.file,
                                   .fnFiles = files,
                                   .nLast = kLastFrame,
                                   .bCancelOptions = cancelOptions});
    }
};
} // namespace output_by_hand

using output_by_hand::RenderOutputByHand;

TEST_F(RenderOutputByHand, AnOutputThatEndsByItselfGivesTheWindowBack)
{
    using namespace output_by_hand;
    const SOutputCase cases[] = {
        {"a PNG sequence", "PNG", "shot.png"},
        {"a movie", "QuickTime Movie", "clip.mov"},
    };
    // The stage's pictures of the two frames as typing them shows them before any output.
    TypeFrame(kOtherFrame);
    const QImage other = LvOnScreen(stage->GetGLWidget());
    TypeFrame(kLastFrame);
    const QImage last = LvOnScreen(stage->GetGLWidget());
    ASSERT_GT(LvShareDiffering(other, last), 0.001) << "the two frames show different particles";
    const auto layers = static_cast<std::uint64_t>(stage->GetLayerCount());

    for (const SOutputCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The preview runs, started as a click in the right column starts it.
        QWidget* library = mainWindow->GetLibrary()->GetWidget();
        QTest::mouseClick(library, Qt::LeftButton, {}, QPoint(library->width() / 2, library->height() - 4));
        ASSERT_TRUE(PreviewMoves()) << "the preview runs before the output";

        std::uint64_t atLastWritten = 0;
        const auto showFrame = stage->m_fnShowFrame;
        stage->m_fnShowFrame = [&](int frame) {
            if (stage->m_bOutputting && frame == kLastFrame - 1)
                atLastWritten = CLayerSimulator::FramesStepped();
            if (showFrame)
                showFrame(frame);
        };
        const std::vector<std::string> unexpected = SaveOutputByHand(c);
        EXPECT_TRUE(unexpected.empty()) << unexpected.front();
        ASSERT_TRUE(stage->m_bOutputting) << "the output did not start";
        ASSERT_TRUE(WaitUntil([&] { return !stage->m_bOutputting; }, 240000));
        QTest::qWait(300);
        const std::uint64_t afterEnd = CLayerSimulator::FramesStepped();
        stage->m_fnShowFrame = showFrame;

        // Written: every frame of the sequence, or the movie.
        if (std::string(c.type) == "PNG")
            EXPECT_TRUE(fs::exists(folder / "shot0008.png"));
        else
            EXPECT_EQ(lvmedia::MovieReader((folder / c.file).string()).FrameCount(), kLastFrame);

        // The stage shows the last frame written, with its particles, having stepped to it once.
        EXPECT_EQ(FrameField()->GetValue(), kLastFrame);
        EXPECT_LT(LvShareDiffering(LvOnScreen(stage->GetGLWidget()), last), 0.001)
            << "the stage does not show the particles of the frame it names";
        EXPECT_EQ(afterEnd - atLastWritten, layers * kLastFrame)
            << layers << " layers, frames 1 to " << kLastFrame << " replayed once";
        EXPECT_TRUE(PreviewMoves()) << "the preview stayed still";

        // The frame field takes a frame typed into it.
        EXPECT_TRUE(FrameField()->GetWidget()->isEnabled());
        TypeFrame(kOtherFrame);
        EXPECT_EQ(FrameField()->GetValue(), kOtherFrame);
        EXPECT_LT(LvShareDiffering(LvOnScreen(stage->GetGLWidget()), other), 0.001)
            << "the typed frame did not take effect";
        TypeFrame(kLastFrame);
    }
    SaveDialogPicture(mainWindow->GetWidget()->window()->grab().toImage(), "output_ended.png");
}

// On a new user's first output the file dialog opens in their documents folder with no name
// proposed; once a file was chosen, in that file's folder with its name.
TEST_F(RenderOutputByHand, FileDialogStartsInTheDocumentsFolderThenWhereTheLastOutputWent)
{
    using namespace output_by_hand;
    const fs::path chosen = folder / "renders" / "later.png";
    fs::create_directories(chosen.parent_path());
    struct SShown
    {
        std::string folder, name;
    };
    const auto readAndCancel = [](SShown& shown) {
        return [&shown](QFileDialog& dialog) {
            shown.folder = dialog.directory().absolutePath().toStdString();
            shown.name = dialog.findChild<QLineEdit*>("fileNameEdit")->text().toStdString();
            QTest::keyClick(&dialog, Qt::Key_Escape);
        };
    };
    const SOutputCase png{"a PNG sequence", "PNG", "unused.png"};

    SShown first;
    EXPECT_TRUE(SaveOutputByHand(png, readAndCancel(first)).empty());
    EXPECT_EQ(fs::weakly_canonical(first.folder), fs::weakly_canonical(m_documents.Path()));
    EXPECT_EQ(first.name, "");

    // A file chosen, the options cancelled: the choice is remembered all the same.
    EXPECT_TRUE(SaveOutputByHand(
                    png,
                    [&](QFileDialog& dialog) {
                        auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
                        name->setFocus();
                        name->setText(QString::fromStdString(chosen.string()));
                        QTest::keyClick(name, Qt::Key_Return);
                    },
                    true)
                    .empty());
    EXPECT_FALSE(stage->m_bOutputting);
    SShown second;
    EXPECT_TRUE(SaveOutputByHand(png, readAndCancel(second)).empty());
    EXPECT_EQ(fs::weakly_canonical(second.folder), fs::weakly_canonical(chosen.parent_path()));
    EXPECT_EQ(second.name, "later.png");
}

// Back from the options to choose another type: the file dialog offers the name chosen before
// with the new type's extension in place of the old one, and that is the name written.
TEST_F(RenderOutputByHand, BackToAnotherTypeOffersTheNameWithItsExtension)
{
    using namespace output_by_hand;
    int shown = 0;
    std::string offered;
    const std::vector<std::string> unexpected =
        LvSaveOutputByHand({.fnFiles =
                                [&](QFileDialog& dialog) {
                                    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
                                    if (shown++ == 0)
                                    {
                                        PostEntry(name, QString::fromStdString((folder / "rwl.png").string()),
                                                  "the file dialog's name field");
                                        return;
                                    }
                                    offered = name->text().toStdString();
                                    SaveDialogPicture(dialog.grab().toImage(), "output_back_to_tiff.png");
                                    PostEntry(name, name->text(), "the file dialog's name field");
                                },
                            .nLast = 2,
                            .strBackToType = "TIFF"});
    EXPECT_TRUE(unexpected.empty()) << unexpected.front();
    EXPECT_EQ(shown, 2) << "the file dialog comes again after Back";
    EXPECT_EQ(offered, "rwl.tif");
    ASSERT_TRUE(WaitedFor([&] { return !stage->m_bOutputting; }, "the TIFF output to end"));
    EXPECT_TRUE(fs::exists(folder / "rwl0002.tif"));
    EXPECT_FALSE(fs::exists(folder / "rwl.png0002.tif"));
}

// A stage wider than any pane is handed to LvRender (a stub here, which renders nothing): the
// current frame moves to the output's first, and the graph's frame line moves with it, where
// typing that frame puts it.
TEST_F(RenderOutputByHand, AHandOffMovesTheGraphsFrameLineWithTheFrame)
{
    using namespace output_by_hand;
    constexpr int kFirst = 6;
    const fs::path stub = folder / "LvRender";
    {
        std::ofstream out(stub);
        out << "#!/bin/sh\nexit 0\n";
    }
    fs::permissions(stub, fs::perms::owner_all);
    stage->m_fnRenderProgram = [stub] { return stub.string(); };
    QWidget* graph = mainWindow->GetGraph()->GetWidget();

    TypeFrame(kFirst);
    const QImage atFirst = LvOnScreen(graph);
    TypeFrame(kOtherFrame);
    const QImage atOther = LvOnScreen(graph);
    ASSERT_GT(LvShareDiffering(atFirst, atOther), 0.0) << "the frame line shows where the frame is";

    ResizeStage(6000, 300);
    const std::vector<std::string> unexpected = LvSaveOutputByHand(
        {.path = folder / "wide.png",
         .fnOther = [](QWidget& w) { return qobject_cast<QProgressDialog*>(&w) != nullptr; },
         .nFirst = kFirst,
         .nLast = kLastFrame});
    EXPECT_TRUE(unexpected.empty()) << unexpected.front();
    ASSERT_TRUE(WaitedFor([&] { return FrameField()->GetValue() == kFirst && !stage->m_bOutputting; },
                          "the hand-off to end on the output's first frame"));
    double differing = 1.0;
    EXPECT_TRUE(WaitedFor(
        [&] {
            differing = LvShareDiffering(LvOnScreen(graph), atFirst);
            return differing < 0.001;
        },
        "the graph's frame line to be drawn where the frame field's frame puts it"))
        << differing << " of the graph differs from its picture at that frame";
    SaveDialogPicture(mainWindow->GetWidget()->window()->grab().toImage(), "handoff_graph_frame.png");
}
