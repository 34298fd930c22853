// One of the library manager's two trees ('TreL' the current library, 'TreR' the browse
// library): folders, templates with their thumbnails, free-emitter types and particle types.
// The left tree renames in place on a double click and reorders folders and templates by
// dragging; the right one only selects.
#pragma once

#include <string>

#include "CLibMgrTree.h"
#include "LCommander.h"
#include "LHierarchyTable.h"
#include "LInPlaceEditField.h"

class CLibMgrTreeTable;

// The manager tree's in-place name editor: at most 31 bytes, handed to its tree at the end.
class CLibMgrEditField : public LInPlaceEditField
{
public:
    CLibMgrEditField(CLibMgrTreeTable* tree, const QRect& frame, const std::string& text);
};

class CLibMgrTreeTable : public LHierarchyTable, public LCommander
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("LMTr");
    static constexpr bool kIsPlaceholder = false;
    static constexpr FourCharCode kFlavor = LvFourCC("LIBM");
    static constexpr int kColumnWidth = 300;

    explicit CLibMgrTreeTable(const SPaneSpec& spec, LView* super = LPane::GetDefaultView(),
                              LCommander* superCommander = LCommander::GetDefaultCommander());
    ~CLibMgrTreeTable() override;

    CLibMgrTree& Tree() { return m_tree; }
    void SetBrowseMode() { m_tree.m_bBrowseMode = 1; }
    void RebuildTree(bool keepStates);
    void SelectItem(int folder, int emitter, int particle, int freeEmitter)
    {
        m_tree.SelectItem(folder, emitter, particle, freeEmitter);
    }

    void EditTableItem(int wideOpen);
    void StopInPlaceEdit(bool accepted, const std::string& newName);
    CLibMgrEditField* GetEditField() const { return m_pEditField; }
    QRect AdjustRectToText(int wideOpen) const;

    bool ItemIsAcceptable(const QMimeData* mime, const QObject* source) const override;
    bool HandleKeyPress(const SKeyEvent& key) override;

    int m_nDragRow = 0;

protected:
    void DrawCell(QPainter& painter, int wideOpen, const QRect& cell) override;
    QRect HiliteRect(int wideOpen, const QRect& cell) const override;
    void SelectionChanged() override;
    void ClickCell(int wideOpen, QPoint local, int clickCount, std::uint16_t modifiers) override;
    void StartRowDrag(int wideOpen) override;
    void ReceiveDragItem(const QByteArray& data, QPoint local) override;
    bool HandleWidgetEvent(QEvent* event) override;

private:
    CLibMgrTree m_tree;
    CLibMgrEditField* m_pEditField = nullptr;
    int m_nEditRow = 0;
};

// The 48 x 48 thumbnail (blue, green, red, alpha bytes, top row first) as a picture; the
// default emitter icon when there is none.
QImage Lv_ThumbnailImage(const unsigned char* pixels);
