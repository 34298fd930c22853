#pragma once
// A pane that holds sub-panes (and owns them).

#include <optional>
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

    // The view's sub-panes follow its new size through their bindings.
    void ResizeFrameBy(int dw, int dh, bool bRefresh) override;

protected:
    // Fits the sub-panes to a new size of the content, by the change since they were last
    // fitted; views whose content changes size by other roads call it too.
    void AdaptSubPanes(QSize content, bool bRefresh);

private:
    friend class LPane;
    void AddSubPane(LPane* pane) { m_arrSubPanes.push_back(pane); }
    void RemoveSubPane(LPane* pane);

    std::vector<LPane*> m_arrSubPanes;
    std::optional<QSize> m_szAdapted; // the content size the sub-panes fit, once known; may be below zero
};
