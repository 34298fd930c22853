#include "UEventLoop.h"

#include <QCoreApplication>
#include <QtGlobal>

#include "LCommander.h"
#include "LPeriodical.h"

namespace
{
UEventLoop::Reporter& TheReporter()
{
    static UEventLoop::Reporter reporter;
    return reporter;
}
} // namespace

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
