#pragma once
// Periodical tasks: idlers run at idle time (every tick by default), repeaters at their
// own interval. Each runs on a Qt timer but is paced by UTickClock, so a fake clock in a
// test decides exactly when SpendTime is due.

#include <memory>

#include "LvUiTypes.h"
#include "UTickClock.h"

class QTimer;

class LPeriodical
{
public:
    static constexpr double kOneTick = 1.0 / kTicksPerSecond;

    LPeriodical();
    LPeriodical(const LPeriodical&) = delete;
    LPeriodical& operator=(const LPeriodical&) = delete;
    virtual ~LPeriodical();

    virtual void SpendTime(const EventRecord& event) = 0;

    void StartIdling(double intervalSeconds = kOneTick);
    void StopIdling();
    bool IsIdling() const { return m_bIdling; }
    void StartRepeating(double intervalSeconds = kOneTick);
    void StopRepeating();
    bool IsRepeating() const { return m_bRepeating; }

    double GetIntervalTicks() const { return m_fIntervalTicks; }

    // One pass over every idler or repeater whose interval has passed on the tick clock.
    static void DevoteTimeToIdlers();
    static void DevoteTimeToRepeaters();
    // The event record periodicals receive: mouse position, modifiers, tick count.
    static EventRecord MakeNullEvent();

private:
    void Start(bool idle, double intervalSeconds);
    bool IsDue() const;
    void Run(const EventRecord& event);
    static void DevoteTime(bool idlers);

    std::unique_ptr<QTimer> m_pTimer;
    double m_fIntervalTicks = 1.0;
    double m_fLastRun = 0.0;
    bool m_bIdling = false;
    bool m_bRepeating = false;
};
