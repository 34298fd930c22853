#pragma once

// Registers the pane classes of the panels folder: library, preview, hierarchy and layers.
void Lv_RegisterPanelClasses();
