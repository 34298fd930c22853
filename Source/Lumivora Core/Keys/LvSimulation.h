// Small pieces the particle simulation shares: conversions that never meet a NaN, random draws
// whose bound always fits the global generator, and the limits that keep a hostile project
// from exhausting memory or hanging a render.
#pragma once

#include <cstdint>

// trunc(v) as an int: toward zero, clamped to the int range, 0 for a NaN. Values computed
// from keyed curves can be NaN or huge, and a plain conversion of those is undefined.
int Lv_TruncToInt(double v);

// Lv_random(n) for a bound that may fall outside what the generator takes: below 1 (or NaN)
// the answer is 0 and the generator does not move; above 65535 the bound is 65535.
int Lv_RandomBelow(double n);

// A variation draw: base + Lv_random(trunc(w * 100) + 1) / 100 - w / 2, a value from
// base - w/2 to base + w/2 in steps of 0.01.
float Lv_VariationDraw(float base, float w);

// Upper bounds on the work one emitter may ask for. A project may hold any number in its
// emitter and template fields; past these the emitter stops growing (or pre-running) and the
// host is told once.
struct LvSimulationLimits
{
    int m_nMaxParticles = 500000; // pool records per emitter
    int m_nMaxPreRun = 10000;     // pre-run steps at an emitter's activation frame
};

const LvSimulationLimits& Lv_GetSimulationLimits();
void Lv_SetSimulationLimits(const LvSimulationLimits& limits);
