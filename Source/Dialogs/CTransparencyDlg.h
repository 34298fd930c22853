#pragma once

class CLayer;
class LCommander;

// Runs the transparency dialog on the layer's footage keys; on OK copies them into the layer,
// rebuilds its alpha and returns true. Cancel leaves the layer as it was.
bool Lv_DoLayerTransparency(CLayer& layer, LCommander* super);
