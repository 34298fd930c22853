// The property dialogs of the selected deflector, blocker and force, each one undo step:
// the before record, the dialog, then on OK the name and switch read back and the after
// record, on Cancel the values put back and the before record dropped. An OK that changed
// nothing is no step.
#include "CStageView.h"

#include "CBlocker.h"
#include "CBlockerPropertiesDlg.h"
#include "CDeflector.h"
#include "CDeflectorPropsDlg.h"
#include "CDialog.h"
#include "CForce.h"
#include "CForcePropertiesDlg.h"
#include "CGlowmoteDoc.h"
#include "CLayer.h"
#include "CMainFrame.h"
#include "CStageMouse.h"
#include "CTreeTable.h"
#include "CUndoBuffer.h"
#include "LException.h"
#include "LvAppLinks.h"
#include "LvGlobalRef.h"
#include "UModalScript.h"

#include <cstdint>
#include <vector>

namespace
{
template <class T>
T* SelectedIn(CLvObArray& list, int index)
{
    return index >= 0 && index < list.GetSize() ? static_cast<T*>(list[index]) : nullptr;
}

template <class D>
D& DialogOf(StDialogHandler& handler)
{
    auto* dlg = dynamic_cast<D*>(handler.GetDialog());
    if (dlg == nullptr)
        throw LException(err_NilPointer, "object properties dialog");
    return *dlg;
}

// Shows the dialog and runs it to OK (true) or Cancel.
bool RunToEnd(StDialogHandler& handler, ResIDT resID)
{
    LDialogBox& dlg = *handler.GetDialog();
    dlg.Select();
    UModalScript::RecordShown(resID, dlg);
    for (;;)
    {
        const MessageT message = handler.DoDialog();
        if (message == msg_OK)
            return true;
        if (message == msg_Cancel)
            return false;
    }
}

// Every step goes through the main window's buffer when there is one, so its Edit menu and
// toolbar follow; the stage's own buffer on the same records serves without it.
CUndoBuffer& StageUndo(CStageView& view, CMainFrame* frame)
{
    return frame != nullptr ? frame->GetUndoBuffer() : view.GetMouse().Undo();
}

// The project's bytes as a dialog opens: an OK that leaves them so changed nothing.
std::vector<uint8_t> OpeningBytes()
{
    return Lv_GlobalExists() && m_appLinks.m_pDoc != nullptr ? CStageView::ProjectSnapshot(*m_appLinks.m_pDoc)
                                                             : std::vector<uint8_t>{};
}

// After OK: the step the dialog held is recorded (its after record by record) when the project
// changed; an OK that changed nothing records no step and leaves the document as it was.
template <class TRecord>
void AfterObjectDialog(CStageView& view, CMainFrame* frame, CUndoBuffer& undo,
                       const std::vector<uint8_t>& opening, TRecord record)
{
    if (frame != nullptr)
        if (CTreeTable* tree = frame->GetHierarchy())
            tree->RebuildTree();
    view.RedrawWindow();
    if (!opening.empty() && OpeningBytes() == opening)
    {
        undo.DropHeld();
        return;
    }
    if (Lv_GlobalExists() && m_appLinks.m_pDoc != nullptr)
        m_appLinks.m_pDoc->SetModifiedFlag(1);
    undo.CommitHeld();
    record();
}
} // namespace

void CStageView::DoDeflectorDialog()
{
    CLayer* layer = m_model.GetCurrentLayer();
    const int index = m_model.m_nCurDeflector;
    auto* deflector = layer != nullptr ? SelectedIn<CDeflector>(layer->m_arrDeflectors, index) : nullptr;
    if (deflector == nullptr)
        return;
    StDialogHandler handler(CDeflectorPropsDlg::kResID, this);
    auto& dlg = DialogOf<CDeflectorPropsDlg>(handler);
    CUndoBuffer& undo = StageUndo(*this, m_pMainFrame);
    const CLvString step(LvUndoNames::kDeflectorPropertiesChange);
    const std::vector<uint8_t> opening = OpeningBytes();
    undo.HoldDeflectorBefore(deflector, index, step);
    dlg.m_pDeflector = deflector;
    // The dialog writes these into the deflector as its controls move.
    const float bounce = deflector->m_fBounce;
    const float probability = deflector->m_fProbability;
    const float thickness = deflector->m_fThickness;
    const int visible = deflector->m_bVisible;
    dlg.DoInit();
    if (RunToEnd(handler, CDeflectorPropsDlg::kResID))
    {
        deflector->m_strName = dlg.GetName().c_str();
        AfterObjectDialog(*this, m_pMainFrame, undo, opening,
                          [&] { undo.SaveDeflectorForUndo(deflector, kUndoDeflectorAfter, index, 1, step); });
    }
    else
    {
        deflector->m_fBounce = bounce;
        deflector->m_fProbability = probability;
        deflector->m_fThickness = thickness;
        deflector->m_bVisible = visible;
        undo.DropHeld();
        RedrawWindow();
    }
}

void CStageView::DoBlockerDialog()
{
    CLayer* layer = m_model.GetCurrentLayer();
    const int index = m_model.m_nCurBlocker;
    auto* blocker = layer != nullptr ? SelectedIn<CBlocker>(layer->m_arrBlockers, index) : nullptr;
    if (blocker == nullptr)
        return;
    StDialogHandler handler(CBlockerPropertiesDlg::kResID, this);
    auto& dlg = DialogOf<CBlockerPropertiesDlg>(handler);
    CUndoBuffer& undo = StageUndo(*this, m_pMainFrame);
    const CLvString step(LvUndoNames::kBlockerPropertiesChange);
    const std::vector<uint8_t> opening = OpeningBytes();
    undo.HoldBlockerBefore(blocker, index, step);
    dlg.m_pBlocker = blocker;
    dlg.DoInit();
    if (!RunToEnd(handler, CBlockerPropertiesDlg::kResID))
    {
        undo.DropHeld();
        return;
    }
    blocker->m_strName = dlg.GetName().c_str();
    if ((blocker->m_bUseLayerBelow != 0) != (dlg.m_bSwitch != 0))
    {
        blocker->m_bUseLayerBelow = dlg.m_bSwitch;
        blocker->DigForImage();
        blocker->UpdateImage();
    }
    AfterObjectDialog(*this, m_pMainFrame, undo, opening,
                      [&] { undo.SaveBlockerForUndo(blocker, kUndoBlockerAfter, index, 1, step); });
}

void CStageView::DoForceDialog()
{
    CLayer* layer = m_model.GetCurrentLayer();
    const int index = m_model.m_nCurForce;
    auto* force = layer != nullptr ? SelectedIn<CForce>(layer->m_arrForces, index) : nullptr;
    if (force == nullptr)
        return;
    StDialogHandler handler(CForcePropertiesDlg::kResID, this);
    auto& dlg = DialogOf<CForcePropertiesDlg>(handler);
    CUndoBuffer& undo = StageUndo(*this, m_pMainFrame);
    const CLvString step(LvUndoNames::kForcePropertiesChange);
    const std::vector<uint8_t> opening = OpeningBytes();
    undo.HoldForceBefore(force, index, step);
    dlg.m_pForce = force;
    dlg.DoInit();
    if (!RunToEnd(handler, CForcePropertiesDlg::kResID))
    {
        undo.DropHeld();
        return;
    }
    force->m_strName = dlg.GetName().c_str();
    force->m_bVisible = dlg.m_bSwitch;
    AfterObjectDialog(*this, m_pMainFrame, undo, opening,
                      [&] { undo.SaveForceForUndo(force, kUndoForceAfter, index, 1, step); });
}
