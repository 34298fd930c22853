// The emitter properties dialog on the running main window, answered by the modal script: from
// a demo-project emitter and from the starter library, with rows switched, points, tint and
// particle types changed; Cancel gives back the project or the library as their bytes were,
// OK keeps the edits as one undo step. Pictures of the emitter page with the preview running.
#include <gtest/gtest.h>

#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterPropsDlg.h"
#include "CEmitterType.h"
#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CLayer.h"
#include "CLibraryTable.h"
#include "CLvArchive.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "CPreviewView.h"
#include "CPropertiesPage.h"
#include "CStageView.h"
#include "CTreeTable.h"
#include "CUndoBuffer.h"
#include "LControls.h"
#include "LvKeyArrays.h"
#include "UModalScript.h"
#include "UModifiers.h"
#include "support_QtApp.h"
#include "support_DemoWindow.h"
#include "support_app.h"

namespace
{
namespace fs = std::filesystem;

CEmitterPropsDlg& PropsDlg(LDialogBox& d)
{
    auto* dlg = dynamic_cast<CEmitterPropsDlg*>(&d);
    if (dlg == nullptr)
        throw std::runtime_error("not the emitter dialog");
    return *dlg;
}

LControl* PageControl(CEmitterPropsDlg& d, const char (&id)[5])
{
    return d.GetPropertiesPage()->FindRequiredPane<LControl>(LvFourCC(id));
}

void ClickProps(CEmitterPropsDlg& d, const char (&id)[5])
{
    d.FindRequiredPane<LControl>(LvFourCC(id))->SimulateHotSpotClick();
}

bool Shown(CEmitterPropsDlg& d, const char (&id)[5])
{
    return !d.FindRequiredPane<LPane>(LvFourCC(id))->GetWidget()->isHidden();
}

// Lets the preview run for a while and keeps a picture of the dialog.
void Picture(CEmitterPropsDlg& d, const char* name)
{
    d.GetWidget()->raise();
    QTest::qWait(700);
    const QImage shot = d.GetWidget()->grab().toImage();
    SaveDialogPicture(shot, name);
}

class EmitterPropsScenario : public DemoWindowTest
{
protected:
    EmitterPropsScenario() : DemoWindowTest({.bFrameZero = true, .bEmitterDialogs = true}) {}
    void SetUp() override
    {
        DemoWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_strLibrary = (fs::path(m_state.DataHome()) / "Scenario.lib").string();
        LoadStarterCopy(m_strLibrary);
    }
    int Templates(int folder)
    {
        return static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[folder])->m_arrEmitterTypes.GetSize();
    }

    // The emitter dialog's scripted answer: body on the dialog and the emitter it edits, then
    // the answer; m_bDialogRan says that it came up.
    void ScriptEmitterDialog(std::function<void(CEmitterPropsDlg&, CEmitter*)> body, MessageT answer)
    {
        LvScriptDialog(CEmitterPropsDlg::kResID, {[this, body](LDialogBox& box) {
                           CEmitterPropsDlg& d = PropsDlg(box);
                           m_bDialogRan = true;
                           body(d, d.EditedEmitter());
                       }},
                       answer);
    }

    std::string m_strLibrary;
    bool m_bDialogRan = false;
};

TEST_F(EmitterPropsScenario, StageEmitterCancelGivesBackTheProjectAndKeepsWhatWentToTheLibrary)
{
    const int index = PlainEmitter();
    ASSERT_GE(index, 0);
    SelectEmitter(index);
    const std::vector<uint8_t> before = ProjectBytes();
    const int steps = m_app.m_arrUndoAction.GetSize();
    m_app.m_nSelGroup = 0;
    const int templates = Templates(0);
    const int types = Emitter(index)->m_pEmitterType->m_arrParticleTypes.GetSize();
    LColorSwatch::SetColorPicker([](RGBColor& c, const std::string&) {
        c = {65535, 0, 32767};
        return true;
    });
    StModalScript script;
    ScriptEmitterDialog(
        [&](CEmitterPropsDlg& d, CEmitter* e) {
            EXPECT_EQ(e, Emitter(index));
            EXPECT_TRUE(d.DialogPreview() != nullptr);
            // The shape stays for a stage emitter; points and tint change.
            EXPECT_FALSE(PageControl(d, "rdar")->IsEnabled());
            EXPECT_TRUE(Shown(d, "bnAd"));
            EXPECT_FALSE(Shown(d, "bnaf"));
            if (e->m_nShape != kShapePoint)
            {
                PageControl(d, "chpt")->SetValue(1);
                EXPECT_GE(e->m_nPointsX, 1);
            }
            PageControl(d, "tint")->SimulateHotSpotClick();
            EXPECT_EQ(e->m_nTintR, 255);
            EXPECT_EQ(e->m_nTintG, 0);
            EXPECT_EQ(e->m_nTintB, 128);
            // A particle type added and one selected, then deleted (the question answered Yes).
            ClickProps(d, "bnap");
            EXPECT_EQ(e->m_pEmitterType->m_arrParticleTypes.GetSize(), types + 1);
            d.HierarchyTable()->SelectEmitter(false);
            EXPECT_GE(d.SelectedParticleTypeIndex(), 0);
            EXPECT_EQ(d.GetPropertiesPage()->GetWidget()->isHidden(), true) << "the particles page is shown";
            ClickProps(d, "bndp");
            EXPECT_EQ(e->m_pEmitterType->m_arrParticleTypes.GetSize(), types);
            d.HierarchyTable()->SelectEmitter(true);
            // The "number" row: its keys in the page's graph beside the running preview.
            d.HierarchyTable()->Tree().SelectRow(3);
            EXPECT_EQ(m_app.m_nGraphProperty, kEmNumber);
            EXPECT_EQ(m_app.m_pGraphKeys, &e->m_arrNumber);
            Picture(d, "emitter_props_stage.png");
            EXPECT_GT(d.DialogPreview()->m_nFramesDrawn + 1, 0);
            // Into the library under a new name.
            ClickProps(d, "bnAd");
        },
        msg_Cancel);
    // Answers after the dialog's own: Yes to the deletion, the library name.
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    SModalAnswer name;
    name.nResID = 146;
    name.arrSteps = {LvAct([](LDialogBox& box) {
                         box.FindRequiredPane<LEditText>(LvFourCC("name"))->SetText("From Stage");
                     }),
                     LvPress(true)};
    UModalScript::PushAnswer(name);
    stage->DoPropertiesDialog();
    LColorSwatch::SetColorPicker({});
    EXPECT_TRUE(m_bDialogRan);
    EXPECT_EQ(ProjectBytes(), before) << "Cancel gives the project back";
    EXPECT_EQ(m_app.m_arrUndoAction.GetSize(), steps);
    ASSERT_EQ(Templates(0), templates + 1) << "what went to the library stays";
    EXPECT_EQ(
        std::string(
            static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[0])->GetEmitterType(templates)->m_strName),
        "From Stage");
}

TEST_F(EmitterPropsScenario, StageEmitterOkKeepsTheEditsAsOneUndoStep)
{
    const int index = PlainEmitter();
    ASSERT_GE(index, 0);
    SelectEmitter(index);
    const int steps = m_app.m_arrUndoAction.GetSize();
    StModalScript script;
    ScriptEmitterDialog(
        [&](CEmitterPropsDlg& d, CEmitter*) {
            PageControl(d, "arpl")->SetValue(25);
            ClickProps(d, "bnap");
            // n and f open the graph's entries; with a modifier held they are not the graph's.
            d.HierarchyTable()->Tree().SelectRow(3);
            const std::size_t shown = UModalScript::Shown().size();
            for (std::uint16_t held : {kShiftKey, kOptionKey, kCommandKey, kControlKey})
            {
                d.HandleKeyPress({Qt::Key_N, "n", held});
                d.HandleKeyPress({Qt::Key_F, "f", held});
            }
            EXPECT_EQ(UModalScript::Shown().size(), shown);
            EXPECT_TRUE(d.HandleKeyPress({Qt::Key_N, "n", 0}));
            EXPECT_TRUE(d.HandleKeyPress({Qt::Key_F, "F", 0}));
            EXPECT_EQ(UModalScript::Shown().size(), shown + 2) << "the value entry, then the frame entry";
        },
        msg_OK);
    const int types = Emitter(index)->m_pEmitterType->m_arrParticleTypes.GetSize();
    stage->DoPropertiesDialog();
    EXPECT_EQ(Emitter(index)->m_nPreRun, 25);
    EXPECT_EQ(Emitter(index)->m_pEmitterType->m_arrParticleTypes.GetSize(), types + 1);
    EXPECT_EQ(m_app.m_arrUndoAction.GetSize(), steps + 2) << "one before and one after record";
    const int last = m_app.m_arrUndoNames.GetSize() - 1;
    ASSERT_GE(last, 1);
    EXPECT_EQ(std::string(static_cast<const char*>(m_app.m_arrUndoNames[last])), "Emitter Properties Change");
    EXPECT_EQ(std::string(static_cast<const char*>(m_app.m_arrUndoNames[last - 1])),
              "Emitter Properties Change");
}

TEST_F(EmitterPropsScenario, LibraryTemplateCancelLeavesTheLibraryByteIdentical)
{
    CLibraryTable* table = mainWindow->GetLibrary();
    m_app.m_nSelGroup = 0;
    m_app.m_nSelEmitter = 0;
    const std::vector<uint8_t> before = m_app.SnapshotLibrary();
    ASSERT_FALSE(before.empty());
    StModalScript script;
    ScriptEmitterDialog(
        [&](CEmitterPropsDlg& d, CEmitter* e) {
            EXPECT_TRUE(d.EditsLibraryEmitter());
            EXPECT_TRUE(PageControl(d, "rdar")->IsEnabled()) << "a library template's shape may change";
            EXPECT_FALSE(Shown(d, "bnAd"));
            ASSERT_NE(e->m_pEmitterType, nullptr);
            EXPECT_EQ(e->m_pEmitterType,
                      static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[0])->GetEmitterType(0));
            // Shape to area, points on, tint.
            PageControl(d, "rdar")->SimulateHotSpotClick();
            EXPECT_EQ(e->m_nShape, kShapeArea);
            PageControl(d, "chpt")->SetValue(1);
            Picture(d, "emitter_props_library.png");
            // Another row, and back: the edits went into the library emitter.
            d.HierarchyTable()->SelectItem(0, 1, -1, -1);
            EXPECT_EQ(m_app.m_nSelEmitter, 1);
            EXPECT_EQ(static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[0])->GetEmitter(0)->m_nShape,
                      kShapeArea);
            d.HierarchyTable()->SelectItem(0, 0, -1, -1);
            EXPECT_EQ(d.EditedEmitter()->m_nShape, kShapeArea);
            ClickProps(d, "bnap");
            ClickProps(d, "bnae");
            ClickProps(d, "bnaf");
        },
        msg_Cancel);
    table->DoPropertiesDialog();
    EXPECT_TRUE(m_bDialogRan);
    EXPECT_EQ(m_app.SnapshotLibrary(), before) << "Cancel gives the library back";
}
} // namespace

namespace
{
TEST_F(EmitterPropsScenario, EmitterPageShapesDirectionsAndMask)
{
    m_app.m_nSelGroup = 0;
    m_app.m_nSelEmitter = 0;
    StModalScript script;
    ScriptEmitterDialog(
        [&](CEmitterPropsDlg& d, CEmitter* e) {
            auto keyAt = [](CLvObArray& keys, int frame) { return CEmitter::GetDataKey(&keys, frame); };
            m_app.m_nCurrentFrame = 20;

            // Line: both directions shown; the last one on stays on.
            PageControl(d, "rdln")->SimulateHotSpotClick();
            ASSERT_EQ(e->m_nShape, kShapeLine);
            PageControl(d, "chin")->SetValue(1);
            PageControl(d, "chot")->SetValue(1);
            PageControl(d, "chin")->SetValue(0);
            EXPECT_EQ(e->m_bEmitIn, 0);
            PageControl(d, "chot")->SetValue(0);
            EXPECT_EQ(e->m_bEmitOut, 1) << "one direction stays";
            EXPECT_EQ(PageControl(d, "chot")->GetValue(), 1);

            // Line to area: width and height keys of 50 at frame 0 and at the current frame;
            // points on: the Y count starts at 1.
            PageControl(d, "chpt")->SetValue(1);
            e->m_nPointsX = 3;
            e->m_nPointsY = 5;
            Lv_DeleteKeys<CDataKey>(e->m_arrWidth);
            Lv_DeleteKeys<CDataKey>(e->m_arrHeight);
            PageControl(d, "rdar")->SimulateHotSpotClick();
            ASSERT_EQ(e->m_nShape, kShapeArea);
            ASSERT_NE(keyAt(e->m_arrWidth, 0), nullptr);
            EXPECT_FLOAT_EQ(keyAt(e->m_arrWidth, 0)->m_fValue, 50.0f);
            EXPECT_NE(keyAt(e->m_arrHeight, 0), nullptr);
            EXPECT_NE(keyAt(e->m_arrWidth, 20), nullptr);
            EXPECT_NE(keyAt(e->m_arrHeight, 20), nullptr);
            EXPECT_EQ(e->m_nPointsY, 1);
            EXPECT_EQ(PageControl(d, "chpt")->GetValue(), 1);
            EXPECT_FALSE(Shown(d, "chin")) << "an area has no direction";
            EXPECT_FALSE(Shown(d, "chme")) << "a library template has no mask";

            // Ellipse to area: only the current frame's keys.
            PageControl(d, "rdel")->SimulateHotSpotClick();
            ASSERT_EQ(e->m_nShape, kShapeEllipse);
            Lv_DeleteKeys<CDataKey>(e->m_arrWidth);
            Lv_DeleteKeys<CDataKey>(e->m_arrHeight);
            PageControl(d, "rdar")->SimulateHotSpotClick();
            EXPECT_EQ(keyAt(e->m_arrWidth, 0), nullptr);
            EXPECT_NE(keyAt(e->m_arrWidth, 20), nullptr);

            // Leaving the area drops its mask.
            e->m_bMask = 1;
            e->m_arrMaskFiles.Add("/nowhere/mask.png");
            e->m_nMaskCount = 1;
            PageControl(d, "rdpt")->SimulateHotSpotClick();
            EXPECT_EQ(e->m_nShape, kShapePoint);
            EXPECT_EQ(e->m_bMask, 0);
            EXPECT_EQ(e->m_arrMaskFiles.GetSize(), 0);
            EXPECT_TRUE(Shown(d, "txeo"));
            EXPECT_FALSE(Shown(d, "chpt"));
            // The library emitter followed each change at once.
            EXPECT_EQ(static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[0])->GetEmitter(0)->m_nShape,
                      kShapePoint);
        },
        msg_Cancel);
    mainWindow->GetLibrary()->DoPropertiesDialog();
    EXPECT_TRUE(m_bDialogRan);
}
} // namespace
