// The project settings dialog on the demo project, on a real display: blur switched on and
// the listed size "1280 x 720" chosen, saved as a settings file, cancelled; then opened again,
// the file loaded and OK pressed. The first run's window is kept as a picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include <QListWidget>
#include <QTest>

#include "CGlowmoteDoc.h"
#include "CLvGlobal.h"
#include "CMessageDlg.h"
#include "CProjectSettingsDlg.h"
#include "LControls.h"
#include "LFileDialogs.h"
#include "LvPreferencesFile.h"
#include "LvRegisterCoreClasses.h"
#include "LvTestFolders.h"
#include "support_FakeStage.h"

namespace fs = std::filesystem;

#ifdef LV_STARTER_DEMO
namespace
{
// The message boxes the actions bring up take their answers after the dialog's own.
int RunDialog(FakeSettingsStage& stage, LCommander& app, SModalStep action, MessageT end,
              int nMessageAnswers = 0)
{
    // The action runs while the dialog is up, and this second step then carries the message that
    // ends it. The answers are queued before DoModal, which returns only once the dialog has
    // closed.
    SModalStep last;
    last.nMessage = end;
    UModalScript::PushAnswer({kProjectSettingsDialogID, {std::move(action), last}});
    for (int i = 0; i < nMessageAnswers; ++i)
        UModalScript::PushResult(kDialogOK, kMessageDialogID);
    CProjectSettingsDlg dlg;
    dlg.m_pStage = &stage;
    return dlg.DoModal(&app, kProjectSettingsDialogID);
}
} // namespace

TEST(ProjectSettingsScenario, SavedSettingsLoadIntoTheDemoProject)
{
    Lv_RegisterCoreClasses();
    CLvGlobal::Create();
    CProjectSettingsDlg::RegisterLayout();
    // The size list is shared by the whole program, so it is refilled to be sure that it offers
    // "1280 x 720".
    m_app.m_arrStageSizes.RemoveAll();
    for (const char* size : LV_DEFAULT_STAGE_SIZES)
        m_app.m_arrStageSizes.Add(CLvString(size));
    FakeSettingsStage stage;
    CGlowmoteDoc doc;
    doc.SetModel(&stage.m_model);
    ASSERT_TRUE(doc.Load(std::string(LV_STARTER_DEMO))) << LV_STARTER_DEMO;
    // These values differ from the ones the dialog will choose, so the later checks can tell an
    // untouched model from a changed one.
    stage.m_model.m_bBlur = 0;
    stage.m_model.m_nStageWidth = 640;
    stage.m_model.m_nStageHeight = 480;
    const int fps = m_app.m_nFps;

    StTempXdgHome folder("LV_SCENARIO_FOLDER", "lvscenario");
    const std::string chosen = folder.Path() + "/demo settings";
    StModalScript script;
    LCommander app;

    // First run: blur on, 1280 x 720, a frame rate of 25, saved; then Cancel.
    SModalStep edit;
    // The picture has to be taken inside the action, because the dialog no longer exists once
    // RunDialog returns.
    QImage shot;
    edit.action = [&](LDialogBox& d) {
        d.FindRequiredPane<LControl>(LvFourCC("mben"))->SimulateHotSpotClick();
        auto* sizes = d.FindRequiredPane<LListBox>(LvFourCC("lbsz"));
        // The list counts rows from 1 and the Qt widget from 0, so a match in row 3 selects Qt row
        // 2.
        for (int row = 2; row <= sizes->GetRowCount(); ++row)
            if (sizes->GetRowText(row) == "1280 x 720")
                static_cast<QListWidget*>(sizes->GetWidget())->setCurrentRow(row - 1);
        d.FindRequiredPane<LEditText>(LvFourCC("frtx"))->SetText("25.00");
        // A failure here leaves only the lambda: the save click is skipped and the test goes on
        // with a null picture.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d.GetWidget()));
        QTest::qWait(200);
        shot = d.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        d.FindRequiredPane<LControl>(LvFourCC("bsav"))->SimulateHotSpotClick();
    };
    // The name is given without its extension; the save adds ".lps", and the second run has to
    // name the file in full.
    UModalScript::PushFile(chosen);
    EXPECT_EQ(RunDialog(stage, app, edit, msg_Cancel, 1), kDialogCancel); // OK to "Project Settings Saved."
    EXPECT_TRUE(fs::exists(chosen + ".lps"));
    // Cancel leaves the model at blur 0 and width 640, so the edits have reached the file alone.
    EXPECT_EQ(stage.m_model.m_bBlur, 0);
    EXPECT_EQ(stage.m_model.m_nStageWidth, 640);

    const char* dir = std::getenv("LV_UI_SCREENSHOT_DIR");
    const QString path = QString::fromUtf8(dir != nullptr ? dir : ".") + "/project_settings.png";
    ASSERT_TRUE(shot.save(path)) << path.toStdString();
    // Every second pixel in both directions is sampled with its alpha masked off. More than 20
    // distinct colours show that the dialog was really painted and is not a blank window.
    std::set<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            colours.insert(shot.pixel(x, y) & 0xFFFFFF);
    EXPECT_GT(colours.size(), 20u) << "see " << path.toStdString();

    // Second run: the file loaded, OK.
    SModalStep load;
    bool blurShown = false;
    load.action = [&](LDialogBox& d) {
        d.FindRequiredPane<LControl>(LvFourCC("bloa"))->SimulateHotSpotClick();
        blurShown = !d.FindRequiredPane(LvFourCC("slba"))->GetWidget()->isHidden();
    };
    UModalScript::PushFile(chosen + ".lps");
    EXPECT_EQ(RunDialog(stage, app, load, msg_OK), kDialogOK);
    EXPECT_TRUE(blurShown);
    EXPECT_EQ(stage.m_model.m_bBlur, 1);
    EXPECT_EQ(stage.m_model.m_nStageWidth, 1280);
    EXPECT_EQ(stage.m_model.m_nStageHeight, 720);
    EXPECT_EQ(m_app.m_nFps, 25);
    // If the demo already ran at 25, the check above would pass without the file being loaded.
    EXPECT_NE(fps, 25) << "the demo runs at another rate";

    std::vector<std::string> messages;
    for (const SShownDialog& shown : UModalScript::Shown())
        if (shown.nResID == kMessageDialogID)
            messages.push_back(shown.mapTexts.at(LvFourCC("mesg")));
    // The list covers both runs, so loading the file must not bring up a message of its own.
    EXPECT_EQ(messages, std::vector<std::string>{"Project Settings Saved."});
    // The document and stage outlive this call to Destroy, so the contents are deleted first,
    // while the globals still exist.
    doc.DeleteContents();
    CLvGlobal::Destroy();
}
#endif
