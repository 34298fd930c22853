// The area mask dialog on an area emitter, with PNG images and a movie the test writes: the
// refusals, a numbered sequence, the start and hold limits, and Cancel putting everything
// back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "CAreaMaskDlg.h"
#include "CDialog.h"
#include "CEmitter.h"
#include "CMessageDlg.h"
#include "ImageWriter.h"
#include "LControls.h"
#include "MediaTypes.h"
#include "MovieWriter.h"
#include "PathForms.h"
#include "UModalScript.h"
#include "UReanimator.h"
#include "support_QtApp.h"
#include "support_app.h"

namespace fs = std::filesystem;

namespace
{
// Writes an 8 by 6 PNG whose pixels differ from one image to the next only in red. With alpha the
// pixel at byte i gets alpha i, so the 48 pixels climb 0, 4, 8 up to 188. Without it the pixels
// are opaque and the writer is told to leave the channel out, which is what the opaque.png refusal
// rests on.
void WritePng(const fs::path& path, bool alpha, std::uint8_t red)
{
    lvmedia::RgbaImage image;
    image.m_nWidth = 8;
    image.m_nHeight = 6;
    image.m_arrPixels.assign(8 * 6 * 4, 0);
    for (size_t i = 0; i < image.m_arrPixels.size(); i += 4)
    {
        image.m_arrPixels[i] = red;
        image.m_arrPixels[i + 3] = alpha ? static_cast<std::uint8_t>(i % 256) : 255;
    }
    lvmedia::ImageWriteOptions options;
    options.m_bAlpha = alpha;
    lvmedia::ImageWriter::Write(path.string(), lvmedia::OutputType::Png, lvmedia::RgbaView::Of(image),
                                options);
}

class AreaMaskDlg : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!LvHasQtApp())
            GTEST_SKIP() << "needs the Qt application";
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // string, and afterwards it holds the name of the new folder.
        std::string pattern = ::testing::TempDir() + "lvmaskXXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        // The three names differ only in their number, mask_001 to mask_003, which makes them a
        // sequence. The two images written after them carry no number and stand alone.
        for (int k = 1; k <= 3; ++k)
        {
            char name[32];
            std::snprintf(name, sizeof name, "mask_%03d.png", k);
            WritePng(m_folder / name, true, static_cast<std::uint8_t>(40 * k));
        }
        WritePng(m_folder / "alpha.png", true, 200);
        WritePng(m_folder / "opaque.png", false, 100);
        lvmedia::MovieSettings settings;
        settings.m_nWidth = 16;
        settings.m_nHeight = 16;
        // Two plain 16 by 16 frames are enough for a real movie file, and Finish runs before a
        // test hands the file to the dialog.
        lvmedia::MovieWriter movie((m_folder / "clip.mov").string(), settings);
        std::vector<std::uint8_t> pixels(16 * 16 * 4, 200);
        for (int i = 0; i < 2; ++i)
            movie.WriteFrame({pixels.data(), 16, 16, 16 * 4});
        movie.Finish();

        m_emitter.m_nShape = kShapeArea;
        m_emitter.m_bMask = 1;
        m_emitter.m_bInProject = 1;
    }
    void TearDown() override
    {
        // The dialog holds a bare pointer to m_emitter, so it goes first. The error_code overload
        // keeps a failed clean-up from throwing out of TearDown.
        m_pDlg.reset();
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }
    // The dialog on the emitter, as the page opens it.
    CAreaMaskDlg& Open()
    {
        m_pDlg.reset(UReanimator::CreateView<CAreaMaskDlg>(CAreaMaskDlg::kResID, nullptr));
        // The dialog gets its emitter before DoInit and Show, so that it is already attached when
        // the controls are set up.
        m_pDlg->m_pEmitter = &m_emitter;
        m_pDlg->DoInit();
        m_pDlg->Show();
        return *m_pDlg;
    }
    LControl* C(const char* id) { return m_pDlg->FindRequiredPane<LControl>(LvFourCCFromString(id)); }
    std::string Text(const char* id)
    {
        return m_pDlg->FindRequiredPane(LvFourCCFromString(id))->GetDescriptor();
    }
    bool Shown(const char* id) { return m_pDlg->FindRequiredPane(LvFourCCFromString(id))->IsVisible(); }
    // Chooses a file with the open dialog; yes answers the sequence question.
    void Choose(const char* name, bool yes = true)
    {
        // Both answers are queued before the click, because the click runs the open dialog and the
        // sequence question to their end before it returns.
        UModalScript::PushFile((m_folder / name).string());
        UModalScript::PushResult(yes ? kDialogOK : kDialogCancel, kMessageDialogID);
        C("btpt")->SimulateHotSpotClick();
    }
    // A mask of one image already in place, with settings of its own.
    void GiveExistingMask()
    {
        m_emitter.m_strMaskFolder = PathToFolderText(m_folder.string()).c_str();
        m_emitter.m_arrMaskFiles.Add(CLvString("alpha.png"));
        m_emitter.m_nMaskCount = 1;
        m_emitter.m_nMaskIndex = 0;
        // Hold 5, hold count 3, inverted, random and an order of just two entries: values that the
        // dialog's own edits replace, so a setting that Cancel forgets to restore shows up in the
        // comparison.
        m_emitter.m_nMaskHold = 5;
        m_emitter.m_nMaskHoldCount = 3;
        m_emitter.m_bMaskInvert = 1;
        m_emitter.m_nMaskOffset = 0;
        m_emitter.m_bMaskRandom = 1;
        m_emitter.m_arrMaskOrder.Add(0);
        m_emitter.m_arrMaskOrder.Add(0);
        // The fields were filled in directly, so the bitmap has to be built from them here. The
        // assertion makes sure there is a real image to lose or restore.
        m_emitter.UpdateMaskImage();
        ASSERT_NE(m_emitter.m_pMaskData, nullptr);
    }

    CAppTestState m_state;
    StModalScript m_script;
    fs::path m_folder;
    CEmitter m_emitter;
    // Declared last and so destroyed first, before the emitter it points to and the scripted
    // answers.
    std::unique_ptr<CAreaMaskDlg> m_pDlg;
};

// A refusal does more than show its message: the mask the emitter had before is gone as well. The
// existing mask is there to prove it, and the clip.mov row is the one that meets it, since the
// list is already empty when opaque.png is tried.
TEST_F(AreaMaskDlg, RefusesMoviesAndImagesWithoutAlpha)
{
    GiveExistingMask();
    Open();
    struct
    {
        const char* file;
        const char* message;
    } const cases[] = {{"clip.mov", "Only images (not Movies) are supported at this time."},
                       {"opaque.png", "This file does not contain an alpha channel."}};
    for (const auto& c : cases)
    {
        // Messages accumulate, so the count from before the click is what shows that exactly one
        // was added.
        const size_t before = LvMessagesShown().size();
        UModalScript::PushFile((m_folder / c.file).string());
        C("btpt")->SimulateHotSpotClick();
        const auto shown = LvMessagesShown();
        ASSERT_EQ(shown.size(), before + 1) << c.file;
        EXPECT_EQ(shown.back(), c.message);
        EXPECT_EQ(m_emitter.m_arrMaskFiles.GetSize(), 0) << c.file;
        EXPECT_EQ(m_emitter.m_nMaskCount, 0) << c.file;
    }
    EXPECT_EQ(Text("edpt"), "No image(s) selected");
}

TEST_F(AreaMaskDlg, ChoosingAnImageOfASequenceTakesTheSequence)
{
    Open();
    EXPECT_EQ(Text("edpt"), "No image(s) selected");
    EXPECT_FALSE(Shown("edhf"));
    Choose("mask_002.png");
    EXPECT_EQ(LvEntries(m_emitter.m_arrMaskFiles),
              (std::vector<std::string>{"mask_001.png", "mask_002.png", "mask_003.png"}));
    EXPECT_EQ(m_emitter.m_nMaskCount, 3);
    // The user picked the second image, yet the path shown is that of the first, because the whole
    // sequence was taken.
    EXPECT_EQ(Text("edpt"), (m_folder / "mask_001.png").string());
    EXPECT_TRUE(Shown("edhf"));
    EXPECT_TRUE(Shown("rdsq"));
    EXPECT_TRUE(Shown("edsf"));
    EXPECT_GE(m_emitter.m_arrMaskOrder.GetSize(), 200);
    // Random order hides the start.
    C("rdrn")->SetValue(1);
    EXPECT_EQ(m_emitter.m_bMaskRandom, 1);
    EXPECT_FALSE(Shown("edsf"));
    // Declining the sequence keeps the one image, and one image hides the sequence controls.
    Choose("mask_003.png", false);
    // The new choice replaces the three earlier entries instead of adding to them.
    EXPECT_EQ(LvEntries(m_emitter.m_arrMaskFiles), (std::vector<std::string>{"mask_003.png"}));
    EXPECT_FALSE(Shown("edhf"));
}

TEST_F(AreaMaskDlg, StartAndHoldStayInRange)
{
    Open();
    Choose("mask_001.png");
    ASSERT_EQ(m_emitter.m_nMaskCount, 3);
    // The rows build on one another: each leaves its start and hold for the next. The start field
    // counts from 1 and the offset from 0, so with three images "9" is held to 3 and stored as 2,
    // "0" becomes 1 and is stored as 0, and "2" is stored as 1. The hold is kept within 1 to 1000.
    struct
    {
        const char* field;
        const char* text;
        int start, hold;
    } const cases[] = {{"edsf", "9", 2, 2}, {"edsf", "0", 0, 2},       {"edsf", "2", 1, 2},
                       {"edhf", "0", 1, 1}, {"edhf", "2000", 1, 1000}, {"edhf", "7", 1, 7}};
    m_emitter.m_nMaskHold = 2;
    for (const auto& c : cases)
    {
        // Set to a nonzero count before every row, so the zero expected below can come only from
        // the edit itself.
        m_emitter.m_nMaskHoldCount = 4;
        m_pDlg->FindRequiredPane<LEditText>(LvFourCCFromString(c.field))->SetText(c.text);
        EXPECT_EQ(m_emitter.m_nMaskOffset, c.start) << c.field << " " << c.text;
        EXPECT_EQ(m_emitter.m_nMaskHold, c.hold) << c.field << " " << c.text;
        EXPECT_EQ(m_emitter.m_nMaskHoldCount, 0) << c.field << " " << c.text;
    }
    // The current image follows the last start entered, and the hold edits after it leave it
    // alone. The start's spin control holds the offset, 1, where the field was given "2"; the
    // hold's holds the same 7 as its field.
    EXPECT_EQ(m_emitter.m_nMaskIndex, 1);
    EXPECT_EQ(C("spsf")->GetValue(), 1);
    EXPECT_EQ(C("sphf")->GetValue(), 7);
}

TEST_F(AreaMaskDlg, CancelPutsBackEverythingTheDialogChanged)
{
    GiveExistingMask();
    const uint8_t* oldBitmap = m_emitter.m_pMaskData;
    // The byte is copied now because the dialog replaces the bitmap, after which the old pointer
    // can no longer be relied on.
    const uint8_t firstAlpha = oldBitmap[1];
    // The dialog as the page runs it: a new sequence, other settings, then Cancel.
    LvScriptDialog(CAreaMaskDlg::kResID, {[this](LDialogBox& dlg) {
                       UModalScript::PushFile((m_folder / "mask_002.png").string());
                       UModalScript::PushResult(kDialogOK, kMessageDialogID);
                       dlg.FindRequiredPane<LControl>(LvFourCC("btpt"))->SimulateHotSpotClick();
                       dlg.FindRequiredPane<LEditText>(LvFourCC("edhf"))->SetText("9");
                       dlg.FindRequiredPane<LEditText>(LvFourCC("edsf"))->SetText("3");
                       dlg.FindRequiredPane<LControl>(LvFourCC("chia"))->SetValue(0);
                       dlg.FindRequiredPane<LControl>(LvFourCC("rdsq"))->SetValue(1);
                       // The edits reach the emitter while the dialog is still open: three images,
                       // and start "3" gives index 2. Cancel therefore has to put old values back
                       // and cannot simply drop pending ones.
                       EXPECT_EQ(m_emitter.m_nMaskCount, 3);
                       EXPECT_EQ(m_emitter.m_nMaskIndex, 2);
                   }},
                   msg_Cancel);
    // The script above must be registered first, since this call runs the dialog to its end and
    // returns false for Cancel.
    EXPECT_FALSE(Lv_RunAreaMaskDialog(m_emitter, nullptr));
    EXPECT_EQ(LvEntries(m_emitter.m_arrMaskFiles), (std::vector<std::string>{"alpha.png"}));
    EXPECT_EQ(m_emitter.m_nMaskCount, 1);
    EXPECT_EQ(m_emitter.m_nMaskHold, 5);
    EXPECT_EQ(m_emitter.m_nMaskHoldCount, 3);
    EXPECT_EQ(m_emitter.m_bMaskInvert, 1);
    EXPECT_EQ(m_emitter.m_nMaskOffset, 0);
    EXPECT_EQ(m_emitter.m_bMaskRandom, 1);
    EXPECT_EQ(m_emitter.m_nMaskIndex, 0);
    EXPECT_EQ(std::string(static_cast<const char*>(m_emitter.m_strMaskFolder)),
              PathToFolderText(m_folder.string()));
    // The order array comes back with its own two entries; a freshly chosen sequence has at least
    // 200.
    ASSERT_EQ(m_emitter.m_arrMaskOrder.GetSize(), 2);
    // The bitmap is the restored image's again, not the sequence's.
    ASSERT_NE(m_emitter.m_pMaskData, nullptr);
    EXPECT_EQ(m_emitter.m_nMaskWidth, 8);
    EXPECT_EQ(m_emitter.m_pMaskData[1], firstAlpha);
}

TEST_F(AreaMaskDlg, OkStartsTheSequenceAtTheStartImage)
{
    LvScriptDialog(CAreaMaskDlg::kResID, {[this](LDialogBox& dlg) {
                       UModalScript::PushFile((m_folder / "mask_001.png").string());
                       UModalScript::PushResult(kDialogOK, kMessageDialogID);
                       dlg.FindRequiredPane<LControl>(LvFourCC("btpt"))->SimulateHotSpotClick();
                       dlg.FindRequiredPane<LEditText>(LvFourCC("edsf"))->SetText("2");
                       // Moves the sequence on as if it had been playing while the dialog was
                       // open. OK then has to bring the index back to the start image, 1 for the
                       // entry "2", and the hold count back to 0.
                       m_emitter.m_nMaskHoldCount = 6;
                       m_emitter.m_nMaskIndex = 0;
                   }},
                   msg_OK);
    EXPECT_TRUE(Lv_RunAreaMaskDialog(m_emitter, nullptr));
    EXPECT_EQ(m_emitter.m_nMaskCount, 3);
    EXPECT_EQ(m_emitter.m_nMaskOffset, 1);
    EXPECT_EQ(m_emitter.m_nMaskIndex, 1);
    EXPECT_EQ(m_emitter.m_nMaskHoldCount, 0);
    EXPECT_GE(m_emitter.m_arrMaskOrder.GetSize(), 200);
    ASSERT_NE(m_emitter.m_pMaskData, nullptr);
}
} // namespace
