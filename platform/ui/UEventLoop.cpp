/*
 * Pumps events during long work, and holds registered hooks back until the user's action is over.
 * Guards count nested handlings in gGuardDepth; when the outermost ends, RunActionEndHooks looks
 * at the buttons CButtonWatch has recorded and either runs the hooks or leaves them for a later
 * outermost end. The depth, hooks and reporter are shared without locks, so all of this belongs on
 * one thread.
 */
#include "UEventLoop.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QtGlobal>

#include <map>

#include "LCommander.h"
#include "LPeriodical.h"

namespace
{
UEventLoop::Reporter& TheReporter()
{
    static UEventLoop::Reporter reporter;
    return reporter;
}

std::map<const void*, std::function<void()>>& ActionEndHooks()
{
    static std::map<const void*, std::function<void()>> hooks;
    return hooks;
}

int gGuardDepth = 0;

// Follows the mouse buttons from the mouse events themselves: events a test sends straight to
// a widget leave the application's own button state untouched.
class CButtonWatch final : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type())
        {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            // On a release, buttons() no longer includes the button let go, so the guard that ends
            // after it finds none held.
            m_buttons = static_cast<QMouseEvent*>(event)->buttons();
            break;
        default:
            break;
        }
        // False lets the event go on to its receiver; the filter only looks.
        return false;
    }
    bool IsButtonHeld() const { return m_buttons != Qt::NoButton; }

    // Watches the running application, once.
    void Watch()
    {
        QCoreApplication* app = QCoreApplication::instance();
        // m_pApp turns null when the application is destroyed, so a later one is watched afresh.
        if (app == nullptr || m_pApp == app)
            return;
        m_pApp = app;
        m_buttons = Qt::NoButton;
        app->installEventFilter(this);
    }

private:
    QPointer<QCoreApplication> m_pApp;
    Qt::MouseButtons m_buttons = Qt::NoButton;
};

CButtonWatch& ButtonWatch()
{
    // Never deleted, so the filter outlives static destruction at exit.
    static auto* watch = new CButtonWatch;
    return *watch;
}

void RunActionEndHooks() noexcept
{
    static bool bRunning = false;
    // A hook may handle guarded events itself, which brings the depth back to 0 and leads here
    // again; bRunning stops that recursion. Hooks stay registered after a run and are called at
    // each later action end until removed.
    if (bRunning || ActionEndHooks().empty() || ButtonWatch().IsButtonHeld())
        return;
    bRunning = true;
    // A hook may remove hooks: run a copy.
    const auto hooks = ActionEndHooks();
    for (const auto& [owner, hook] : hooks)
    {
        try
        {
            hook();
        }
        catch (const std::exception& e)
        {
            UEventLoop::ReportException(e.what());
        }
        catch (...)
        {
            UEventLoop::ReportException("unknown failure");
        }
    }
    bRunning = false;
}
} // namespace

void UEventLoop::SetActionEndHook(const void* owner, std::function<void()> hook)
{
    if (hook)
    {
        ButtonWatch().Watch();
        ActionEndHooks()[owner] = std::move(hook);
    }
    else
        ActionEndHooks().erase(owner);
}

UEventLoop::StGuardDepth::StGuardDepth()
{
    ++gGuardDepth;
}

UEventLoop::StGuardDepth::~StGuardDepth()
{
    // A click that opens a dialog holds the depth at 1; each dialog event takes it to 2 and back,
    // so hooks wait for the click's own return.
    if (--gGuardDepth == 0)
        RunActionEndHooks();
}

void UEventLoop::SetReporter(Reporter reporter)
{
    TheReporter() = std::move(reporter);
}

void UEventLoop::ReportException(const std::string& what)
{
    if (TheReporter())
        TheReporter()(what);
    else
        qWarning("event abandoned: %s", what.c_str());
}

void UEventLoop::CheckEvents()
{
    // A scope object, so commands are unblocked even when something below throws.
    struct StBlock
    {
        StBlock() { LCommander::BlockCommands(true); }
        ~StBlock() { LCommander::BlockCommands(false); }
        StBlock(const StBlock&) = delete;
        StBlock& operator=(const StBlock&) = delete;
    } block;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    LPeriodical::DevoteTimeToIdlers();
    LPeriodical::DevoteTimeToRepeaters();
}
