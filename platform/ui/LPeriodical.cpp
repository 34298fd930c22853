#include "LPeriodical.h"

#include <algorithm>
#include <vector>

#include <QCursor>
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
        QObject::connect(m_pTimer.get(), &QTimer::timeout,
                         [this] { LvGuardEvent([this] { RunIfDue(MakeNullEvent()); }); });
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

void LPeriodical::RunIfDue(const EventRecord& event)
{
    if (!m_bIdling && !m_bRepeating)
        return;
    // The Qt timer and the tick clock drift against each other by a fraction of a tick;
    // a little slack keeps a one-tick timer from skipping every other run.
    const double now = UTickClock::Now();
    const double slack = std::min(0.5, m_fIntervalTicks * 0.25);
    if (now - m_fLastRun < m_fIntervalTicks - slack)
        return;
    m_fLastRun = now;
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
        if (idlers ? p->m_bIdling : p->m_bRepeating)
            p->RunIfDue(event);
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
