// The output options and the movie codec dialogs driven through their controls, with what
// OK leaves in the global state and in the members the stage reads back.
#include <gtest/gtest.h>

#include <functional>

#include <QTest>

#include "CLvGlobal.h"
#include "CMovieCodecDlg.h"
#include "COutputDlg.h"
#include "LControls.h"
#include "UModalScript.h"
#include "UToolkit.h"
#include "support_QtApp.h"

namespace
{
using Action = std::function<void(LDialogBox&)>;

LControl* Control(LDialogBox& d, PaneIDT id)
{
    return d.FindRequiredPane<LControl>(id);
}
std::string Text(LDialogBox& d, PaneIDT id)
{
    return d.FindRequiredPane<LPane>(id)->GetDescriptor();
}

class OutputDlgTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        UToolkit::Initialize();
        COutputDlg::RegisterLayout();
        CMovieCodecDlg::RegisterLayout();
    }
    // The current frame 14 lies inside the range but at neither end, so a test can tell a range
    // taken from it from the stored 9 to 29.
    void SetUp() override
    {
        CLvGlobal::Create();
        m_app.m_nOutputStart = 9;
        m_app.m_nOutputEnd = 29;
        m_app.m_nCurrentFrame = 14;
        m_app.m_fAlphaThreshold = 0.9f;
    }
    void TearDown() override { CLvGlobal::Destroy(); }

    // Runs the dialog with the steps, then the last message (OK or Cancel).
    int Run(COutputDlg& dlg, std::vector<Action> steps, MessageT last = msg_OK)
    {
        StModalScript script;
        // Each step carries just a function, with no pane and no message. The closing message is a
        // step of its own behind them, so it is sent after the last function has run. With
        // msg_Nothing no such step is added, and one of the functions has to close the dialog.
        SModalAnswer answer;
        answer.nResID = COutputDlg::kResID;
        for (auto& step : steps)
            answer.arrSteps.push_back({kPaneIDNone, msg_Nothing, std::move(step)});
        if (last != msg_Nothing)
            answer.arrSteps.push_back({kPaneIDNone, last, {}});
        UModalScript::PushAnswer(std::move(answer));
        return dlg.DoModal(nullptr, COutputDlg::kResID);
    }

    // The three flags stand for what the chosen file type offers. The size is 100 percent and the
    // quality 2, so a test that expects another value sees a change made by the dialog.
    static void Images(COutputDlg& dlg, bool alpha, bool quality, bool compress)
    {
        dlg.m_nStageWidth = 640;
        dlg.m_nStageHeight = 480;
        dlg.m_nMaxWidth = 800;
        dlg.m_nMaxHeight = 600;
        dlg.m_nSizePercent = 100;
        dlg.m_bAlphaAllowed = alpha;
        dlg.m_bQualityAllowed = quality;
        dlg.m_bCompressAllowed = compress;
        dlg.m_nQuality = 2;
        dlg.m_strTitle = "Output Options -- shot.png";
    }
};

TEST_F(OutputDlgTest, MovieClearsSingleFrameAndRangeIsWrittenOnOK)
{
    // The flag is set beforehand, so that the 0 found after OK must come from the dialog.
    m_app.m_bSingleImage = 1;
    COutputDlg dlg;
    Images(dlg, true, false, false);
    dlg.m_bMovie = 1;
    // It starts as the opposite of what is expected, so the test also fails if the step never
    // runs. Other tests here do the same.
    bool singleEnabled = true;
    std::string size;
    ASSERT_EQ(Run(dlg, {[&](LDialogBox& d) {
                      singleEnabled = Control(d, COutputDlg::kSingleBox)->IsEnabled();
                      size = Text(d, COutputDlg::kSizeCaption);
                      // One click up moves the end from 29 to 30, which reaches m_app on OK; the
                      // untouched start stays 9.
                      Control(d, COutputDlg::kEndArrows)->SimulateHotSpotClick(1);
                  }}),
              kDialogOK);
    EXPECT_FALSE(singleEnabled);
    EXPECT_EQ(size, "(640 x 480)");
    EXPECT_EQ(m_app.m_bSingleImage, 0);
    EXPECT_EQ(m_app.m_nOutputStart, 9);
    EXPECT_EQ(m_app.m_nOutputEnd, 30);
}

TEST_F(OutputDlgTest, SingleFrameStoresTheCurrentFrameAsTheRange)
{
    COutputDlg dlg;
    Images(dlg, false, false, false);
    // Both ends become the current frame 14, in place of the 9 and 29 from SetUp.
    ASSERT_EQ(Run(dlg, {[](LDialogBox& d) { LvClickPane(d, COutputDlg::kSingleBox); }}), kDialogOK);
    EXPECT_EQ(m_app.m_bSingleImage, 1);
    EXPECT_EQ(m_app.m_nOutputStart, 14);
    EXPECT_EQ(m_app.m_nOutputEnd, 14);
}

TEST_F(OutputDlgTest, QualityAppliesToJpegOnly)
{
    COutputDlg jpeg;
    Images(jpeg, false, true, false);
    std::string shown;
    ASSERT_EQ(Run(jpeg, {[&](LDialogBox& d) {
                      EXPECT_TRUE(Control(d, COutputDlg::kQualitySlider)->IsEnabled());
                      // The quality is still the 2 from Images, whose caption is " Low" with the
                      // space in front. The slider then goes to 4, and OK stores that.
                      shown = Text(d, COutputDlg::kQualityValue);
                      Control(d, COutputDlg::kQualitySlider)->SetValue(4);
                  }}),
              kDialogOK);
    EXPECT_EQ(shown, " Low");
    EXPECT_EQ(jpeg.m_nQuality, 4);

    COutputDlg png;
    // Images sets the quality to 2 here too. For a type without quality the dialog shows " Max."
    // instead, and OK stores 5.
    Images(png, true, false, false);
    ASSERT_EQ(Run(png, {[&](LDialogBox& d) {
                      EXPECT_FALSE(Control(d, COutputDlg::kQualitySlider)->IsEnabled());
                      shown = Text(d, COutputDlg::kQualityValue);
                  }}),
              kDialogOK);
    EXPECT_EQ(shown, " Max.");
    EXPECT_EQ(png.m_nQuality, 5);
}

TEST_F(OutputDlgTest, ATypeWithoutCompressionClearsTheCompressFlag)
{
    // The flag lives in m_app and so outlasts one dialog. The first run keeps it for a type that
    // offers compression; the second opens on the same flag and clears it on OK.
    m_app.m_bCompressTiff = 1;
    COutputDlg tiff;
    Images(tiff, true, false, true);
    ASSERT_EQ(
        Run(tiff, {[](LDialogBox& d) { EXPECT_EQ(Control(d, COutputDlg::kCompressBox)->GetValue(), 1); }}),
        kDialogOK);
    EXPECT_EQ(m_app.m_bCompressTiff, 1);
    COutputDlg png;
    Images(png, true, false, false);
    ASSERT_EQ(Run(png, {}), kDialogOK);
    EXPECT_EQ(m_app.m_bCompressTiff, 0);
}

TEST_F(OutputDlgTest, ThresholdPresetsFromTheStoredThreshold)
{
    struct Case
    {
        float stored;
        int step;
        const char* caption;
    };
    // The caption counts down from a full threshold: 0.9 gives 10, and OK stores (100 - 10) / 100,
    // which is 0.9 again. 0.5 comes up as 20 and not 50, so confirming the dialog unchanged
    // replaces the stored 0.5 with 0.8.
    for (const Case& c : {Case{0.9f, 10, "10%"}, Case{0.5f, 20, "20%"}, Case{1.0f, 0, "0%"}})
    {
        m_app.m_fAlphaThreshold = c.stored;
        COutputDlg dlg;
        Images(dlg, true, false, false);
        dlg.m_bSaveAlpha = 1;
        std::string caption;
        ASSERT_EQ(Run(dlg, {[&](LDialogBox& d) { caption = Text(d, COutputDlg::kThresholdValue); }}),
                  kDialogOK);
        EXPECT_EQ(dlg.m_nThreshold, c.step) << c.stored;
        EXPECT_EQ(caption, c.caption) << c.stored;
        EXPECT_FLOAT_EQ(m_app.m_fAlphaThreshold, static_cast<float>(100 - c.step) / 100.0f) << c.stored;
    }
}

TEST_F(OutputDlgTest, AlphaOffHidesItsOptionsAndKeepsTheThreshold)
{
    m_app.m_fAlphaThreshold = 0.85f;
    COutputDlg dlg;
    Images(dlg, true, false, false);
    dlg.m_bSaveAlpha = 1;
    bool visibleBefore = false, visibleAfter = true;
    ASSERT_EQ(Run(dlg, {[&](LDialogBox& d) {
                      visibleBefore = d.FindRequiredPane<LPane>(COutputDlg::kThresholdSlider)->IsVisible();
                      // The slider is moved while alpha is still on, so there is a new value to
                      // drop. With alpha off, OK must leave the stored 0.85 alone.
                      Control(d, COutputDlg::kThresholdSlider)->SetValue(3);
                      LvClickPane(d, COutputDlg::kAlphaBox);
                      // One visible option is enough to make this true, so the check below needs
                      // all three to be hidden.
                      visibleAfter = d.FindRequiredPane<LPane>(COutputDlg::kThresholdSlider)->IsVisible() ||
                                     d.FindRequiredPane<LPane>(COutputDlg::kRemoveBlackBox)->IsVisible() ||
                                     d.FindRequiredPane<LPane>(COutputDlg::kAdditiveBox)->IsVisible();
                  }}),
              kDialogOK);
    EXPECT_TRUE(visibleBefore);
    EXPECT_FALSE(visibleAfter);
    EXPECT_EQ(dlg.m_bSaveAlpha, 0);
    EXPECT_EQ(m_app.m_bOutputAlpha, 0);
    EXPECT_FLOAT_EQ(m_app.m_fAlphaThreshold, 0.85f);
}

TEST_F(OutputDlgTest, SizeStepperAndFieldStayInStep)
{
    COutputDlg dlg;
    Images(dlg, false, false, false);
    std::string caption, field;
    ASSERT_EQ(Run(dlg, {[&](LDialogBox& d) {
                      auto* size = d.FindRequiredPane<LEditText>(COutputDlg::kSizeField);
                      size->SelectAll();
                      // The size opens at 100. Half of 640 x 480 is 320 x 240, and the caption has
                      // to follow the typing without waiting for OK.
                      QTest::keyClicks(size->GetWidget(), "50");
                      caption = Text(d, COutputDlg::kSizeCaption);
                      // The arrow has to go on from the typed 50 to 51; a stepper that still held
                      // the opening value would not arrive there.
                      Control(d, COutputDlg::kSizeArrows)->SimulateHotSpotClick(1);
                      field = size->GetText();
                  }}),
              kDialogOK);
    EXPECT_EQ(caption, "(320 x 240)");
    EXPECT_EQ(field, "51");
    EXPECT_EQ(dlg.m_nSizePercent, 51);
}

// A size that leaves no pixel to write cannot be confirmed: OK is grey while the caption says
// why, and a size typed that gives pixels offers it again.
TEST_F(OutputDlgTest, ASizeWithNoPixelGreysOKAndSaysWhy)
{
    struct Case
    {
        const char* pszCodec;
        int nStage, nPercent;
        const char* pszCaption;
    };
    // In the first row 2 pixels at 50 percent are 1, and rounding down to an even number leaves 0.
    // In the second, 2 pixels at 10 percent are 0.2, which is no whole pixel for any codec.
    const Case cases[] = {
        {"H.264", 2, 50, "(0 x 0) nothing to write: H.264 needs an even width and height"},
        {"", 2, 10, "(0 x 0) nothing to write: the stage at that size covers no whole pixel"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszCaption);
        COutputDlg dlg;
        Images(dlg, false, false, false);
        dlg.m_bMovie = 1;
        dlg.m_strEvenSizeCodec = c.pszCodec;
        dlg.m_nStageWidth = dlg.m_nStageHeight = c.nStage;
        dlg.m_nSizePercent = c.nPercent;
        std::string caption, captionAfter;
        bool okBefore = true, okAfter = false;
        ASSERT_EQ(Run(dlg, {[&](LDialogBox& d) {
                          caption = Text(d, COutputDlg::kSizeCaption);
                          okBefore = Control(d, COutputDlg::kOKButton)->IsEnabled();
                          auto* size = d.FindRequiredPane<LEditText>(COutputDlg::kSizeField);
                          size->SelectAll();
                          // The size is put right inside the step, because the closing OK comes
                          // after it and can confirm only while the button is enabled. At 100
                          // percent the 2 x 2 stage is even, so both rows end with the same
                          // caption.
                          QTest::keyClicks(size->GetWidget(), "100");
                          captionAfter = Text(d, COutputDlg::kSizeCaption);
                          okAfter = Control(d, COutputDlg::kOKButton)->IsEnabled();
                      }}),
                  kDialogOK);
        EXPECT_EQ(caption, c.pszCaption);
        EXPECT_FALSE(okBefore);
        EXPECT_EQ(captionAfter, "(2 x 2)");
        EXPECT_TRUE(okAfter);
        // The member holds the width in pixels worked out from the final size, not from the one
        // the dialog opened with.
        EXPECT_EQ(dlg.m_nOutWidth, 2);
    }
}

TEST_F(OutputDlgTest, HandOffShowsTheStageSizeAndOffersNoSize)
{
    COutputDlg dlg;
    // All three options are allowed, so the grey controls below can come only from the hand-off.
    Images(dlg, true, true, true);
    dlg.m_bHandOff = 1;
    // 25 percent would read 160 x 120; the caption shows the full stage because the percentage
    // does not count in a hand-off.
    dlg.m_nSizePercent = 25;
    ASSERT_EQ(Run(dlg, {[&](LDialogBox& d) {
                      EXPECT_EQ(Text(d, COutputDlg::kSizeCaption), "(640 x 480)");
                      EXPECT_FALSE(Control(d, COutputDlg::kSizeArrows)->IsEnabled());
                      EXPECT_FALSE(Control(d, COutputDlg::kQualitySlider)->IsEnabled());
                      EXPECT_FALSE(Control(d, COutputDlg::kCompressBox)->IsEnabled());
                      EXPECT_FALSE(Control(d, COutputDlg::kLineAdjustButton)->IsEnabled());
                  }}),
              kDialogOK);
}

// One line says who writes the output; for a hand-off, why and what does not apply then.
TEST_F(OutputDlgTest, ALineSaysWhoWritesTheOutputAndWhy)
{
    // Both hand-off lines end with this text, so it is written once and joined to them.
    const std::string notApplying = ". Size, Line Adjust... and the image options do not apply.";
    // The reason is passed in as text and repeated word for word after the colon. The row without
    // one gets "as asked" in its place.
    const struct
    {
        const char* what;
        unsigned char bHandOff;
        std::string why, line;
    } cases[] = {
        {"the stage writes it", 0, "",
         "Lumivora writes this output itself, drawing each frame on the stage."},
        {"LvRender asked for", 1, "", "LvRender writes this output, as asked" + notApplying},
        {"the stage does not fit", 1,
         "the 1920 x 1080 stage at 100% zoom does not fit in the stage pane (1010 x 640)",
         "LvRender writes this output: the 1920 x 1080 stage at 100% zoom does not fit in the stage pane "
         "(1010 x 640)" +
             notApplying},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        COutputDlg dlg;
        Images(dlg, true, true, true);
        dlg.m_bHandOff = c.bHandOff;
        dlg.m_strHandOffWhy = c.why;
        std::string line;
        bool visible = false;
        ASSERT_EQ(Run(dlg, {[&](LDialogBox& d) {
                          line = Text(d, COutputDlg::kWhoWritesNote);
                          visible = d.FindRequiredPane(COutputDlg::kWhoWritesNote)->IsVisible();
                          // The button must agree with the note: it is enabled just when the stage
                          // writes the output itself.
                          EXPECT_EQ(Control(d, COutputDlg::kLineAdjustButton)->IsEnabled(), !c.bHandOff);
                      }}),
                  kDialogOK);
        EXPECT_EQ(line, c.line);
        EXPECT_TRUE(visible);
    }
}

// The answer alone does not tell the two apart, since both give kDialogCancel; the caller has to
// look at m_bBack.
TEST_F(OutputDlgTest, BackAndCancelBothAnswer100)
{
    COutputDlg back;
    Images(back, false, false, false);
    // The Back button closes the dialog by itself, so no closing message is sent.
    EXPECT_EQ(Run(back, {[](LDialogBox& d) { Control(d, COutputDlg::kBackButton)->SimulateHotSpotClick(); }},
                  msg_Nothing),
              kDialogCancel);
    EXPECT_EQ(back.m_bBack, 1);
    COutputDlg cancel;
    Images(cancel, false, false, false);
    const int start = m_app.m_nOutputStart;
    EXPECT_EQ(Run(cancel,
                  {[](LDialogBox& d) { Control(d, COutputDlg::kStartArrows)->SimulateHotSpotClick(1); }},
                  msg_Cancel),
              kDialogCancel);
    EXPECT_EQ(cancel.m_bBack, 0);
    EXPECT_EQ(m_app.m_nOutputStart, start);
}

TEST_F(OutputDlgTest, CodecDialogOffersEachCodecAsTheMediaLayerDescribesIt)
{
    std::size_t count = 0;
    // The expected values come from the media layer's own table, so a codec added there is tested
    // without a change here.
    const lvmedia::MovieCodecInfo* codecs = lvmedia::MovieCodecs(&count);
    for (std::size_t i = 0; i < count; ++i)
    {
        StModalScript script;
        // Ask opens its dialog itself, so Run cannot be used and the answer is queued by hand
        // under the codec dialog's ID.
        SModalAnswer answer;
        answer.nResID = kMovieCodecDialogID;
        bool qualityEnabled = false;
        std::string alphaNote;
        answer.arrSteps.push_back(
            {kPaneIDNone, msg_Nothing, [&, i](LDialogBox& d) {
                 // The popup counts from 1 and the table from 0, so the first codec is value 1.
                 Control(d, CMovieCodecDlg::kCodecPopup)->SetValue(static_cast<int>(i) + 1);
                 // The quality is set for codecs without one too; the slider is then greyed, but
                 // the value 2 is still stored.
                 Control(d, CMovieCodecDlg::kQualitySlider)->SetValue(2);
                 qualityEnabled = Control(d, CMovieCodecDlg::kQualitySlider)->IsEnabled();
                 alphaNote = Text(d, CMovieCodecDlg::kAlphaNote);
             }});
        answer.arrSteps.push_back({kPaneIDNone, msg_OK, {}});
        UModalScript::PushAnswer(std::move(answer));
        SCompressorSettings settings;
        ASSERT_TRUE(CMovieCodecDlg::Ask(nullptr, settings));
        EXPECT_EQ(settings.eCodec, codecs[i].m_eCodec);
        EXPECT_EQ(settings.nQuality, 2);
        EXPECT_EQ(qualityEnabled, codecs[i].m_bQuality) << codecs[i].m_pszName;
        // The word "keeps" stands in the note just for codecs with alpha, so a new wording of the
        // note has to keep that distinction or change this check.
        EXPECT_EQ(alphaNote.find("keeps") != std::string::npos, codecs[i].m_bAlpha) << codecs[i].m_pszName;
    }
}

TEST_F(OutputDlgTest, CodecDialogCancelKeepsTheSettings)
{
    StModalScript script;
    SModalAnswer answer;
    answer.nResID = kMovieCodecDialogID;
    // The popup is changed first, so that Cancel has a choice to discard; the settings passed in
    // must come back as they were.
    answer.arrSteps.push_back({kPaneIDNone, msg_Nothing,
                               [](LDialogBox& d) { Control(d, CMovieCodecDlg::kCodecPopup)->SetValue(6); }});
    answer.arrSteps.push_back({kPaneIDNone, msg_Cancel, {}});
    UModalScript::PushAnswer(std::move(answer));
    SCompressorSettings settings{lvmedia::MovieCodec::Png, 3};
    EXPECT_FALSE(CMovieCodecDlg::Ask(nullptr, settings));
    EXPECT_EQ(settings.eCodec, lvmedia::MovieCodec::Png);
    EXPECT_EQ(settings.nQuality, 3);
}

TEST_F(OutputDlgTest, CompressorSettingsFileRoundTrip)
{
    const std::string path = ::testing::TempDir() + "/codec.lvcs";
    std::size_t count = 0;
    const lvmedia::MovieCodecInfo* codecs = lvmedia::MovieCodecs(&count);
    for (std::size_t i = 0; i < count; ++i)
        for (int quality : {lvmedia::kMovieQualityMin, lvmedia::kMovieQualityMax})
        {
            std::string error;
            // The same path is used on each pass, so saving must replace the previous file. The
            // steps build on each other, hence the ASSERTs, which stop the test at the first that
            // fails and print its error.
            ASSERT_TRUE(SaveCompressorSettingsFile(
                path, EncodeCompressorSettings({codecs[i].m_eCodec, quality}), error))
                << error;
            std::vector<uint8_t> block;
            ASSERT_TRUE(LoadCompressorSettingsFile(path, block, error)) << error;
            SCompressorSettings back;
            // Loading gives only the bytes; decoding turns them into settings and can fail
            // separately, with its own error text.
            ASSERT_TRUE(DecodeCompressorSettings(block, back, error)) << error;
            EXPECT_EQ(back.eCodec, codecs[i].m_eCodec);
            EXPECT_EQ(back.nQuality, quality);
        }
}

} // namespace
