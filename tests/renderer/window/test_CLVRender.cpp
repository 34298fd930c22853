// LvRender's window driven as a person would: the whole interactive run on the demo project,
// the shown and enabled rules, every control's message, the settings files, the options
// dialog, the about box, and Cancel in the middle of a render.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "CLayer.h"
#include "CLineAdjDlg.h"
#include "CMessageDlg.h"
#include "CRenderPrefs.h"
#include "CRenderSettingsFile.h"
#include "LControls.h"
#include "LDialogBox.h"
#include "LvRenderMain.h"
#include "RenderDialogs.h"
#include "RenderLayouts.h"
#include "UReanimator.h"
#include "support_ProjectScene.h"
#include "support_RenderWindow.h"
#include "support_qt.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace
{
// Does nothing unless LV_UI_SCREENSHOT_DIR is set, so an ordinary run writes no pictures. When it
// is set, the folder has to exist: a picture that cannot be saved fails the test.
void SaveShot(QWidget* widget, const char* name)
{
    if (const char* dir = std::getenv("LV_UI_SCREENSHOT_DIR"))
    {
        EXPECT_TRUE(widget->grab().save(QString::fromStdString((fs::path(dir) / name).string())));
    }
}

// Looks through the texts of the recorded dialogs for a part of a text. A dialog from an earlier
// step of the same test matches too, so the text should belong to the step being checked.
bool WasShown(const std::string& text)
{
    for (const SShownDialog& shown : UModalScript::Shown())
        for (const auto& [id, pane] : shown.mapTexts)
            if (pane.find(text) != std::string::npos)
                return true;
    return false;
}

// Counts panes, not dialogs: a dialog with the text in two of its panes adds 2. The tests use it
// where a message has to come a set number of times.
int CountShown(const std::string& text)
{
    int n = 0;
    for (const SShownDialog& shown : UModalScript::Shown())
        for (const auto& [id, pane] : shown.mapTexts)
            n += pane.find(text) != std::string::npos ? 1 : 0;
    return n;
}

// The window's controls as a person reaches them.
struct SWindowHand
{
    CLVRender& w;

    LControl* C(PaneIDT id) { return w.FindRequiredPane<LControl>(id); }
    bool Shown(PaneIDT id) { return w.FindRequiredPane(id)->IsVisible(); }
    bool Enabled(PaneIDT id) { return w.FindRequiredPane(id)->IsEnabled(); }
    std::string Text(PaneIDT id) { return w.FindRequiredPane(id)->GetDescriptor(); }

    // Sends a real mouse click to the pane's widget, after checking that a person could click it.
    // What the click starts, be it a dialog or a whole render, has finished when this returns, so
    // answers to dialogs must be pushed beforehand. The ASSERT leaves this method, not the test
    // that called it.
    void Click(PaneIDT id)
    {
        LPane* pane = w.FindRequiredPane(id);
        ASSERT_TRUE(pane->IsVisible() && pane->IsEnabled()) << LvFourCCToString(id);
        QTest::mouseClick(pane->GetWidget(), Qt::LeftButton);
    }
    void Type(PaneIDT id, const char* text)
    {
        auto* field = w.FindRequiredPane<LEditText>(id);
        // Emptied first, so the typed text replaces the old number and is not added to it.
        field->SetText("");
        QTest::keyClicks(field->GetWidget(), text);
    }
    // The project through the project chooser; its title, filter and preview are checked.
    void ChooseProject(const std::string& path)
    {
        // Pushed before the click, because the click opens the chooser and does not come back
        // until it is closed.
        UModalScript::PushFileAnswer({path, [path](QFileDialog& d) {
                                          EXPECT_EQ(d.windowTitle().toStdString(),
                                                    "Select A Lumivora Project File");
                                          d.selectFile(QString::fromStdString(path));
                                          EXPECT_NE(d.findChild<QWidget*>("lvFilePreview"), nullptr);
                                      }});
        Click(kProjectButton);
    }
    // The window title follows the output type, so a test picks the type first. The default title
    // is the one for stills; a test with a movie type has to pass the movie title.
    void ChooseOutput(const std::string& path, const char* title = "Save Rendered Output (Image Sequence)")
    {
        UModalScript::PushFileAnswer(
            {path, [title](QFileDialog& d) { EXPECT_EQ(d.windowTitle().toStdString(), title); }});
        Click(kOutputButton);
    }
};

// A window over fresh settings for one test, without the program's own start-up. The tests act
// through Hand() and then look at the settings, the window or the output folder, and they set stop
// to play the arrival of a signal.
struct RenderWindow : ::testing::Test
{
    void SetUp() override
    {
        context.pSettings = &settings;
        context.pLog = &log;
        // Asked for after home has been built, so the path leads into this test's private folder
        // and not to the user's own preferences.
        context.strPrefsPath = DefaultRenderPrefsPath();
        context.pStop = &stop;
        window.reset(CLVRender::Create(context));
        window->Select();
        // Lets the event loop show the window before the first click or key is sent.
        QTest::qWait(20);
    }
    // The window goes while the settings, the log and the stop flag it points to are still there.
    void TearDown() override { window.reset(); }

    SWindowHand Hand() { return {*window}; }
    // Demo project, PNG stills of frames 1..nLast into the output folder.
    void ReadyPngRender(int nLast)
    {
        // The order counts. The project brings its own range, so the range is typed last, and the
        // type is picked before the output because ChooseOutput expects the title for stills.
        SWindowHand h = Hand();
        h.ChooseProject(DemoProject());
        ASSERT_TRUE(settings.m_bProjectLoaded);
        h.C(kTypePopup)->SetValue(5);
        h.ChooseOutput((home.Out() / "shot").string());
        h.Type(kFirstField, "1");
        h.Type(kLastField, std::to_string(nLast).c_str());
    }

    // The demo project through the project chooser, rendered to a movie.
    void ReadyMovie()
    {
        // A failed ASSERT here ends just this helper. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE so that the test stops as well.
        SWindowHand h = Hand();
        h.ChooseProject(DemoProject());
        ASSERT_TRUE(settings.m_bProjectLoaded);
        h.C(kTypePopup)->SetValue(1);
        ASSERT_EQ(settings.m_nFileType, kFileTypeMovie);
    }
    // Declared first, so the private folders and the core's state are there before the other
    // members are made and are taken down after them.
    CRenderWindowHome home;
    StModalScript script;
    CRenderSettings settings;
    CRenderLog log{settings};
    // The type a signal handler may write to. The tests set it by hand, and the window sees it
    // through context.pStop.
    volatile std::sig_atomic_t stop = 0;
    CLVRender::SContext context;
    std::unique_ptr<CLVRender> window;
};

} // namespace

// The whole interactive run: LvRender without arguments opens its window; the project and the
// output come through the choosers, alpha and regular blur are ticked, and Render writes the
// frames with the preview and the readouts following, then the program ends with status 0.
TEST(RenderWindowRun, NoArgumentsPicksProjectAndOutputAndRendersToTheEnd)
{
    CRenderWindowHome home;
    StModalScript script;
    const fs::path shot = home.Out() / "shot";
    std::vector<std::string> arrReadouts;
    bool bDuringChecked = false;

    // Queued before the program starts and run once RunLvRender's event loop turns, since
    // RunLvRender does not return until the window is done. The checks on the open window
    // therefore have to be made in here.
    QTimer::singleShot(0, [&] {
        CLVRender* w = nullptr;
        // The test did not create this window, so it is looked up among the open ones by its type.
        for (LWindow* candidate : LWindow::GetWindows())
            if (auto* r = dynamic_cast<CLVRender*>(candidate))
                w = r;
        ASSERT_NE(w, nullptr);
        SWindowHand h{*w};
        // Nothing to render yet: only the choosers, the settings buttons and the preview.
        EXPECT_FALSE(h.Enabled(kRenderButton));
        EXPECT_FALSE(h.Shown(kBlurRegular));
        h.ChooseProject(DemoProject());
        h.C(kTypePopup)->SetValue(5);
        h.ChooseOutput(shot.string());
        // The first frame stays at the project's 1, so the range is 1 to 6.
        h.Type(kLastField, "6");
        h.Click(kAlphaBox);
        h.Click(kBlurRegular);
        EXPECT_TRUE(w->Settings().m_bSaveAlpha);
        EXPECT_EQ(w->Settings().m_nMotionBlur, 1);
        EXPECT_EQ(w->Settings().m_nHQBlur, 0);
        QTest::qWait(50);
        SaveShot(w->GetMainWindow(), "lvrender_before.png");

        // Called from inside the render with the number of frames done, so it sees the window at
        // work. The readout is collected for each frame, the controls are checked once, at frame 3
        // of 6: 3 / 6 is the 50% expected, and the progress bar stands at 3.
        w->SetFrameWatcher([&, w](int nDone, int nTotal) {
            SWindowHand r{*w};
            arrReadouts.push_back(r.Text(kFrameText));
            if (nDone != 3)
                return;
            bDuringChecked = true;
            // While rendering only Cancel answers, and the readouts are up.
            EXPECT_EQ(r.Text(kRenderButton), "Cancel");
            EXPECT_TRUE(r.Enabled(kRenderButton));
            for (PaneIDT id : RENDER_WINDOW_CONTROLS)
                if (id != kRenderButton)
                {
                    EXPECT_FALSE(r.Enabled(id)) << LvFourCCToString(id);
                }
            for (PaneIDT id : {kFrameText, kElapsedText, kRemainingText, kPercentText, kProgressBar})
                EXPECT_TRUE(r.Shown(id)) << LvFourCCToString(id);
            EXPECT_EQ(r.Text(kPercentText), "50%");
            EXPECT_EQ(r.C(kProgressBar)->GetValue(), 3);
            EXPECT_EQ(nTotal, 6);
            // Events run here so that the window is drawn with its readouts before the picture is
            // taken.
            QTest::qWait(30);
            SaveShot(w->GetMainWindow(), "lvrender_during.png");
        });
        // Returns when the render has ended, as the render runs inside the click. A negative
        // status then means that nobody asked to quit; the event loop is ended with 99 in that
        // case, which fails the check for 0 below instead of leaving the test waiting.
        h.Click(kRenderButton);
        // A finished render has asked to quit; this only ends a run that went wrong.
        if (w->QuitStatus() < 0)
            QCoreApplication::exit(99);
        else
        {
            // The preview is the last frame written, the right way up.
            const QImage shown = w->PreviewPane()->Shown().convertToFormat(QImage::Format_RGBA8888);
            ASSERT_EQ(shown.width(), 320);
            // The file is scaled to the size of the preview and brought to the same pixel format,
            // so the two can be compared point by point.
            const QImage last = QImage(QString::fromStdString((home.Out() / "shot0006.png").string()))
                                    .convertToFormat(QImage::Format_RGBA8888)
                                    .scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // nDiff adds up the grey differences and nLit counts the bright points of the file.
            // The mean has to stay below 2 of 255 levels, which leaves room for different scaling;
            // on a preview of 320 by 240 that is a sum below 153600. Without the count two black
            // pictures would pass as equal.
            long nDiff = 0, nLit = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                {
                    nDiff += std::abs(qGray(shown.pixel(x, y)) - qGray(last.pixel(x, y)));
                    nLit += qGray(last.pixel(x, y)) > 40 ? 1 : 0;
                }
            EXPECT_GT(nLit, 50) << "the frame has particles to compare";
            EXPECT_LT(double(nDiff) / (shown.width() * shown.height()), 2.0);
        }
    });
    std::string strArg0 = "LvRender";
    // Laid out as main gets it, writable and closed by a null pointer. With the program name alone
    // there are no switches, so the run goes to the window.
    char* argv[] = {strArg0.data(), nullptr};
    EXPECT_EQ(RunLvRender(1, argv, home.Host(), nullptr), 0);

    // The checks at frame 3 sit in a callback; had it not been reached, they would have been
    // skipped without a word.
    EXPECT_TRUE(bDuringChecked);
    // Written frames are counted, not drawing passes: alpha takes two passes a frame.
    EXPECT_EQ(arrReadouts, (std::vector<std::string>{"Frame 1 of 6", "Frame 2 of 6", "Frame 3 of 6",
                                                     "Frame 4 of 6", "Frame 5 of 6", "Frame 6 of 6"}));
    const std::vector<fs::path> files = Stills(home.Out());
    ASSERT_EQ(files.size(), 6u);
    for (int n = 1; n <= 6; ++n)
    {
        char name[32];
        std::snprintf(name, sizeof name, "shot%04d.png", n);
        EXPECT_EQ(files[size_t(n - 1)].filename(), name);
        const QImage image(QString::fromStdString(files[size_t(n - 1)].string()));
        EXPECT_FALSE(image.isNull());
        // The alpha box was ticked, so the stills must carry an alpha channel.
        EXPECT_TRUE(image.hasAlphaChannel());
    }
    // The render saved the default settings; the window saved its preferences.
    EXPECT_TRUE(fs::exists(DefaultRenderSettingsPath()));
    EXPECT_TRUE(fs::exists(DefaultRenderPrefsPath()));
}

TEST_F(RenderWindow, UpdateButtonsShowsAndEnablesByTheState)
{
    // The five state values the rules depend on. The rows are chosen combinations, not all 32.
    struct SRow
    {
        bool bLoaded, bChosen, bAlphaPossible, bSaveAlpha, bShrink;
    };
    const SRow ROWS[] = {
        {false, false, false, false, false}, {true, false, true, true, true},
        {false, true, true, true, false},    {true, true, false, true, true},
        {true, true, true, false, true},     {true, true, true, true, false},
        {true, true, true, true, true},
    };
    SWindowHand h = Hand();
    for (const SRow& r : ROWS)
    {
        SCOPED_TRACE(::testing::Message()
                     << r.bLoaded << r.bChosen << r.bAlphaPossible << r.bSaveAlpha << r.bShrink);
        // The state is written straight into the settings and not clicked, so UpdateButtons alone
        // has to bring the window in line with it.
        settings.m_bProjectLoaded = r.bLoaded;
        settings.m_bOutputChosen = r.bChosen;
        settings.m_bAlphaPossible = r.bAlphaPossible;
        settings.m_bSaveAlpha = r.bSaveAlpha;
        settings.m_bShrink = r.bShrink;
        window->UpdateButtons();
        // The rules in short. In the row true, true, false, true, true the project and output are
        // there but the type has no alpha: bReady is true and bAlpha false, so Render is enabled,
        // the alpha controls are hidden although both flags were set, and m_bSaveAlpha itself is
        // turned off.
        const bool bReady = r.bLoaded && r.bChosen;
        const bool bAlpha = r.bAlphaPossible && r.bSaveAlpha;
        EXPECT_EQ(settings.m_bSaveAlpha, bAlpha) << "no alpha possible: save alpha goes off";
        EXPECT_EQ(h.C(kAlphaBox)->GetValue(), bAlpha ? 1 : 0);
        EXPECT_EQ(h.Shown(kAlphaBox), r.bAlphaPossible);
        EXPECT_EQ(h.Shown(kAlphaGroup), r.bAlphaPossible);
        for (PaneIDT id : {kRemoveBlackBox, kShrinkBox, kAlphaOverBox})
            EXPECT_EQ(h.Shown(id), bAlpha) << LvFourCCToString(id);
        // Three conditions in a row: alpha possible, alpha saved and shrink on. A shrink flag
        // without saved alpha shows nothing.
        for (PaneIDT id : {kShrinkSlider, kShrinkText})
            EXPECT_EQ(h.Shown(id), bAlpha && r.bShrink) << LvFourCCToString(id);
        for (PaneIDT id : {kFieldsGroup, kFieldsOff, kFieldsUpper, kFieldsLower, kBlurGroup, kBlurOff,
                           kBlurRegular, kBlurHQ, kPreviewBox, kLogBox})
            EXPECT_EQ(h.Shown(id), bReady) << LvFourCCToString(id);
        EXPECT_EQ(h.Enabled(kRenderButton), bReady);
        EXPECT_EQ(h.Enabled(kSaveButton), bReady);
        for (PaneIDT id : {kProjectButton, kOutputButton, kLoadButton, kClearButton, kTypePopup})
            EXPECT_TRUE(h.Enabled(id)) << LvFourCCToString(id);
        EXPECT_TRUE(h.Shown(kPreviewPane));
        // These belong to a running render, so no row may show them.
        for (PaneIDT id : {kFrameText, kElapsedText, kRemainingText, kPercentText, kProgressBar})
            EXPECT_FALSE(h.Shown(id)) << LvFourCCToString(id);
    }
    // High-quality blur is offered only on a deep enough accumulation buffer; the choice then
    // shows as regular blur.
    settings.m_nMotionBlur = settings.m_nHQBlur = 1;
    window->UpdateButtons();
    // The depth of the buffer depends on the machine, so the test asks the window and accepts
    // either result, as long as the button and the shown choice agree with it.
    EXPECT_EQ(h.Enabled(kBlurHQ), !window->AccumulationTooShallow());
    EXPECT_EQ(h.C(window->AccumulationTooShallow() ? kBlurRegular : kBlurHQ)->GetValue(), 1);
    EXPECT_EQ(h.Text(kGLModeText),
              window->SoftwareGL() ? "using software rendering" : "using hardware acceleration");
    // A batch run keeps the restore-last box from changing.
    settings.m_bBatch = true;
    window->UpdateButtons();
    EXPECT_FALSE(h.Enabled(kRestoreLastBox));
}

TEST_F(RenderWindow, ControlsChangeTheirStateAndOverrideBytes)
{
    // One action and its effect: act works the controls, changed tells whether the settings show
    // it, and overrides lists the exact set of override bytes it must leave. An empty list means
    // the control sets none.
    struct SRow
    {
        const char* pszName;
        std::function<void(SWindowHand&)> act;
        std::function<bool(const CRenderSettings&)> changed;
        std::vector<EOverride> overrides;
    };
    const SRow ROWS[] = {
        {"remove black",
         [](SWindowHand& h) { h.C(kRemoveBlackBox)->SimulateHotSpotClick(); },
         [](const CRenderSettings& s) { return s.m_nKeepBlack == 0; },
         {kOverrideKeepBlack}},
        {"alpha over",
         [](SWindowHand& h) { h.C(kAlphaOverBox)->SimulateHotSpotClick(); },
         [](const CRenderSettings& s) { return s.m_bAlphaOver; },
         {kOverrideAlphaOver}},
        {"start spin up",
         [](SWindowHand& h) { h.C(kFirstSpin)->SimulateHotSpotClick(1); },
         [](const CRenderSettings& s) { return s.m_nPlayFirst == 1 && s.m_nOutputFirst == 1; },
         {kOverrideFirstFrame}},
        {"end spin up, down, up",
         [](SWindowHand& h) {
             // Hot spot 1 is up and 2 is down, so the frame goes from 0 to 1, back to 0 and to 1
             // again. The down step is thereby tested without ending on the starting value, which
             // would look like no change.
             for (int hot : {1, 2, 1})
                 h.C(kLastSpin)->SimulateHotSpotClick(std::int16_t(hot));
         },
         [](const CRenderSettings& s) { return s.m_nPlayLast == 1 && s.m_nOutputLast == 1; },
         {kOverrideLastFrame}},
        {"start field",
         [](SWindowHand& h) { h.Type(kFirstField, "12"); },
         [](const CRenderSettings& s) { return s.m_nPlayFirst == 11; },
         {kOverrideFirstFrame}},
        {"upper field",
         [](SWindowHand& h) { h.C(kFieldsUpper)->SimulateHotSpotClick(); },
         [](const CRenderSettings& s) { return s.m_nFieldRender == 1 && s.m_nUpperFirst == 1; },
         {kOverrideFieldRender, kOverrideFieldOrder}},
        {"lower field",
         [](SWindowHand& h) { h.C(kFieldsLower)->SimulateHotSpotClick(); },
         [](const CRenderSettings& s) { return s.m_nFieldRender == 1 && s.m_nUpperFirst == 0; },
         {kOverrideFieldRender, kOverrideFieldOrder}},
        {"regular blur",
         [](SWindowHand& h) { h.C(kBlurRegular)->SimulateHotSpotClick(); },
         [](const CRenderSettings& s) { return s.m_nMotionBlur == 1 && s.m_nHQBlur == 0; },
         {kOverrideMotionBlur, kOverrideHQBlur}},
        {"HQ blur, then fields off",
         [](SWindowHand& h) {
             // HQ blur sets the regular blur flag as well. Turning fields on and off again ends
             // with field rendering at 0, but both field override bytes stay set: off is now the
             // user's choice and has to win over the project.
             h.C(kBlurHQ)->SimulateHotSpotClick();
             h.C(kFieldsUpper)->SimulateHotSpotClick();
             h.C(kFieldsOff)->SimulateHotSpotClick();
         },
         [](const CRenderSettings& s) {
             return s.m_nMotionBlur == 1 && s.m_nHQBlur == 1 && s.m_nFieldRender == 0;
         },
         {kOverrideMotionBlur, kOverrideHQBlur, kOverrideFieldRender, kOverrideFieldOrder}},
        {"type pop-up JPEG",
         [](SWindowHand& h) { h.C(kTypePopup)->SetValue(3); },
         [](const CRenderSettings& s) {
             // JPEG has no alpha channel, so picking it also has to clear m_bAlphaPossible. The
             // type is no project value here and sets no override.
             return s.m_nOutputType == 3 && s.m_nFileType == OutputTypeCode("JPEG") && !s.m_bAlphaPossible;
         },
         {}},
        {"shrink slider",
         [](SWindowHand& h) {
             // Each control appears through the one before it: the PNG type makes alpha possible,
             // the alpha box shows the shrink box, and that one shows the slider.
             h.C(kTypePopup)->SetValue(5);
             h.C(kAlphaBox)->SimulateHotSpotClick();
             h.C(kShrinkBox)->SimulateHotSpotClick();
             h.C(kShrinkSlider)->SetValue(30);
             EXPECT_EQ(h.Text(kShrinkText), "30%");
         },
         [](const CRenderSettings& s) {
             // The slider's amount is taken off the full threshold: 30 gives 1 - 30 / 100 = 0.7.
             // Of the four controls worked here only the threshold leaves an override byte.
             return s.m_bSaveAlpha && s.m_bShrink && s.m_nShrinkAmount == 30 && s.m_fAlphaThreshold == 0.7f;
         },
         {kOverrideAlphaThreshold}},
        {"preview off",
         [](SWindowHand& h) { h.C(kPreviewBox)->SimulateHotSpotClick(); },
         [](const CRenderSettings& s) { return !s.m_bPreview; },
         {}},
        {"restore last",
         [](SWindowHand& h) { h.C(kRestoreLastBox)->SimulateHotSpotClick(); },
         [](const CRenderSettings& s) { return s.m_bRestoreLast; },
         {}},
    };
    SWindowHand h = Hand();
    for (const SRow& row : ROWS)
    {
        SCOPED_TRACE(row.pszName);
        // Each row starts from the same state. Blur and alpha-over are set by hand on top of the
        // reset, so the rows that turn them on have something to change, and SetControls then
        // brings the controls in line, as a click on a box that is already ticked would turn it
        // off.
        settings.ResetVars();
        settings.m_nMotionBlur = settings.m_nHQBlur = 0;
        settings.m_bAlphaOver = false;
        window->SetControls();
        // Guards the row itself: if the state were there beforehand, the check after the action
        // would prove nothing.
        ASSERT_FALSE(row.changed(settings));
        row.act(h);
        EXPECT_TRUE(row.changed(settings));
        // Goes through all override bytes and not just the listed ones, so a control that marks
        // too much fails as well.
        for (int e = 0; e < kOverrideCount; ++e)
            EXPECT_EQ(settings.HasOverride(EOverride(e)),
                      std::find(row.overrides.begin(), row.overrides.end(), EOverride(e)) !=
                          row.overrides.end())
                << e;
    }
    // A spin and its field show one another's value.
    h.C(kFirstSpin)->SimulateHotSpotClick(1);
    EXPECT_EQ(h.Text(kFirstField), std::to_string(settings.m_nPlayFirst + 1));
}

TEST_F(RenderWindow, SetControlsShowsTheStateAndChangesNothing)
{
    // Values unlike the usual ones, so a control that was not set shows up. They go straight into
    // the settings, and the controls still show the old state until SetControls runs.
    settings.m_strProjectPath = "/p/scene.lp3";
    settings.m_strOutputPath = "/o/shot";
    settings.m_nOutputType = 8;
    settings.m_bSaveAlpha = true;
    settings.m_bShrink = true;
    settings.m_fAlphaThreshold = 0.75f;
    settings.m_nKeepBlack = 0;
    settings.m_bAlphaOver = true;
    settings.m_bLog = true;
    settings.m_bPreview = false;
    settings.m_bRestoreLast = true;
    settings.m_nPlayFirst = 4;
    settings.m_nPlayLast = 19;
    settings.m_nFieldRender = 1;
    settings.m_nUpperFirst = 0;
    settings.m_nMotionBlur = 1;
    settings.m_nHQBlur = 0;
    settings.m_bProjectLoaded = settings.m_bOutputChosen = true;
    settings.SetOverride(kOverrideKeepBlack);
    // The record and the override bytes are kept apart, since both have to be unchanged
    // afterwards.
    const SRenderSettingsRecord before = RecordFromSettings(settings);
    const auto overrides = settings.m_arrOverride;

    window->SetControls();
    SWindowHand h = Hand();
    EXPECT_EQ(h.Text(kProjectText), "/p/scene.lp3");
    EXPECT_EQ(h.Text(kOutputText), "/o/shot");
    // What the controls must show for the state above. Frames are one higher than in the settings,
    // 4 as 5 and 19 as 20. A threshold of 0.75 stands as 25 on the slider, and m_nKeepBlack 0 is a
    // ticked box, because the control says remove black.
    const std::pair<PaneIDT, int> VALUES[] = {
        {kTypePopup, 8},    {kAlphaBox, 1},   {kShrinkBox, 1},  {kShrinkSlider, 25},  {kRemoveBlackBox, 1},
        {kAlphaOverBox, 1}, {kLogBox, 1},     {kPreviewBox, 0}, {kRestoreLastBox, 1}, {kFirstSpin, 5},
        {kLastSpin, 20},    {kFirstField, 5}, {kLastField, 20}, {kFieldsLower, 1},    {kFieldsOff, 0},
        {kBlurRegular, 1},  {kBlurOff, 0},
    };
    for (const auto& [id, value] : VALUES)
        EXPECT_EQ(h.C(id)->GetValue(), value) << LvFourCCToString(id);
    EXPECT_EQ(h.Text(kShrinkText), "25%");
    EXPECT_TRUE(settings.m_bAlphaPossible) << "Targa carries alpha";
    // m_bLog was set in the state, so SetControls also has to open the log and not just tick the
    // box.
    EXPECT_TRUE(log.IsOpen());

    // Nothing in the state moved, and a second pass has nothing to say.
    const SRenderSettingsRecord after = RecordFromSettings(settings);
    EXPECT_EQ(EncodeRenderSettings(after), EncodeRenderSettings(before));
    EXPECT_EQ(settings.m_arrOverride, overrides);
    // Listens to the controls during a second pass. Setting a control to the value it has must
    // send no message, because a message would count as a choice by the user and could set
    // override bytes.
    MessageLog heard;
    for (PaneIDT id : RENDER_WINDOW_CONTROLS)
        h.C(id)->AddListener(&heard);
    window->SetControls();
    EXPECT_TRUE(heard.m_arrHeard.empty());
    EXPECT_EQ(EncodeRenderSettings(RecordFromSettings(settings)), EncodeRenderSettings(before));
}

TEST_F(RenderWindow, SettingsSaveClearAndLoadThroughTheButtons)
{
    // Leaves a window ready to render frames 1 to 20; the start typed next makes it 10 to 20,
    // which tells the saved range from a cleared one.
    ReadyPngRender(20);
    SWindowHand h = Hand();
    h.Type(kFirstField, "10");
    EXPECT_EQ(h.C(kFirstSpin)->GetValue(), 10);
    const std::string saved = (home.Out() / "mine.ps3").string();
    UModalScript::PushFileAnswer(
        {saved, [](QFileDialog& d) {
             // The check runs while the dialog is open. It must suggest a name of its own before
             // the answer puts the test's path in.
             EXPECT_EQ(d.windowTitle().toStdString(), "Save A LvRender Settings File");
             EXPECT_NE(d.selectedFiles().value(0).toStdString().find("project_settings.ps3"),
                       std::string::npos);
         }});
    h.Click(kSaveButton);
    ASSERT_TRUE(fs::exists(saved));

    // The answer to the question that the Clear button brings; OK stands for yes.
    UModalScript::PushResult(kDialogOK);
    h.Click(kClearButton);
    EXPECT_TRUE(WasShown("Clear all settings?"));
    EXPECT_EQ(h.C(kFirstSpin)->GetValue(), 1);
    EXPECT_FALSE(h.Enabled(kRenderButton));
    // The override has to go as well as the number, or the next project could not bring its own
    // first frame.
    EXPECT_FALSE(settings.HasOverride(kOverrideFirstFrame));

    UModalScript::PushFileAnswer({saved, [](QFileDialog& d) {
                                      EXPECT_EQ(d.windowTitle().toStdString(),
                                                "Select A LvRender Settings File");
                                  }});
    h.Click(kLoadButton);
    // The 10 was cleared to 1 above, so it can only have come from the file.
    EXPECT_EQ(h.C(kFirstSpin)->GetValue(), 10);
    EXPECT_EQ(h.Text(kFirstField), "10");
    EXPECT_EQ(h.C(kTypePopup)->GetValue(), 5);
    EXPECT_TRUE(h.Enabled(kRenderButton));

    // The same file once its output folder is gone: said so, and nothing to render into.
    const fs::path gone = home.Out() / "gone";
    fs::create_directories(gone);
    h.ChooseOutput((gone / "shot").string());
    // Saved over the first settings file, which now names an output in a folder that is about to
    // be removed.
    UModalScript::PushFile(saved);
    h.Click(kSaveButton);
    fs::remove_all(gone);
    UModalScript::PushFile(saved);
    h.Click(kLoadButton);
    EXPECT_TRUE(WasShown("The settings' output cannot be used: the output folder " + gone.string() +
                         " does not exist."));
    // Loading goes on without the output: the project stays usable, but Render is off until a new
    // output is chosen.
    EXPECT_FALSE(settings.m_bOutputChosen);
    EXPECT_FALSE(h.Enabled(kRenderButton));
    EXPECT_EQ(h.Text(kOutputText), "(no output chosen)");
}

// Settings whose project has moved: the box says so, and once the project is chosen again the
// range the settings gave stays where the project has those frames; a range past the project's
// end, or a project chosen later on, brings the project's own range (the demo's 1 to 120).
TEST_F(RenderWindow, ARangeRestoredWithoutItsProjectIsKeptForTheProjectChosenAgain)
{
    // The range typed before saving, and the range shown once the project is chosen again.
    const struct
    {
        const char* what;
        const char* first;
        const char* last;
        int nFirstShown, nLastShown;
    } cases[] = {
        {"a range inside the project", "1", "3", 1, 3},
        {"a range ending at the project's last frame", "118", "120", 118, 120},
        {"a range past the project's end", "100", "500", 1, 120},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const fs::path moved = home.Out() / "moved.lp3";
        // A copy under a name of its own, so the settings can point to a project that disappears
        // while the demo project stays. Later rounds write over a copy left behind.
        fs::copy_file(DemoProject(), moved, fs::copy_options::overwrite_existing);
        SWindowHand h = Hand();
        h.ChooseProject(moved.string());
        ASSERT_TRUE(settings.m_bProjectLoaded);
        h.C(kTypePopup)->SetValue(5);
        h.ChooseOutput((home.Out() / "shot").string());
        h.Type(kFirstField, c.first);
        h.Type(kLastField, c.last);
        const std::string saved = (home.Out() / "moved.ps3").string();
        UModalScript::PushFile(saved);
        h.Click(kSaveButton);
        ASSERT_TRUE(fs::exists(saved));
        // Removed after the settings were saved, so loading them finds a path that leads nowhere.
        fs::remove(moved);

        UModalScript::PushFile(saved);
        h.Click(kLoadButton);
        EXPECT_TRUE(WasShown("The settings' project cannot be used"));
        EXPECT_FALSE(settings.m_bProjectLoaded);
        h.ChooseProject(DemoProject());
        ASSERT_TRUE(settings.m_bProjectLoaded);
        // 118 to 120 fits into the demo's 120 frames and is kept. For 100 to 500 the end lies
        // outside, and the whole range falls back to 1 to 120; it is not cut to 100 to 120.
        EXPECT_EQ(h.C(kFirstSpin)->GetValue(), c.nFirstShown);
        EXPECT_EQ(h.C(kLastSpin)->GetValue(), c.nLastShown);
        EXPECT_EQ(h.Text(kLastField), std::to_string(c.nLastShown));
        // The render uses these numbers, which count from 0, so 118 to 120 has to arrive here as
        // 117 to 119.
        EXPECT_EQ(settings.m_nOutputFirst, c.nFirstShown - 1);
        EXPECT_EQ(settings.m_nOutputLast, c.nLastShown - 1);

        // Only the first project chosen after the settings inherits their range.
        h.ChooseProject(DemoProject());
        EXPECT_EQ(h.C(kFirstSpin)->GetValue(), 1);
        EXPECT_EQ(h.C(kLastSpin)->GetValue(), 120);
    }
}

TEST_F(RenderWindow, PathsTheSettingsFileCannotKeepAreRefusedWhenChosen)
{
    SWindowHand h = Hand();
    // 1100 characters for the file name alone, so the path is over the limit of 1023 bytes
    // wherever the test folder lies.
    const std::string tooLong = (home.Out() / std::string(1100, 'x')).string();
    // The save dialog refuses the name first: it cannot take its extension.
    h.ChooseOutput(tooLong, "Save Rendered Output (Movie)");
    EXPECT_TRUE(WasShown("too long to take the extension .mov"));
    // A refused name must leave no trace: neither the flag nor the path may have been set.
    EXPECT_FALSE(settings.m_bOutputChosen);
    EXPECT_TRUE(settings.m_strOutputPath.empty());
    UModalScript::PushFile(tooLong + ".lp3");
    h.Click(kProjectButton);
    // Exactly one message, so the project is not refused a second time further on.
    EXPECT_EQ(CountShown("longer than 1023 bytes"), 1);
    EXPECT_FALSE(settings.m_bProjectLoaded);
}

TEST_F(RenderWindow, OptionsDialogKeepsOrRestoresItsBytes)
{
    SWindowHand h = Hand();
    // Known starting values, away from those the dialog is about to set, so that a value brought
    // back can be told from one that did not change.
    settings.m_bAppendExtension = true;
    settings.m_nImageQuality = 4;
    // Cancel after ticking the extension box: the byte comes back.
    SModalAnswer cancel{kOptionsDialogID, {}};
    // Steps run in order while the dialog is open. The dialog changes the settings at once, which
    // is checked in the middle, so Cancel has to put the old values back and not merely close.
    cancel.arrSteps.push_back(ActionStep([this](LDialogBox& d) {
        EXPECT_FALSE(d.FindRequiredPane(kHardwareBox)->IsEnabled());
        // The button depends on whether the line dialog's layout is registered, so the test asks
        // the same question instead of expecting a fixed answer.
        EXPECT_EQ(d.FindRequiredPane(kLineAdjustButton)->IsEnabled(),
                  UReanimator::HasLayout(CLineAdjDlg::kResID));
        EXPECT_EQ(d.FindRequiredPane(kQualityValue)->GetDescriptor(), " High");
        d.FindRequiredPane<LControl>(kAppendExtensionBox)->SimulateHotSpotClick();
        EXPECT_FALSE(settings.m_bAppendExtension) << "the box changes the byte at once";
        d.FindRequiredPane<LControl>(kQualitySlider)->SetValue(1);
        EXPECT_EQ(d.FindRequiredPane(kQualityValue)->GetDescriptor(), " Min.");
        SaveShot(d.GetMainWindow(), "lvrender_options.png");
    }));
    cancel.arrSteps.push_back(ClickStep(kCancelButton));
    UModalScript::PushAnswer(cancel);
    h.Click(kOptionsButton);
    // Both values were changed inside the dialog, to false and to 1; Cancel has brought back true
    // and 4.
    EXPECT_TRUE(settings.m_bAppendExtension);
    EXPECT_EQ(settings.m_nImageQuality, 4);

    SModalAnswer ok{kOptionsDialogID, {}};
    ok.arrSteps.push_back(ActionStep([](LDialogBox& d) {
        // The box is ticked when the dialog opens, as Cancel restored it, so one click turns it
        // off.
        d.FindRequiredPane<LControl>(kAppendExtensionBox)->SimulateHotSpotClick();
        d.FindRequiredPane<LControl>(kQualitySlider)->SetValue(2);
    }));
    ok.arrSteps.push_back(ClickStep(kOKButton));
    UModalScript::PushAnswer(ok);
    h.Click(kOptionsButton);
    EXPECT_FALSE(settings.m_bAppendExtension);
    EXPECT_EQ(settings.m_nImageQuality, 2);
}

TEST_F(RenderWindow, AboutBoxShowsTheVersion)
{
    SModalAnswer ok{kAboutBoxID, {}};
    // The step for the picture comes before the OK click, while the box is still on screen.
    ok.arrSteps.push_back(
        ActionStep([](LDialogBox& d) { SaveShot(d.GetMainWindow(), "lvrender_about.png"); }));
    ok.arrSteps.push_back(ClickStep(kOKButton));
    UModalScript::PushAnswer(ok);
    window->ObeyCommand(kCmdAbout, nullptr);
    EXPECT_TRUE(WasShown("version "));

    const std::pair<const char*, const char*> VERSIONS[] = {
        {"1.2.3.0", "version 1.2.3  - 14 Dec 2026"},
        {"1.2.3.7", "version 1.2.3.7  - 14 Dec 2026"},
        {"1.2.3.105", "version 1.2.3 beta 5  - 14 Dec 2026"},
        {"0.4.0", "version 0.4.0  - 14 Dec 2026"},
    };
    for (const auto& [version, text] : VERSIONS)
        EXPECT_EQ(RenderVersionText(version, "14 Dec 2026"), text);
}

// Cancel and the close box in a 30-frame render: No goes on, Yes stops after the current frame
// with status 1 and the frames written so far intact.
TEST_F(RenderWindow, CancelInTheMiddleOfARender)
{
    ReadyPngRender(30);
    SWindowHand h = Hand();
    int nLastSeen = 0;
    // Three ways to stop, one at a time. After frame 3 the close box is answered No, after frame 4
    // the quit command is answered No, and after frame 6 the Render button, which reads Cancel
    // during a render, is answered Yes. The answer is pushed before each request because the
    // question comes up inside it.
    window->SetFrameWatcher([&](int nDone, int) {
        nLastSeen = nDone;
        if (nDone == 3)
        {
            UModalScript::PushResult(kDialogCancel);
            window->AttemptClose();
        }
        if (nDone == 4)
        {
            UModalScript::PushResult(kDialogCancel);
            window->ObeyCommand(kCmdQuit, nullptr);
        }
        if (nDone == 6)
        {
            UModalScript::PushResult(kDialogOK);
            h.Click(kRenderButton);
        }
    });
    h.Click(kRenderButton);
    // One question for each of the three ways. That frame 6 was reached shows that both answers of
    // No let the render go on.
    EXPECT_EQ(CountShown("Cancel rendering and exit?"), 3);
    EXPECT_EQ(nLastSeen, 6);
    EXPECT_EQ(window->QuitStatus(), 1);
    const std::vector<fs::path> files = Stills(home.Out());
    ASSERT_EQ(files.size(), 6u);
    // A still cut off in the middle would not load, so this shows that the render stopped between
    // frames.
    for (const fs::path& file : files)
        EXPECT_FALSE(QImage(QString::fromStdString(file.string())).isNull()) << file;
}

TEST_F(RenderWindow, StopSignalEndsTheRenderAfterTheCurrentFrame)
{
    ReadyPngRender(10);
    // Stands in for a signal that arrives while a frame is being handled. No dialog answer is
    // pushed, as a signal ends the run without a question.
    window->SetFrameWatcher([this](int nDone, int) {
        if (nDone == 2)
            stop = 1;
    });
    Hand().Click(kRenderButton);
    // The same status as a cancelled render, with the two frames finished so far kept.
    EXPECT_EQ(window->QuitStatus(), 1);
    EXPECT_EQ(Stills(home.Out()).size(), 2u);
}

// The window looks for the signal on its timer's ticks: the test counts the ticks rather than
// time, which a loaded machine stretches.
TEST_F(RenderWindow, StopSignalWhileWaitingEndsTheRun)
{
    // Found by its object name, which the window's code has to keep for this test to work.
    auto* timer = window->GetContentWidget()->findChild<QTimer*>("lvStopSignalTimer");
    ASSERT_NE(timer, nullptr);
    QSignalSpy ticks(timer, &QTimer::timeout);
    // Two ticks with the flag at 0 come first, to show that the timer alone does not end the run.
    // The 60 seconds are an upper limit for a slow machine, not a waiting time.
    ASSERT_TRUE(WaitUntil([&] { return ticks.count() >= 2; }, 60000));
    EXPECT_EQ(window->QuitStatus(), -1) << "no signal, no quit";
    stop = 1;
    // Counted after the flag was set, so the next tick is sure to find it.
    const qsizetype seen = ticks.count();
    ASSERT_TRUE(WaitUntil([&] { return ticks.count() > seen; }, 60000));
    EXPECT_EQ(window->QuitStatus(), 1);
}

TEST_F(RenderWindow, RenderErrorsShowAMessageAndKeepTheWindow)
{
    // Frames 1 to 3, so the first still is the very name that is blocked below.
    ReadyPngRender(3);
    // A folder where the first still goes: the output cannot be written.
    fs::create_directory(home.Out() / "shot0001.png");
    Hand().Click(kRenderButton);
    // No quit was asked for: after an error the window stays and Render can be tried again, unlike
    // after a finished or cancelled render.
    EXPECT_EQ(window->QuitStatus(), -1);
    EXPECT_FALSE(window->IsRendering());
    EXPECT_TRUE(Hand().Enabled(kRenderButton));
    // The last dialog on record must be the message box, so the failure was shown and not passed
    // over.
    EXPECT_EQ(UModalScript::Shown().back().nResID, kMessageDialogID);
}

// A project whose footage file is gone renders to its end. The warnings that name the file go to
// standard error, which a person at the window does not see: the box at the end names it, and the
// run ends with status 5, as a command-line run does.
TEST_F(RenderWindow, FootageThatCannotBeReadIsNamedInABoxAtTheEnd)
{
    // The folder above the output folder, so neither the project nor its footage folder mixes with
    // the stills that are counted below.
    const fs::path folder = home.Out().parent_path();
    const fs::path project = folder / "footage.lp3";
    {
        // A scene written out by the test itself, with one layer that names a picture file. The
        // file is not created anywhere, which is the whole point of the project. The block ends
        // the scene before the window reads the project back.
        CSceneProject scene{SSceneSpec()};
        auto* layer = static_cast<CLayer*>(scene.m_arrLayers[0]);
        layer->m_strName = "Sky";
        layer->m_strBgFolder = PathToFolderText(folder.string()).c_str();
        layer->m_arrBgFiles.Add(CLvString("sky.png"));
        layer->m_bShowBg = 1;
        ASSERT_TRUE(scene.Write(project, SProjectFixture()));
    }
    SWindowHand h = Hand();
    h.ChooseProject(project.string());
    ASSERT_TRUE(settings.m_bProjectLoaded);
    h.C(kTypePopup)->SetValue(5);
    h.ChooseOutput((home.Out() / "shot").string());
    h.Type(kFirstField, "1");
    h.Type(kLastField, "3");

    SModalAnswer ok{kMessageDialogID, {}};
    // The box comes up inside the click on Render, so its answer waits here: first a picture, then
    // OK.
    ok.arrSteps.push_back(
        ActionStep([](LDialogBox& d) { SaveShot(d.GetMainWindow(), "lvrender_footage_missing.png"); }));
    ok.arrSteps.push_back(ClickStep(kOKButton));
    UModalScript::PushAnswer(ok);
    h.Click(kRenderButton);

    // All three frames are there, so the missing footage did not stop the render; it shows in the
    // exit status and in the box.
    EXPECT_EQ(Stills(home.Out()).size(), 3u);
    EXPECT_EQ(window->QuitStatus(), kExitFootageMissing);
    // One box for the whole render, not one for each of the three frames.
    EXPECT_EQ(CountShown("The render is finished, but without footage that could not be read."), 1);
    EXPECT_TRUE(WasShown("The file: sky.png was not found in " + folder.string() +
                         ". The images for layer: Sky have been removed."));
}

namespace
{
// Reads in binary mode, as the tests compare byte for byte. A file that cannot be opened gives an
// empty string, so a caller that needs the file to exist has to check for that.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
} // namespace

// A name typed without its extension where the folder holds that name with it, in the output's
// and the settings' save dialogs: the question names that file; No leaves it byte for byte and
// the window as it was, Yes makes it the output (the render writes it) or saves the settings
// over it (the bytes a save elsewhere writes). Nothing is ever named without the extension.
TEST_F(RenderWindow, ANameTypedWithoutItsExtensionAsksAboutTheFileWritten)
{
    ASSERT_NO_FATAL_FAILURE(ReadyMovie());
    SWindowHand h = Hand();
    // Settings are saved once there is something to render.
    h.ChooseOutput((home.Out() / "first.mov").string(), "Save Rendered Output (Movie)");
    ASSERT_TRUE(h.Enabled(kSaveButton));
    struct SCase
    {
        const char* pszWhat;
        const char* pszExtension;
        PaneIDT nButton;
    };
    const SCase CASES[] = {
        {"settings, Save", ".ps3", kSaveButton},
        {"movie output, Output", ".mov", kOutputButton},
    };
    // A text the renderer would not write, long enough that a file replaced or cut short is
    // noticed.
    std::string users;
    for (int i = 0; i < 100; ++i)
        users += "the user's other file, line " + std::to_string(i) + "\n";
    // Numbers the folders case1 to case4, so that no pass finds files of another.
    int n = 0;
    for (const SCase& c : CASES)
        for (const bool replace : {false, true})
        {
            SCOPED_TRACE(std::string(c.pszWhat) + (replace ? ", Yes" : ", No"));
            const fs::path into = home.Out() / ("case" + std::to_string(++n));
            fs::create_directories(into);
            const std::string other = std::string("other") + c.pszExtension;
            {
                std::ofstream(into / other, std::ios::binary) << users;
            }
            // The bytes a save of the settings writes, saved elsewhere first.
            const fs::path ref = home.Out() / "ref.ps3";
            // Saved anew in each pass, because the settings file has the output path in it and a
            // pass may have changed the output. The later comparison then holds for the state at
            // this moment.
            UModalScript::PushFile(ref.string());
            h.Click(kSaveButton);
            const std::string saved = ReadFile(ref);
            // An empty reference would mean that the save failed, and the comparison below would
            // be worth nothing.
            ASSERT_FALSE(saved.empty());
            const std::string output = settings.m_strOutputPath;

            // Types the name without its extension and answers the question about the existing
            // file with Yes or No.
            SSaveAsAnswers answers((into / "other").string(), replace);
            std::vector<std::string> unexpected;
            {
                // Turns the scripted answers off for this block, so the real dialogs open with
                // their own questions. The answerer below deals with them as they appear.
                StNoModalScript real;
                const CModalAnswerer answerer([&](QWidget* w) {
                    if (answers.Answer(*w))
                        return;
                    // The movie's codec window that a first movie output brings: OK.
                    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
                        if (b->isVisible() && b->text() == "OK")
                        {
                            // Clicked from the event loop, after this callback has returned. The
                            // QPointer turns null if the button is destroyed before then, and the
                            // click is left out.
                            QTimer::singleShot(0, [ok = QPointer<QAbstractButton>(b)] {
                                if (ok != nullptr)
                                    QTest::mouseClick(ok, Qt::LeftButton);
                            });
                            return;
                        }
                    // A window nobody expected is noted and closed with Escape, so the test fails
                    // with its title instead of hanging on it.
                    unexpected.push_back(w->windowTitle().toStdString());
                    PostKeyClick(w, Qt::Key_Escape);
                });
                h.Click(c.nButton);
                EXPECT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 30000))
                    << "a window stayed open";
            }
            // The call to front() is harmless on an empty list, as gtest evaluates the text after
            // << only when the check fails.
            EXPECT_TRUE(unexpected.empty()) << "unexpected window: " << unexpected.front();
            answers.ExpectAskedAbout(into / "other", other);
            const bool settingsFile = c.nButton == kSaveButton;
            // Of the four passes only settings with Yes changes the file. A movie output with Yes
            // keeps the old bytes too, because choosing an output writes nothing before the
            // render.
            EXPECT_EQ(ReadFile(into / other), replace && settingsFile ? saved : users);
            if (!replace)
            {
                // No leads back to the file dialog, so it is seen twice: once for the name and
                // once after the question, where it is closed.
                EXPECT_EQ(answers.nFileDialogs, 2) << "the dialog did not come back after No";
                EXPECT_EQ(settings.m_strOutputPath, output);
            }
            else if (!settingsFile)
            {
                // The path that is kept, and the one shown, has the extension that was not typed.
                EXPECT_EQ(settings.m_strOutputPath, (into / other).string());
                EXPECT_EQ(h.Text(kOutputText), (into / other).string());
            }
        }
}

// Cancel answered Yes part way through a movie render over an earlier movie: the frames drawn so
// far do not take its place. The earlier movie keeps its bytes and nothing else is left beside it.
TEST_F(RenderWindow, CancelDuringAMovieReRenderKeepsTheEarlierMovie)
{
    ASSERT_NO_FATAL_FAILURE(ReadyMovie());
    SWindowHand h = Hand();
    const fs::path movie = home.Out() / "take.mov";
    std::string earlier;
    for (int i = 0; i < 200; ++i)
        earlier += "the whole take of yesterday, part " + std::to_string(i) + "\n";
    // Plain text is enough for the earlier movie: it only has to be recognised afterwards, byte
    // for byte.
    std::ofstream(movie, std::ios::binary) << earlier;
    h.ChooseOutput(movie.string(), "Save Rendered Output (Movie)");
    h.Type(kFirstField, "1");
    h.Type(kLastField, "30");
    // The button reads Cancel during the render, and the question it brings is answered Yes at
    // frame 3 of 30, when part of the new movie has been drawn.
    window->SetFrameWatcher([&](int nDone, int) {
        if (nDone == 3)
        {
            UModalScript::PushResult(kDialogOK);
            h.Click(kRenderButton);
        }
    });
    h.Click(kRenderButton);
    EXPECT_EQ(window->QuitStatus(), 1);
    EXPECT_EQ(ReadFile(movie), earlier);
    // The folder is listed in full, so a partly written movie left under another name would also
    // fail the test.
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(home.Out()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"take.mov"});
}

// An image sequence chosen with Output... where the folder holds frames of the range and files of
// names that look alike (shot.png, and shot0001.png beside shot.v2's frames): the file dialog asks
// nothing; one question names the first frame the render writes that exists, and the others. No
// keeps the output as it was, Yes takes the new one, and the render then writes exactly the frames
// the question was about.
TEST_F(RenderWindow, AnImageSequenceAsksAboutItsNumberedFiles)
{
    SWindowHand h = Hand();
    h.ChooseProject(DemoProject());
    ASSERT_TRUE(settings.m_bProjectLoaded);
    h.C(kTypePopup)->SetValue(5);
    h.Type(kFirstField, "1");
    h.Type(kLastField, "3");
    // The typed name, the files already there, the question expected, and the frames a render of 1
    // to 3 writes.
    struct SCase
    {
        const char* pszTyped;
        std::vector<std::string> arrExisting;
        std::string strQuestion;
        std::vector<std::string> arrWritten;
    };
    // In the first case frames 1 and 3 exist, so the question names the first and counts 1 other;
    // shot.png has no number and is not counted. In the second, ".v2" belongs to the name and is
    // no extension, so the frames are shot.v20001.png and so on, and shot0001.png is left out of
    // the count.
    const SCase CASES[] = {
        {"shot",
         {"shot.png", "shot0001.png", "shot0003.png"},
         "shot0001.png and 1 other frame of this range already exist. Replace them?",
         {"shot0001.png", "shot0002.png", "shot0003.png"}},
        {"shot.v2",
         {"shot0001.png", "shot.v20001.png", "shot.v20003.png"},
         "shot.v20001.png and 1 other frame of this range already exist. Replace them?",
         {"shot.v20001.png", "shot.v20002.png", "shot.v20003.png"}},
    };
    for (const SCase& c : CASES)
        for (const bool replace : {false, true})
        {
            SCOPED_TRACE(std::string(c.pszTyped) + (replace ? ", Yes" : ", No"));
            const fs::path into = home.Out() / (std::string(c.pszTyped) + (replace ? " yes" : " no"));
            fs::create_directories(into);
            for (const std::string& name : c.arrExisting)
                std::ofstream(into / name) << "the user's file";
            const std::string output = settings.m_strOutputPath;
            SSaveAsAnswers answers((into / c.pszTyped).string(), replace);
            std::vector<std::string> questions, unexpected;
            {
                StNoModalScript real;
                const CModalAnswerer answerer([&](QWidget* w) {
                    if (answers.Answer(*w))
                        return;
                    // The question is one of the program's own boxes and is known by its "mesg"
                    // pane. For another kind of window box or text is null, and it ends up among
                    // the unexpected ones.
                    auto* box = dynamic_cast<LDialogBox*>(LPane::FromWidget(w));
                    LPane* text = box != nullptr ? box->FindPaneByID(LvFourCC("mesg")) : nullptr;
                    if (text != nullptr)
                    {
                        questions.push_back(text->GetDescriptor());
                        SaveShot(w,
                                 ("lvrender-sequence-question-" + std::string(c.pszTyped) + ".png").c_str());
                        // The question is answered from the keyboard: Return says Yes, Escape says
                        // No.
                        PostKeyClick(w, replace ? Qt::Key_Return : Qt::Key_Escape);
                        return;
                    }
                    unexpected.push_back(w->windowTitle().toStdString());
                    PostKeyClick(w, Qt::Key_Escape);
                });
                h.Click(kOutputButton);
                EXPECT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 30000))
                    << "a window stayed open";
            }
            EXPECT_TRUE(unexpected.empty()) << "unexpected window: " << unexpected.front();
            // The file dialog knows the typed name but not the numbered ones, so a question from
            // it would be about the wrong file.
            EXPECT_TRUE(answers.arrQuestions.empty())
                << "the file dialog asked: " << answers.arrQuestions.front();
            ASSERT_EQ(questions.size(), 1u);
            EXPECT_EQ(questions[0], c.strQuestion);
            EXPECT_EQ(settings.m_strOutputPath,
                      replace ? (into / (std::string(c.pszTyped) + ".png")).string() : output);
            // Even after Yes the files are untouched at this point; the answer allows a later
            // render to replace them.
            for (const std::string& name : c.arrExisting)
                EXPECT_EQ(ReadFile(into / name), "the user's file") << name;
        }

    // The window renders once: the last output taken, the folder then holds exactly the user's
    // files and the frames asked about, those replaced.
    const SCase& last = CASES[std::size(CASES) - 1];
    const fs::path into = home.Out() / (std::string(last.pszTyped) + " yes");
    h.Click(kRenderButton);
    // The files that were there and the frames written, each name once. For "shot.v2" that is
    // three and three with two in common, so four files.
    std::vector<std::string> expected = last.arrExisting;
    expected.insert(expected.end(), last.arrWritten.begin(), last.arrWritten.end());
    // Sorted before unique, which drops a repeated name only where it stands next to its twin.
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(LvFolderEntries(into.string()), expected);
    for (const std::string& name : expected)
    {
        // A frame that was written must have lost the user's text, and a file that was not must
        // still have it; shot0001.png is the one that has to survive here.
        const bool written =
            std::find(last.arrWritten.begin(), last.arrWritten.end(), name) != last.arrWritten.end();
        EXPECT_EQ(ReadFile(into / name) == "the user's file", !written) << name;
    }
}

// An image sequence whose first numbered name is the user's link to a file in another folder:
// the question names the file at the link's end, as that is the file the render replaces. After
// Yes the render writes that file through the link, which stays a link.
TEST_F(RenderWindow, AnImageSequenceAsksAboutTheFileAtTheEndOfALink)
{
    SWindowHand h = Hand();
    h.ChooseProject(DemoProject());
    ASSERT_TRUE(settings.m_bProjectLoaded);
    h.C(kTypePopup)->SetValue(5);
    h.Type(kFirstField, "1");
    h.Type(kLastField, "2");
    const fs::path into = home.Out() / "linked";
    // Outside the output folder, so writing through the link can be told from writing a new file
    // beside the stills.
    const fs::path end = home.Out() / "elsewhere" / "real.png";
    fs::create_directories(into);
    fs::create_directories(end.parent_path());
    std::ofstream(end) << "the user's file";
    // The second frame is an ordinary file, which makes the "1 other frame" of the question.
    std::ofstream(into / "shot0002.png") << "the user's file";
    fs::create_symlink(end, into / "shot0001.png");
    // Just the Yes answer is played here; the test before this one covers No.
    SSaveAsAnswers answers((into / "shot").string(), true);
    std::vector<std::string> questions, unexpected;
    {
        StNoModalScript real;
        const CModalAnswerer answerer([&](QWidget* w) {
            if (answers.Answer(*w))
                return;
            // Tells the program's own question from the file dialog in the same way as in the test
            // before.
            auto* box = dynamic_cast<LDialogBox*>(LPane::FromWidget(w));
            LPane* text = box != nullptr ? box->FindPaneByID(LvFourCC("mesg")) : nullptr;
            if (text != nullptr)
            {
                questions.push_back(text->GetDescriptor());
                SaveShot(w, "lvrender-sequence-question-about-a-link.png");
                PostKeyClick(w, Qt::Key_Return);
                return;
            }
            unexpected.push_back(w->windowTitle().toStdString());
            PostKeyClick(w, Qt::Key_Escape);
        });
        h.Click(kOutputButton);
        EXPECT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 30000))
            << "a window stayed open";
    }
    EXPECT_TRUE(unexpected.empty()) << "unexpected window: " << unexpected.front();
    EXPECT_EQ(questions, std::vector<std::string>{"shot0001.png (a link to " + end.string() +
                                                  ") and 1 other frame of this range already exist. "
                                                  "Replace them?"});
    // An ASSERT, because the render below is pointless if the output was not taken.
    ASSERT_EQ(settings.m_strOutputPath, (into / "shot.png").string());

    h.Click(kRenderButton);
    // With an error code the calls do not throw: a link that has gone gives false and an empty
    // path, and the checks report it.
    std::error_code ec;
    EXPECT_TRUE(fs::is_symlink(into / "shot0001.png", ec)) << "the link was replaced";
    // The link must also lead where it did before, so it was not made anew with another target.
    EXPECT_EQ(fs::read_symlink(into / "shot0001.png", ec), end);
    // The new frame has to be in the other folder, at the end of the link, as the question said.
    EXPECT_NE(ReadFile(end), "the user's file") << "the file at the link's end was not written";
    EXPECT_NE(ReadFile(into / "shot0002.png"), "the user's file");
}
