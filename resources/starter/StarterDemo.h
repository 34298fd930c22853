// The demo project: a winter night on a 1280 x 720 stage, made from the starter library the
// same way an artist would make it (templates placed from the library, motion paths, a force,
// a deflector, a blocker), 120 frames at 30 frames a second. The README's main command renders it.
#pragma once

#include <string>

class CStarterStage;

constexpr int kDemoWidth = 1280;
constexpr int kDemoHeight = 720;
constexpr int kDemoFrames = 120;
constexpr int kDemoFps = 30;
constexpr int kDemoBackground[3] = {10, 14, 34};

// Lays the scene out on stage (of the demo's size), whose templates come from the current
// library, which must be the starter library; sets the stage's background. The global
// generator is reseeded first, so every build of the scene is the same.
void Lv_BuildStarterDemo(CStarterStage& stage);

// Writes the demo as a project file at path, the way the authoring application saves one: the
// scene's layers, the templates and shapes they use as the project's own, the stage size,
// frame rate, play and output range over the 120 frames, the background and a thumbnail of
// frame 60. The current library must be the starter library. Throws std::runtime_error when
// no GL context can be made or the file cannot be written.
void Lv_SaveStarterDemo(const std::string& path);
