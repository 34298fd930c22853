#pragma once

// Registers the pane classes of the graph editor's folder.
void Lv_RegisterGraphClasses();
