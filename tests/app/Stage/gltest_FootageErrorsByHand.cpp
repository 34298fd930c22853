// Footage that cannot be read, met as a person meets it on the running main window: a project
// opened from the File menu whose still was damaged since, a layer duplicated from the layers
// panel after its movie was damaged, and a still or a movie chosen through Stage > Layer
// Footage... The one message says which file and why, in the reader's own words. A project
// whose folder moved names the footage found elsewhere and keeps its new place.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include "CBgImageDlg.h"
#include "CGlowmoteDoc.h"
#include "CLvGlobal.h"
#include "CLayer.h"
#include "CLayerPropsDlg.h"
#include "CLayerTable.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "CStageView.h"
#include "ImageWriter.h"
#include "LvAppMenus.h"
#include "MediaTypes.h"
#include "MovieWriter.h"
#include "UModalScript.h"
#include "support_ContextMenu.h"
#include "support_DemoWindow.h"
#include "support_app.h"
#include "support_qt.h"

namespace fs = std::filesystem;

namespace
{
// What the image reader says of a file that is no picture it reads, and what the movie
// decoder says of one that is no movie: the reasons a message must carry after the file's path.
constexpr const char* kNotAnImage =
    ": not an image this program reads (BMP, GIF, JPEG, PICT, PNG, Photoshop, SGI, Targa or TIFF)";
constexpr const char* kNotAMovie = ": cannot open as a movie: Invalid data found when processing input";

class FootageErrorsByHand : public DemoWindowTest
{
protected:
    FootageErrorsByHand() : DemoWindowTest({.bShow = true, .bFrameZero = true}) {}
    void SetUp() override
    {
        DemoWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeScratchFolder("footageerrors");
    }

    void WriteStill(const fs::path& path)
    {
        lvmedia::RgbaImage image;
        image.m_nWidth = Model().m_nStageWidth;
        image.m_nHeight = Model().m_nStageHeight;
        image.m_arrPixels.assign(static_cast<size_t>(image.m_nWidth) * image.m_nHeight * 4, 200);
        lvmedia::ImageWriter::Write(path.string(), lvmedia::OutputType::Png, lvmedia::RgbaView::Of(image),
                                    {});
    }
    void WriteMovie(const fs::path& path)
    {
        lvmedia::MovieSettings settings;
        settings.m_nWidth = Model().m_nStageWidth;
        settings.m_nHeight = Model().m_nStageHeight;
        lvmedia::MovieWriter movie(path.string(), settings);
        const std::vector<uint8_t> pixels(static_cast<size_t>(settings.m_nWidth) * settings.m_nHeight * 4,
                                          200);
        for (int i = 0; i < 3; ++i)
            movie.WriteFrame({pixels.data(), settings.m_nWidth, settings.m_nHeight, settings.m_nWidth * 4});
        movie.Finish();
    }
    static void Damage(const fs::path& path) { std::ofstream(path, std::ios::trunc) << "not a picture"; }

    // Duplicate Layer from the layers panel's contextual menu, opened on the current layer's row.
    static void DuplicateCurrentLayer()
    {
        CLayerTable& layers = *mainWindow->GetLayers();
        const int item = LvMenuItemNumber(CLayerTable::kMenuID, "Duplicate Layer");
        ASSERT_NE(item, 0);
        layers.ScrollImageTo(0);
        const QPoint row(60, layers.RowTop(layers.CurrentLayer()) + 20 - layers.GetScrollPosition());
        EXPECT_TRUE(LvContextMenuClick(layers.GetViewport(), row, {item}).bClicked);
    }
};
} // namespace

TEST_F(FootageErrorsByHand, TheMessageNamesTheFileAndTheReason)
{
    const fs::path still = folder / "sky.png", movie = folder / "clip.mov";
    struct SCase
    {
        const char* pszWhat;
        std::function<void()> meet; // what the person does, answering what comes up
        std::function<std::string()> expected;
    };
    const SCase CASES[] = {
        {"a project opened after its still was damaged",
         [&] {
             // The still taken as the layer's footage and the project saved, while all was well.
             WriteStill(still);
             UModalScript::PushFile(still.string());
             UModalScript::PushResult(kDialogOK, CBgImageDlg::kResID);
             EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("lyFT")));
             UModalScript::PushFile((folder / "Sky.lp3").string());
             EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("sava")));
             ASSERT_TRUE(LvMessagesShown().empty());
             Damage(still);
             UModalScript::PushFile((folder / "Sky.lp3").string());
             UModalScript::PushResult(kDialogOK, kMessageDialogID);
             // The still is read again when the stage paints the layer after the open: the
             // message comes with that paint.
             EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("open")));
             WaitUntil([] { return !LvMessagesShown().empty(); }, 5000);
         },
         [&] { return "Error loading image file (000).\n" + still.string() + kNotAnImage; }},
        {"a damaged still chosen as footage",
         [&] {
             Damage(still);
             UModalScript::PushFile(still.string());
             // Its footage settings, then No to choosing another.
             UModalScript::PushResult(kDialogOK, CBgImageDlg::kResID);
             UModalScript::PushResult(kDialogCancel, kMessageDialogID);
             EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("lyFT")));
         },
         [&] {
             return "Error loading image file.\n" + still.string() + kNotAnImage + "\n\nChoose another file?";
         }},
        {"a layer duplicated after its movie was damaged",
         [&] {
             // The movie taken as the layer's footage, the project saved and opened again.
             WriteMovie(movie);
             UModalScript::PushFile(movie.string());
             UModalScript::PushResult(kDialogOK, CBgImageDlg::kResID);
             EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("lyFT")));
             UModalScript::PushFile((folder / "Clip.lp3").string());
             EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("sava")));
             UModalScript::PushFile((folder / "Clip.lp3").string());
             EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("open")));
             ASSERT_TRUE(LvMessagesShown().empty());
             CLayer* original = Layer();
             ASSERT_EQ(original->m_nBgFileCount, 1);
             Damage(movie);
             // The message (any dialog: where none comes, the Layer Name dialog takes it), then
             // the Layer Name dialog that follows every duplicate.
             UModalScript::PushResult(kDialogOK);
             UModalScript::PushResult(kDialogOK, CLayerPropsDlg::kResID);
             const int layers = Model().m_layers.GetSize();
             DuplicateCurrentLayer();
             ASSERT_EQ(Model().m_layers.GetSize(), layers + 1);
             EXPECT_NE(Layer(), original) << "the copy is the current layer";
             EXPECT_EQ(original->m_nBgFileCount, 1) << "the original lost its footage";
         },
         [&] { return "Error loading image file (000).\n" + movie.string() + kNotAMovie; }},
        {"a damaged movie chosen as footage",
         [&] {
             std::ofstream(movie, std::ios::trunc) << "not a movie";
             UModalScript::PushFile(movie.string());
             UModalScript::PushResult(kDialogOK, kMessageDialogID);
             EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("lyFT")));
         },
         [&] { return "Error loading image file (000).\n" + movie.string() + kNotAMovie; }},
    };
    for (const SCase& c : CASES)
    {
        SCOPED_TRACE(c.pszWhat);
        StModalScript script;
        c.meet();
        EXPECT_EQ(LvMessagesShown(), std::vector<std::string>{c.expected()});
        EXPECT_EQ(Layer()->m_nBgFileCount, 0) << "the footage stayed";
        // The next case starts from a new project, the changes of this one dropped.
        m_app.m_pDoc->SetModifiedFlag(0);
        ASSERT_TRUE(LvChooseMenuCommand(Lv_Cmd("new ")));
    }
}

// A project folder moved with its footage in it: opening the project asks for the still, found
// in the moved folder; one notice with one OK names it and where it is now; the project is
// changed (File > Save is on), and the saved file keeps the new place, so that opening it again
// asks nothing. A layer whose footage is gone for good is named as dropped.
TEST_F(FootageErrorsByHand, FootageFoundElsewhereIsNamedAndSavedInItsNewPlace)
{
    const fs::path before = folder / "shoot", after = folder / "moved";
    fs::create_directories(before);
    std::string plateLayer, matteLayer;
    {
        // Two layers with a still each, the project saved beside them, while all was well.
        StModalScript script;
        for (const char* still : {"plate.png", "matte.png"})
        {
            if (std::string(still) == "matte.png")
            {
                UModalScript::PushResult(kDialogOK, CLayerPropsDlg::kResID);
                ASSERT_TRUE(LvChooseMenuCommand(Lv_Cmd("nlyr")));
            }
            WriteStill(before / still);
            UModalScript::PushFile((before / still).string());
            UModalScript::PushResult(kDialogOK, CBgImageDlg::kResID);
            ASSERT_TRUE(LvChooseMenuCommand(Lv_Cmd("lyFT")));
            (std::string(still) == "plate.png" ? plateLayer : matteLayer) =
                static_cast<const char*>(Layer()->m_strName);
        }
        ASSERT_NE(plateLayer, matteLayer);
        UModalScript::PushFile((before / "Shoot.lp3").string());
        ASSERT_TRUE(LvChooseMenuCommand(Lv_Cmd("sava")));
        ASSERT_TRUE(LvMessagesShown().empty());
    }
    fs::rename(before, after);
    fs::remove(after / "matte.png");
    m_app.m_pDoc->SetModifiedFlag(0);
    ASSERT_TRUE(LvChooseMenuCommand(Lv_Cmd("new ")));

    // File > Open as a person answers it: the moved project, Yes to finding the plate and the
    // plate chosen where it is now, No to finding the matte, each notice read and closed.
    std::vector<std::string> notices;
    std::vector<int> noticeButtons;
    std::vector<std::string> findersOpenedIn;
    int questions = 0;
    const auto open = [&](bool expectQuestions) {
        const CModalAnswerer answerer([&](QWidget* w) {
            if (auto* files = qobject_cast<QFileDialog*>(w))
            {
                if (files->windowTitle() == "Choose an Image or Movie")
                    findersOpenedIn.push_back(files->directory().absolutePath().toStdString());
                const fs::path path = files->windowTitle() == "Choose an Image or Movie"
                                          ? after / "plate.png"
                                          : after / "Shoot.lp3";
                PostEntry(files->findChild<QLineEdit*>("fileNameEdit"), QString::fromStdString(path.string()),
                          "the file dialog's name field");
                return;
            }
            const std::string text = LvLabelsText(*w);
            if (text.find("Do you want to find it?") != std::string::npos)
            {
                ++questions;
                PostClick(LvButtonLabelled(*w, text.find("plate.png") != std::string::npos ? "Yes" : "No"));
                return;
            }
            notices.push_back(text);
            const QList<QPushButton*> buttons = w->findChildren<QPushButton*>();
            noticeButtons.push_back(static_cast<int>(std::count_if(
                buttons.begin(), buttons.end(), [](QPushButton* b) { return !b->isHidden(); })));
            PostKeyClick(w, Qt::Key_Return);
        });
        EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("open")));
        if (expectQuestions)
            EXPECT_TRUE(WaitedFor(
                [&] {
                    return !notices.empty() &&
                           notices.back().find("Files of the project") != std::string::npos;
                },
                "the notice of the files found elsewhere"));
        else
            // A question or notice would be a modal window of the read, answered before it ends.
            EXPECT_TRUE(WaitedFor(
                [&] { return m_app.m_bProjectHasFile != 0 && QApplication::activeModalWidget() == nullptr; },
                "the project to be open with no window left to answer"));
    };
    open(true);
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(findersOpenedIn, std::vector<std::string>{after.string()})
        << "the chooser for the plate opens beside the moved project";
    ASSERT_FALSE(notices.empty());
    // One notice after the questions names the dropped file too; no box of its own says it again.
    EXPECT_EQ(notices.size(), 1u) << notices.front();
    const std::string& notice = notices.back();
    EXPECT_NE(notice.find("plate.png (footage of layer \"" + plateLayer + "\"), now in " + after.string()),
              std::string::npos)
        << notice;
    EXPECT_NE(notice.find("matte.png (footage of layer \"" + matteLayer + "\")"), std::string::npos)
        << notice;
    EXPECT_EQ(notice.find(before.string()), std::string::npos) << notice;
    EXPECT_EQ(noticeButtons.back(), 1) << "one OK: there is nothing to cancel";

    // Changed: Save is on, and saves the new place; the old one is in the file no more.
    ASSERT_TRUE(LvChooseMenuCommand(Lv_Cmd("save")))
        << "File > Save is off: the project is not marked changed";
    std::ifstream in(after / "Shoot.lp3", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find(after.string()), std::string::npos);
    EXPECT_EQ(bytes.find(before.string()), std::string::npos);

    notices.clear();
    questions = 0;
    ASSERT_TRUE(LvChooseMenuCommand(Lv_Cmd("new ")));
    open(false);
    EXPECT_EQ(questions, 0) << "the saved project still names the old place";
    EXPECT_TRUE(notices.empty()) << notices.front();
    EXPECT_EQ(m_app.m_pDoc->m_bModified, 0);
}
