// The model of the quick-load library menu: the library files of the library folders, one
// level of subfolders deep, as menu 162 with one submenu per subfolder. The user interface
// builds its menu from this model; choosing an item runs the item's command code, and the
// library panel finds the entry by menu ID and item number.
#pragma once

#include "CLvDWordArray.h"
#include "CLvStringArray.h"

#include <cstdint>
#include <string>
#include <vector>

class CQuickLoadMenu
{
public:
    static constexpr int kMenuID = 162;
    static constexpr int kFirstSubmenuID = 300;
    static constexpr uint32_t kFirstCommand = ('L' << 24) | ('0' << 16) | ('0' << 8) | '0'; // "L000"

    struct SItem
    {
        std::string strText;
        uint32_t nCommand = 0; // 0 for an item that only opens its submenu
        int nSubmenuID = 0;    // 0 when the item has none
    };
    struct SMenu
    {
        int nID = 0;
        std::string strTitle;
        std::vector<SItem> arrItems;
    };

    // The one menu of the program.
    static CQuickLoadMenu& Get();

    // Rebuilds the model and the three parallel lists from the library folders, in order:
    // names ("Sub/Name" for a library in a subfolder, the extension cut off), the menu ID that
    // holds each entry's item and the item's number in that menu (from 1, as menus count).
    // Returns the number of entries.
    int Build(const std::vector<std::string>& folders, CLvStringArray& names, CLvDWordArray& menus,
              CLvDWordArray& items);

    // The entry whose menu ID and item number match; the first entry when none does; -1 when
    // there are no entries.
    int FindEntry(int menuID, int item) const;
    // The file of an entry, by its real name (file names are case-sensitive here).
    const std::string& EntryPath(int entry) const { return m_arrPaths[entry]; }
    int EntryCount() const { return static_cast<int>(m_arrPaths.size()); }

    // Menu 162 first, then the submenus in order of their IDs.
    const std::vector<SMenu>& Menus() const { return m_arrMenus; }

    // Whether a file name ends in the library extension: "3" exactly, the two characters
    // before it 'l' and 'v' in either case, and something before the extension.
    static bool IsLibraryName(const std::string& name);

private:
    std::vector<SMenu> m_arrMenus;
    std::vector<std::string> m_arrPaths;
    std::vector<int> m_arrEntryMenus;
    std::vector<int> m_arrEntryItems;
};
