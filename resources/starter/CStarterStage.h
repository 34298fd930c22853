// A stage without a window: layers of emitters placed from the current library, simulated
// and composed into pictures by the engine's own frame composer on an off-screen GL context.
// The starter tools use it to render thumbnails and to look at templates; scene coordinates
// are the project's (0, 0 the stage centre, y down, one unit a pixel).
#pragma once

#include "CFrameComposer.h"
#include "CLvObArray.h"
#include "COpenGLDC.h"

#include <cstdint>
#include <string>
#include <vector>

class CEmitter;
class CLayer;

class CStarterStage : public IFrameScene
{
public:
    // Throws std::runtime_error when no GL context can be made.
    CStarterStage(int width, int height);
    // Deletes the layers and the project's templates and shapes the placing made.
    ~CStarterStage() override;
    CStarterStage(const CStarterStage&) = delete;
    CStarterStage& operator=(const CStarterStage&) = delete;

    CLayer& AddLayer(const char* name);
    // A copy of the library template (with its library emitter's settings and keys) at
    // (x, y), as the stage places one from the library panel: the template copied into the
    // project's templates with project shapes, a super emitter's free-emitter templates
    // likewise. Throws std::invalid_argument for a name the library does not hold.
    CEmitter& Place(CLayer& layer, const std::string& templateName, float x, float y);

    // The stage's background, also the project's (which blockers show).
    void SetBackground(int red, int green, int blue);
    // Frame composed after simulating from frame 0 (the next frame only steps on), R, G, B, A
    // with the bottom row first.
    std::vector<uint8_t> Render(int frame);

    int Width() const { return m_dc.Width(); }
    int Height() const { return m_dc.Height(); }
    // The layers (owned); a project document takes them over with ReleaseLayers.
    CLvObArray& Layers() { return m_arrLayers; }
    void ReleaseLayers() { m_arrLayers.RemoveAll(); }

    int GetLayerCount() override;
    CLayer* GetLayer(int index) override;
    void MoveBlockers(CLayer& layer, int frame) override;
    void DrawBlockers(CLayer& layer, int mode) override;

private:
    COpenGLDC m_dc;
    CFrameComposer m_composer{*this};
    SFrameSettings m_settings;
    CLvObArray m_arrLayers; // CLayer
    int m_nLastFrame = -1;
    bool m_bTexturesDirty = true;
};

// The frame of a stage as a 48 x 48 library thumbnail, top row first, bytes blue, green, red,
// alpha (opaque).
std::vector<uint8_t> Lv_ThumbnailFromFrame(const std::vector<uint8_t>& rgbaBottomUp, int width, int height);
