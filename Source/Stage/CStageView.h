// The stage: the main window's OpenGL pane (pane 'mid1') on which the project is shown,
// played and edited. It owns the project's stage model and draws it through the frame
// composer, re-simulating through the layer simulator, the same code a render runs, so the
// stage and a render never disagree. Only the view's own state lives here; the layers and
// the stored switches are the model's.
#pragma once

#include "CCMAttachment.h"
#include "CFrameComposer.h"
#include "CScrollWheelAttachment.h"
#include "CStageClipboard.h"
#include "CStageModel.h"
#include "GLView.h"
#include "LvRandom.h"
#include "MovieCodec.h"

#include <QCursor>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QSize>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CEmitter;
class CGlowmoteDoc;
class CKey;
class CPreviewView;
class CTreeTable;
class CLayer;
class CLvString;
class CMainFrame;
class CStageMouse;
class CStageMouseHost;
class CResimulationBusy;
class QMimeData;
class QObject;

// Where the stage sits in a pane: everything derives from the view size (pane pixels / zoom),
// the stage size, the zoom and the scroll. Divisions truncate toward zero.
struct SStageGeometry
{
    int nCenterX = 0, nCenterY = 0;
    int nHalfStageWidth = 0, nHalfStageHeight = 0;
    int nStageLeft = 0, nStageTop = 0, nStageRight = 0, nStageBottom = 0;
    // The scissor box in window pixels of the drawing (device pixels), y from the bottom.
    int nScissorX = 0, nScissorY = 0, nScissorWidth = 0, nScissorHeight = 0;

    static SStageGeometry Compute(int viewWidth, int viewHeight, int stageWidth, int stageHeight, float zoom,
                                  float scrollX, float scrollY, float devicePixelRatio = 1.0f);
};

class CStageView : public GLView,
                   public IStageModelView,
                   public IFrameScene,
                   public CContextMenuChooser,
                   public CWheelZoomTarget,
                   public CMiddleDragTarget
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("STvw");
    // Whether the real stage view is built; commands that would reach it are off until then.
    static constexpr bool kIsPlaceholder = false;
    // The contextual menu every click gets until mouse editing chooses per object.
    static constexpr ResIDT kStageMenuID = 142;
    static constexpr int kCursorCount = 9;

    explicit CStageView(const SPaneSpec& spec, LView* super = LPane::GetDefaultView(),
                        LCommander* superCommander = LCommander::GetDefaultCommander());
    ~CStageView() override;

    CStageModel& GetModel() { return m_model; }
    const CStageModel& GetModel() const { return m_model; }

    // The pane.
    void Rebuild() override;
    void AdjustOpenGLWindowSize() override;
    void RecalcStageSizes();
    void SetGLActive() { MakeGLContextCurrent(); }
    void StartZoom();
    void StartScroll() override;
    void SpendTime(const EventRecord& event) override;
    void DrawGL() override;
    bool IsDrawingHeld() const override { return m_bInDraw != 0 || m_model.m_bLoading != 0; }
    // Redraws after something the simulation reads changed (outside callers).
    void RedrawWindow();
    void Invalidate();
    // Redraws the live particles: hover, band, selection, zoom, scroll, overlays.
    void RedrawOverlays();

    // Pane pixels to layer coordinates and back.
    QPoint PaneToLayer(QPoint pane) const;
    QPointF LayerToPane(QPointF layer) const;
    SStageGeometry Geometry() const;

    // Frames.
    // Shows frame: a forward move at one-frame re-simulation steps plays the frames between,
    // anything else re-simulates from frame 0.
    void SetCurrentFrame(int frame);
    void TogglePlayback(bool updateUI);
    void StartAnimating();
    void StopAnimating();
    // Re-simulation quality changed, particles switched, project read: simulate again.
    void ResimulationChanged();

    // The project thumbnail from the pane as last drawn.
    void UpdateThumbnail();
    void CaptureThumbnail(CStageModel& model) override;

    // Chooses, edits or removes a layer's footage (the layer thumbnail's double click, the
    // "Layer Footage..." command).
    virtual void ToggleBgImage(int layerIndex);

    // Interfaces the shell and the core reach the stage by.
    void BuildProjectTextures() override;
    void ProjectReplaced(bool bRead) override;
    ResIDT DecideWhichMenu(QPoint localPt) override;
    float GetWheelZoom() const override { return m_fStageZoom; }
    void SetWheelZoom(float zoom) override;

    // The frame composer's scene.
    int GetLayerCount() override;
    CLayer* GetLayer(int index) override;
    bool IsLayerVisible(CLayer& layer) override;
    void ResimulateLayer(CLayer& layer, int frame) override;
    void StepLayer(CLayer& layer, int frame, int noHalfStep) override;
    void ShowFootage(CLayer& layer, int subFrame) override;
    void DrawMask(CLayer& layer, const SFrameSettings& settings) override;
    void MoveBlockers(CLayer& layer, int frame) override;
    void DrawBlockers(CLayer& layer, int mode) override;
    // Where footage, masks and blocker pictures are cut: x, the last column left of what is
    // drawn; y, the first row below it.
    QPoint PictureLimits() const;
    void LayerDrawn(CLayer& layer, int index) override;

    // Whether a timer call at tick now may draw the next frame of playback, the last one
    // drawn at lastTick: 60 / fps whole ticks, a call up to half a tick early passing.
    static bool PassesTickGate(double now, double lastTick, int fps);

    // Long re-simulations. What the next draw would re-simulate runs first, outside the
    // paint, where the busy indicator may handle events; the draw then finds those layers at
    // the frame. Escape leaves every layer at the frame reached, which becomes the current
    // frame (m_nStoppedAtFrame, -1 when the last one ran to its end).
    void ResimulateBeforeDraw();
    bool WillResimulate() const;
    CResimulationBusy& GetBusy();
    // A stop shows the frame reached in the indicator and the frame fields.
    void FinishLongWork(CResimulationBusy& busy, bool stopped, int shown, int target);
    int m_nStoppedAtFrame = -1;
    std::vector<CLayer*> m_arrResimulated;
    int m_nResimulatedFrame = -1;
    std::function<bool(int frame)> m_fnResimContinue;
    std::unique_ptr<CResimulationBusy> m_pBusy;
    bool m_bPainting = false;
    // One layer to frame through the layer simulator: the frame reached.
    int SimulateLayer(CLayer& layer, int frame);
    // With one-frame steps (the best re-simulation quality) the stage reaches a frame the
    // way LvRender does: every layer re-simulated to frame 0 in turn, as a render's first
    // frame, then all layers stepped together frame by frame, so the shared generators hand
    // each layer the numbers a render gives it. Coarser steps keep the quicker re-simulation
    // of one layer after another.
    bool ReplaysLikeRender() const;
    bool AnyLayerVisible();
    // The shown layers from frame 0 to last: the frame their particles stand at (below last
    // when the busy indicator was stopped, with allowStop).
    int ReplayTo(int last, bool allowStop);
    // The scene put back as LvRender has it before its first frame, and every layer's
    // re-simulation from frame 0 asked of the next picture.
    void StartFromFrameZero();
    void ReplayBeforeDraw();
    void DrawFrameLikeRender(const SFrameSettings& settings, int frame, bool playing);
    // The engine's generators as the stage's simulation left them. Between two frames the
    // preview, new emitters and dialogs draw from the same generators; the stage puts its own
    // sequence in place only while it simulates (StStageRandom), as if nothing else ran.
    SLvRandomSnapshot m_simRandom = Lv_SaveRandom();
    int m_nSimRandomDepth = 0;
    friend class StStageRandom;
    // After a sample or step of long work: the busy indicator's turn; false to stop.
    bool ContinueLongWork(int layer, int frame);
    // The geometry's values into the members the drawing and the mouse read.
    void ApplyGeometry(const SStageGeometry& g);

    const std::optional<QCursor>& GetStageCursor(int index) const
    {
        return m_hCursor[static_cast<size_t>(index)];
    }
    CCMAttachment* GetContextMenu() const { return m_pContextMenu; }

    // Frame shown, after the advance of a played frame (the output's read-back goes there),
    // and the graph's frame line.
    std::function<void(int frame)> m_fnShowFrame;
    std::function<void()> m_fnAfterAdvance;
    std::function<void(int frame)> m_fnFrameLine;
    // After each picture drawn while editing: a move, a nudge or an undo put the objects where
    // the picture shows them, and what other panes say of them follows.
    std::function<void()> m_fnEditDrawn;
    // The main window's title, saved while playing and restored after.
    std::function<std::string()> m_fnGetTitle;
    std::function<void(const std::string&)> m_fnSetTitle;

    // Window and links.
    std::array<std::optional<QCursor>, kCursorCount> m_hCursor;
    CMainFrame* m_pMainFrame = nullptr;

    // Geometry.
    int m_nHalfStageWidth = 160, m_nHalfStageHeight = 120;
    int m_nStageLeft = 0, m_nStageTop = 0, m_nStageRight = 0, m_nStageBottom = 0;

    // Playback.
    int m_nFramesDrawn = 0;
    int m_nPlayStartFrame = 0;
    double m_fLastDrawTick = -1e9;

    // Mouse tools and modes.
    unsigned char m_bSelectTool = 1;
    unsigned char m_bZoomDrag = 0;
    unsigned char m_bScrollDrag = 0;
    unsigned char m_bBandSelect = 0;
    unsigned char m_bShowOffsetPath = 0;
    unsigned char m_bShowAnglePath = 0;
    unsigned char m_bShowParticles = 1;
    unsigned char m_bFootageDirty = 0;

    // Output and alpha.
    unsigned char m_bSaveAlpha = 0;
    unsigned char m_bAlphaPass = 0;
    unsigned char m_bOutputting = 0;
    unsigned char m_bInDraw = 0;
    unsigned char m_bResimulate = 1;
    unsigned char m_bRecordArmed = 0;
    unsigned char m_bRecording = 0;
    unsigned char m_bSavedShowParticles = 1;
    int m_nRecordX = 0, m_nRecordY = 0;
    int m_bAlphaView = 0;
    int m_bWeakAccum = 0;
    // Handles of the objects (the shell's switch).
    unsigned char m_bShowObjects = 1;

    // Rubber band, in layer coordinates.
    int m_nBandX1 = 0, m_nBandY1 = 0, m_nBandX2 = 0, m_nBandY2 = 0;

    // View.
    float m_fScrollX = 0, m_fScrollY = 0;
    float m_fStageZoom = 1.0f;
    float m_fZoomAtDrag = 1.0f;
    float m_fScrollXAtDrag = 0, m_fScrollYAtDrag = 0;

    // Overlay switches beyond the model's stored ones.
    int m_bCropGuideA = 0, m_bCropGuideB = 0, m_bLeftMatte = 0;
    int m_nOverlayShift = 0;

    // Saved while playing; empty until a title has been saved.
    std::optional<std::string> m_strSavedTitle;

    // The frame the live particles stand at (-1: not known).
    int m_nSimulatedFrame = -1;

    // The hierarchy's layer-offset row is selected: nudges and key deletion act on the offset.
    unsigned char m_bOffsetRowSelected = 0;
    // ---- Mouse editing (CStageView_Mouse*.cpp) ----
    void MouseDown(QPoint pt) override;
    void MouseDrag(QPoint pt) override;
    void MouseUp(QPoint pt) override;
    void MouseWithin(QPoint portPt, const EventRecord& event) override;
    // Takes the library panel's drags of an emitter: dropped on the stage, it is placed there.
    bool HandleWidgetEvent(QEvent* event) override;
    // A drag over the stage pane (drop false) or its drop at a pane-local point: true when it is
    // the library panel's drag of an emitter that the stage can place now; a drop places it.
    bool TakeLibraryDrag(const QMimeData* mime, const QObject* source, QPoint local, bool drop);
    void UpdateCursor();
    // The contextual click's menu (0: none) after ending any pointer-following mode.
    ResIDT DecideMouseMenu(QPoint localPt);
    // The editing state and rules behind the mouse, made on first use.
    CStageMouse& GetMouse();
    // The items of the stage's contextual menus (CStageView_Commands.cpp).
    bool ObeyCommand(CommandT command, void* ioParam) override;
    void FindCommandStatus(CommandT command, SCommandStatus& status) override;
    // Where the main window shows the pointer's stage position.
    std::function<void(const std::string&)> m_fnPositionCaption;
    // Each widget draws with its own painter origin here, so there is no shared port origin
    // to keep around graph, hierarchy and toolbar calls; the pair stays for those callers.
    void SaveOrigin() {}
    void RestoreOrigin() {}
    // ---- end of mouse editing ----
    // ---- Render output and layer footage ----
    // The output command (toolbar, menu, Command-R): stops a running output, asking first when
    // ask is set, or sets one up and starts writing, one frame a timer tick.
    void SaveOutput(bool ask);
    // The "Render with LvRender" command: the same set-up, always handed to LvRender.
    void SaveOutputWithRenderer();
    void ResetLayerInWindow(CLayer* layer);
    void CreateLayerThumbnail(CLayer* layer);
    void UpdateLayersWindow();
    void UpdateLayerThumbnails();
    static QSize LayerThumbnailSize(int stageWidth, int stageHeight);

    unsigned char m_bKeepBlack = 0;
    unsigned char m_bMovieOutput = 0;
    unsigned char m_bLayoutSaved = 0;
    int m_nJpegQuality = 4;
    int m_nOutputWidth = 0, m_nOutputHeight = 0;
    FourCharCode m_nOutputFileType = 0;
    std::string m_strOutputFolder;
    std::string m_strOutputBase, m_strOutputExt;
    std::string m_strMoviePath;
    // The movie codec chosen for the last movie output.
    lvmedia::MovieCodec m_eMovieCodec = lvmedia::MovieCodec::Animation;
    int m_nMovieQuality = lvmedia::kMovieQualityDefault;
    // The layers panel behind an interface; nothing to refresh until one is set.
    std::function<void()> m_fnLayerThumbsChanged;
    std::function<void()> m_fnLayersScrollChanged;
    // The layers panel's 'atop' switch: handles drawn again over every layer; on without a panel.
    std::function<bool()> m_fnHandlesOnTop;
    // The footage dialog in place of CBgImageDlg (tests): bOK after OK, with remove (and
    // replace) chosen; the settings are then in the layer.
    struct SFootageChoice
    {
        bool bOK = false, bRemove = false, bReplace = false;
    };
    std::function<SFootageChoice(CLayer&)> m_fnFootageDialog;
    // The LvRender a hand-off runs; FindRenderProgram's when empty.
    std::function<std::string()> m_fnRenderProgram;

private:
    struct SOutputState;
    bool SetUpOutput(bool forceHandOff);
    void StopOutput();
    void DrawOutputFrame();
    float DevicePixelRatio() const;
    bool HandOff(FourCharCode fileType, const std::string& outputPath, int alphaStep);
    bool FailOutput(const std::string& message);
    // Shared only so that the stage's other sources need not see its definition.
    std::shared_ptr<SOutputState> m_pOutput;

public:
    // ---- end of render output and layer footage ----
    // ---- Property dialogs ----
    // The selected object's properties dialog with its undo step; the emitter's dialog is run
    // here (CStageView_Properties.cpp), the others by the calls below.
    void DoPropertiesDialog();
    // The deflector's, blocker's and force's dialogs on the selected object, between
    // DoPropertiesDialog's opening and closing steps (CStageView_ObjectDialogs.cpp).
    void DoDeflectorDialog();
    void DoBlockerDialog();
    void DoForceDialog();

private:
    void RunEmitterDialog(int fps, CTreeTable* tree, CPreviewView* preview);

public:
    // ---- end of property dialogs ----
    // ---- Stage clipboard and library exchange (CStageView_Clipboard.cpp, _Library.cpp) ----
    // The stage's own clipboard of scene objects, not the system's.
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    // A contextual menu's paste: the pasted objects go to the point clicked (pane pixels).
    void PasteAtClick(QPoint portPt);
    void MakeNameUnique(CLvString& name);
    void AddToLibrary();
    void ReplaceEmitter();
    void DoRename();
    // The five clipboard arrays (m_clip.m_clipEmitters ...), kept across projects.
    CStageClipboard m_clip;
    // The name dialog of a replaced emitter (title, name in and out); false on Cancel. Until
    // the shared name dialog is connected here, the name is kept as it is.
    std::function<bool(const std::string& title, std::string& name)> m_fnAskName;
    // ---- end of stage clipboard and library exchange ----
    // ---- Stage commands (CStageView_Commands*.cpp) ----
    // Particles on or off; switched on, every emitter starts again from an empty pool.
    void ShowParticles();
    // The stage menu's view items; none of them acts while an output writes.
    void ChooseBackgroundColor();
    void ZoomToFit();
    void Zoom100();
    // The main window's zoom readout shows the zoom the stage now draws at; every change of
    // the zoom (tool drag, wheel, menu items, output set-up) ends here.
    void ZoomChanged();
    void CenterStage();
    void ResetZoomAndScroll();
    // Whether the stage clipboard holds an object to paste.
    bool HasClipboardObjects() const;
    // The colour chooser the background item opens: the chosen colour (8-bit components), or
    // nothing when cancelled. QColorDialog unless replaced.
    using ColorChooser = std::function<std::optional<std::array<int, 3>>(const std::array<int, 3>&)>;
    static ColorChooser& BackgroundColorChooser();
    // The emitter properties dialog, run modally on its target emitter: true after OK. The
    // application registers it; until then the emitter's Properties item stays disabled.
    using EmitterDialog = std::function<bool(CStageView& stage, CEmitter& target)>;
    static EmitterDialog& EmitterPropertiesDialog();
    // The whole project as its file holds it (empty when it cannot be written), and read back.
    static std::vector<uint8_t> ProjectSnapshot(CGlowmoteDoc& doc);
    static bool RestoreProjectSnapshot(CGlowmoteDoc& doc, const std::vector<uint8_t>& bytes);
    // ---- end of stage commands ----

protected:
    void FinishCreateSelf() override;

private:
    // Mouse editing: shared_ptr so the view's destructor needs neither class complete.
    std::shared_ptr<CStageMouseHost> m_pMouseHost;
    std::shared_ptr<CStageMouse> m_pMouse;

    SFrameSettings MakeSettings(bool bPlaying) const;
    void DrawBorder();
    void DrawHandles(CLayer& layer, int index);
    void DrawOverlays();
    void ShowSafeAreas();
    void ShowOffsetGL(int centerX, int centerY, float zoom);
    void ShowAngleGL(int centerX, int centerY, float zoom);
    void DrawBand();
    void AdvanceFrame();
    void KillAllParticles();

    CStageModel m_model;
    CFrameComposer m_composer{*this};
    CCMAttachment* m_pContextMenu = nullptr; // owned by the pane
    bool m_bStepAllowed = false;
};
