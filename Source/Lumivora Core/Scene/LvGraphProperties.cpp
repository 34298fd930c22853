/*
 * Finds the graph columns of a property code by asking each owner's table in turn, then a small
 * table for codes whose owners have none. The first hit wins, and callers get a pointer into a
 * table, not a copy.
 */
#include "LvGraphProperties.h"

#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CForce.h"

#include <iterator>

namespace
{
// Holds its columns by value, so the whole table can be built at compile time.
struct SOwnerlessRow
{
    int nCode;
    SLvGraphColumns graph;
};

constexpr SLvGraphColumns Path(const char* title)
{
    return {title, "", kGraphShowsPosition, 100.0f, false, 3000, 0.0f, kGraphModePath};
}
constexpr SLvGraphColumns Points()
{
    return {"Point Position", "", kGraphShowsNone, 100.0f, false, 3000, 0.0f, kGraphModePoints};
}
constexpr SLvGraphColumns Angle(const char* title)
{
    return Lv_GraphDegrees(title, "", 0.0f, true);
}

// Resets of the path and point codes make a default key of their own class, so fReset is
// unused there.
constexpr SOwnerlessRow OWNERLESS_ROWS[] = {
    {30, Lv_GraphOnOff()},      {31, Angle("Angle")},   {40, Lv_GraphOnOff()},
    {41, Angle("Angle")},       {50, Path("Position")}, {51, Path("Layer Offset")},
    {52, Angle("Layer Angle")}, {55, Points()},         {56, Points()},
};
} // namespace

const SLvGraphColumns* Lv_GetGraphColumns(int code)
{
    if (const SEmitterProperty* p = CEmitter::GetProperty(code))
        return &p->graph;
    if (const auto* p = Lv_FindProperty(CEmParticleType::PROPERTIES, code))
        return &p->graph;
    if (const auto* p = Lv_FindProperty(CEmitterType::FREE_PROPERTIES, code))
        return &p->graph;
    if (const SForceProperty* p = CForce::GetProperty(code))
        return &p->graph;
    // Walks by reference because the address of row.graph is returned; a copy would be gone after
    // the return.
    for (const SOwnerlessRow& row : OWNERLESS_ROWS)
        if (row.nCode == code)
            return &row.graph;
    return nullptr;
}

int Lv_GraphModeOf(int code)
{
    const SLvGraphColumns* g = Lv_GetGraphColumns(code);
    return g != nullptr ? g->nMode : kGraphModeValue;
}
