// The dialogs of the stage's objects and layer footage: the deflector, blocker and force
// properties, the footage settings and the recorded path's smoothing.
#pragma once

// Registers their classes and layouts (once; later calls do nothing).
void Lv_RegisterObjectDialogs();
