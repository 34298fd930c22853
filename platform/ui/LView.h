#pragma once
// A pane that holds sub-panes (and owns them).

#include <vector>

#include "LPane.h"

class LView : public LPane
{
public:
  explicit LView(const SPaneSpec& spec, LView* super = LPane::GetDefaultView(), QWidget* widget = nullptr);
  ~LView() override;

  // The widget that holds the sub-panes' widgets.
  virtual QWidget* GetContentWidget() const { return GetWidget(); }
  const std::vector<LPane*>& GetSubPanes() const { return m_arrSubPanes; }

  LPane* FindPaneByID(PaneIDT id) override;
  LPane* FindDeepestSubPaneAt(QPoint portPt) override;

  void DeleteAllSubPanes();

private:
  friend class LPane;
  void AddSubPane(LPane* pane) { m_arrSubPanes.push_back(pane); }
  void RemoveSubPane(LPane* pane);

  std::vector<LPane*> m_arrSubPanes;
};
