/*
 * Counts ticks on a steady clock from this file's static initialisation, so half a second reads
 * 30; a source that is set replaces the reading entirely.
 */
#include "UTickClock.h"

#include <chrono>

namespace
{
std::function<double()>& Source()
{
    static std::function<double()> source;
    return source;
}
const auto kStart = std::chrono::steady_clock::now();
} // namespace

double UTickClock::Now()
{
    if (Source())
        return Source()();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - kStart;
    return elapsed.count() * kTicksPerSecond;
}

void UTickClock::SetSource(std::function<double()> source)
{
    Source() = std::move(source);
}
