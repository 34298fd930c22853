// The commands the application hands to the main window.
#include "CMainFrame.h"

#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CLvGlobal.h"
#include "CMessageDlg.h"
#include "LvAppMenus.h"
#include "LvWindowRules.h"

#include <filesystem>

namespace
{
constexpr const char* kAppName = "Lumivora";

bool InRange(CommandT command, const char (&first)[5], int count)
{
    return command >= Lv_Cmd(first) && command < Lv_Cmd(first) + static_cast<CommandT>(count);
}
} // namespace

bool CMainFrame::ObeysCommand(CommandT command) const
{
    return command == Lv_Cmd("new ") || InRange(command, "lly0", 10) || InRange(command, "sly0", 10) ||
           Lv_RecentEntryForCommand(m_app.m_arrRecentFiles, command).has_value();
}

void CMainFrame::ListenToMessage(MessageT message, void*)
{
    const auto command = static_cast<CommandT>(message);
    if (command == Lv_Cmd("new "))
    {
        if (AskToLeaveProject())
            NewProject();
    }
    else if (InRange(command, "lly0", 10))
        LoadLayout(static_cast<int>(command - Lv_Cmd("lly0")));
    else if (InRange(command, "sly0", 10))
        SaveLayout(static_cast<int>(command - Lv_Cmd("sly0")));
    else if (InRange(command, "RF0A", kMaxRecentItems + 1))
        OpenRecent(command);
}

bool CMainFrame::AskToLeaveProject()
{
    CGlowmoteDoc* doc = m_app.m_pDoc;
    if (doc == nullptr || doc->m_bModified == 0)
        return true;
    std::string name(m_app.m_strProjectName);
    if (name.empty())
        name = "untitled";
    switch (LvAskSaveChanges(name, kAppName, false))
    {
    case kSaveChangesDontSave:
        return true;
    case kSaveChangesSave:
        // A cancelled or failed save keeps the project, so the command that asked stops.
        return LvSaveProjectBeforeLeaving();
    default:
        return false;
    }
}

void CMainFrame::OpenRecent(CommandT command)
{
    const auto entry = Lv_RecentEntryForCommand(m_app.m_arrRecentFiles, command);
    if (!entry)
        return;
    const std::string path(m_app.m_arrRecentFiles[*entry]);
    if (!AskToLeaveProject())
        return;
    // Only a project that was read joins the recent files and names the last folder.
    if (LoadProject(path))
    {
        AddRecentFile(path, true);
        m_app.m_strFolder1 = std::filesystem::path(path).parent_path().string().c_str();
    }
}
