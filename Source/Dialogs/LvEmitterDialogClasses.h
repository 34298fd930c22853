#pragma once
// Registers the classes and layouts of the emitter properties dialog, its pages and tabs
// (once; later calls do nothing).
void Lv_RegisterEmitterDialogClasses();
