/*
 * Gathers the folders that can hold libraries, the shipped one first and the user's own after it
 * when there is one, and has the quick-load menu built from them into the library's arrays.
 */
#include "CLvGlobal.h"
#include "CQuickLoadMenu.h"
#include "Folders.h"
#include "LvLibraryFolders.h"

int CLvLibraryStore::BuildQuickLoadLibraryMenu()
{
    // An empty m_strAppFolder falls back to DataFolder().
    const CLvString& ownFolder = Whole().m_strAppFolder;
    const std::string appFolder = ownFolder.GetLength() > 0 ? std::string(ownFolder) : DataFolder();
    std::vector<std::string> folders{Lv_ShippedLibraryFolder(appFolder)};
    const std::string user = Lv_UserFolder(kLvLibrariesFolderName, false);
    if (!user.empty())
        folders.push_back(user);
    return CQuickLoadMenu::Get().Build(folders, m_arrQuickLoadNames, m_arrQuickLoadMenus,
                                       m_arrQuickLoadItems);
}
