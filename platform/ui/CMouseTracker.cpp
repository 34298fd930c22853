/*
 * Turns events into enter, within and leave calls as the mouse moves. CMouseTracker follows the
 * deepest pane and keeps its place in the record shared through LPane, while CWinMouseTrackerAtt
 * follows whole windows, tells only registered ones and remembers the last in its own fields.
 */
#include "CMouseTracker.h"

#include <algorithm>

#include "LPane.h"
#include "LWindow.h"

// Where no pane lies under the point the window itself is returned. Without a window, outPortPt is
// left unwritten.
LPane* LvPaneUnderMouse(QPoint globalPt, QPoint* outPortPt)
{
    LWindow* window = LWindow::FindWindowAt(globalPt);
    if (window == nullptr)
        return nullptr;
    const QPoint port = window->GlobalToPortPoint(globalPt);
    if (outPortPt != nullptr)
        *outPortPt = port;
    LPane* pane = window->FindDeepestSubPaneAt(port);
    return pane != nullptr ? pane : window;
}

void CMouseTracker::SpendTime(const EventRecord& event)
{
    if (event.what == kHighLevelEvent)
        return;
    QPoint port;
    LPane* pane = LvPaneUnderMouse(event.where, &port);
    LPane* last = LPane::GetLastPaneMoused();
    if (pane != last)
    {
        // The record changes first, so a pane that leaves and deletes itself is not called again.
        LPane::SetLastPaneMoused(pane);
        if (last != nullptr)
            last->MouseLeave();
        if (pane != nullptr)
            pane->MouseEnter(port, event);
    }
    else if (pane != nullptr)
    {
        pane->MouseWithin(port, event);
    }
}

bool CWinMouseTrackerAtt::RegisterWindow(LWindow* window)
{
    if (mCount >= kMaxWindows)
        return false;
    mWindows[static_cast<std::size_t>(mCount++)] = window;
    return true;
}

bool CWinMouseTrackerAtt::IsRegistered(const LWindow* window) const
{
    // Null is never registered, so callers may use the window wherever this returned true.
    return window != nullptr &&
           std::find(mWindows.begin(), mWindows.begin() + mCount, window) != mWindows.begin() + mCount;
}

void CWinMouseTrackerAtt::SpendTime(const EventRecord& event)
{
    if (event.what == kHighLevelEvent)
        return;
    LWindow* window = LWindow::FindWindowAt(event.where);
    const QPoint port = window != nullptr ? window->GlobalToPortPoint(event.where) : QPoint();
    const bool registered = IsRegistered(window);
    if (window == mLastWindow)
    {
        if (registered)
            window->MouseWithin(port, event);
        mInside = registered;
        return;
    }
    // The last window may have been destroyed since the previous event, so its address is looked
    // up among the live windows before it is called.
    const auto& live = LWindow::GetWindows();
    if (mInside && std::find(live.begin(), live.end(), mLastWindow) != live.end())
        mLastWindow->MouseLeave();
    if (registered)
        window->MouseEnter(port, event);
    mLastWindow = window;
    mInside = registered;
}
