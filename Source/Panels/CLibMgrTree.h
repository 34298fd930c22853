// The rows of one of the library manager's two trees, without a widget: the current library
// (left) or the browse library (right) as folders, templates, free-emitter types and particle
// types; the rebuild with the expanded flags the library objects carry, the selection that
// the manager's side follows, renaming and the drops that reorder the left tree.
#pragma once

#include <functional>
#include <string>

#include "LHierarchyRows.h"

class CLibraryManager;
class CLvObArray;
struct SLibSelection;

class CLibMgrTree
{
public:
    static constexpr std::size_t kMaxName = 31;

    explicit CLibMgrTree(LHierarchyRows& rows) : m_rows(rows) {}

    void SetManager(CLibraryManager* manager) { m_pManager = manager; }
    // The widget's part of a selection change (scrolling to the row, redrawing).
    void SetSelectionShown(std::function<void(int)> fn) { m_fnShown = std::move(fn); }

    int AddTreeItem(const std::string& name, int kind, int folder, int emitter, int sub, int subSub,
                    int parentRow, unsigned char editable);
    bool GetItem(int wideOpen, STableItem& item) const;
    void AddParticleTypeData(const std::string& name, int folder, int emitter, int freeEmitter, int particle,
                             int parentRow);
    void AddEmitterSubData(int emitterRow, int folder, int emitter);
    void RebuildTree(bool keepStates);

    // Selects the first shown row matching the indices (-1 matches anything), expanding rows
    // on the way; outside a rebuild a changed selection is applied.
    void SelectItem(int folder, int emitter, int particle, int freeEmitter);
    void SelectRow(int wideOpen);
    void SelectionChanged();
    void DoSelect();

    // Renaming and dragging happen in the left tree only.
    bool MayEdit(int wideOpen) const;
    void StopInPlaceEdit(int wideOpen, const std::string& newName);
    bool MayDrag(int wideOpen) const;
    // The drop of row dragRow on drop line line (the boundary under shown row line, 0 above the
    // first, -1 none); true when something was done to the library.
    bool ReceiveDrop(int dragRow, int line);

    const CLvObArray& Folders() const;

    unsigned char m_bBrowseMode = 0;
    unsigned char m_bRebuilding = 0;
    int m_nFolderCount = 0;

private:
    SLibSelection* Side() const;

    LHierarchyRows& m_rows;
    CLibraryManager* m_pManager = nullptr;
    std::function<void(int)> m_fnShown;
};
