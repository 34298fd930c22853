#pragma once
// A view that shows one of several panels at a time, each panel built from its own layout
// (the resource IDs are the spec's arrValues, in panel order). Panels are numbered from 1.

#include <vector>

#include "LView.h"

class LMultiPanelView : public LView
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("mpvw");

    explicit LMultiPanelView(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());

    // Builds every panel not built yet; all but the current one stay hidden. A layout that
    // cannot be built raises its exception and leaves the panels built so far.
    void CreateAllPanels();
    // Shows the panel (building it when needed) and hides the one shown before. A number
    // outside 1..GetPanelCount() does nothing.
    void SwitchToPanel(int index);

    int GetPanelCount() const { return static_cast<int>(m_arrPanelIDs.size()); }
    int GetCurrentIndex() const { return m_nCurrent; }
    LPane* GetPanel(int index) const; // none when not built or out of range

private:
    LPane* CreatePanel(int index);

    std::vector<ResIDT> m_arrPanelIDs;
    std::vector<LPane*> m_arrPanels;
    int m_nCurrent = 0;
};
