// The stage as a commander: the status and the running of its contextual menus' items, the
// particle switch and the view items (background colour, zoom and scroll).
#include "CStageView.h"
#include "LWindow.h"

#include "CBlocker.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CGlowmoteDoc.h"
#include "CLayer.h"
#include "CMainFrame.h"
#include "CStageMouse.h"
#include "LvAppLinks.h"
#include "LvGlobalRef.h"
#include "LvLibraryStore.h"
#include "LvSettings.h"
#include "LvStageCommands.h"

#include <QColorDialog>

#include <algorithm>

namespace
{
// Decides which stage commands are available, runs the chosen menu items and carries out the view
// changes behind some of them. FindCommandStatus gathers the state of the view, model and library
// into one SStageCommandFacts, asks Lv_StageCommandStatus for a verdict and hands the command to
// GLView when there is none. ObeyCommand looks up the menu item and asks for that same status
// before running it. The zoom and scroll methods set their fields first, then call
// AdjustOpenGLWindowSize and RedrawOverlays in that order. The colour chooser and the emitter
// dialog live in statics returned by reference, so they can be replaced.
template <class T>
T* At(const CLvObArray& a, int i)
{
    return static_cast<T*>(a[i]);
}

// Gives no value both for a cancelled dialog and for an invalid colour, so the caller has a single
// case in which it leaves the settings alone.
std::optional<std::array<int, 3>> RunColorDialog(const std::array<int, 3>& initial)
{
    QColorDialog dialog(QColor(initial[0], initial[1], initial[2]), LWindow::DialogParent());
    dialog.setWindowTitle("Background Color");
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QColor c = dialog.selectedColor();
    if (!c.isValid())
        return std::nullopt;
    return std::array<int, 3>{c.red(), c.green(), c.blue()};
}
} // namespace

// Starts out as RunColorDialog. Assigning through the returned reference swaps the chooser for all
// views, and an empty one turns ChooseBackgroundColor into a no-op.
CStageView::ColorChooser& CStageView::BackgroundColorChooser()
{
    static ColorChooser chooser = RunColorDialog;
    return chooser;
}

// Empty until something is assigned through the reference. While it is empty, FindCommandStatus
// reports no emitter dialog and the Properties item is disabled for emitters.
CStageView::EmitterDialog& CStageView::EmitterPropertiesDialog()
{
    static EmitterDialog dialog;
    return dialog;
}

bool CStageView::HasClipboardObjects() const
{
    return !m_clip.IsEmpty();
}

void CStageView::FindCommandStatus(CommandT command, SCommandStatus& status)
{
    if (!Lv_GlobalExists())
        return GLView::FindCommandStatus(command, status);
    SStageCommandFacts f;
    f.bPlaying = m_appSettings.m_bPlaying != 0;
    f.bOutputting = m_bOutputting != 0;
    f.bClipboard = HasClipboardObjects();
    f.bShowOffsetPath = m_bShowOffsetPath != 0;
    f.bRecordArmed = m_bRecordArmed != 0;
    f.nFrame = m_appSettings.m_nCurrentFrame;
    f.pLayer = m_model.GetCurrentLayer();
    f.bEmitterDialog = static_cast<bool>(EmitterPropertiesDialog());
    if (f.pLayer != nullptr)
    {
        // The first kind with a selection decides, even when its index is out of range.
        const int current[4] = {m_model.m_nCurEmitter, m_model.m_nCurDeflector, m_model.m_nCurBlocker,
                                m_model.m_nCurForce};
        // Both arrays follow the kind numbers: 0 emitter, 1 deflector, 2 blocker, 3 force. The
        // casts in KeyOf and the rule columns of the item table depend on this order.
        const CLvObArray* lists[4] = {&f.pLayer->m_arrEmitters, &f.pLayer->m_arrDeflectors,
                                      &f.pLayer->m_arrBlockers, &f.pLayer->m_arrForces};
        for (int k = 0; k < 4 && f.nKind < 0; ++k)
            if (current[k] != -1)
            {
                f.nKind = k;
                // Index 5 in a list of 3 sets nKind but no object, and Lv_StageCommandStatus then
                // leaves the object commands to GLView.
                if (current[k] >= 0 && current[k] < lists[k]->GetSize())
                    f.pObject = (*lists[k])[current[k]];
            }
    }
    const int group = m_appLibrary.m_nSelGroup;
    if (group >= 0 && group < m_appLibrary.m_arrEmitterGroups.GetSize())
    {
        f.bLibraryFolder = true;
        const auto* folder = At<CEmitterGroup>(m_appLibrary.m_arrEmitterGroups, group);
        const int e = m_appLibrary.m_nSelEmitter;
        // The index must lie in both arrays: with 3 emitters but only 2 types, index 2 does not
        // count as a selected library emitter.
        f.bLibraryEmitter =
            e >= 0 && e < folder->m_arrEmitters.GetSize() && e < folder->m_arrEmitterTypes.GetSize();
    }
    const std::optional<SCommandStatus> answer = Lv_StageCommandStatus(command, f);
    if (!answer)
        return GLView::FindCommandStatus(command, status);
    status.bEnabled = answer->bEnabled;
    status.bUsesMark = answer->bUsesMark;
    status.nMark = answer->nMark;
}

// The high 16 bits name the menu; commands of other menus go to GLView. A stage menu's command
// counts as handled even when its item is unknown or disabled, so it is not passed on.
bool CStageView::ObeyCommand(CommandT command, void* ioParam)
{
    if (!Lv_GlobalExists() || !LvStageMenu::IsStageMenu(static_cast<short>(command >> 16)))
        return GLView::ObeyCommand(command, ioParam);
    // A menu shown before the project changed may offer an item that no longer applies.
    if (const SStageMenuItem* item = Lv_FindStageMenuItem(command))
    {
        SCommandStatus status;
        FindCommandStatus(item->nStatus, status);
        if (status.bEnabled)
            item->pfnRun(*this);
    }
    return true;
}

void CStageView::ShowParticles()
{
    m_bShowParticles = m_bShowParticles != 0 ? 0 : 1;
    // Only switching on resets the particles, in every layer and not just the current one;
    // switching off merely redraws.
    if (m_bShowParticles != 0)
        for (int l = 0; l < m_model.m_layers.GetSize(); ++l)
        {
            auto* layer = At<CLayer>(m_model.m_layers, l);
            for (int i = 0; i < layer->m_arrEmitters.GetSize(); ++i)
            {
                auto* e = At<CEmitter>(layer->m_arrEmitters, i);
                e->KillAllParticles();
                e->RebuildSingleArray();
            }
            for (int i = 0; i < layer->m_arrBlockers.GetSize(); ++i)
            {
                auto* b = At<CBlocker>(layer->m_arrBlockers, i);
                if (b->m_fActive != 0)
                    b->UpdateImage();
            }
        }
    RedrawWindow();
}

void CStageView::ChooseBackgroundColor()
{
    if (m_bOutputting || !BackgroundColorChooser())
        return;
    // The chooser is called before any setting is written, so a cancel leaves the colours and the
    // modified flag untouched.
    const std::optional<std::array<int, 3>> chosen =
        BackgroundColorChooser()({m_appSettings.m_nBgRed, m_appSettings.m_nBgGreen, m_appSettings.m_nBgBlue});
    if (!chosen)
        return;
    const auto component = [](int c) { return std::clamp(c, 0, 255); };
    m_appSettings.m_nBgRed = component((*chosen)[0]);
    m_appSettings.m_nBgGreen = component((*chosen)[1]);
    m_appSettings.m_nBgBlue = component((*chosen)[2]);
    // Without a custom preview background, the preview colour follows the stage's, using the
    // clamped values.
    if (m_appSettings.m_bPreviewBgCustom == 0)
    {
        m_appSettings.m_nPreviewBgRed = m_appSettings.m_nBgRed;
        m_appSettings.m_nPreviewBgGreen = m_appSettings.m_nBgGreen;
        m_appSettings.m_nPreviewBgBlue = m_appSettings.m_nBgBlue;
    }
    if (m_appLinks.m_pDoc != nullptr)
        m_appLinks.m_pDoc->SetModifiedFlag(1);
    // A blocker's fill can show the background.
    if (CLayer* layer = m_model.GetCurrentLayer())
        for (int i = 0; i < layer->m_arrBlockers.GetSize(); ++i)
            At<CBlocker>(layer->m_arrBlockers, i)->UpdateImage();
    Refresh();
}

void CStageView::ZoomChanged()
{
    if (m_pMainFrame != nullptr)
        m_pMainFrame->UpdateZoomPane();
}

void CStageView::ZoomToFit()
{
    if (m_bOutputting)
        return;
    m_fScrollX = m_fScrollY = 0;
    // Measured at 1.05, the fitted stage keeps a margin in its tighter direction.
    m_fStageZoom = 1.05f;
    m_bZoomDrag = 0;
    AdjustOpenGLWindowSize();
    const float sw = static_cast<float>(std::max(m_model.m_nStageWidth, 1));
    const float sh = static_cast<float>(std::max(m_model.m_nStageHeight, 1));
    // The smaller ratio makes the whole stage fit: a view of 800 x 600 and a stage of 400 x 400
    // give 2.0 and 1.5, so the zoom is 1.5.
    float zoom = std::min(static_cast<float>(m_nViewWidth) / sw, static_cast<float>(m_nViewHeight) / sh);
    // With full-size high-quality blur in effect the zoom is not allowed below 1, even if the
    // stage then exceeds the pane.
    if (m_appSettings.m_bHQBlurFullSize != 0 && m_model.m_bHQBlur != 0 && m_model.m_bBlur != 0)
        zoom = std::max(zoom, 1.0f);
    // A pane too small to measure leaves a zoom the drawing can still divide by.
    m_fStageZoom = zoom > 0 ? zoom : 1.0f;
    AdjustOpenGLWindowSize();
    RedrawOverlays();
    ZoomChanged();
}

void CStageView::Zoom100()
{
    if (m_bOutputting)
        return;
    m_fStageZoom = 1.0f;
    m_bZoomDrag = 0;
    AdjustOpenGLWindowSize();
    RedrawOverlays();
    ZoomChanged();
}

void CStageView::CenterStage()
{
    if (m_bOutputting)
        return;
    // The zoom stays as it is, so unlike its neighbours this method has no need to call
    // ZoomChanged.
    m_fScrollX = m_fScrollY = 0;
    m_bScrollDrag = 0;
    AdjustOpenGLWindowSize();
    RedrawOverlays();
}

void CStageView::ResetZoomAndScroll()
{
    if (m_bOutputting)
        return;
    m_fStageZoom = 1.0f;
    m_fScrollX = m_fScrollY = 0;
    m_bZoomDrag = m_bScrollDrag = 0;
    AdjustOpenGLWindowSize();
    RedrawOverlays();
    ZoomChanged();
}
