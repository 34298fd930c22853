// How one frame of the project is drawn, for the stage and the renderer alike: the background,
// then every layer in order with its footage, mask, particles, deflectors, blockers and forces;
// motion blur as each emitter's own streaks or as the mean of N accumulated sub-frames; two
// fields interleaved; the alpha matte as a second picture, combined with the colour and
// un-premultiplied. The stage's overlays (handles, safe areas) are never part of it.
//
// Drawing goes into the current CGLDrawable; the caller has set the projection (stage pixels,
// y down) and the scissor box it wants.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CLayer;
struct SFrameSettings;

// The program around the composer: its layers and the steps that belong to other subsystems.
// The footage and blocker steps draw nothing unless the scene supplies them.
class IFrameScene
{
public:
    virtual ~IFrameScene() = default;

    virtual int GetLayerCount() = 0;
    virtual CLayer* GetLayer(int index) = 0;
    // Whether the layer's particles and blockers are drawn (its visibility switch).
    virtual bool IsLayerVisible(CLayer& layer);

    // The layer's emitters from frame 0 up to frame (inclusive), before the first frame drawn
    // and after a jump. The default uses the engine's layer simulator with one-frame steps.
    virtual void ResimulateLayer(CLayer& layer, int frame);
    // The next frame (or field) of the layer's emitters and of its deflectors and forces.
    virtual void StepLayer(CLayer& layer, int frame, int noHalfStep);

    // The layer's footage for a sub-frame (brought to the frame at sub-frame 0 only), in the
    // colour picture: the alpha matte never holds footage.
    virtual void ShowFootage(CLayer& layer, int subFrame);
    // Builds the stencil mask of a layer whose footage masks its particles (CLayer::DrawStencil
    // where the footage is drawn). The composer decides when the mask must be rebuilt and
    // switches the test off again after the layer's emitters. The default places the footage
    // at the frame's centre at zoom 1 inside the current viewport.
    virtual void DrawMask(CLayer& layer, const SFrameSettings& settings);
    // Blockers to the frame (rebuilding their images when they change), and their drawing:
    // mode 0 in the colour picture, 1 in the alpha matte.
    virtual void MoveBlockers(CLayer& layer, int frame);
    virtual void DrawBlockers(CLayer& layer, int mode);
    // The layer is drawn (its stencil test off again): what a program shows over each layer,
    // such as the stage's handles, goes here. Not called inside the accumulated sub-frames
    // of high-quality blur, which would average it away.
    virtual void LayerDrawn(CLayer& layer, int index);
};

enum class LvBlur
{
    kOff,
    kSimple,      // each emitter draws its own sub-frame streaks once
    kHighQuality, // the whole frame drawn N times and averaged in the accumulation buffer
};

enum class LvPass
{
    kColor,
    kAlpha,
};

struct SFrameSettings
{
    // Every object is drawn from the stage centre; the half sizes bound the particle culling
    // (negative: no culling).
    int nCenterX = 0, nCenterY = 0;
    int nHalfWidth = -1, nHalfHeight = -1;
    int nBgRed = 0, nBgGreen = 0, nBgBlue = 0; // 0-255
    LvBlur eBlur = LvBlur::kOff;
    int nBlurFrames = 1;
    float fBlurLength = 1.0f;
    float fAlphaThreshold = 1.0f; // particle size factor of the alpha matte
    bool bSaveAlpha = false;      // the output carries the alpha matte
    bool bKeepBlack = false;      // store the matte as alpha without un-premultiplying
    bool bFields = false;
    bool bUpperFieldFirst = false;
    bool bNoErase = false;   // frames drawn over the previous one (trails)
    bool bAlphaView = false; // the colour picture shows the matte (the stage's alpha view)
    // The rectangle read back for an output frame, in drawable pixels; it may reach past the
    // drawable (the padded width of an output), which reads as zero bytes.
    int nReadX = 0, nReadY = 0, nReadWidth = 0, nReadHeight = 0;
};

class CFrameComposer
{
public:
    explicit CFrameComposer(IFrameScene& scene) : m_scene(scene) {}

    // The next picture with a step re-simulates every visible layer to its frame instead of
    // stepping it: the first frame drawn and any jump.
    void RequestResimulation()
    {
        m_bResimulate = true;
        ForgetMask();
    }
    bool ResimulationPending() const { return m_bResimulate; }
    // The stencil buffer no longer holds the mask last built (the drawable was remade or
    // resized, the zoom changed, or something else cleared it).
    void ForgetMask() { m_pMaskLayer = nullptr; }

    // One picture of frame into the current draw buffer: cleared to the background (black
    // for the alpha pass and the alpha view) unless no-erase is set, then every layer. With
    // bStep the emitters first advance to frame (whole frames with blur, else half a frame
    // under field rendering). High-quality blur leaves the mean of its sub-frames in the draw
    // buffer.
    void DrawPicture(const SFrameSettings& settings, LvPass pass, int frame, bool bStep);

    // The stepping of DrawPicture without any drawing: frames before an output's first
    // frame, whose objects must still move.
    void StepFrame(const SFrameSettings& settings, int frame);

    // One finished output frame, stepping the scene once: the colour picture into GL_FRONT,
    // the alpha matte (when saved) into GL_BACK, two fields when field rendering is on, then
    // read back and combined. rgba receives nReadWidth x nReadHeight pixels R, G, B, A,
    // bottom row first.
    void ComposeFrame(const SFrameSettings& settings, int frame, std::vector<uint8_t>& rgba);

    // Puts the alpha matte (one byte a pixel) into the colour picture: without keep-black
    // each colour channel of a pixel with alpha a > 0 becomes min(255, c * 255 / a); a pixel
    // of alpha 0 keeps its colour bytes.
    static void CombineAlpha(uint8_t* rgba, const uint8_t* alpha, size_t pixels, bool keepBlack);
    // Every alpha byte 255: an output without a matte.
    static void SetOpaque(uint8_t* rgba, size_t pixels);
    // The first field's rows over the second field's picture: rows 1, 3, 5 ... (counted from
    // the bottom) when the upper field comes first, else rows 0, 2, 4 ...
    static void InterleaveField(uint8_t* picture, const uint8_t* firstField, int width, int height,
                                int bytesPerPixel, bool upperFieldFirst);

private:
    void DrawLayers(const SFrameSettings& settings, LvPass pass, int frame, bool bStep, int subFrame,
                    bool bDraw = true);
    void DrawEmitters(const SFrameSettings& settings, CLayer& layer, LvPass pass, int subFrame);
    void PrepareMask(const SFrameSettings& settings, CLayer& layer, int frame);

    IFrameScene& m_scene;
    bool m_bResimulate = false;
    // The layer whose mask the stencil buffer holds. Layers share the one stencil buffer, so
    // a layer's own "mask changed" flag alone cannot tell whether its mask is still there.
    const CLayer* m_pMaskLayer = nullptr;
};
