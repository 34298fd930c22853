// The main window (class 'lvmw', layout 128): three columns of panes with dividers, the
// project's title, the project commands that start or load a project, and the library save
// when it closes. The window's other commands, its toolbar and its layouts come later; the
// application object hands it every command it does not handle itself.
#pragma once

#include "LListener.h"
#include "LPeriodical.h"
#include "LWindow.h"

#include <cstdint>
#include <memory>
#include <string>

class CBlocker;
class CDeflector;
class CEmitter;
class IHierarchyGraph;
class CForce;
class CLayer;
class CLvString;
class CUndoBuffer;
class CGraphView;
class CLayerTable;
class CLibraryTable;
class CPreviewView;
class CReplacedProject;
class CStageView;
class CTreeTable;
struct SDispatchState;
struct SFilePreview;
class LControl;
class LStaticText;
class LToolbarButton;

constexpr ResIDT kMainWindowID = 128;

// Panes of the main window.
constexpr PaneIDT kPaneLeftColumn = LvFourCC("LEFT");
constexpr PaneIDT kPaneMiddleColumn = LvFourCC("MIDD");
constexpr PaneIDT kPaneRightColumn = LvFourCC("RITE");
constexpr PaneIDT kPaneLeftTop = LvFourCC("lef1");
constexpr PaneIDT kPaneLeftBottom = LvFourCC("lef2");
constexpr PaneIDT kPaneStage = LvFourCC("mid1");
constexpr PaneIDT kPaneMiddleBottom = LvFourCC("mid2");
constexpr PaneIDT kPanePreview = LvFourCC("rit1");
constexpr PaneIDT kPaneRightBottom = LvFourCC("rit2");
constexpr PaneIDT kPaneLayers = LvFourCC("LAYZ");
constexpr PaneIDT kPaneHierarchy = LvFourCC("CAST");
constexpr PaneIDT kPaneGraph = LvFourCC("grvw");
constexpr PaneIDT kPaneLibrary = LvFourCC("TABL");
constexpr PaneIDT kDividerLeft = LvFourCC("ver1");
constexpr PaneIDT kDividerRight = LvFourCC("ver2");
constexpr PaneIDT kDividerLeftColumn = LvFourCC("lefh");
constexpr PaneIDT kDividerMiddleColumn = LvFourCC("midh");
constexpr PaneIDT kDividerRightColumn = LvFourCC("rith");

class CMainFrame : public LWindow, public LListener, public LPeriodical
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("lvmw");

    explicit CMainFrame(const SPaneSpec& spec, LCommander* super = LCommander::GetDefaultCommander());
    ~CMainFrame() override;

    // Registers layout 128.
    static void RegisterLayout();

    // Commands handed on by the application object; true when handled.
    void ListenToMessage(MessageT message, void* ioParam) override;
    void FindCommandStatus(CommandT command, SCommandStatus& status) override;
    // Whether ListenToMessage carries out a command handed on by the application.
    bool ObeysCommand(CommandT command) const;
    // The close box quits the program (through the application's quit).
    void AttemptClose() override;

    // A new, empty project.
    void NewProject();
    // Reads a project file; on failure the reason is shown and an empty "untitled" project
    // remains. Returns whether the file was read.
    bool LoadProject(const std::string& path);
    // A project file handed to the program from outside (its command line).
    bool DoFinderLoad(const std::string& path);
    void UpdateWindowTitle();
    // The five dividers as stored layout n, or stored from where they stand; SaveLayout
    // reports layouts up to 10.
    void LoadLayout(int n);
    void SaveLayout(int n);
    // The window's place, size and divider displacements into the preferences, and back.
    void SaveWindowPositions();
    void ApplyWindowPlacement();
    // With bAdd puts path into the recent files; either way the menu is made again.
    void AddRecentFile(const std::string& path, bool bAdd);
    // 'open', 'save' and 'sava': each false when nothing was opened or saved.
    bool OpenProject();
    // What the open dialog shows for a file: the project's stored picture and its dates.
    static bool ProjectPreview(const std::string& path, SFilePreview& preview);
    bool SaveProject();
    bool SaveProjectAs();
    // Recent item command: asks about unsaved changes, then opens the entry the item shows.
    void OpenRecent(CommandT command);
    // The unsaved-changes question before the project is left; false when the user stays.
    bool AskToLeaveProject();
    // The update check of the Help menu, run by start-up when it is due.
    void CheckForUpdates(bool bAutomatic);
    int m_nUpdateChecks = 0; // checks started (the update dialog comes with its own work)

    // Edit operations on the stage's selection, recorded for undo (keys, menus, toolbar
    // and the hierarchy call them).
    void EditEmitterDelete();
    void EditEmitterDeleteKey();
    void OnNudge(CommandT command);
    void OnMove();
    void EditEmitterNextKey();
    void EditEmitterPrevKey();
    void LockAspect(CEmitter* emitter, int toY, int particleType, int emitterType);
    void EditEmitterNext();
    void EditEmitterPrevious();
    // Add and delete primitives on the stage's current layer: Undo, Redo and the stage's cut,
    // paste and replace put objects in and take them out through these. The last argument of
    // the deletes is not used.
    void AddEmitter(CEmitter* src, int index, int rebuild);
    void AddDeflector(CDeflector* src, int index, int rebuild);
    void AddBlocker(CBlocker* src, int index, int rebuild);
    void AddForce(CForce* src, int index, int rebuild);
    void DeleteEmitter(int reselect, int refreshGraph, int unused = 0);
    void DeleteDeflector(int reselect, int unused = 0);
    void DeleteBlocker(int reselect, int unused = 0);
    void DeleteForce(int reselect, int unused = 0);
    // The undo buffer (CUndoBuffer) of the project shown.
    void SaveEmitterForUndo(CEmitter* emitter, int action, int index, int stepStart, const CLvString& name);
    void SaveDeflectorForUndo(CDeflector* deflector, int action, int index, int stepStart,
                              const CLvString& name);
    void SaveBlockerForUndo(CBlocker* blocker, int action, int index, int stepStart, const CLvString& name);
    void SaveForceForUndo(CForce* force, int action, int index, int stepStart, const CLvString& name);
    void SaveLayerForUndo(CLayer* layer, int action, int index, const CLvString& name);
    void PrepareForUndo();
    void RemoveEmitterForUndo();
    void RemoveDeflectorForUndo();
    void RemoveBlockerForUndo();
    void RemoveForceForUndo();
    void Undo();
    void Redo();
    // The hierarchy and the layers panel redrawn from the scene an undo or redo put back.
    // keptRowKind: a layer's Offset or Angle row to select again (-1 none).
    void ShowRestoredScene(int keptRowKind = -1, int keptRowLayer = -1);
    CUndoBuffer& GetUndoBuffer();
    // The undo buffer hears when each of the user's actions ends (bWatch), or no longer.
    void WatchActionEnds(bool bWatch);
    // 'scPR': the scale-project dialog, then the whole project scaled by its factor.
    void ScaleProject();

private:
    struct SEditing;
    SEditing& Editing();
    std::shared_ptr<SEditing> m_pEditing; // made at first use

public:
    CStageView* GetStage() const { return m_pStage; }
    CPreviewView* GetPreview() const;
    CLibraryTable* GetLibrary() const;
    CTreeTable* GetHierarchy() const;
    CLayerTable* GetLayers() const;
    CGraphView* GetGraph() const;

    // The current library was changed and not saved since; the quit saves it, or asks.
    unsigned char m_bLibraryModified = 0;

    // Dispatcher, toolbar, frame controls and readouts.
    bool HandleKeyPress(const SKeyEvent& key) override;
    void SpendTime(const EventRecord& event) override;
    // The frame-rate readout, once a second at most: the stage's frames while playing, the
    // preview's otherwise.
    void ShowFrameRate();
    // A mouse press at portPt anywhere in the window, before the pane under it handles it.
    void Click(QPoint portPt);
    void EditGotoFrame();
    // The emitter and live particle counts of the frame the stage shows.
    void ShowCounts();
    void TogglePlay();
    void UpdateToolbarButtons();
    // The buttons and frame controls whose enabling no longer matches their commands' are set
    // again: edits made outside the dispatcher (a click on the stage, a key in the graph) change
    // what the buttons can do.
    void SyncToolbarButtons();
    void SetToolbarButtonImage(LToolbarButton* button, ResIDT id);
    void RestoreSaveButton();
    // An output ended: its button, the fields and the tools it locked come back, and the
    // emitter preview goes on when the output's command stopped it.
    void OutputEnded();
    // The emitter preview was running when a command started an output: it goes on once the
    // output ends, unless a click elsewhere stopped it meanwhile.
    unsigned char m_bResumePreview = 0;
    void ToggleBlur();
    void UpdateZoomPane();
    void UpdateRGBPane();
    void SetFrameNumber(int frame);
    void SetProjectStartFrame(int frame);
    void SetProjectEndFrame(int frame);
    // The frame fields and arrows show the project's current, start and end frames.
    void ShowProjectFrames();
    // The toolbar button that broadcasts command, null when there is none.
    LToolbarButton* GetToolbarButton(CommandT command) const;
    unsigned char m_bEmitterDlgOpen = 0;
    unsigned char m_bFinderLoad = 0;
    std::string m_strFinderPath;
    std::uint32_t m_nLastTick = 0;
    // A readout update posted by playback and not yet shown.
    bool m_bFrameRateDue = false;
    // A toolbar check posted after a click or a key and not yet made.
    bool m_bToolbarSyncDue = false;
    static constexpr int kMaxFrame = 99999;

protected:
    void FinishCreateSelf() override;

private:
    CStageView* m_pStage = nullptr;
    // The hierarchy's selection shown in the graph editor.
    std::shared_ptr<IHierarchyGraph> m_pGraphLink;
    void ConnectGraph();

    // Dispatcher, toolbar, frame controls and readouts.
    struct SFollowUps;
    SDispatchState CurrentState() const;
    // Reads a chosen project; only a read one joins the recent files and names the folder.
    bool OpenFile(const std::string& path);
    bool m_bLastOpenRead = false;
    void Dispatch(CommandT command, SFollowUps& next);
    void OnFrameControl(CommandT command);
    void OnToolMode(CommandT command);
    void SelectAll();
    void RunProjectSettings();
    void Rewind();
    void StageRedraw();
    void GotoFrameFromKey(int frame);
    void SetFieldPair(PaneIDT control, PaneIDT field, int value);
    void ConnectStage();
    void FindToolbar();
    LControl* FrameControl(PaneIDT id) const;
    LStaticText* Readout(PaneIDT id) const;
    class CClickWatch;
    std::unique_ptr<CClickWatch> m_pClickWatch;
    // The project an open replaced, freed while the new one is already shown.
    std::unique_ptr<CReplacedProject> m_pReplaced;
    LToolbarButton* m_pButtons[23] = {};
};

// The one main window; null before start-up made it and after it is gone. The same pointer as
// the global state's m_pMainFrame.
extern CMainFrame*& mainWindow;
