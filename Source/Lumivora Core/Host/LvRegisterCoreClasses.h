#pragma once

// Links the runtime-class record of every class the core defines into the class list, so an
// archive can find them by name. Every program and test calls it once before the first archive
// is read; calling it again does nothing.
void Lv_RegisterCoreClasses();
