// The stage's scene as bytes, to tell whether an edit and its Undo left it as it was.
#pragma once

#include <cstdint>
#include <vector>

class CLvObArray;

// The layers stored one after another. Their remembered selections are left out: undoing a
// step selects what it puts back, as the user expects, so they follow the undo, not the scene.
std::vector<uint8_t> LvStageSceneBytes(CLvObArray& layers);
