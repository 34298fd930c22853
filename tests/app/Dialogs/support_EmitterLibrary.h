// Libraries made in code for the emitter properties dialog's tests and benchmark.
#pragma once

class CEmitter;
class CEmitterType;
class CMultiTexture;

// A shape of one 4 x 4 alpha frame whose bytes start at seed.
CMultiTexture* LvDialogTestShape(int seed);

// Into the global state's current library (emptied first): one shape folder of two shapes;
// folder 0 "Fire" with "Burst" (two particle types), "Spark" (one) and "Fireworks", a super
// emitter launching Burst and Spark; folder 1 "Smoke" with "Puff" (one); folder 2 "Empty".
void LvBuildDialogLibrary();

// folders x templates plain templates of two particle types each, for measurements.
void LvBuildLargeLibrary(int folders, int templates);

CEmitterType* LvLibraryTemplate(int folder, int index);
CEmitter* LvLibraryEmitter(int folder, int index);
