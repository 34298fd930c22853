#pragma once
// Running events from inside long work, and the one place where a failure that leaves the
// handling of an event is caught: the event is abandoned, the failure reported, and the
// program goes on with the next event.

#include <exception>
#include <functional>
#include <string>

class UEventLoop
{
public:
    // One pass over the pending events, so that windows draw, repeaters run and buttons
    // (Cancel) work while long work goes on; menu commands and command keys stay blocked
    // meanwhile so the work cannot be re-entered.
    static void CheckEvents();

    using Reporter = std::function<void(const std::string& what)>;
    static void SetReporter(Reporter reporter); // empty: a warning on standard error
    static void ReportException(const std::string& what);

    // Work that waits until the user's action is over: the outermost guarded handling of an
    // event has returned (a modal dialog's events run inside the handling that opened it) and
    // no mouse button is held (a press, its drags and its release are one action). One hook
    // per owner; setting an empty one removes it.
    static void SetActionEndHook(const void* owner, std::function<void()> hook);

    // Counts the guarded handlings under way; the last to end runs the action-end hooks.
    class StGuardDepth
    {
    public:
        StGuardDepth();
        ~StGuardDepth();
        StGuardDepth(const StGuardDepth&) = delete;
        StGuardDepth& operator=(const StGuardDepth&) = delete;
    };
};

// Runs one event's handling; a failure is reported and abandons that event only.
template <class F>
bool LvGuardEvent(F&& f) noexcept
{
    UEventLoop::StGuardDepth depth;
    try
    {
        f();
        return true;
    }
    catch (const std::exception& e)
    {
        UEventLoop::ReportException(e.what());
    }
    catch (...)
    {
        UEventLoop::ReportException("unknown failure");
    }
    return false;
}
