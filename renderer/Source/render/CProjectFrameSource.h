// The frame source of a real render: the project's layers drawn by the shared frame
// composer, so a rendered frame is made by the same code as the stage's picture. The render
// loop decides the frame, field and pass of each call; this class turns that into the
// composer's stepping and drawing, and into the global field and blur state the particle
// code reads.
#pragma once

#include "CFrameComposer.h"
#include "IFrameSource.h"

#include <set>
#include <string>
#include <vector>

class CLvObArray;

// How the project draws, from the project file and the render settings.
struct SProjectLook
{
    int nBgRed = 0, nBgGreen = 0, nBgBlue = 0; // 0..255
    bool bNoErase = false;                     // frames drawn over the previous one (trails)
    bool bMotionBlur = false;
    bool bHQBlur = false;
    int nBlurSubFrames = 1;
    float fBlurLength = 1.0f;
    float fAlphaThreshold = 1.0f; // particle size factor of the alpha picture
    bool bAlphaOver = false;      // particles blend over one another in the alpha picture
};

class CProjectFrameSource : public IFrameSource, private IFrameScene
{
public:
    // layers (CLayer, bound to the project as a read leaves them) stay owned by the caller
    // and must outlive the source.
    CProjectFrameSource(CLvObArray& layers, const SProjectLook& look);
    // Gives the global field and alpha-matte state back and frees the project's textures
    // (the render's GL context is still current then).
    ~CProjectFrameSource() override;
    CProjectFrameSource(const CProjectFrameSource&) = delete;
    CProjectFrameSource& operator=(const CProjectFrameSource&) = delete;

    void StepToStart(int nWidth, int nHeight, const SFramePass& first) override;
    void Prepare(int nWidth, int nHeight) override;
    SFramePictures DrawFrame(const SFramePass& pass) override;
    void StepAhead(const SFramePass& next) override;
    bool DrawsColourIntoAnyBuffer() const override;
    std::vector<std::string> FilesFailed() const override;

private:
    // Whether the call's colour pass steps the objects: unblurred fields each step half a
    // frame, a blurred frame steps once, at its first field.
    static bool StepsAt(const SFrameSettings& settings, const SFramePass& pass);
    // The global state the stepping and drawing read for the pass: its field and frame.
    void SetPassState(const SFramePass& pass);
    // The render's settings as the pass draws: its alpha picture and its fields.
    SFrameSettings SettingsFor(const SFramePass& pass) const;
    // What the frames are drawn and stepped with at this stage size; no GL.
    void TakeStageSize(int nWidth, int nHeight);
    int GetLayerCount() override;
    CLayer* GetLayer(int index) override;
    bool IsLayerVisible(CLayer& layer) override;
    void ShowFootage(CLayer& layer, int subFrame) override;
    void MoveBlockers(CLayer& layer, int frame) override;
    void DrawBlockers(CLayer& layer, int mode) override;
    // The first row below the frame, where pictures are cut.
    int BelowFrame() const;

    CLvObArray& m_layers;
    SProjectLook m_look;
    SFrameSettings m_settings;
    CFrameComposer m_composer{*this};
    bool m_bPrepared = false;
    bool m_bSteppedAhead = false; // the next colour pass is stepped already
    bool m_bStartStepped = false; // StepToStart stepped the first call's pass, m_startStepped
    SFramePass m_startStepped;
    int m_nSavedFields;
    unsigned char m_bSavedHalfFrame;
    unsigned char m_bSavedCnia;
    // The layers whose footage failed while the frames were drawn, and what was said of each.
    std::set<const CLayer*> m_setFailedLayers;
    std::vector<std::string> m_arrFilesFailed;
};
