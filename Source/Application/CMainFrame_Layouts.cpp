// The main window's layouts, its saved placement and the recent-files menu.
#include "CMainFrame.h"

#include "CMessageDlg.h"
#include "CPaneDivider.h"
#include "LvAppMenus.h"
#include "LvGlobalRef.h"
#include "LvSettings.h"
#include "LvWindowRules.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

namespace
{
// Turns the positions of the window's five pane dividers into stored numbers and back. A layout
// keeps them as shares of the window's size, so it can be applied at another size; the saved
// placement keeps pixels: the window's position, its content's size and each divider's shift from
// its home location. Both are restored by measuring where a divider stands and moving it by the
// difference. The recent-files list and its menu are updated here too.
struct SDividers
{
    CPaneDivider* pVer1 = nullptr;
    CPaneDivider* pVer2 = nullptr;
    CPaneDivider* pLeftTop = nullptr;
    CPaneDivider* pMiddleTop = nullptr;
    CPaneDivider* pRightTop = nullptr;
};

SDividers FindDividers(CMainFrame& frame)
{
    auto find = [&](PaneIDT id) { return dynamic_cast<CPaneDivider*>(frame.FindPaneByID(id)); };
    // The order must match the fields of SDividers, since the values are assigned by position. A
    // pane that is missing or of another type gives null, which the helpers below accept.
    return {find(kDividerLeft), find(kDividerRight), find(kDividerLeftColumn), find(kDividerMiddleColumn),
            find(kDividerRightColumn)};
}

// A missing divider reads as 0, and MoveAcross and MoveDown skip it, so a window without one still
// loads and saves its layouts.
int Left(const CPaneDivider* d)
{
    return d != nullptr ? d->CalcPortFrameRect().left() : 0;
}
int Top(const CPaneDivider* d)
{
    return d != nullptr ? d->CalcPortFrameRect().top() : 0;
}

// The window's size as the layouts count it: one more than its pixel span.
QSize LayoutSize(const CMainFrame& frame)
{
    const QSize s = frame.GetFrameSize();
    // A frame 1000 pixels wide counts as 1001. Shares and moves must both use this size, or a
    // layout would not come back where it was saved.
    return {s.width() + 1, s.height() + 1};
}

SLayoutShares CurrentShares(CMainFrame& frame, const SDividers& d)
{
    const QSize size = LayoutSize(frame);
    SLayoutShares s;
    // The dividers between columns are measured against the width, those inside a column against
    // the height.
    s.nVer1 = Lv_LayoutShare(Left(d.pVer1), size.width());
    s.nVer2 = Lv_LayoutShare(Left(d.pVer2), size.width());
    s.nLeftTop = Lv_LayoutShare(Top(d.pLeftTop), size.height());
    s.nMiddleTop = Lv_LayoutShare(Top(d.pMiddleTop), size.height());
    s.nRightTop = Lv_LayoutShare(Top(d.pRightTop), size.height());
    return s;
}

void MoveAcross(CPaneDivider* d, int dh)
{
    if (d != nullptr && dh != 0)
        d->MoveBy(dh, 0, true);
}
void MoveDown(CPaneDivider* d, int dv)
{
    if (d != nullptr && dv != 0)
        d->MoveBy(0, dv, true);
}

// Windows are placed only where the platform lets a program place them.
bool PlatformPlacesWindows()
{
    // Tested as a prefix because Qt has more than one Wayland platform name, such as
    // "wayland-egl".
    return !QGuiApplication::platformName().startsWith("wayland");
}
} // namespace

void CMainFrame::LoadLayout(int n)
{
    // A layout that is not stored moves nothing.
    const auto target = Lv_StoredLayout(n);
    if (!target)
        return;
    const SDividers d = FindDividers(*this);
    const QSize size = LayoutSize(*this);
    // Measured once, before the first divider moves, so each move below is reckoned from the same
    // starting state.
    const SLayoutShares now = CurrentShares(*this, d);
    MoveDown(d.pLeftTop, Lv_LayoutMove(target->nLeftTop, now.nLeftTop, size.height()));
    MoveDown(d.pMiddleTop, Lv_LayoutMove(target->nMiddleTop, now.nMiddleTop, size.height()));
    MoveDown(d.pRightTop, Lv_LayoutMove(target->nRightTop, now.nRightTop, size.height()));
    const int d1 = target->nVer1 - now.nVer1;
    const int d2 = target->nVer2 - now.nVer2;
    // The divider moving toward the other goes second, so the middle column never has to
    // squeeze below its minimum on the way.
    if (d1 <= d2)
    {
        MoveAcross(d.pVer2, Lv_LayoutMove(target->nVer2, now.nVer2, size.width()));
        MoveAcross(d.pVer1, Lv_LayoutMove(target->nVer1, now.nVer1, size.width()));
    }
    else
    {
        MoveAcross(d.pVer1, Lv_LayoutMove(target->nVer1, now.nVer1, size.width()));
        MoveAcross(d.pVer2, Lv_LayoutMove(target->nVer2, now.nVer2, size.width()));
    }
}

void CMainFrame::SaveLayout(int n)
{
    if (n < 0)
        return;
    Lv_StoreLayout(n, CurrentShares(*this, FindDividers(*this)));
    const std::string message = Lv_LayoutSavedMessage(n);
    // The layout is stored by now; an empty message only means that no box is shown.
    if (!message.empty())
        AfxMessageBox(message.c_str(), kMessageOKOnly);
}

void CMainFrame::SaveWindowPositions()
{
    if (!Lv_GlobalExists())
        return;
    int* pos = m_appSettings.m_nWinPos;
    const QMainWindow* main = GetMainWindow();
    const QPoint at = main != nullptr ? main->pos() : QPoint();
    // The content's size: the menu bar is added again when the window gets its menus.
    const QSize size = GetContentWidget()->size();
    // The order of the nine numbers is shared with ApplyWindowPlacement: position, content size,
    // then the divider shifts, down and across by turns. Changing it in one place would move the
    // wrong dividers.
    pos[0] = at.x();
    pos[1] = at.y();
    pos[2] = size.width();
    pos[3] = size.height();
    const SDividers d = FindDividers(*this);
    auto vertical = [](const CPaneDivider* p) {
        // A divider built at 300 and now at 340 is stored as 40; a missing one is stored as 0.
        return p != nullptr ? Top(p) - p->GetHomeLocation().y() : 0;
    };
    auto horizontal = [](const CPaneDivider* p) {
        return p != nullptr ? Left(p) - p->GetHomeLocation().x() : 0;
    };
    pos[4] = vertical(d.pLeftTop);
    pos[5] = horizontal(d.pVer1);
    pos[6] = vertical(d.pMiddleTop);
    pos[7] = horizontal(d.pVer2);
    pos[8] = vertical(d.pRightTop);
}

void CMainFrame::ApplyWindowPlacement()
{
    if (!Lv_GlobalExists() || m_appSettings.m_bWinPosValid == 0)
        return;
    const int* pos = m_appSettings.m_nWinPos;
    if (QMainWindow* main = GetMainWindow(); main != nullptr && PlatformPlacesWindows())
    {
        std::vector<QRect> screens;
        for (const QScreen* screen : QGuiApplication::screens())
            screens.push_back(screen->availableGeometry());
        // Only the position depends on this test: a window whose screen is gone stays where it is,
        // but still gets its size and dividers below.
        if (Lv_PlacementOnScreen(QRect(pos[0], pos[1], pos[2], pos[3]), screens))
            main->move(pos[0], pos[1]);
    }
    // A width or height of zero or less is not applied, nor is a size the frame already has. The
    // resize must come before the dividers are measured, as it may shift them.
    if (pos[2] > 0 && pos[3] > 0 && QSize(pos[2], pos[3]) != GetFrameSize())
        ResizeFrameTo(pos[2], pos[3], true);
    // The displacements count from where each divider was built, and the new size may have
    // moved a divider already: each goes to its place, not by its displacement again.
    const SDividers d = FindDividers(*this);
    auto down = [](CPaneDivider* p, int shift) {
        if (p != nullptr)
            MoveDown(p, p->GetHomeLocation().y() + shift - Top(p));
    };
    auto across = [](CPaneDivider* p, int shift) {
        if (p != nullptr)
            MoveAcross(p, p->GetHomeLocation().x() + shift - Left(p));
    };
    down(d.pLeftTop, pos[4]);
    across(d.pVer1, pos[5]);
    down(d.pMiddleTop, pos[6]);
    across(d.pVer2, pos[7]);
    down(d.pRightTop, pos[8]);
}

void CMainFrame::AddRecentFile(const std::string& path, bool bAdd)
{
    if (!Lv_GlobalExists())
        return;
    // Without bAdd the list stays as it is and only the menu is filled from it again.
    if (bAdd)
        Lv_AddRecentEntry(m_appSettings.m_arrRecentFiles, path, m_appSettings.m_nMaxRecent);
    Lv_SetRecentMenuItems(Lv_RecentMenuTexts(m_appSettings.m_arrRecentFiles));
}
