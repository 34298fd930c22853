// The hierarchy panel (pane 'CAST' of the main window): the project's layers, objects and
// their graphable properties as a tree beside the stage. The rows and what they do live in
// CHierarchyTree; this pane draws them, takes clicks, renames in place, drags rows and
// carries the tree's commands. The same class sits in the emitter properties dialog in
// dialog mode.
#pragma once

#include <memory>
#include <string>

#include <QFont>
#include <QImage>

#include "CHierarchyTree.h"
#include "CNameButton.h"
#include "LCommander.h"
#include "LHierarchyCommander.h"
#include "LListener.h"
#include "MyTabControl.h"

class CEmitter;
class CHierarchyButton;
class CMainFrame;
class CStageView;
class CTreeTable;
class CUndoBuffer;
struct SKeyTransferHost;

// The row icons (1000-1032) and the row font of the hierarchy-style trees.
void Lv_DrawTreeIcon(QPainter& painter, int id, const QRect& rect);
QFont Lv_TreeRowFont();

class CTreeTable : public LHierarchyCommander, public IHierarchyHost, public CEmitterTreeSelector
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("Tree");
    static constexpr bool kIsPlaceholder = false;
    static constexpr FourCharCode kMainFlavor = LvFourCC("HIER");
    static constexpr FourCharCode kDialogFlavor = LvFourCC("HIED");
    // nFlags of the pane's spec: the tree lies in the emitter properties dialog (no menu, no
    // name button).
    static constexpr std::uint32_t kFlagInDialog = 1;
    static constexpr std::size_t kMaxName = 63;

    explicit CTreeTable(const SPaneSpec& spec, LView* super = LPane::GetDefaultView(),
                        LCommander* superCommander = LCommander::GetDefaultCommander());
    ~CTreeTable() override;

    CHierarchyTree& Tree() { return m_tree; }

    // Binds the tree to a main window (null: the global one) and its stage, and rebuilds.
    void SetMainWindowPtr(CMainFrame* frame);
    void SetStage(CStageView* stage);
    void RebuildTree();
    void DoSelect() { m_tree.DoSelect(); }
    void SelectLayer(int layer, int kind) { m_tree.SelectLayer(layer, kind); }
    void SelectItem(int folder, int emitter, int particle, int freeEmitter)
    {
        m_tree.SelectItem(folder, emitter, particle, freeEmitter);
    }
    void SetDialogMode(bool libraryTree);
    // The emitter dialog's page tabs: page 1 the emitter row, page 2 a particle-type row.
    void SelectEmitter(bool toEmitter) override { m_tree.SelectEmitter(toEmitter); }

    // Renaming in place.
    void EditTableItem(int wideOpen);

    // The keyframe text commands on the stage's selection.
    void Import();
    void Export();
    // What the import and export need of the windows; tests replace the choosers.
    SKeyTransferHost MakeTransferHost();

    // Commands.
    bool ObeyCommand(CommandT command, void* ioParam) override;
    void FindCommandStatus(CommandT command, SCommandStatus& status) override;
    void ResizeFrameBy(int dw, int dh, bool bRefresh) override;

    // IHierarchyHost.
    void SelectionShown(int wideOpen) override;
    void RedrawStage() override;
    void RefreshStage() override;
    bool GetShowOffsetPath() const override;
    bool GetShowAnglePath() const override;
    void SetShowPaths(bool offset, bool angle) override;
    void SetOffsetRowSelected(bool selected) override;
    void CheckCurrentOnlyStatus() override;
    void AfterClickLayer() override;
    void UpdateToolbarButtons() override;
    void UpdateNameButton() override;
    void SetModified() override;
    void SetLibraryModified() override;
    CUndoBuffer* GetUndoBuffer() override;
    bool ChooseSuperEmitter(int& emitter, int& layer) override;
    bool LockAspect(CEmitter* emitter, int toY, int particleType, int freeType) override;
    bool DoStageCommand(CommandT command) override;
    bool IsStageCommandAvailable(CommandT command) const override;

    CMainFrame* m_pMainFrame = nullptr;
    CStageView* m_pStage = nullptr;
    unsigned char m_bNoDraw = 0;
    // A test's answer to the super-emitter chooser in place of the dialog.
    std::function<bool(int& emitter, int& layer)> m_fnChooseSuper;

protected:
    void FinishCreateSelf() override;
    void DrawCell(QPainter& painter, int wideOpen, const QRect& cell) override;
    QFont GetRowFont() const override;
    void SelectionChanged() override;
    void BeginRowClick(int wideOpen, int clickCount, std::uint16_t modifiers) override;
    void ClickCell(int wideOpen, QPoint local, int clickCount, std::uint16_t modifiers) override;
    void ContextClickCell(int wideOpen) override;
    bool MayDragRow(int wideOpen) const override { return m_tree.MayDragRow(wideOpen); }
    void ReceiveDragItem(const QByteArray& data, QPoint local) override;
    void RenameRow(int wideOpen, const std::string& text) override;

private:
    // The library tree's template row shows the template's thumbnail in its icon's place.
    QImage TemplateThumb(const STableItem& item) const;
    class CUndoHost;
    CHierarchyTree m_tree;
    std::unique_ptr<CUndoHost> m_pUndoHost;
    std::unique_ptr<CUndoBuffer> m_pUndo;
    CStageModel* m_pUndoStage = nullptr;
};

// The bevel button above the tree with the selected object's name (pane 'hhbt'); a click
// opens the object's properties.
class CHierarchyButton : public CNameButton
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("HHbt");
    static constexpr PaneIDT kPaneID = LvFourCC("hhbt");

    using CNameButton::CNameButton;

    int m_nDialogsOpened = 0;

protected:
    std::string GetNameText() const override;
    void Clicked() override;
};
