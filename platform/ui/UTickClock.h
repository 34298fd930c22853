#pragma once
// Time of the user interface, counted in ticks of 1/60 second. Tests put a fake clock in
// its place so that periodicals run exactly when they are told the time has come.

#include <cstdint>
#include <functional>

constexpr double kTicksPerSecond = 60.0;

class UTickClock
{
public:
    // Ticks since the program started, with the fraction (periodicals pace on it).
    static double Now();
    // The system tick count.
    static std::uint32_t TickCount() { return static_cast<std::uint32_t>(Now()); }
    static void SetSource(std::function<double()> source); // empty: the real clock
};
