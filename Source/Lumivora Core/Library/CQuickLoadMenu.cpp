/*
 * Turns a list of folders into a menu model. CollectLibraries lists each folder and its direct
 * subfolders and gathers the files that pass IsLibraryName; Build then walks that result once,
 * filling the menus, the caller's three lists and the private arrays in step, so one entry number
 * fits all the lists. FindEntry searches the private arrays to get from a menu ID and item number
 * back to that number. Build replaces the previous model, so entry numbers obtained before it no
 * longer hold.
 */
#include "CQuickLoadMenu.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace
{
struct SDirCloser
{
    void operator()(DIR* d) const { ::closedir(d); }
};

struct SFolderEntry
{
    std::string strName;
    bool bFolder = false;
};

// The entries of a folder, sorted by name without regard to case (ties by bytes): a Linux
// folder has no catalog order of its own, and a menu that reshuffles between runs helps no
// one.
std::vector<SFolderEntry> ListFolder(const std::string& folder)
{
    std::vector<SFolderEntry> entries;
    std::unique_ptr<DIR, SDirCloser> dir(::opendir(folder.c_str()));
    // A folder that cannot be opened gives the same empty list as one with nothing in it.
    if (!dir)
        return entries;
    while (const dirent* e = ::readdir(dir.get()))
    {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || name.empty() || name[0] == '.')
            continue;
        struct stat st = {};
        // stat follows symbolic links, so a link to a folder counts as a folder. An entry it fails
        // on, such as a dangling link, is dropped.
        if (::stat((folder + "/" + name).c_str(), &st) != 0)
            continue;
        entries.push_back({name, S_ISDIR(st.st_mode)});
    }
    auto lower = [](const std::string& s) {
        std::string out = s;
        // The cast matters for non-ASCII bytes: a plain char may be negative, and tolower is
        // undefined for negative values other than EOF.
        for (char& c : out)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    std::sort(entries.begin(), entries.end(), [&](const SFolderEntry& a, const SFolderEntry& b) {
        const std::string la = lower(a.strName);
        const std::string lb = lower(b.strName);
        return la != lb ? la < lb : a.strName < b.strName;
    });
    return entries;
}

// The name shown: cut before the character that precedes the extension (normally the '.').
std::string ShownName(const std::string& fileName)
{
    // Needs a name of at least four characters, or the unsigned subtraction wraps; IsLibraryName
    // has checked that for both callers. "Fire.lv3" has 8 characters, so the first 4 remain.
    return fileName.substr(0, fileName.size() - 4);
}

struct SFound
{
    std::string strName; // "Sub/Name" or "Name"
    std::string strPath;
};

void CollectLibraries(const std::string& folder, std::vector<SFound>& found)
{
    for (const SFolderEntry& entry : ListFolder(folder))
    {
        const std::string path = folder + "/" + entry.strName;
        if (entry.bFolder)
        {
            for (const SFolderEntry& inner : ListFolder(path))
            {
                if (!inner.bFolder && CQuickLoadMenu::IsLibraryName(inner.strName))
                    found.push_back(
                        {entry.strName + "/" + ShownName(inner.strName), path + "/" + inner.strName});
            }
        }
        else if (CQuickLoadMenu::IsLibraryName(entry.strName))
        {
            found.push_back({ShownName(entry.strName), path});
        }
    }
}
} // namespace

CQuickLoadMenu& CQuickLoadMenu::Get()
{
    static CQuickLoadMenu menu;
    return menu;
}

bool CQuickLoadMenu::IsLibraryName(const std::string& name)
{
    const size_t n = name.size();
    return n >= 4 && name[n - 1] == '3' && std::tolower(static_cast<unsigned char>(name[n - 2])) == 'v' &&
           std::tolower(static_cast<unsigned char>(name[n - 3])) == 'l';
}

int CQuickLoadMenu::Build(const std::vector<std::string>& folders, CLvStringArray& names,
                          CLvDWordArray& menus, CLvDWordArray& items)
{
    names.RemoveAll();
    menus.RemoveAll();
    items.RemoveAll();
    m_arrMenus.assign(1, SMenu{kMenuID, {}, {}});
    m_arrPaths.clear();
    m_arrEntryMenus.clear();
    m_arrEntryItems.clear();

    std::vector<SFound> found;
    for (const std::string& folder : folders)
        CollectLibraries(folder, found);

    uint32_t command = kFirstCommand;
    int nextSubmenu = kFirstSubmenuID;
    std::string previousFolder;
    for (const SFound& f : found)
    {
        // A file name cannot contain a slash, so one found here separates a subfolder from its
        // library.
        const size_t slash = f.strName.find('/');
        SMenu* menu = &m_arrMenus.front();
        std::string text = f.strName;
        if (slash != std::string::npos)
        {
            const std::string folder = f.strName.substr(0, slash);
            // The libraries of one subfolder follow each other in the list, so comparing with the
            // last subfolder's name is enough to open its submenu once.
            if (folder != previousFolder)
            {
                m_arrMenus.front().arrItems.push_back({folder, 0, nextSubmenu});
                m_arrMenus.push_back({nextSubmenu, folder, {}});
                ++nextSubmenu;
                previousFolder = folder;
            }
            // Must come after the push_back above, which may move the menus and leave the earlier
            // pointer dangling.
            menu = &m_arrMenus.back();
            text = f.strName.substr(slash + 1);
        }
        menu->arrItems.push_back({text, command, 0});
        ++command;
        names.Add(CLvString(f.strName.c_str()));
        menus.Add(static_cast<uint32_t>(menu->nID));
        // Counted after the push, so numbers start at 1, and an item that opens a submenu takes a
        // number too. With Sub/A followed by Z, menu 162 holds Sub as item 1 and Z as item 2,
        // while A is item 1 of menu 300.
        items.Add(static_cast<uint32_t>(menu->arrItems.size()));
        m_arrPaths.push_back(f.strPath);
        m_arrEntryMenus.push_back(menu->nID);
        m_arrEntryItems.push_back(static_cast<int>(menu->arrItems.size()));
    }
    return static_cast<int>(found.size());
}

int CQuickLoadMenu::FindEntry(int menuID, int item) const
{
    if (m_arrPaths.empty())
        return -1;
    for (size_t i = 0; i < m_arrPaths.size(); ++i)
    {
        if (m_arrEntryMenus[i] == menuID && m_arrEntryItems[i] == item)
            return static_cast<int>(i);
    }
    return 0;
}
