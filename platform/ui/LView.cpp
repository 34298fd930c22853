#include "LView.h"

#include <algorithm>

LView::LView(const SPaneSpec& spec, LView* super, QWidget* widget) : LPane(spec, super, widget) {}

LView::~LView() { DeleteAllSubPanes(); }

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
