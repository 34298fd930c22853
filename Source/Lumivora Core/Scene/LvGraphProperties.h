// One lookup of the graph columns by property code over every owner's table: the emitter's,
// the particle type's, the free-emitter type's and the force's, and a small table for the
// codes whose owners keep their keys without a property table (deflector and blocker
// Active and Angle, paths, the layer's angle and emission points).
#pragma once

#include "LvGraphColumns.h"

// Null for a code that no table holds (a row kind such as 75, 76 or 300, or -1).
const SLvGraphColumns* Lv_GetGraphColumns(int code);

// The mode a shown key array of the code is drawn in: value over frames for a code no table
// holds.
int Lv_GraphModeOf(int code);
