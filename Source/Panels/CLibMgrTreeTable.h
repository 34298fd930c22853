// One of the library manager's two trees ('TreL' the current library, 'TreR' the browse
// library): folders, templates with their thumbnails, free-emitter types and particle types.
// The left tree renames in place on a double click and reorders folders and templates by
// dragging; the right one only selects.
#pragma once

#include <string>

#include "CLibMgrTree.h"
#include "LHierarchyCommander.h"

class CLibMgrTreeTable : public LHierarchyCommander
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("LMTr");
    static constexpr bool kIsPlaceholder = false;
    static constexpr FourCharCode kFlavor = LvFourCC("LIBM");
    static constexpr int kColumnWidth = 300;

    explicit CLibMgrTreeTable(const SPaneSpec& spec, LView* super = LPane::GetDefaultView(),
                              LCommander* superCommander = LCommander::GetDefaultCommander());

    CLibMgrTree& Tree() { return m_tree; }
    void SetBrowseMode() { m_tree.m_bBrowseMode = 1; }
    void RebuildTree(bool keepStates);
    void SelectItem(int folder, int emitter, int particle, int freeEmitter)
    {
        m_tree.SelectItem(folder, emitter, particle, freeEmitter);
    }

    // Renaming in place (the left tree only), at most 31 bytes.
    void EditTableItem(int wideOpen);

    bool ItemIsAcceptable(const QMimeData* mime, const QObject* source) const override;

protected:
    void DrawCell(QPainter& painter, int wideOpen, const QRect& cell) override;
    QFont GetRowFont() const override;
    void SelectionChanged() override;
    void ClickCell(int wideOpen, QPoint local, int clickCount, std::uint16_t modifiers) override;
    bool MayDragRow(int wideOpen) const override { return m_tree.MayDrag(wideOpen); }
    void ReceiveDragItem(const QByteArray& data, QPoint local) override;
    void RenameRow(int wideOpen, const std::string& text) override;

private:
    CLibMgrTree m_tree;
};

// The 48 x 48 thumbnail (blue, green, red, alpha bytes, top row first) as a picture; the
// default emitter icon when there is none.
QImage Lv_ThumbnailImage(const unsigned char* pixels);
