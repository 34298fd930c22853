// The share of a project that the stage holds: its layers, the stage size, the selection and
// the stage's display and output switches, and the project's thumbnail. The global state
// object holds the rest (templates, shapes, colours, frame rate, ranges). The authoring
// application's stage view owns one and draws it; the renderer owns one for its render; the
// project document reads and writes it, never a widget.
//
// The completion after a load lives here too, so every program binds a loaded scene the same
// way.
#pragma once

#include "CLvObArray.h"

#include <cstdint>
#include <vector>

class CLayer;
class CLvGlobal;
class CStageModel;

// What the program showing a model does when the document changes it. Every call has an
// empty default: a program without a stage (the renderer, the tests) installs nothing.
class IStageModelView
{
public:
    virtual ~IStageModelView() = default;

    // A project was read: make the stage's GL context current and build the textures of
    // the project's shapes.
    virtual void BuildProjectTextures() {}
    // The model holds a new project (bRead: one read from a file; otherwise an empty one):
    // recompute the stage's sizes, show the frame and play range, redraw, refresh panels.
    virtual void ProjectReplaced(bool bRead) { (void)bRead; }
    // A save needs a thumbnail and the model holds none: capture the stage now (SetThumbnail).
    virtual void CaptureThumbnail(CStageModel& model) { (void)model; }
};

class CStageModel
{
public:
    // Stage sides a project may have: anything else would break the division by the stage
    // size and the output buffers; values read from a file are clamped into this range.
    static constexpr int kMinStageSide = 2;
    static constexpr int kMaxStageSide = 8192;
    // Motion blur averages at least this many sub-frames (the blur step is 1 / sub-frames).
    static constexpr int kMinBlurFrames = 2;

    CStageModel() = default;
    ~CStageModel();
    CStageModel(const CStageModel&) = delete;
    CStageModel& operator=(const CStageModel&) = delete;

    // Deletes every layer (with its objects) and empties the list.
    void DeleteLayers();
    // The current layer, or null when the index does not name one.
    CLayer* GetCurrentLayer() const;
    // Takes layer from out of the list and puts it back at index to, the others keeping their
    // order; every blocker then finds its image layer again, as the stacking decides which
    // footage lies below it. False (and nothing changes) when either index is out of range
    // or they are equal. Undo records hold layer indices: the caller empties the buffer.
    bool MoveLayer(int from, int to);
    // Every blocker finds its image layer again: the stacking decides which footage lies below
    // it, so this follows any change to the layer list.
    void RebindBlockers();

    // An empty project's share: one layer named "Layer 0", made current; no object selected;
    // motion blur and high-quality blur off, 4 sub-frames, upper field first from the
    // preferences, trails off, the preferences' stage size. The thumbnail is kept.
    void ResetForNewProject(const CLvGlobal& g);

    // Values that later code divides by or sizes buffers with, put into their ranges after a
    // read: stage sides 2..8192, blur sub-frames at least 2.
    void ClampAfterRead();

    // Binds a scene just read to the project and brings it to frame 0: every layer's offset
    // and angle to frame 0; every emitter gets its layer and the project template at its
    // stored template index, goes to frame 0 and rebuilds its records; every blocker, deflector
    // and force gets its layer and goes to frame 0 (blockers also find their image); each layer
    // notes whether its particles take colour from the background. A template index outside
    // the project's templates, or a super emitter listing a template that is not one of the
    // project's, raises the archive exception with cause 5 (the caller empties the project).
    // The current layer comes back into range and no object is selected.
    void CompleteLoad(CLvGlobal& g);

    // The thumbnail (B, G, R, bottom row first). It holds one when pixels are present.
    bool HasThumbnail() const { return !m_arrThumbPixels.empty(); }
    // Replaces it; pixels must hold width x height x 3 bytes (empty: none).
    void SetThumbnail(int width, int height, std::vector<uint8_t> pixels);

    // The current layer and emitter have one writer each, these two, so that no pane moves the
    // selection on its own: the scene edits (CSceneEdits), the undo buffer and the load decide
    // it. No range check: the undo buffer restores indices of layers it is about to put back.
    void SetCurLayer(int layer) { m_nCurLayerValue = layer; }
    void SetCurEmitter(int emitter) { m_nCurEmitterValue = emitter; }
    // No object of any kind is current.
    void ClearCurObjects()
    {
        SetCurEmitter(-1);
        m_nCurDeflector = m_nCurBlocker = m_nCurForce = -1;
    }

    IStageModelView* m_pView = nullptr; // not owned

private:
    int m_nCurLayerValue = 0;
    int m_nCurEmitterValue = -1;

public:
    CLvObArray m_layers; // CLayer, owned, back to front
    // Read-only views of the two values above: reading stays as it was everywhere, a write
    // that bypasses the setters no longer compiles.
    const int& m_nCurLayer = m_nCurLayerValue;
    const int& m_nCurEmitter = m_nCurEmitterValue;
    int m_nCurDeflector = -1;
    int m_nCurBlocker = -1;
    int m_nCurForce = -1;

    int m_nStageWidth = 320;
    int m_nStageHeight = 240;
    int m_nBlurFrames = 4;
    int m_bBlur = 0;        // motion blur on
    int m_bBlurPreview = 0; // the stage shows motion blur too (only while m_bBlur is set)
    int m_bHQBlur = 0;
    int m_bOverlayA = 0;
    int m_bOverlayB = 0;
    int m_bSafeAreas = 0;
    float m_fOverlayAspectA = 1.0f;
    float m_fOverlayAspectB = 1.0f;
    int m_bUpperFieldFirst = 0;
    int m_bTrails = 0; // frames drawn over the previous one

    // 20 x 10 and no pixels until a capture or a project read.
    int m_nThumbWidth = 20;
    int m_nThumbHeight = 10;
    std::vector<uint8_t> m_arrThumbPixels;

    // Set while the document reads or empties the model: the stage neither draws nor follows
    // the mouse, the hierarchy draws no cells.
    unsigned char m_bLoading = 0;
};
