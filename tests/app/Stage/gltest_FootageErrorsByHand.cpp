// Footage that cannot be read, met as a person meets it on the running main window: a project
// opened from the File menu whose still was damaged since, a layer duplicated from the layers
// panel after its movie was damaged, and a still or a movie chosen through Stage > Layer
// Footage... The one message says which file and why, in the reader's own words.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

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
