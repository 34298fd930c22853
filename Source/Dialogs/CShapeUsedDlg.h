// The users dialog (view resource 145): the library's emitter templates whose particle types
// use the selected shape, under their emitter folders, and their number.
#pragma once

#include "CDialog.h"
#include "LCommander.h"
#include "LHierarchyTable.h"

class CShapeUsedTable : public LHierarchyTable, public LCommander
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("WUtb");
    static constexpr std::int32_t kKindFolder = 1;
    static constexpr std::int32_t kKindTemplate = 0;
    static constexpr std::size_t kMaxName = 31;

    explicit CShapeUsedTable(const SPaneSpec& spec, LView* super = LPane::GetDefaultView(),
                             LCommander* superCommander = LCommander::GetDefaultCommander());

    // Fills the rows from the selected library shape; returns the number of users.
    int RebuildTree();
    int AddTreeItem(const std::string& name, std::int32_t kind, int index, int parent);
    bool GetItem(int wideOpen, STableItem& item) const;
    int GetTotal() const { return m_nTotal; }

    void ResizeFrameBy(int dw, int dh, bool bRefresh) override;

protected:
    void FinishCreateSelf() override;
    void DrawCell(QPainter& painter, int wideOpen, const QRect& cell) override;

private:
    int m_nTotal = 0;
};

class CShapeUsedDlg : public CDialog
{
public:
    static constexpr ResIDT kResID = 145;
    static constexpr PaneIDT kPaneTable = LvFourCC("wutb");
    static constexpr PaneIDT kPaneTotal = LvFourCC("txTt");

    static void Register();
    void InitDialog() override;
    // Writes "%d total".
    void UpdateCount(int n);
};
