#include "LPeriodical.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <QAbstractEventDispatcher>
#include <QCursor>
#include <QPointer>
#include <QTimer>

#include "UEventLoop.h"
#include "UModifiers.h"

namespace
{
std::vector<LPeriodical*>& AllPeriodicals()
{
    static std::vector<LPeriodical*> all;
    return all;
}

// The pointer's place and the modifier keys are each a round trip to the window server, about
// a quarter of a millisecond under X, and every periodical runs on a timer of its own: the
// timers that fall due in one pass of the event loop share one null event, which the next
// pass asks for again.
EventRecord NullEventOfThisPass()
{
    static QPointer<QAbstractEventDispatcher> s_dispatcher;
    static std::optional<EventRecord> s_event;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher == nullptr)
        return LPeriodical::MakeNullEvent();
    if (dispatcher != s_dispatcher)
    {
        // A new event loop (a test's second application): the last one's answer is stale.
        s_dispatcher = dispatcher;
        s_event.reset();
        const auto forget = [] { s_event.reset(); };
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, forget);
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, forget);
    }
    if (!s_event)
        s_event = LPeriodical::MakeNullEvent();
    return *s_event;
}
} // namespace

LPeriodical::LPeriodical()
{
    AllPeriodicals().push_back(this);
}

LPeriodical::~LPeriodical()
{
    auto& all = AllPeriodicals();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

EventRecord LPeriodical::MakeNullEvent()
{
    EventRecord ev;
    ev.what = kNullEvent;
    ev.when = UTickClock::TickCount();
    ev.where = QCursor::pos();
    ev.modifiers = UModifiers::Current();
    return ev;
}

void LPeriodical::Start(bool idle, double intervalSeconds)
{
    m_bIdling = idle;
    m_bRepeating = !idle;
    m_fIntervalTicks = std::max(0.0, intervalSeconds) * kTicksPerSecond;
    m_fLastRun = UTickClock::Now();
    if (!m_pTimer)
    {
        m_pTimer = std::make_unique<QTimer>();
        m_pTimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_pTimer.get(), &QTimer::timeout, [this] {
            LvGuardEvent([this] {
                if (IsDue())
                    Run(NullEventOfThisPass());
            });
        });
    }
    m_pTimer->start(std::max(1, static_cast<int>(intervalSeconds * 1000.0 + 0.5)));
}

void LPeriodical::StartIdling(double intervalSeconds)
{
    Start(true, intervalSeconds);
}
void LPeriodical::StartRepeating(double intervalSeconds)
{
    Start(false, intervalSeconds);
}

void LPeriodical::StopIdling()
{
    if (!m_bIdling)
        return;
    m_bIdling = false;
    if (m_pTimer)
        m_pTimer->stop();
}

void LPeriodical::StopRepeating()
{
    if (!m_bRepeating)
        return;
    m_bRepeating = false;
    if (m_pTimer)
        m_pTimer->stop();
}

bool LPeriodical::IsDue() const
{
    if (!m_bIdling && !m_bRepeating)
        return false;
    // The Qt timer and the tick clock drift against each other by a fraction of a tick;
    // a little slack keeps a one-tick timer from skipping every other run.
    const double slack = std::min(0.5, m_fIntervalTicks * 0.25);
    return UTickClock::Now() - m_fLastRun >= m_fIntervalTicks - slack;
}

void LPeriodical::Run(const EventRecord& event)
{
    m_fLastRun = UTickClock::Now();
    SpendTime(event);
}

void LPeriodical::DevoteTime(bool idlers)
{
    const EventRecord event = MakeNullEvent();
    const std::vector<LPeriodical*> all = AllPeriodicals();
    for (LPeriodical* p : all)
    {
        auto& live = AllPeriodicals();
        if (std::find(live.begin(), live.end(), p) == live.end())
            continue;
        if ((idlers ? p->m_bIdling : p->m_bRepeating) && p->IsDue())
            p->Run(event);
    }
}

void LPeriodical::DevoteTimeToIdlers()
{
    DevoteTime(true);
}
void LPeriodical::DevoteTimeToRepeaters()
{
    DevoteTime(false);
}
