// The stage's clipboard commands: the clipboard itself works without windows
// (CStageClipboard); the stage lends it the undo buffer of its mouse editing, whose records
// the main window's Undo replays, and maps a contextual click onto the current layer.
#include "CStageView.h"

#include "CLayer.h"
#include "CStageMouse.h"
#include "LvStageObjects.h"

#include <algorithm>

#include <string>
#include <vector>

void CStageView::OnEditCopy()
{
    m_clip.Copy(m_model);
}

void CStageView::OnEditCut()
{
    m_clip.Cut(GetMouse().Undo());
}

void CStageView::OnEditPaste()
{
    m_clip.Paste(GetMouse().Undo(), std::nullopt);
}

void CStageView::PasteAtClick(QPoint portPt)
{
    // The paste point of the contextual menu is the point its click read.
    const QPoint stage = CStageMouse::PaneToStage(portPt, m_fStageZoom, static_cast<float>(m_nCenterX),
                                                  static_cast<float>(m_nCenterY), m_fScrollX, m_fScrollY);
    int x = stage.x(), y = stage.y();
    if (CLayer* layer = m_model.GetCurrentLayer())
    {
        if (!m_bShowAnglePath)
            CStageMouse::RotatePointI(x, y, -layer->m_fAngle);
        x = static_cast<int>(static_cast<float>(x) - layer->m_fOffsetX);
        y = static_cast<int>(static_cast<float>(y) - layer->m_fOffsetY);
    }
    m_clip.Paste(GetMouse().Undo(), SClipPoint{x, y});
}

void CStageView::MakeNameUnique(CLvString& name)
{
    // The selected object is the one named: it is compared with the objects of its kind
    // before it in the current layer.
    CLayer* layer = m_model.GetCurrentLayer();
    if (layer == nullptr)
        return;
    const int current[] = {m_model.m_nCurEmitter, m_model.m_nCurDeflector, m_model.m_nCurBlocker,
                           m_model.m_nCurForce};
    for (int kind = CStageMouse::kKindEmitter; kind <= CStageMouse::kKindForce; ++kind)
    {
        if (current[kind] == -1)
            continue;
        CLvObArray& list = Lv_StageObjects(*layer, kind);
        std::vector<std::string> taken;
        for (int i = 0; i < std::min(current[kind], list.GetSize()); ++i)
            Lv_VisitStageObject(kind, list[i],
                                [&](auto& o) { taken.emplace_back(static_cast<const char*>(o.m_strName)); });
        CStageClipboard::MakeNameUnique(name, taken);
        return;
    }
}
