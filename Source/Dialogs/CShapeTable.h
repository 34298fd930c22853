// The shape browser ("shtb" of the shape tab): the library's shape folders and, under an open
// folder, its shapes. A click selects a folder or a shape for the tab, a double click renames
// the row in place, and dragging a row moves a shape within or between folders or moves a
// folder.
#pragma once

#include <cstdint>
#include <string>

#include "LHierarchyCommander.h"
#include "LvShapeEdits.h"

class CChangeShapeTab;

class CShapeTable : public LHierarchyCommander
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("SHtb");
    static constexpr FourCharCode kFlavor = LvFourCC("TEXT");
    static constexpr int kRowHeight = 16;
    static constexpr int kFirstIndent = 20;
    static constexpr int kLevelIndent = 20;
    static constexpr std::size_t kMaxName = 255;

    explicit CShapeTable(const SPaneSpec& spec, LView* super = LPane::GetDefaultView(),
                         LCommander* superCommander = LCommander::GetDefaultCommander());

    // Copies each folder row's open state into its folder (unless kept), then fills the rows
    // again and selects the current folder or shape, opening its folder.
    void RebuildTree(bool keepFolderState = false);
    // Appends a new empty folder to the library and a row for it.
    void AddFolder();
    // The shape tab's refresh for the current selection.
    void OnChangeSelection();

    bool GetRow(int wideOpen, SShapeRowRef& row) const;
    // The wide-open row of a folder (shape -1) or shape, 0 when there is none.
    int FindRow(int folder, int shape) const;

    // A drop of the first selected row on a drop line (0: above the first row).
    void ReceiveDrop(int line);

    // Renaming in place.
    void EditRow(int wideOpen);

    // What the shape tables draw of a row: a folder's tab icon, and the name beside the icon.
    static void DrawFolderIcon(QPainter& painter, const QRect& icon);
    static void DrawRowName(LHierarchyTable& table, QPainter& painter, int wideOpen, const QRect& cell,
                            const std::string& name);

    bool ObeyCommand(CommandT command, void* ioParam) override;
    void FindCommandStatus(CommandT command, SCommandStatus& status) override;

protected:
    void FinishCreateSelf() override;
    void DrawCell(QPainter& painter, int wideOpen, const QRect& cell) override;
    void ClickCell(int wideOpen, QPoint local, int clickCount, std::uint16_t modifiers) override;
    void StartRowDrag(int wideOpen) override;
    void ReceiveDragItem(const QByteArray& data, QPoint local) override;
    QRect EditFrame(int wideOpen) const override;
    // An empty name keeps the old one.
    void RenameRow(int wideOpen, const std::string& text) override;

private:
    void Populate();
    void SaveFolderStates();
    void SingleClick(int wideOpen);
    std::string RowName(const SShapeRowRef& row) const;
    CChangeShapeTab* Tab() const;
};
