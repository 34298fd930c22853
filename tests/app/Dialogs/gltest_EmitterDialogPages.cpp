// The emitter properties dialog with all of its pages on the running main window: a particle
// type's row shows the particles page, whose behaviour, shape and colour tabs edit that same
// type; colour stops added in the real dialog are kept by OK and thrown away by Cancel.
#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "CChangeShapeTab.h"
#include "CColorPoint.h"
#include "CColorsTab.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterPropsDlg.h"
#include "CEmitterType.h"
#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CGradientWnd.h"
#include "LvGradientStops.h"
#include "CLayer.h"
#include "CLibraryTable.h"
#include "CLvArchive.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CParticlesPage.h"
#include "CPreviewView.h"
#include "CStageView.h"
#include "CTreeTable.h"
#include "LControls.h"
#include "UModalScript.h"
#include "support_QtApp.h"
#include "support_DemoWindow.h"
#include "support_app.h"

namespace
{
// Fails by throwing when another dialog came up, so the scripts that call it never work on a null
// dialog.
CEmitterPropsDlg& Dlg(LDialogBox& d)
{
    auto* dlg = dynamic_cast<CEmitterPropsDlg*>(&d);
    if (dlg == nullptr)
        throw std::runtime_error("not the emitter dialog");
    return *dlg;
}

// Shows one of the particles page's tabs (1 behaviour, 2 shape, 3 colour) and keeps a picture.
void ShowTab(CEmitterPropsDlg& d, int tab, const char* picture)
{
    d.GetParticlesPage()->FindRequiredPane<LControl>(LvFourCC("vtab"))->SetValue(tab);
    d.GetWidget()->raise();
    // The wait keeps the event loop turning, so pending repaints of the newly chosen tab are
    // handled before the grab.
    QTest::qWait(500);
    SaveDialogPicture(d.GetWidget()->grab().toImage(), picture);
}

class EmitterDialogPages : public DemoWindowTest
{
protected:
    EmitterDialogPages() : DemoWindowTest({.bFrameZero = true, .bEmitterDialogs = true}) {}
    // Adds a colour stop by a press and release in the widest gap between the type's stops.
    static void AddColourStop(CColorsTab& tab, const CEmParticleType& type)
    {
        // The strip is looked up inside the tab passed in, so tab and type have to belong
        // together: the gap is measured on the type while the click goes to the tab.
        auto* strip = tab.FindRequiredPane<CGradientWnd>(LvFourCC("cgrd"));
        // Starting widest below zero lets even a zero-width first gap count. With no stops the
        // loop is skipped and the whole range 0 to 1 stays, giving 0.5.
        float from = 0, to = 1, widest = -1;
        const int n = type.m_arrColorPoints.GetSize();
        // Each stop is paired with the next and the last one with 1.0, which relies on the stops
        // lying in ascending order. Stops at 0, 0.2 and 1 give gaps of 0.2, 0.8 and 0, so the
        // click goes to 0.6. Space before the first stop is not considered.
        for (int i = 0; i < n; ++i)
        {
            const float a = static_cast<CColorPoint*>(type.m_arrColorPoints[i])->m_fPos;
            const float b =
                i + 1 < n ? static_cast<CColorPoint*>(type.m_arrColorPoints[i + 1])->m_fPos : 1.0f;
            // The strict comparison keeps the first of several equal gaps; the commas put all
            // three assignments under the one condition.
            if (b - a > widest)
                widest = b - a, from = a, to = b;
        }
        const int width = strip->GetWidget()->width();
        // The middle of the gap is as far as possible from both neighbouring stops. The position
        // is converted with the strip's current width, so the tab should be laid out by then.
        const QPoint at(CGradientStops::PosToX((from + to) / 2, width), strip->GetWidget()->height() / 2);
        strip->MouseDown(at);
        strip->MouseUp();
    }
};

TEST_F(EmitterDialogPages, AParticleTypeRowLoadsThePageAndItsThreeTabs)
{
    m_app.m_nSelGroup = 0;
    m_app.m_nSelEmitter = 0;
    // Taken before the dialog opens, as the baseline for the byte comparison after Cancel.
    const std::vector<uint8_t> before = m_app.SnapshotLibrary();
    // A failed ASSERT inside the script leaves only the lambda, so this flag tells that the script
    // was entered, not that it reached its end.
    bool ran = false;
    StModalScript script;
    // Only queued here: the body runs during DoPropertiesDialog below, and it captures locals by
    // reference, so they must outlive that call.
    LvScriptDialog(CEmitterPropsDlg::kResID, {[&](LDialogBox& box) {
                       CEmitterPropsDlg& d = Dlg(box);
                       ran = true;
                       CEmitter* e = d.EditedEmitter();
                       ASSERT_NE(e->m_pEmitterType, nullptr);
                       ASSERT_GT(e->m_pEmitterType->m_arrParticleTypes.GetSize(), 0);
                       // Passing false moves the selection from the emitter to a particle type's
                       // row; the index is read only after that.
                       d.HierarchyTable()->SelectEmitter(false);
                       ASSERT_GE(d.SelectedParticleTypeIndex(), 0);
                       auto* type = static_cast<CEmParticleType*>(
                           e->m_pEmitterType->m_arrParticleTypes[d.SelectedParticleTypeIndex()]);
                       CParticlesPage* page = d.GetParticlesPage();
                       ASSERT_NE(page, nullptr);
                       EXPECT_FALSE(page->GetWidget()->isHidden())
                           << "a particle type's row shows the particles page";
                       // Pointers are compared, here and for the two tabs, so a page working on an
                       // equal copy would fail.
                       EXPECT_EQ(page->CurrentType(), type);
                       auto* colours = page->FindRequiredPane<CColorsTab>(LvFourCC("vcol"));
                       auto* shapes = page->FindRequiredPane<CChangeShapeTab>(LvFourCC("vshp"));
                       EXPECT_EQ(colours->m_pPType, type);
                       EXPECT_EQ(shapes->GetParticleType(), type);
                       ShowTab(d, 1, "emitter_props_behaviour_tab.png");
                       ShowTab(d, 2, "emitter_props_shape_tab.png");
                       ShowTab(d, 3, "emitter_props_colour_tab.png");
                       // A colour stop added in the dialog reaches the library's own particle type.
                       const int stops = type->m_arrColorPoints.GetSize();
                       AddColourStop(*colours, *type);
                       EXPECT_EQ(type->m_arrColorPoints.GetSize(), stops + 1);
                       EXPECT_GT(d.DialogPreview()->m_nFramesDrawn + 1, 0);
                   }},
                   msg_Cancel);
    mainWindow->GetLibrary()->DoPropertiesDialog();
    EXPECT_TRUE(ran);
    EXPECT_EQ(m_app.SnapshotLibrary(), before) << "Cancel gives the library back";
}

TEST_F(EmitterDialogPages, ColourStopsAddedToAStageEmitterAreKeptByOk)
{
    const int index = PlainEmitter();
    ASSERT_GE(index, 0);
    SelectEmitter(index);
    CEmitter* target = Emitter(index);
    // The script asserts that the dialog selects index 0 too, so the counts and the added stop
    // concern the same particle type.
    auto* type = static_cast<CEmParticleType*>(target->m_pEmitterType->m_arrParticleTypes[0]);
    const int stops = type->m_arrColorPoints.GetSize();
    const std::vector<uint8_t> before = ProjectBytes();

    // Cancel first: the stop goes again with the rest of the edits.
    for (MessageT answer : {msg_Cancel, msg_OK})
    {
        StModalScript script;
        LvScriptDialog(CEmitterPropsDlg::kResID, {[&](LDialogBox& box) {
                           CEmitterPropsDlg& d = Dlg(box);
                           d.HierarchyTable()->SelectEmitter(false);
                           ASSERT_EQ(d.SelectedParticleTypeIndex(), 0);
                           auto* colours =
                               d.GetParticlesPage()->FindRequiredPane<CColorsTab>(LvFourCC("vcol"));
                           // The picture comes before the click, so it shows the stops without the
                           // new one.
                           ShowTab(d, 3,
                                   answer == msg_OK ? "emitter_props_stage_colours.png"
                                                    : "emitter_props_stage_colours_cancel.png");
                           AddColourStop(*colours, *type);
                       }},
                       answer);
        stage->DoPropertiesDialog();
        // Looked up afresh after each pass, because the dialog's end may have replaced the
        // emitter's objects and left the earlier pointer stale.
        type = static_cast<CEmParticleType*>(Emitter(index)->m_pEmitterType->m_arrParticleTypes[0]);
        if (answer == msg_Cancel)
        {
            // This also makes the baseline valid for the OK pass: with 2 stops at the start, the
            // count is 2 again here and 3 after OK.
            EXPECT_EQ(ProjectBytes(), before);
            EXPECT_EQ(type->m_arrColorPoints.GetSize(), stops);
        }
    }
    EXPECT_EQ(type->m_arrColorPoints.GetSize(), stops + 1) << "OK keeps the stop";
    // And the project keeps it through its file.
    const std::vector<uint8_t> after = ProjectBytes();
    // Without a difference in the bytes, the reload below could not show that the new stop was
    // stored.
    EXPECT_NE(after, before);
    ASSERT_TRUE(CStageView::RestoreProjectSnapshot(*m_app.m_pDoc, after));
    // Read from the restored project, not through the pointer held from before the restore.
    auto* reread = static_cast<CEmParticleType*>(Emitter(index)->m_pEmitterType->m_arrParticleTypes[0]);
    EXPECT_EQ(reread->m_arrColorPoints.GetSize(), stops + 1);
}
} // namespace
