/*
 * Keeps a tree as a flat list in tree order: a row's descendants directly follow it with deeper
 * levels, so a subtree is one unbroken range. AddRow preserves that order, and subtree operations
 * find the end of the range through LastDescendant. Changes to rows or expanded flags mark the
 * shown-row lists stale, and Shown rebuilds both at the next query that needs them. Record bytes
 * sit in one shared buffer that rows refer to by offset and size, so inserting a row moves no
 * records.
 */
#include "LHierarchyRows.h"

#include <algorithm>
#include <cstring>

#include "LvUiTypes.h"

// The row must exist; callers check. Because indices count from 1, last is also the vector
// position of the row after it. With levels 0, 1, 2, 1, LastDescendant(2) passes row 3, stops at
// row 4 and returns 3.
int LHierarchyRows::LastDescendant(int wideOpen) const
{
    const int level = m_arrRows[static_cast<std::size_t>(wideOpen - 1)].nLevel;
    int last = wideOpen;
    while (last < CountAllRows() && m_arrRows[static_cast<std::size_t>(last)].nLevel > level)
        ++last;
    return last;
}

int LHierarchyRows::AddRow(int parent, const void* data, std::size_t size)
{
    if (!Exists(parent))
        parent = 0;
    Row row;
    row.nParent = parent;
    row.nLevel = parent == 0 ? 0 : m_arrRows[static_cast<std::size_t>(parent - 1)].nLevel + 1;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (bytes != nullptr)
    {
        row.nDataAt = m_arrData.size();
        row.nDataSize = size;
        m_arrData.insert(m_arrData.end(), bytes, bytes + size);
    }
    Changed();
    // Rebuilds add in tree order, so the new row almost always goes last: that is the case when
    // the last row is the parent or lies below it.
    int at = CountAllRows() + 1;
    if (parent != 0)
    {
        int up = CountAllRows();
        // Climbs from the last row towards the top level. If parent is not met, other rows follow
        // its subtree and the new row has to go in between.
        while (up != 0 && up != parent)
            up = m_arrRows[static_cast<std::size_t>(up - 1)].nParent;
        if (up != parent)
            at = LastDescendant(parent) + 1;
        m_arrRows[static_cast<std::size_t>(parent - 1)].bHasChildren = true;
    }
    if (at == CountAllRows() + 1)
    {
        m_arrRows.push_back(row);
        return at;
    }
    // Rows from at onwards move down by one, so every index naming them must follow. An insert at
    // 3 turns a stored parent 3 into 4 and leaves parent 2 alone.
    for (Row& r : m_arrRows)
        if (r.nParent >= at)
            ++r.nParent;
    if (m_nSelected >= at)
        ++m_nSelected;
    m_arrRows.insert(m_arrRows.begin() + (at - 1), row);
    return at;
}

void LHierarchyRows::RemoveAllRows()
{
    // Both keep their memory for the rebuild that usually follows.
    m_arrRows.clear();
    m_arrData.clear();
    m_nSelected = 0;
    Changed();
}

const std::vector<int>& LHierarchyRows::Shown() const
{
    if (m_bShownValid)
        return m_arrShown;
    m_arrShown.clear();
    m_arrShownOf.assign(m_arrRows.size(), 0);
    // A row is shown when its parent is shown and expanded; parents come before children.
    std::vector<char> open(m_arrRows.size() + 1, 0);
    // Entry 0 stands for the top level, which is always open, so rows with parent 0 need no
    // special case.
    open[0] = 1;
    // With row 1 collapsed, row 2 its child and row 3 at top level, the shown list becomes 1, 3
    // and the per-row list 1, 0, 2.
    for (std::size_t i = 0; i < m_arrRows.size(); ++i)
    {
        const Row& r = m_arrRows[i];
        const bool shown = open[static_cast<std::size_t>(r.nParent)] != 0;
        if (shown)
        {
            m_arrShown.push_back(static_cast<int>(i) + 1);
            m_arrShownOf[i] = static_cast<int>(m_arrShown.size());
        }
        open[i + 1] = shown && r.bExpanded ? 1 : 0;
    }
    m_bShownValid = true;
    return m_arrShown;
}

int LHierarchyRows::CountShownRows() const
{
    return static_cast<int>(Shown().size());
}

int LHierarchyRows::GetWideOpenIndex(int shown) const
{
    const std::vector<int>& s = Shown();
    return shown >= 1 && shown <= static_cast<int>(s.size()) ? s[static_cast<std::size_t>(shown - 1)] : 0;
}

int LHierarchyRows::GetShownIndex(int wideOpen) const
{
    if (!Exists(wideOpen))
        return 0;
    // Called only to bring m_arrShownOf up to date before it is read.
    Shown();
    return m_arrShownOf[static_cast<std::size_t>(wideOpen - 1)];
}

int LHierarchyRows::GetParent(int wideOpen) const
{
    return Exists(wideOpen) ? m_arrRows[static_cast<std::size_t>(wideOpen - 1)].nParent : 0;
}

int LHierarchyRows::GetNestingLevel(int wideOpen) const
{
    return Exists(wideOpen) ? m_arrRows[static_cast<std::size_t>(wideOpen - 1)].nLevel : 0;
}

bool LHierarchyRows::HasChildren(int wideOpen) const
{
    return Exists(wideOpen) && m_arrRows[static_cast<std::size_t>(wideOpen - 1)].bHasChildren;
}

bool LHierarchyRows::IsExpanded(int wideOpen) const
{
    return Exists(wideOpen) && m_arrRows[static_cast<std::size_t>(wideOpen - 1)].bExpanded;
}

void LHierarchyRows::Expand(int wideOpen)
{
    if (Exists(wideOpen))
    {
        m_arrRows[static_cast<std::size_t>(wideOpen - 1)].bExpanded = true;
        Changed();
    }
}

void LHierarchyRows::Collapse(int wideOpen)
{
    if (Exists(wideOpen))
    {
        m_arrRows[static_cast<std::size_t>(wideOpen - 1)].bExpanded = false;
        Changed();
    }
}

void LHierarchyRows::DeepCollapse(int wideOpen)
{
    if (!Exists(wideOpen))
        return;
    const int last = LastDescendant(wideOpen);
    // Rows without children get the flag too, so a child added to one of them later stays hidden
    // until that row is expanded.
    for (int i = wideOpen; i <= last; ++i)
        m_arrRows[static_cast<std::size_t>(i - 1)].bExpanded = false;
    Changed();
}

void LHierarchyRows::DeepExpand(int wideOpen)
{
    if (!Exists(wideOpen))
        return;
    const int last = LastDescendant(wideOpen);
    for (int i = wideOpen; i <= last; ++i)
        m_arrRows[static_cast<std::size_t>(i - 1)].bExpanded = true;
    Changed();
}

void LHierarchyRows::RevealRow(int wideOpen)
{
    // Starts at the parent, so the row's own expanded flag is left as it was. For a row that does
    // not exist GetParent gives 0 and nothing happens.
    for (int p = GetParent(wideOpen); p != 0; p = GetParent(p))
        Expand(p);
}

bool LHierarchyRows::GetRowData(int wideOpen, void* data, std::size_t size) const
{
    if (!Exists(wideOpen))
        return false;
    const Row& r = m_arrRows[static_cast<std::size_t>(wideOpen - 1)];
    if (r.nDataSize != size)
        return false;
    if (size != 0)
        std::memcpy(data, m_arrData.data() + r.nDataAt, size);
    return true;
}

// A null data pointer empties the record. A record of unchanged size is overwritten in place. The
// shown lists stay valid, since they do not depend on record bytes.
bool LHierarchyRows::SetRowData(int wideOpen, const void* data, std::size_t size)
{
    if (!Exists(wideOpen))
        return false;
    Row& r = m_arrRows[static_cast<std::size_t>(wideOpen - 1)];
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (bytes == nullptr)
        size = 0;
    if (size != r.nDataSize)
    {
        // A record of another size goes after the others; the old bytes wait for the next
        // RemoveAllRows.
        r.nDataAt = m_arrData.size();
        r.nDataSize = size;
        m_arrData.resize(m_arrData.size() + size);
    }
    if (size != 0)
        std::memcpy(m_arrData.data() + r.nDataAt, bytes, size);
    return true;
}

// ---- Records ------------------------------------------------------------------------------

void STableItem::SetName(const std::string& text, std::size_t maxBytes)
{
    // The length byte takes one of the 64 bytes, so the text may fill at most 63 whatever maxBytes
    // says.
    const std::string cut = LvCutUtf8(text, std::min(maxBytes, kNameSize - 1));
    // Clears what a longer earlier name left behind, since the record is stored as raw bytes, tail
    // included.
    std::memset(name, 0, sizeof(name));
    name[0] = static_cast<unsigned char>(cut.size());
    std::memcpy(name + 1, cut.data(), cut.size());
}

STableItem::STableItem(std::int32_t kindOf, const std::string& text, std::int32_t layerOf,
                       std::int32_t objectOf, std::int32_t subObjectOf, std::int32_t subSubObjectOf,
                       std::uint8_t editableOf, std::size_t maxBytes)
    : kind(kindOf), layer(layerOf), object(objectOf), subObject(subObjectOf), subSubObject(subSubObjectOf),
      editable(editableOf)
{
    SetName(text, maxBytes);
}

std::string STableItem::GetName() const
{
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}
