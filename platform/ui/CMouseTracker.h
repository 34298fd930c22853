#pragma once
// Mouse tracking without clicks, run at idle time: the pane tracker sends enter, within
// and leave calls to the deepest pane under the mouse in any window; the window tracker
// sends them to whole windows registered with it.

#include <array>

#include "LPeriodical.h"

class LPane;
class LWindow;

// The pane under a global point: the deepest pane of the window whose content holds it,
// or the window itself; none over the desktop.
LPane* LvPaneUnderMouse(QPoint globalPt, QPoint* outPortPt = nullptr);

class CMouseTracker : public LPeriodical
{
public:
    void SpendTime(const EventRecord& event) override;
};

class CWinMouseTrackerAtt : public LPeriodical
{
public:
    static constexpr int kMaxWindows = 20;

    // Returns false (and registers nothing) once kMaxWindows windows are registered.
    virtual bool RegisterWindow(LWindow* window);
    void SpendTime(const EventRecord& event) override;

    std::array<LWindow*, kMaxWindows> mWindows{};
    LWindow* mLastWindow = nullptr;
    int mCount = 0;
    bool mInside = false;

private:
    bool IsRegistered(const LWindow* window) const;
};
