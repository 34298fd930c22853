// The emitter preview (pane 'rit1' of the main window; also inside the emitter properties
// dialog and the library manager): one emitter played on its own in a private layer, over
// the preview background colour or a preview picture, looping its animation. The user drags
// the emitter with the mouse; the contextual menu (136 with 137 to 141) sets edges, trails,
// blur, zoom, loop length, background and picture.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "GLView.h"

class CEmitter;
class CLayer;

class CPreviewView : public GLView
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("PRvw");
    static constexpr bool kIsPlaceholder = false;
    static constexpr ResIDT kMenuID = 136;
    // The contextual menu and its submenus, registered once (also for the manual's page).
    static void RegisterMenus();
    // A restart deletes the particle records only past this pool size (with the pool option).
    static constexpr int kPoolLimit = 10000;

    explicit CPreviewView(const SPaneSpec& spec, LView* super = LPane::GetDefaultView(),
                          LCommander* superCommander = LCommander::GetDefaultCommander());
    ~CPreviewView() override;

    // The repeating timer at 1 / frame rate seconds.
    void StartAnimating();
    void StopAnimating();
    bool IsAnimating() const { return m_bAnimating; }

    // Around a library load: the old library's textures go in this context, the new ones are
    // built at the next draw.
    void ReleaseLibraryTextures();
    void LibraryChanged();
    bool HasLibraryTextures() const { return m_bTexturesBuilt; }

    void DrawGL() override;
    void SpendTime(const EventRecord& event) override;
    void AdjustOpenGLWindowSize() override;
    void Rebuild() override;
    void MouseDown(QPoint pt) override;
    void MouseDrag(QPoint pt) override;
    void MouseUp(QPoint pt) override;
    void MouseEnter(QPoint portPt, const EventRecord& event) override;
    bool ObeyCommand(CommandT command, void* ioParam) override;
    void FindCommandStatus(CommandT command, SCommandStatus& status) override;

    // A new emitter of the preview (the previous one deleted when the pane made it).
    void CreateEmitter();
    // Copies the current library emitter into the preview's emitter.
    void UpdateEmitter();
    // Hands in an emitter that a dialog owns; the pane plays it and never deletes it.
    void SetEmitter(CEmitter* emitter);
    CEmitter* GetEmitter() const { return m_pEmitter; }
    // Whether the emitter is the pane's own (made by CreateEmitter), which SetEmitter deletes.
    bool OwnsEmitter() const { return m_bOwnsEmitter; }
    CLayer* GetLayer() const { return m_pLayer; }
    void CreateDeflector(float w, float h);
    void UpdateDeflector();
    void ResetColorCounts();
    // Loads the current preview picture; a missing, unreadable or unsafe name shows none.
    void LoadImage();
    // The picture file of a preview-picture name, empty when the name would leave the folder.
    static std::string PreviewImagePath(const std::string& name);

    // One tick-gated frame, as the repeater draws it: whether the gate let it through.
    bool PassTickGate();

    std::int32_t m_nFrame = 0;
    unsigned char m_bAnimating = 1;
    unsigned char m_bMouseHeld = 0;
    unsigned char m_bBlur = 0;
    unsigned char m_bHQBlur = 0;
    std::int32_t m_nLoopSeconds = 2;
    unsigned char m_bEdges = 0;
    unsigned char m_bForceDraw = 0;
    unsigned char m_bLibraryTextures = 1;
    unsigned char m_bWeakAccum = 0;
    unsigned char m_bTrails = 0;
    unsigned char m_bClearOnce = 0;
    std::int32_t m_nFramesDrawn = 0;
    unsigned char m_bInDialog = 0;
    unsigned char m_bInManager = 0;
    // The blur sub-frames when no stage says how many (a dialog without a main window).
    int m_nBlurFrames = 8;
    // The dialog's frame-rate caption, run once the readout has counted a second of frames.
    std::function<void()> m_fnUpdateFrameRate;

protected:
    void ShowSelf() override;

public:
    // One item of the contextual menus 136 to 140 (defined with the table).
    struct SMenuEntry;

private:
    static const SMenuEntry* FindEntry(CommandT command);
    void RunEntry(const SMenuEntry& entry);
    void DrawPicture();
    void DrawEmitter();
    void LoopControl();
    void Restart(bool tooMany);
    int StageBlurFrames() const;
    void EnsureTextures();

    CLayer* m_pLayer = nullptr; // owned
    CEmitter* m_pEmitter = nullptr;
    bool m_bOwnsEmitter = false;
    bool m_bTexturesBuilt = false;
};

// Stops a preview for a modal dialog or a long command and starts it again afterwards when
// it was running; a null preview is allowed.
class StPreviewPaused
{
public:
    explicit StPreviewPaused(CPreviewView* preview);
    ~StPreviewPaused();
    StPreviewPaused(const StPreviewPaused&) = delete;
    StPreviewPaused& operator=(const StPreviewPaused&) = delete;

private:
    CPreviewView* m_pPreview;
    bool m_bWasAnimating;
};
