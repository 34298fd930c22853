// The library manager's file list ('TreM'): every library folder the program knows as a
// top-level row, and under it the library files that lie directly in it. Choosing a file
// reads it into the manager's browse library; choosing a folder lets the manager remove it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "LHierarchyCommander.h"

class CLibraryManager;

// One row: kind 0 a library folder, 1 an older library file, 2 a version-3 library file; the
// folder's index in the list of library folders; the index of its name in the list's names.
struct SLibTableItem
{
    std::int32_t kind = 0;
    std::int32_t pathIndex = 0;
    std::int32_t nameIndex = 0;
};

class CLibraryListTree : public LHierarchyCommander
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("LMll");
    static constexpr bool kIsPlaceholder = false;

    explicit CLibraryListTree(const SPaneSpec& spec, LView* super = LPane::GetDefaultView(),
                              LCommander* superCommander = LCommander::GetDefaultCommander());

    // The kind a file name gives: 2 when it holds ".lv3", 1 when it holds ".lvl" or ".elc"
    // (anywhere, upper and lower case distinct), 0 for a file that is not listed.
    static int KindOfName(const std::string& name);
    // The library files directly in folder, sorted by name, with their kinds and the two show
    // flags applied; none for a folder that cannot be read.
    static std::vector<std::pair<std::string, int>> ListFolder(const std::string& folder, bool showOld,
                                                               bool showV3);

    void SetManager(CLibraryManager* manager) { m_pManager = manager; }
    void RebuildTree();
    void AddPathToTree(const std::string& path, int pathIndex);
    bool GetItem(int wideOpen, SLibTableItem& item) const;
    const std::string& NameOf(const SLibTableItem& item) const;
    // The whole path of a file row; empty for a folder row.
    std::string PathOf(const SLibTableItem& item) const;
    void DoSelect();

    unsigned char m_bRebuilding = 0;
    unsigned char m_bShowOld = 1;
    unsigned char m_bShowV3 = 1;
    std::string m_strSelectedPath;

protected:
    void DrawCell(QPainter& painter, int wideOpen, const QRect& cell) override;
    std::optional<std::string> GetRowName(int wideOpen) const override;
    QFont GetRowFont() const override;
    void SelectionChanged() override;

private:
    int AddTreeItem(const std::string& name, int kind, int parentRow, int pathIndex);

    CLibraryManager* m_pManager = nullptr;
    std::vector<std::string> m_arrNames;
};
