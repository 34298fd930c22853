#pragma once
// A hierarchy table that takes part in the command chain, with what such tables share: the
// pointer entering it makes it the target (unless a dialog or a rename holds the focus); as
// the target it scrolls on Home / End / Page keys before its own keys are asked; and it
// renames a row in place through one edit field at a time.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <QFont>

#include "LCommander.h"
#include "LHierarchyTable.h"
#include "LInPlaceEditField.h"

class LHierarchyCommander : public LHierarchyTable, public LCommander
{
public:
    LHierarchyCommander(const SPaneSpec& spec, LView* super, LCommander* superCommander);
    // A rename still open ends without changing the name, and the focus is let go.
    ~LHierarchyCommander() override;

    bool HandleKeyPress(const SKeyEvent& key) override;

    // Renaming in place: the field (null when none) and its row (0 when none).
    LInPlaceEditField* GetEditField() const { return m_pEditField; }
    int GetEditRow() const { return m_nEditRow; }
    // The rectangle of a row's name text in the row font; empty for a row without a name.
    QRect AdjustRectToText(int wideOpen) const;

    // Fills the rows again through fill with the adjustment deferred, then brings the selected
    // row into view.
    void RebuildRows(const std::function<void()>& fill);
    // The selection changed from the model's side: the image grows or shrinks and the row shows.
    void ShowSelectedRow(int wideOpen);

    // The row a drag started from.
    int m_nDragRow = 0;
    // Ends the rename as the field does (accepted false: Escape); an accepted text goes to
    // RenameRow.
    void StopInPlaceEdit(bool accepted, const std::string& text);

protected:
    bool HandleWidgetEvent(QEvent* event) override;
    // Tables inside a dialog page may leave the target to their page.
    void SetTargetOnEnter(bool on) { m_bTargetOnEnter = on; }
    // Only a selected row's name is marked (and nothing while it is renamed), not its cell.
    void SetNameHilite(bool on) { m_bNameHilite = on; }
    QRect HiliteRect(int wideOpen, const QRect& cell) const override;

    // The name a row shows, none for a row without one; the default reads an STableItem record.
    virtual std::optional<std::string> GetRowName(int wideOpen) const;
    virtual QFont GetRowFont() const;

    // A drag of the row's name, where MayDragRow allows it.
    void StartRowDrag(int wideOpen) override;
    virtual bool MayDragRow(int wideOpen) const
    {
        (void)wideOpen;
        return false;
    }

    // A table's own keys, after the scroll keys; true when handled.
    virtual bool HandleTableKey(const SKeyEvent& key)
    {
        (void)key;
        return false;
    }

    // Opens the rename field over the row, once it is scrolled into view, holding text of at
    // most maxBytes bytes; null when a rename runs already.
    LInPlaceEditField* BeginInPlaceEdit(int wideOpen, const std::string& text, std::size_t maxBytes);
    // Where the field goes; the default lies over the name's text with a pixel of frame
    // around it, at least 120 wide.
    virtual QRect EditFrame(int wideOpen) const;
    virtual void RenameRow(int wideOpen, const std::string& text) { (void)wideOpen, (void)text; }

private:
    LInPlaceEditField* m_pEditField = nullptr;
    int m_nEditRow = 0;
    bool m_bTargetOnEnter = true;
    bool m_bNameHilite = false;
};
