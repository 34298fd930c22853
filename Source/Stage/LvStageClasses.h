#pragma once

// Registers the pane classes of the stage folder.
void Lv_RegisterStageClasses();
