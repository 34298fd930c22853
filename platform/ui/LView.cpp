#include "LView.h"

#include <algorithm>

LView::LView(const SPaneSpec& spec, LView* super, QWidget* widget) : LPane(spec, super, widget)
{
    // A layout places the sub-panes for the frame it gives the view.
    if (!spec.rFrame.isNull())
        m_szAdapted = spec.rFrame.size();
}

LView::~LView()
{
    DeleteAllSubPanes();
}

void LView::DeleteAllSubPanes()
{
    // Last built goes first, as a view's sub-panes may refer to earlier siblings.
    while (!m_arrSubPanes.empty())
        delete m_arrSubPanes.back();
}

void LView::RemoveSubPane(LPane* pane)
{
    m_arrSubPanes.erase(std::remove(m_arrSubPanes.begin(), m_arrSubPanes.end(), pane), m_arrSubPanes.end());
}

void LView::ResizeFrameBy(int dw, int dh, bool bRefresh)
{
    LPane::ResizeFrameBy(dw, dh, bRefresh);
    AdaptSubPanes(GetWantedFrameSize(), bRefresh);
}

void LView::AdaptSubPanes(QSize content, bool bRefresh)
{
    if (!m_szAdapted)
    {
        m_szAdapted = content;
        return;
    }
    const QSize delta = content - *m_szAdapted;
    if (delta.isNull())
        return;
    m_szAdapted = content;
    // A copy: a sub-pane that rearranges its view while it follows must not upset the walk.
    const std::vector<LPane*> panes = m_arrSubPanes;
    for (LPane* sub : panes)
        sub->AdaptToSuperFrameSize(delta.width(), delta.height(), bRefresh);
}

LPane* LView::FindPaneByID(PaneIDT id)
{
    if (id == GetPaneID())
        return this;
    for (LPane* sub : m_arrSubPanes)
        if (LPane* found = sub->FindPaneByID(id))
            return found;
    return nullptr;
}

LPane* LView::FindDeepestSubPaneAt(QPoint portPt)
{
    if (LPane::FindDeepestSubPaneAt(portPt) == nullptr)
        return nullptr;
    // The pane drawn last lies on top.
    for (auto it = m_arrSubPanes.rbegin(); it != m_arrSubPanes.rend(); ++it)
        if (LPane* found = (*it)->FindDeepestSubPaneAt(portPt))
            return found;
    return this;
}
