#include "CLvGlobal.h"
#include "CQuickLoadMenu.h"
#include "Folders.h"
#include "LvLibraryFolders.h"

int CLvGlobal::BuildQuickLoadLibraryMenu()
{
    const std::string appFolder = m_strAppFolder.GetLength() > 0 ? std::string(m_strAppFolder) : DataFolder();
    std::vector<std::string> folders{Lv_ShippedLibraryFolder(appFolder)};
    const std::string user = Lv_UserFolder(kLvLibrariesFolderName, false);
    if (!user.empty())
        folders.push_back(user);
    return CQuickLoadMenu::Get().Build(folders, m_arrQuickLoadNames, m_arrQuickLoadMenus, m_arrQuickLoadItems);
}
