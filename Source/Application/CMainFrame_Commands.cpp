// The commands the application hands to the main window.
#include "CMainFrame.h"

#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "LvAppLinks.h"
#include "LvGlobalRef.h"
#include "LvSettings.h"
#include "CMessageDlg.h"
#include "CStageView.h"
#include "LFileDialogs.h"
#include "LvAppRules.h"
#include "PathForms.h"
#include "LvProjectFilePreview.h"
#include "LvAppMenus.h"
#include "LvWindowRules.h"

#include "LvLibraryBackup.h"
#include "LvLibraryFolders.h"

#include <cctype>
#include <ctime>
#include <filesystem>

namespace
{
// Moves projects between disk and the main window: the question about unsaved changes, opening by
// dialog or recent item, and the two ways to save. SaveProject writes through SaveTo when the
// project has a file whose path can be found, and hands over to SaveProjectAs otherwise. The
// document and the project's file come from m_appLinks; the recent files and last location sit in
// m_appSettings and are updated here after a read or write has succeeded.
constexpr const char* kAppName = "Lumivora";
} // namespace

// Commands that replace the project call this first and stop on false. With no document, or an
// unchanged one, it answers true without asking.
bool CMainFrame::AskToLeaveProject()
{
    CGlowmoteDoc* doc = m_appLinks.m_pDoc;
    if (doc == nullptr || doc->m_bModified == 0)
        return true;
    std::string name(m_appLinks.m_strProjectName);
    if (name.empty())
        name = "untitled";
    switch (LvAskSaveChanges(name, kAppName, false))
    {
    case kSaveChangesDontSave:
        // Clearing the flag records the user's decision, so a second call before the next edit
        // does not ask again.
        doc->SetModifiedFlag(0);
        return true;
    case kSaveChangesSave:
        // A cancelled or failed save keeps the project, so the command that asked stops.
        return SaveProject();
    default:
        return false;
    }
}

void CMainFrame::OpenRecent(CommandT command)
{
    const auto entry = Lv_RecentEntryForCommand(m_appSettings.m_arrRecentFiles, command);
    if (!entry)
        return;
    // The path is copied before the question: choosing Save there can run SaveProjectAs, whose
    // AddRecentFile changes the list that the entry number refers to.
    const std::string path(m_appSettings.m_arrRecentFiles[*entry]);
    if (!AskToLeaveProject())
        return;
    // Only a project that was read joins the recent files and names the last folder.
    if (LoadProject(path))
    {
        AddRecentFile(path, true);
        m_appSettings.m_strFolder1 = path.c_str();
    }
}

namespace
{
bool SaveTo(const std::string& path)
{
    CGlowmoteDoc& doc = *m_appLinks.m_pDoc;
    if (doc.Save(path))
        return true;
    const std::string name = std::filesystem::path(path).filename().string();
    AfxMessageBox(("The project \"" + name + "\" could not be saved:\r" + doc.GetLastError()).c_str(),
                  kMessageOKOnly);
    // After a failed write the project counts as changed, so AskToLeaveProject still asks before
    // it is dropped.
    doc.SetModifiedFlag(1);
    return false;
}
} // namespace

// Does not ask about unsaved changes itself; Dispatch does that before calling it.
bool CMainFrame::OpenProject()
{
    LFileChooser chooser;
    chooser.SetTitle("Select A Lumivora Project File");
    chooser.SetObjectFilter(Lv_LpfFilter);
    chooser.SetPreview(ProjectPreview);
    if (!std::string(m_appSettings.m_strFolder1).empty())
        chooser.SetDefaultLocation(std::string(m_appSettings.m_strFolder1));
    if (!chooser.AskChooseOneFile())
        return false;
    return OpenFile(chooser.GetFilePath());
}

bool CMainFrame::ProjectPreview(const std::string& path, SFilePreview& preview)
{
    return Lv_ProjectFilePreview(path, preview);
}

bool CMainFrame::OpenFile(const std::string& path)
{
    if (!LoadProject(path))
        return false;
    m_appSettings.m_strFolder1 = path.c_str();
    AddRecentFile(path, true);
    return true;
}

bool CMainFrame::SaveProject()
{
    std::string path;
    // A project without a file, or whose file reference no longer gives a path, is saved as a new
    // file instead.
    if (m_appLinks.m_bProjectHasFile == 0 || FSSpecToPath(m_appLinks.m_fsProject, path) != kNoErr)
        return SaveProjectAs();
    CGlowmoteDoc& doc = *m_appLinks.m_pDoc;
    if (doc.FileChangedOnDisk(path))
    {
        const std::string name = std::filesystem::path(path).filename().string();
        const std::string folder = std::filesystem::path(path).parent_path().string();
        // The name is fixed now, so that the question says exactly where the other version goes.
        std::string kept =
            Lv_BackupFolderFor(Lv_UserFolder(kLvProjectBackupFolderName, false), folder, false) + "/" +
            Lv_ReplacedCopyName(name, std::time(nullptr));
        // The slash put in above separates folder from name: "/b/p/Fire.lp3" is shown as
        // "Fire.lp3" in "/b/p".
        const std::size_t slash = kept.find_last_of('/');
        const std::string text = "The project file \u201C" + name +
                                 "\u201D has been changed by another program since Lumivora read it."
                                 "\n\nDo you want to replace it with your project?\nThe version on disk "
                                 "will be kept as \u201C" +
                                 kept.substr(slash + 1) + "\u201D in " + kept.substr(0, slash) + ".";
        switch (LvAskAboutChangedFile(text, [this] { return SaveProjectAs(); }))
        {
        case LvChangedFileAnswer::kCancel:
        case LvChangedFileAnswer::kDontSave: // not offered here
            return false;
        case LvChangedFileAnswer::kSavedAs:
            return true;
        case LvChangedFileAnswer::kReplace:
            break;
        }
        // An empty reason means the copy exists: each failing branch leaves a text in it, and
        // success clears whatever Lv_KeepCopyOf wrote. The folders are asked for with true only
        // here, after the user chose to replace.
        std::string why;
        const std::string backups = Lv_UserFolder(kLvProjectBackupFolderName, true);
        if (backups.empty() || Lv_BackupFolderFor(backups, folder, true).empty())
            why = "the project backups folder cannot be made";
        else if (Lv_KeepCopyOf(path, kept, why))
            why.clear();
        else if (why.empty())
            why = "it could not be copied";
        if (!why.empty())
        {
            // Without its copy the other version is not replaced: the project stays changed.
            AfxMessageBox(("The project \"" + name +
                           "\" was not saved: its version on disk could not be kept as " + kept + ":\r" + why)
                              .c_str(),
                          kMessageOKOnly);
            return false;
        }
    }
    return SaveTo(path);
}

bool CMainFrame::SaveProjectAs()
{
    const SSaveAsDefaults start = Lv_SaveAsStart(m_app);
    LFileDesignator designator;
    designator.SetTitle("Save Lumivora Project File");
    designator.SetObjectFilter(Lv_LpfFilter);
    if (m_appSettings.m_bAppendExtension != 0)
        designator.SetFileExtension(".lp3");
    if (!start.strFolder.empty())
        designator.SetDefaultLocation(start.strFolder);
    if (!designator.AskDesignateFile(start.strName))
        return false;
    // The dialog gave the name its extension (and refused one too long to take it).
    const std::string path = designator.GetFilePath();
    // The write comes before the adoption, so a failed save leaves the project tied to its earlier
    // file, with title and recent files untouched.
    if (!SaveTo(path))
        return false;
    Lv_AdoptProjectFile(m_app, path);
    UpdateWindowTitle();
    m_appSettings.m_strFolder1 = path.c_str();
    AddRecentFile(path, true);
    return true;
}
