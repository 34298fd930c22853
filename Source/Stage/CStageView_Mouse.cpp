// The stage view's side of mouse editing: the pane's click and hover calls handed to the
// editing rules (CStageMouse), the windows those rules reach, the cursor, and the object
// menus' shape, point, key and recording items.
#include "CStageView.h"

#include "CDialog.h"
#include "CGlowmoteDoc.h"
#include "CGraphView.h"
#include "CHostServices.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CSmoothingDlg.h"
#include "CStageMouse.h"
#include "CTreeTable.h"
#include "LException.h"
#include "LMenu.h"
#include "LvStageObjects.h"
#include "UModalScript.h"
#include "UThemes.h"

#include <QOpenGLWidget>

#include <array>

namespace
{

constexpr CommandT Code(const char (&c)[5])
{
    return LvFourCC(c);
}

// Items of the object menus that the mouse editing carries out, as (menu, item number) and the
// status code the menu asks about.
struct SMouseMenuItem
{
    short nMenu;
    int nItem;
    CommandT nStatus;
    const char* pszText;
};

constexpr SMouseMenuItem MOUSE_MENU_ITEMS[] = {
    {CStageMouse::kMenuEmitter, 5, Code("lpAd"), "Add Point"},
    {CStageMouse::kMenuEmitter, 6, Code("lpMv"), "Move Point"},
    {CStageMouse::kMenuEmitter, 7, Code("lpDl"), "Delete Point"},
    {CStageMouse::kMenuEmitter, 9, Code("mkPt"), "Make Point"},
    {CStageMouse::kMenuEmitter, 10, Code("mkLn"), "Make Line"},
    {CStageMouse::kMenuEmitter, 11, Code("mkEl"), "Make Ellipse"},
    {CStageMouse::kMenuEmitter, 12, Code("mkCr"), "Make Circle"},
    {CStageMouse::kMenuEmitter, 13, Code("mkAr"), "Make Area"},
    {CStageMouse::kMenuEmitter, 15, Code("kyLn"), "Linear Key"},
    {CStageMouse::kMenuEmitter, 16, Code("kyCn"), "Connected Tangents"},
    {CStageMouse::kMenuEmitter, 19, Code("rcPs"), "Record Position"},
    {CStageMouse::kMenuObject, 5, Code("lpAd"), "Add Point"},
    {CStageMouse::kMenuObject, 6, Code("lpMv"), "Move Point"},
    {CStageMouse::kMenuObject, 7, Code("lpDl"), "Delete Point"},
    {CStageMouse::kMenuObject, 9, Code("kyLn"), "Linear Key"},
    {CStageMouse::kMenuObject, 10, Code("kyCn"), "Connected Tangents"},
    {CStageMouse::kMenuLayerOffset, 3, Code("loBk"), "Break Path Here"},
};

// Items the stage's commands carry out (properties, library, clipboard); they stay disabled
// until those commands answer their status.
struct SOtherItem
{
    short nMenu;
    int nItem;
    const char* pszText;
};
constexpr SOtherItem OTHER_ITEMS[] = {
    {CStageMouse::kMenuEmitter, 3, "Properties..."},  {CStageMouse::kMenuEmitter, 18, "Add to Library..."},
    {CStageMouse::kMenuEmitter, 20, "Replace..."},    {CStageMouse::kMenuEmitter, 21, "Rename..."},
    {CStageMouse::kMenuEmitter, 23, "Cut"},           {CStageMouse::kMenuEmitter, 24, "Copy"},
    {CStageMouse::kMenuEmitter, 25, "Paste"},         {CStageMouse::kMenuObject, 3, "Properties..."},
    {CStageMouse::kMenuObject, 12, "Cut"},            {CStageMouse::kMenuObject, 13, "Copy"},
    {CStageMouse::kMenuObject, 14, "Paste"},
};

// Item n of the attachment's own menu is its (n - 2)th entry; gaps are separators.
void RegisterMenu(short id, const char* title, int lastItem)
{
    std::vector<SMenuItem> items;
    for (int n = CCMAttachment::kOwnMenuItemOffset + 1; n <= lastItem; ++n)
    {
        SMenuItem item;
        item.strText = "-";
        for (const auto& m : MOUSE_MENU_ITEMS)
            if (m.nMenu == id && m.nItem == n)
            {
                item.strText = m.pszText;
                item.nCommand = m.nStatus;
            }
        for (const auto& o : OTHER_ITEMS)
            if (o.nMenu == id && o.nItem == n)
                item.strText = o.pszText;
        items.push_back(item);
    }
    LMenu::Register(LMenu(id, title, std::move(items)));
}

void RegisterMouseMenusOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterMenu(CStageMouse::kMenuEmitter, "Emitter", 25);
    RegisterMenu(CStageMouse::kMenuObject, "Object", 14);
    RegisterMenu(CStageMouse::kMenuLayerOffset, "Layer Offset", 3);
}

} // namespace

class CStageMouseHost : public IStageMouseHost
{
public:
    explicit CStageMouseHost(CStageView& view) : m_view(view) {}

    void RebuildTree() override
    {
        if (CTreeTable* tree = Tree())
            tree->RebuildTree();
    }
    void DoSelect() override
    {
        if (CTreeTable* tree = Tree())
            tree->DoSelect();
    }
    void SelectLayer(int layer, int code) override
    {
        if (CTreeTable* tree = Tree())
            tree->SelectLayer(layer, code);
    }
    void SetModified() override
    {
        if (m_app.m_pDoc != nullptr)
            m_app.m_pDoc->SetModifiedFlag(1);
    }
    void RedrawStage() override { m_view.RedrawWindow(); }
    void InvalidateGraph() override
    {
        if (mainWindow != nullptr)
            if (CGraphView* graph = mainWindow->GetGraph())
                graph->Invalidate();
    }
    void MakeGLContextCurrent() override { m_view.MakeGLContextCurrent(); }
    void ClearDragState() override { m_view.GetMouse().ClearDragState(); }
    void UpdateCursor() override { m_view.UpdateCursor(); }
    void TogglePlayback() override { m_view.TogglePlayback(true); }
    void ShowFrame(int frame) override
    {
        m_view.SetCurrentFrame(frame);
        if (m_view.m_fnShowFrame)
            m_view.m_fnShowFrame(frame);
    }
    void ViewChanged() override
    {
        m_view.AdjustOpenGLWindowSize();
        m_view.RedrawOverlays();
    }
    void SetPositionCaption(const std::string& text) override
    {
        if (m_view.m_fnPositionCaption)
            m_view.m_fnPositionCaption(text);
    }
    int AskUser(const std::string& text) override { return Lv_GetHostServices().MessageBox(text, 1); }
    void RefreshPane() override { m_view.Refresh(); }
    void RunSmoothing(CEmitter& emitter, int startFrame) override
    {
        StDialogHandler handler(CSmoothingDlg::kResID, &m_view);
        auto* dlg = dynamic_cast<CSmoothingDlg*>(handler.GetDialog());
        if (dlg == nullptr)
            throw LException(err_NilPointer, "smoothing dialog");
        dlg->SetUp(&emitter, startFrame, [this] { m_view.RedrawWindow(); });
        dlg->Show();
        UModalScript::RecordShown(CSmoothingDlg::kResID, *dlg);
        // Closing the window is the dialog's only other way out, and it keeps the smoothing too.
        MessageT message = msg_Nothing;
        while (message != msg_OK && message != msg_Cancel)
            message = handler.DoDialog();
    }

private:
    static CTreeTable* Tree() { return mainWindow != nullptr ? mainWindow->GetHierarchy() : nullptr; }
    CStageView& m_view;
};

CStageMouse& CStageView::GetMouse()
{
    if (!m_pMouse)
    {
        RegisterMouseMenusOnce();
        m_pMouseHost = std::make_shared<CStageMouseHost>(*this);
        const SStageViewState state{m_bSelectTool,    m_bZoomDrag,      m_bScrollDrag,    m_bBandSelect,
                                    m_bShowOffsetPath, m_bShowAnglePath, m_bRecordArmed,   m_bRecording,
                                    m_bOutputting,    m_nRecordX,       m_nRecordY,       m_nBandX1,
                                    m_nBandY1,        m_nBandX2,        m_nBandY2,        m_fStageZoom,
                                    m_fZoomAtDrag,    m_fScrollX,       m_fScrollY,       m_fScrollXAtDrag,
                                    m_fScrollYAtDrag, m_nCenterX,       m_nCenterY,       m_nViewWidth,
                                    m_nViewHeight,    m_bDoubleClick};
        m_pMouse = std::make_shared<CStageMouse>(m_app, m_model, *m_pMouseHost, state);
    }
    return *m_pMouse;
}

void CStageView::MouseDown(QPoint pt)
{
    if (CLvGlobal::Exists())
        GetMouse().MouseDown(pt);
}

void CStageView::MouseDrag(QPoint pt)
{
    if (CLvGlobal::Exists())
        GetMouse().MouseDrag(pt);
}

void CStageView::MouseUp(QPoint pt)
{
    if (CLvGlobal::Exists())
        GetMouse().MouseUp(pt);
}

void CStageView::MouseWithin(QPoint portPt, const EventRecord&)
{
    if (!CLvGlobal::Exists())
        return;
    GetMouse().MouseWithin(portPt - CalcPortFrameRect().topLeft());
    UpdateCursor();
}

ResIDT CStageView::DecideMouseMenu(QPoint localPt)
{
    if (!CLvGlobal::Exists())
        return kStageMenuID;
    return GetMouse().DecideWhichMenu(localPt);
}

void CStageView::UpdateCursor()
{
    if (!CLvGlobal::Exists())
        return;
    static constexpr std::array<ResIDT, kCursorCount> kIDs = {130, 131, 132, 409, 408, 133, 137, 138, 139};
    const int id = GetMouse().CursorResource(GetMouse().m_bTracking != 0);
    std::optional<QCursor> cursor;
    if (id == 130 || id == 131)
        cursor = LvGetCursorResource(static_cast<ResIDT>(id));
    else
        for (size_t i = 0; i < kIDs.size(); ++i)
            if (kIDs[i] == id)
                cursor = m_hCursor[i];
    // A cursor that is not there leaves the one shown.
    if (cursor && GetGLWidget() != nullptr)
        GetGLWidget()->setCursor(*cursor);
}

void CStageView::FindCommandStatus(CommandT command, SCommandStatus& status)
{
    if (!CLvGlobal::Exists())
        return GLView::FindCommandStatus(command, status);
    CStageMouse& mouse = GetMouse();
    CLayer* layer = m_model.GetCurrentLayer();
    const int frame = m_app.m_nCurrentFrame;
    const bool playing = m_app.m_bPlaying != 0;
    CEmitter* emitter = mouse.SelectedEmitter();
    const auto currentPoint = [&]() -> bool {
        if (emitter != nullptr)
            return emitter->m_nSelPoint >= 0 && emitter->m_nSelPoint < emitter->m_arrPoints.GetSize();
        if (auto* d = mouse.SelectedDeflector())
            return d->m_nSelPoint >= 0 && d->m_nSelPoint < d->m_arrPoints.GetSize();
        if (auto* b = mouse.SelectedBlocker())
            return b->m_nSelPoint >= 0 && b->m_nSelPoint < b->m_arrPoints.GetSize();
        return false;
    };
    const auto keyAtFrame = [&]() -> bool {
        if (emitter != nullptr)
            return emitter->GetKey(frame) != nullptr;
        if (auto* d = mouse.SelectedDeflector())
            return d->GetKey(frame) != nullptr;
        if (auto* b = mouse.SelectedBlocker())
            return b->GetKey(frame) != nullptr;
        if (auto* f = mouse.SelectedForce())
            return f->GetKey(frame) != nullptr;
        return false;
    };
    bool known = true;
    bool enabled = false;
    switch (command)
    {
    case Code("lpAd"):
        enabled = !playing && mouse.SelectionKind() != CStageMouse::kKindNone &&
                  mouse.SelectionKind() != CStageMouse::kKindForce;
        break;
    case Code("lpMv"):
        enabled = !playing && currentPoint();
        break;
    case Code("lpDl"):
        enabled = !playing && currentPoint();
        break;
    case Code("mkPt"):
    case Code("mkLn"):
    case Code("mkEl"):
    case Code("mkCr"):
    case Code("mkAr"):
    case Code("rcPs"):
        enabled = !playing && emitter != nullptr;
        if (command == Code("rcPs"))
        {
            status.bUsesMark = true;
            status.nMark = m_bRecordArmed ? 18 : 32;
        }
        break;
    case Code("kyLn"):
    case Code("kyCn"):
        enabled = !playing && keyAtFrame();
        break;
    case Code("loBk"):
        enabled = !playing && layer != nullptr && layer->GetKey(frame) != nullptr;
        break;
    default:
        known = false;
        break;
    }
    if (!known)
        return GLView::FindCommandStatus(command, status);
    status.bEnabled = enabled;
}

bool CStageView::ObeyCommand(CommandT command, void* ioParam)
{
    if (!CLvGlobal::Exists())
        return GLView::ObeyCommand(command, ioParam);
    const short menu = static_cast<short>(command >> 16);
    const int item = static_cast<int>(command & 0xFFFF);
    CStageMouse& mouse = GetMouse();
    const auto run = [&](CommandT status, auto action) {
        SCommandStatus s;
        FindCommandStatus(status, s);
        if (s.bEnabled)
            action();
        return true;
    };
    for (const auto& m : MOUSE_MENU_ITEMS)
    {
        if (m.nMenu != menu || m.nItem != item)
            continue;
        switch (m.nStatus)
        {
        case Code("lpAd"):
            return run(m.nStatus, [&] { mouse.LinePointAdd(); });
        case Code("lpMv"):
            return run(m.nStatus, [&] { mouse.LinePointMove(); });
        case Code("lpDl"):
            return run(m.nStatus, [&] { mouse.LinePointDelete(); });
        case Code("mkPt"):
            return run(m.nStatus, [&] { mouse.MakePoint(); });
        case Code("mkLn"):
            return run(m.nStatus, [&] { mouse.MakeLine(); });
        case Code("mkEl"):
            return run(m.nStatus, [&] { mouse.MakeEllipse(0); });
        case Code("mkCr"):
            return run(m.nStatus, [&] { mouse.MakeEllipse(1); });
        case Code("mkAr"):
            return run(m.nStatus, [&] { mouse.MakeArea(); });
        case Code("kyLn"):
            return run(m.nStatus, [&] { mouse.ToggleKeyLinear(); });
        case Code("kyCn"):
            return run(m.nStatus, [&] { mouse.ToggleKeyConnected(); });
        case Code("rcPs"):
            return run(m.nStatus, [&] { mouse.OnRecordPosition(); });
        case Code("loBk"):
            return run(m.nStatus, [&] { mouse.LayerOffsetBreak(); });
        default:
            break;
        }
    }
    return GLView::ObeyCommand(command, ioParam);
}
