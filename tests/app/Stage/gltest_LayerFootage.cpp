// A layer's footage chosen through the open dialog in the running application: a still of
// another size and the stage size question, a sequence member bringing its sequence, removal,
// the layers panel thumbnails of a wide and a tall stage, and the open dialog's preview.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <unistd.h>

#include <QFileDialog>
#include <QTest>

#include "CBgImageDlg.h"
#include "CGlowmoteApp.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "CStageView.h"
#include "ImageWriter.h"
#include "LFileDialogs.h"
#include "LvMediaChooser.h"
#include "MovieWriter.h"
#include "UModalScript.h"
#include "support_DemoWindow.h"

namespace fs = std::filesystem;

namespace
{
// Writes a PNG of width x height as footage for the tests below. Red varies along the image, green
// is 90 and blue stays 0. With alpha set, the alpha channel varies too and the writer is told to
// keep it; otherwise the image is opaque.
void WriteImage(const fs::path& path, int width, int height, bool alpha)
{
    lvmedia::RgbaImage image;
    image.m_nWidth = width;
    image.m_nHeight = height;
    image.m_arrPixels.assign(static_cast<size_t>(width) * height * 4, 0);
    // i is a byte offset that advances one RGBA pixel at a time, so the casts wrap: red is 0, 28,
    // 56 for the first three pixels, and alpha runs 0, 4, ... 252 over 64 pixels before it starts
    // again at 0.
    for (size_t i = 0; i < image.m_arrPixels.size(); i += 4)
    {
        image.m_arrPixels[i] = static_cast<uint8_t>(i * 7);
        image.m_arrPixels[i + 1] = 90;
        image.m_arrPixels[i + 3] = alpha ? static_cast<uint8_t>(i % 256) : 255;
    }
    lvmedia::ImageWriteOptions options;
    options.m_bAlpha = alpha;
    lvmedia::ImageWriter::Write(path.string(), lvmedia::OutputType::Png, lvmedia::RgbaView::Of(image),
                                options);
}

// Starts each test with the stage's first layer reset and a scratch folder for its files. A test
// queues its dialog answers first and then calls ToggleBgImage, since the dialogs open and must be
// answered inside that call.
class LayerFootage : public DemoWindowTest
{
protected:
    void SetUp() override
    {
        DemoWindowTest::SetUp();
        // A fatal assertion or skip in the base SetUp leaves only that function, so it has to be
        // checked here before stage is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        layer = stage->GetLayer(0);
        ASSERT_NE(layer, nullptr);
        stage->ResetLayerInWindow(layer);
        MakeScratchFolder("lvfootage");
    }

    // Borrowed from the stage, which keeps ownership; the tests never delete it.
    CLayer* layer = nullptr;
};

TEST_F(LayerFootage, StillOfAnotherSizeResizesTheStageOnYes)
{
    WriteImage(folder / "still.png", 200, 100, true);
    StModalScript script;
    UModalScript::PushFile((folder / "still.png").string());
    // The new file's footage settings, then the stage size question.
    UModalScript::PushResult(kDialogOK, CBgImageDlg::kResID);
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    stage->ToggleBgImage(0);
    EXPECT_EQ(layer->m_nBgFileCount, 1);
    EXPECT_EQ(stage->GetModel().m_nStageWidth, 200);
    EXPECT_EQ(stage->GetModel().m_nStageHeight, 100);
    EXPECT_EQ(layer->m_bBgHasAlpha, 1) << "a 32-bit still uses its alpha";
    EXPECT_EQ(layer->m_bKeying, 1);
    ASSERT_NE(layer->m_pThumbGWorld, nullptr);
    // The thumbnail has the shape of the resized stage: 200 x 100 at a width of 56 gives a height
    // of 56 * 100 / 200 = 28.
    EXPECT_EQ(layer->m_pThumbGWorld->m_nWidth, 56);
    EXPECT_EQ(layer->m_pThumbGWorld->m_nHeight, 28);
}

TEST_F(LayerFootage, NoKeepsTheStageSize)
{
    const int width = stage->GetModel().m_nStageWidth;
    // Ten pixels wider than the stage, whatever size the demo project has, so the sizes differ and
    // the size question is asked.
    WriteImage(folder / "other.png", width + 10, 50, false);
    StModalScript script;
    UModalScript::PushFile((folder / "other.png").string());
    UModalScript::PushResult(kDialogOK, CBgImageDlg::kResID);
    UModalScript::PushResult(kDialogCancel, kMessageDialogID);
    stage->ToggleBgImage(0);
    EXPECT_EQ(layer->m_nBgFileCount, 1);
    EXPECT_EQ(stage->GetModel().m_nStageWidth, width);
    EXPECT_EQ(layer->m_bBgHasAlpha, 0);
}

TEST_F(LayerFootage, SequenceMemberBringsItsSequenceAndRemovalEmptiesTheLayer)
{
    for (int i = 1; i <= 3; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "seq%04d.png", i);
        // The members are as large as the stage, so the only message to answer is the one about
        // the sequence.
        WriteImage(folder / name, stage->GetModel().m_nStageWidth, stage->GetModel().m_nStageHeight, false);
    }
    StModalScript script;
    // The middle member is picked: the list expected below still begins at seq0001.png, so the
    // sequence is gathered in both directions from the chosen file.
    UModalScript::PushFile((folder / "seq0002.png").string());
    // "Use all the images of the sequence?"
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    UModalScript::PushResult(kDialogOK, CBgImageDlg::kResID);
    stage->ToggleBgImage(0);
    ASSERT_EQ(layer->m_nBgFileCount, 3);
    EXPECT_EQ(LvEntries(layer->m_arrBgFiles),
              (std::vector<std::string>{"seq0001.png", "seq0002.png", "seq0003.png"}));

    // The footage dialog's Remove, then OK, leaves the layer without footage.
    UModalScript::PushAnswer(
        {CBgImageDlg::kResID, {{CBgImageDlg::kPaneRemove, msg_Nothing, {}}, {kPaneIDNone, msg_OK, {}}}});
    // No file is queued for this second call: with footage already on the layer, the footage
    // dialog is what gets answered.
    stage->ToggleBgImage(0);
    EXPECT_EQ(layer->m_nBgFileCount, 0);
    EXPECT_EQ(layer->m_arrBgFiles.GetSize(), 0);
    EXPECT_EQ(layer->m_bShowBg, 0);
}

TEST_F(LayerFootage, MpegIsRefused)
{
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // file is chosen. No result is queued for the footage dialog, because the refusal comes before
    // it.
    std::ofstream(folder / "clip.mpg") << "not really";
    StModalScript script;
    UModalScript::PushFile((folder / "clip.mpg").string());
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    stage->ToggleBgImage(0);
    EXPECT_EQ(layer->m_nBgFileCount, 0);
    const auto shown = LvMessagesShown();
    // Fatal, because the next line indexes the first message.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Unsupported Movie Type");
}

TEST_F(LayerFootage, ThumbnailsOfAWideAndATallStage)
{
    WriteImage(folder / "t.png", 64, 64, false);
    StModalScript script;
    UModalScript::PushFile((folder / "t.png").string());
    UModalScript::PushResult(kDialogOK, CBgImageDlg::kResID);
    UModalScript::PushResult(kDialogCancel, kMessageDialogID);
    stage->ToggleBgImage(0);
    stage->RedrawWindow();
    // Stage width and height, then the thumbnail expected. 640 x 480 fills 56 x 42. For 1080 x
    // 1920 the height of 42 is the limit, and 42 * 1080 / 1920 = 23.6 is cut to 23. The square
    // footage does not affect the shape.
    for (auto [w, h, tw, th] : {std::tuple{640, 480, 56, 42}, std::tuple{1080, 1920, 23, 42}})
    {
        // Set directly on the model, so no dialog is involved; the thumbnail is then rebuilt
        // explicitly for the new size.
        stage->GetModel().m_nStageWidth = w;
        stage->GetModel().m_nStageHeight = h;
        stage->CreateLayerThumbnail(layer);
        ASSERT_NE(layer->m_pThumbGWorld, nullptr);
        EXPECT_EQ(layer->m_pThumbGWorld->m_nWidth, tw) << w << "x" << h;
        EXPECT_EQ(layer->m_pThumbGWorld->m_nHeight, th) << w << "x" << h;
    }
}

TEST_F(LayerFootage, OpenDialogOffersMediaAndPreviewsAMoviesFirstFrame)
{
    WriteImage(folder / "a.png", 32, 16, false);
    std::ofstream(folder / "notes.txt") << "text";
    {
        lvmedia::MovieSettings settings;
        settings.m_nWidth = 32;
        settings.m_nHeight = 16;
        lvmedia::MovieWriter movie((folder / "m.mov").string(), settings);
        std::vector<uint8_t> pixels(32 * 16 * 4, 200);
        for (int i = 0; i < 3; ++i)
            movie.WriteFrame({pixels.data(), 32, 16, 32 * 4});
        // The movie is finished, and its writer destroyed with the block, before the preview opens
        // the file.
        movie.Finish();
    }
    SFilePreview still, movie, text;
    EXPECT_TRUE(Lv_MediaPreview((folder / "a.png").string(), still));
    EXPECT_EQ(still.image.size(), QSize(32, 16));
    EXPECT_TRUE(Lv_MediaPreview((folder / "m.mov").string(), movie));
    EXPECT_EQ(movie.image.size(), QSize(32, 16));
    EXPECT_NE(movie.strText.find("3 frames"), std::string::npos) << movie.strText;
    EXPECT_FALSE(Lv_MediaPreview((folder / "notes.txt").string(), text));

    StModalScript script;
    // Both start at the opposite of what is expected, so the checks below fail if the dialog
    // callback never runs.
    bool offersPng = false, offersText = true;
    // The callback runs while Lv_ChooseMediaFile has the dialog open, and it writes to these
    // locals by reference, so they must outlive that call.
    UModalScript::PushFileAnswer({(folder / "a.png").string(), [&](QFileDialog& dialog) {
                                      dialog.setDirectory(QString::fromStdString(folder.string()));
                                      // Gives the dialog time to show the folder's contents before
                                      // its picture is taken.
                                      QTest::qWait(200);
                                      SaveDialogPicture(dialog.grab().toImage(), "open_media_dialog.png");
                                      const auto filter =
                                          LvSuffixFilter(Lv_MediaExtensions(BuildAllValidFileTypes()));
                                      offersPng = filter((folder / "a.png").string(), false);
                                      offersText = filter((folder / "notes.txt").string(), false);
                                  }});
    std::string chosen;
    EXPECT_EQ(Lv_ChooseMediaFile({}, chosen), 0);
    EXPECT_EQ(chosen, (folder / "a.png").string());
    EXPECT_TRUE(offersPng);
    EXPECT_FALSE(offersText);
    // A cancelled choice returns a nonzero result and leaves the caller's string as it was.
    UModalScript::PushFileCancel();
    std::string untouched = "kept";
    EXPECT_NE(Lv_ChooseMediaFile({}, untouched), 0);
    EXPECT_EQ(untouched, "kept");
}

} // namespace
