// The rows of the hierarchy panel and what they do to the project, without a widget: the
// rebuild from the scene, the remembered expanded state, applying a selected row to the stage
// and the graph, the reverse selection from the stage, renaming, the command status rules,
// super emitters and the drops that move objects and layers. CTreeTable shows these rows.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "LHierarchyRows.h"
#include "LvUiTypes.h"

class CEmParticleType;
class CEmitter;
class CEmitterType;
class CLayer;
class CLvGlobal;
class CLvObArray;
class CSceneEdits;
class CStageModel;
class CUndoBuffer;

// Row kinds that are not property codes.
namespace LvTreeKind
{
constexpr int kOffset = 51;
constexpr int kAngle = 52;
constexpr int kEmitterPoint = 55;
constexpr int kPolygonPoint = 56;
constexpr int kLayer = 70;
constexpr int kEmitter = 71;
constexpr int kDeflector = 72;
constexpr int kBlocker = 73;
constexpr int kForce = 74;
constexpr int kParticleType = 75;
constexpr int kFreeEmitterType = 76;
constexpr int kFolder = 300;
constexpr int kEmitterPoints = 30000;
constexpr int kPolygonPoints = 30002;
} // namespace LvTreeKind

// The expanded state of the main tree's rows, kept for the whole run and never stored. Each
// row keeps its own by its layer and indices: a state shared by rows of other layers would
// open, at the next rebuild, rows that nobody opened there (a paste, a replacement from the
// library and a library load all rebuild), pushing the rows in use out of sight.
struct SHierarchyExpandState
{
    // Key: row kind, layer, object, free-emitter type, particle type.
    std::map<std::array<int, 5>, unsigned char> m_mapSlots;

    // The slot of a row; kind is 71, 72, 73, 74, 75 or 76; t and p -1 when none.
    unsigned char& Slot(int kind, int layer, int object, int t, int p);
    void Clear();
};
SHierarchyExpandState& Lv_HierarchyExpandState();

// The open flag of what a library tree's row names (folder index given apart, template
// item.object, launched template item.subObject, particle type item.subSubObject): a folder, a
// template, a super emitter's launched template or, with particleTypes, a particle type. Null
// when the row names none of them.
int* Lv_LibraryRowOpenFlag(const CLvObArray& folders, int folderIndex, const STableItem& item,
                           bool particleTypes);

// The graph editor as the tree drives it.
class IHierarchyGraph
{
public:
    virtual ~IHierarchyGraph() = default;
    virtual void Refresh() {}
    virtual void ZoomToNormalLevel() {}
    virtual void ZoomToSliderLevel() {}
    virtual void SetValueScroll(int position) { (void)position; }
    virtual void UpdateVScroll(int refit) { (void)refit; }
    virtual void UpdateHScroll() {}
};

// The emitter properties dialog around a tree in dialog mode.
class IHierarchyDialog
{
public:
    virtual ~IHierarchyDialog() = default;
    virtual void SetParticleTypeIndex(int index) { (void)index; }
    virtual void SetFreeEmitterIndex(int index) { (void)index; }
    virtual void UpdatePreviewEmitter() {}
    virtual void UpdateParticlePages(CEmParticleType* type) { (void)type; }
    virtual void SetPageTab(int page) { (void)page; }
    virtual void SetParticleTabs(int tab) { (void)tab; }
    virtual void UpdateButtons() {}
    // The library tree of the dialog: the edited emitter back into the library emitter it
    // came from, a library emitter loaded into the emitter page, the page tabs shown or
    // hidden (a folder row), and the preview emitter whose keys the graphs show.
    virtual void CheckSaveEmitter() {}
    virtual void UpdateLibEmitterData(int folder, int emitter) { (void)folder, (void)emitter; }
    virtual void ShowPageTabs(bool shown) { (void)shown; }
    virtual void ShowNoEmitter() {}
    virtual CEmitter* DialogEmitter() { return nullptr; }
};

// The windows around the tree.
class IHierarchyHost
{
public:
    virtual ~IHierarchyHost() = default;
    // The selection mark moved to a row (the table redraws and scrolls to it).
    virtual void SelectionShown(int wideOpen) { (void)wideOpen; }
    virtual void RedrawStage() {}
    virtual void RefreshStage() {}
    // The stage's path display of the current layer's offset or angle.
    virtual bool GetShowOffsetPath() const { return false; }
    virtual bool GetShowAnglePath() const { return false; }
    virtual void SetShowPaths(bool offset, bool angle) { (void)offset, (void)angle; }
    // The current layer's offset row is the selected row: keys and nudges go to the offset.
    virtual void SetOffsetRowSelected(bool selected) { (void)selected; }
    // A point follows the pointer on the stage (moving or adding one).
    virtual bool PointFollowsPointer() const { return false; }
    virtual void CheckCurrentOnlyStatus() {}
    virtual void AfterClickLayer() {}
    virtual void UpdateToolbarButtons() {}
    virtual void UpdateNameButton() {}
    virtual void SetModified() {}
    virtual void SetLibraryModified() {}
    // The undo buffer over the tree's stage; null where nothing is recorded.
    virtual CUndoBuffer* GetUndoBuffer() { return nullptr; }
    // The chooser of a super emitter: false when cancelled; else the chosen row's indices
    // (emitter -1 for a layer row).
    virtual bool ChooseSuperEmitter(int& emitter, int& layer)
    {
        (void)emitter, (void)layer;
        return false;
    }
    // The main window's aspect lock of a size pair (toY: the row is the pair's X row); false
    // when nothing was done.
    virtual bool LockAspect(CEmitter* emitter, int toY, int particleType, int freeType)
    {
        (void)emitter, (void)toY, (void)particleType, (void)freeType;
        return false;
    }
    // Operations of other panels that the tree's commands call; false when not available.
    virtual bool DoStageCommand(CommandT command)
    {
        (void)command;
        return false;
    }
    virtual bool IsStageCommandAvailable(CommandT command) const
    {
        (void)command;
        return false;
    }
};

// The commands of the tree, as status and action.
namespace LvTreeCommand
{
constexpr CommandT Menu(int menu, int item)
{
    return static_cast<CommandT>(menu * 65536 + item);
}
constexpr int kTreeMenu = 145;
constexpr int kImportMenu = 165;
constexpr int kExportMenu = 166;
constexpr CommandT kProperties = Menu(kTreeMenu, 3);
constexpr CommandT kCut = Menu(kTreeMenu, 5);
constexpr CommandT kCopy = Menu(kTreeMenu, 6);
constexpr CommandT kPaste = Menu(kTreeMenu, 7);
constexpr CommandT kDelete = Menu(kTreeMenu, 8);
constexpr CommandT kImportParent = Menu(kTreeMenu, 10);
constexpr CommandT kExportParent = Menu(kTreeMenu, 11);
constexpr CommandT kLockAspect = Menu(kTreeMenu, 13);
constexpr CommandT kRename = Menu(kTreeMenu, 14);
constexpr CommandT kMakeSuper = Menu(kTreeMenu, 15);
constexpr CommandT kAddToSuper = Menu(kTreeMenu, 16);
constexpr CommandT kMoveUp = Menu(kTreeMenu, 17);
constexpr CommandT kMoveDown = Menu(kTreeMenu, 18);
constexpr CommandT kImport = Menu(kImportMenu, 1);
constexpr CommandT kExport = Menu(kExportMenu, 1);
} // namespace LvTreeCommand

struct STreeCommandStatus
{
    bool bKnown = false; // one of the tree's commands
    bool bEnabled = false;
    bool bUsesMark = false;
    bool bChecked = false;
};

class CHierarchyTree
{
public:
    CHierarchyTree(LHierarchyRows& rows, CLvGlobal& app);

    void SetStage(CStageModel* stage) { m_pStage = stage; }
    CStageModel* GetStage() const { return m_pStage; }
    void SetHost(IHierarchyHost* host) { m_pHost = host != nullptr ? host : &m_nullHost; }
    void SetGraph(IHierarchyGraph* graph) { m_pGraph = graph; }
    void SetDialog(IHierarchyDialog* dialog) { m_pDialog = dialog; }

    // Rows.
    int AddTreeItem(const std::string& name, int kind, int layer, int object, int sub, int subSub,
                    int parentRow, unsigned char editable);
    bool GetItem(int wideOpen, STableItem& item) const;
    void RebuildTree();
    void AddEmitterSubData(int emitterRow, int layer, int emitter);
    void AddParticleTypeData(CEmParticleType* type, int layer, int emitter, int freeEmitter, int particle,
                             int parentRow);
    void AddDeflectorSubData(int row, int layer, int deflector);
    void AddBlockerSubData(int row, int layer, int blocker);
    void AddForceSubData(int row, int layer, int force);
    // Library tree: a row for template emitter of folder under its folder's row, collapsed.
    void AddEmitterToGroup(int folder, int emitter);
    // A row's visible state, as its icon shows it.
    bool IsRowVisible(const STableItem& item) const;
    // The icon resource of a row, 0 none.
    int IconOf(const STableItem& item) const;

    // Selection.
    void SelectRow(int wideOpen);
    void SelectionChanged();
    void DoSelect();
    void SelectLayer(int layer, int kind);
    void SelectItem(int folder, int emitter, int particle, int freeEmitter);
    // Dialog mode: the selection onto the emitter's row, or onto its first particle-type row.
    void SelectEmitter(bool toEmitter);
    // A click on the icon of an emitter, free-emitter type or particle-type row; true when a
    // visible flag changed.
    bool ToggleVisible(int wideOpen);

    // Commands.
    STreeCommandStatus FindCommandStatus(CommandT command) const;
    // True when the command is one of the tree's (whether or not it did anything).
    bool ObeyCommand(CommandT command);
    // Renaming: whether the row may be renamed, and the new name stored.
    bool IsEditable(int wideOpen) const;
    void StopInPlaceEdit(int wideOpen, const std::string& newName);
    void LockAspect();
    void MakeSuperEmitter();
    void AddToSuperEmitter();
    // Moves the current emitter one place within its layer: up (toward the top of the list,
    // a higher index) or down.
    void MoveEmitter(bool up);

    // Drag and drop.
    bool MayDragRow(int wideOpen) const;
    // The drop of the row dragRow on the line dropLine (shown-row boundary, -1 none); true when
    // the drop was taken (whether or not anything moved).
    bool ReceiveDrop(int dragRow, int dropLine);

    // The selected object's name for the name button.
    std::string NameButtonText() const;

    CLayer* GetLayer(int index) const;
    // The scene edits on the stage's layers, recorded in the host's undo buffer.
    CSceneEdits Edits() const;
    CLayer* CurrentLayer() const;
    CEmitter* CurrentEmitter() const;

    unsigned char m_bSuppressSelect = 0;
    unsigned char m_bUserClick = 0;
    unsigned char m_bDialogMode = 0;
    // Dialog mode with a library emitter: the tree lists the current library.
    unsigned char m_bLibraryTree = 0;
    int m_nFolderCount = 0;
    int m_nSelParticle = -1;
    int m_nSelFreeEmitter = -1;
    int m_nFolderShift = -1;

private:
    // DoSelect of the dialog's library tree (CHierarchyTree_Dialog.cpp).
    void DoSelectLibrary();
    void SaveExpandedState();
    void BuildMainTree();
    void BuildLibraryTree();
    void BuildStageEmitterTree();
    void AddEmitterRows(int emitterRow, int layer, int emitter, CEmitter* em, CEmitterType* type,
                        bool mainTree);
    void AddPolygonRows(int row, int layer, int object, int kind, const CLvObArray& points);
    int FindRow(int from, int kind, int layer, int object) const;
    CEmitter* EmitterOfRow(const STableItem& item) const;
    CEmParticleType* ParticleTypeOfRow(const STableItem& item) const;
    void DropEmitter(const STableItem& a, const STableItem* b);
    void DropObject(const STableItem& a, const STableItem* b);
    bool DropLayer(const STableItem& a, const STableItem* b);
    // The dialog's library tree: folders reorder, templates move within and between folders.
    bool DropInLibrary(int dragRow, int dropLine);
    void DropEnding();

    LHierarchyRows& m_rows;
    CLvGlobal& m_app;
    CStageModel* m_pStage = nullptr;
    IHierarchyHost m_nullHost;
    IHierarchyHost* m_pHost = &m_nullHost;
    IHierarchyGraph* m_pGraph = nullptr;
    IHierarchyDialog* m_pDialog = nullptr;
};
