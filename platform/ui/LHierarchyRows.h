#pragma once
// The rows of a one-column table of nested rows, and the record the hierarchy tables keep in
// each, without a widget: each row has a parent, a nesting level, an expanded flag and a
// record of bytes. Rows are counted two ways, both from 1: the wide-open index runs over every
// row, the shown index over the rows whose ancestors are all expanded. Kept apart from the
// table pane so that the logic behind a table (hierarchy, library manager) needs no widgets.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class LHierarchyRows
{
public:
    // Appends a row as the last child of parent (0: top level); returns its wide-open index.
    // Every new row starts expanded.
    int AddRow(int parent, const void* data, std::size_t size);
    void RemoveAllRows();

    int CountAllRows() const { return static_cast<int>(m_arrRows.size()); }
    int CountShownRows() const;
    // 0 when the row does not exist or (GetShownIndex) is hidden under a collapsed row.
    int GetWideOpenIndex(int shown) const;
    int GetShownIndex(int wideOpen) const;

    bool Exists(int wideOpen) const { return wideOpen >= 1 && wideOpen <= CountAllRows(); }
    int GetParent(int wideOpen) const;
    int GetNestingLevel(int wideOpen) const;
    bool HasChildren(int wideOpen) const;
    bool IsExpanded(int wideOpen) const;
    void Expand(int wideOpen);
    void Collapse(int wideOpen);
    // The row and every row below it.
    void DeepCollapse(int wideOpen);
    void DeepExpand(int wideOpen);
    // Expands every ancestor, so that the row is shown.
    void RevealRow(int wideOpen);

    // True only when a record of exactly size bytes is stored for the row.
    bool GetRowData(int wideOpen, void* data, std::size_t size) const;
    bool SetRowData(int wideOpen, const void* data, std::size_t size);
    // The same for a plain record type.
    template <class T>
    int AddRecord(int parent, const T& record)
    {
        return AddRow(parent, &record, sizeof record);
    }
    template <class T>
    bool GetRecord(int wideOpen, T& record) const
    {
        return GetRowData(wideOpen, &record, sizeof record);
    }

    // Single selection by wide-open index, 0 none. A hidden row may be selected.
    int GetSelected() const { return m_nSelected; }
    void SetSelected(int wideOpen) { m_nSelected = Exists(wideOpen) ? wideOpen : 0; }
    // The same, true when the selection changed.
    bool ChangeSelected(int wideOpen)
    {
        const int before = m_nSelected;
        SetSelected(wideOpen);
        return m_nSelected != before;
    }

private:
    struct Row
    {
        int nParent = 0;
        int nLevel = 0;
        bool bExpanded = true;
        bool bHasChildren = false;
        // The row's record in m_arrData.
        std::size_t nDataAt = 0;
        std::size_t nDataSize = 0;
    };
    const std::vector<int>& Shown() const;
    int LastDescendant(int wideOpen) const;
    void Changed() { m_bShownValid = false; }

    std::vector<Row> m_arrRows;
    // Every row's record, one after the other: a project's tree has tens of thousands of rows,
    // and a heap block each made rebuilding it cost as much as drawing the stage.
    std::vector<std::uint8_t> m_arrData;
    mutable std::vector<int> m_arrShown;   // wide-open indices of the shown rows
    mutable std::vector<int> m_arrShownOf; // per row: its shown index, 0 hidden
    mutable bool m_bShownValid = false;
    int m_nSelected = 0;
};

// The record of one row of the hierarchy tables: what the row is and which object it names.
struct STableItem
{
    static constexpr std::size_t kNameSize = 64;

    std::int32_t kind = 0;
    unsigned char name[kNameSize] = {}; // length byte, then at most 63 bytes of UTF-8
    std::int32_t layer = 0;
    std::int32_t object = 0;
    std::int32_t subObject = 0;
    std::int32_t subSubObject = 0;
    std::uint8_t editable = 0;

    // Stores text cut to maxBytes (at most 63) without splitting a UTF-8 character.
    void SetName(const std::string& text, std::size_t maxBytes = kNameSize - 1);
    std::string GetName() const;

    STableItem() = default;
    // A filled record; the name cut as SetName cuts it.
    STableItem(std::int32_t kind, const std::string& name, std::int32_t layer, std::int32_t object,
               std::int32_t subObject, std::int32_t subSubObject, std::uint8_t editable,
               std::size_t maxBytes = kNameSize - 1);
};
