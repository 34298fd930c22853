#include "CLibraryTable.h"

#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CLvArchiveException.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "CPreviewView.h"
#include "LFileDialogs.h"
#include "LvAppRules.h"

#include <filesystem>

#include <QHeaderView>
#include <QTreeWidget>

CLibraryTable::CLibraryTable(const SPaneSpec& spec, LView* super) : LView(spec, super, new QTreeWidget)
{
    GetTree()->setHeaderHidden(true);
    GetTree()->setRootIsDecorated(true);
}

QTreeWidget* CLibraryTable::GetTree() const
{
    return static_cast<QTreeWidget*>(GetWidget());
}

namespace
{
// The library's textures live in the preview pane's context, which shares them with the other
// panes: they are released there before the library that owns them goes.
CPreviewView* FindPreview()
{
    if (!CLvGlobal::Exists() || m_app.m_pMainFrame == nullptr)
        return nullptr;
    return dynamic_cast<CPreviewView*>(m_app.m_pMainFrame->FindPaneByID(kPanePreview));
}

// Why a library could not be read, as the user is told.
std::string LoadFailure(const std::string& path, int loaded, const std::string& cause)
{
    const std::string name = std::filesystem::path(path).filename().string();
    if (path.empty())
        return "No emitter library was found.";
    if (loaded == 0 && cause.empty())
        return "The emitter library \"" + name + "\" cannot be opened.";
    return "The emitter library \"" + name + "\" cannot be read: " + cause;
}
} // namespace

bool CLibraryTable::LoadLibraryFile(const std::string& firstPath, bool bRequired)
{
    std::string path = firstPath;
    for (;;)
    {
        int loaded = 0;
        std::string cause;
        if (!path.empty() && std::filesystem::is_regular_file(path))
        {
            CPreviewView* preview = FindPreview();
            if (preview != nullptr)
                preview->ReleaseLibraryTextures();
            try
            {
                loaded = m_app.LoadLibrary(path.c_str());
            }
            catch (const CLvArchiveException& e)
            {
                cause = Lv_ArchiveFailureText(e.m_cause);
            }
            if (preview != nullptr)
                preview->LibraryChanged();
        }
        if (loaded != 0)
        {
            m_app.SelectFirstEmitter();
            RebuildTree();
            return true;
        }
        if (!path.empty())
            AfxMessageBox(LoadFailure(path, loaded, cause).c_str(), 0);

        LFileChooser chooser;
        chooser.SetTitle("Choose an emitter library");
        chooser.SetObjectFilter(Lv_MyFilter);
        if (!path.empty())
            chooser.SetDefaultLocation(path);
        if (!chooser.AskChooseOneFile())
        {
            if (bRequired)
            {
                AfxMessageBox("Without an emitter library loaded, Lumivora cannot open.", 0);
                m_app.m_bQuitAtStartup = 1;
            }
            return false;
        }
        path = chooser.GetFilePath();
    }
}

void CLibraryTable::RebuildTree()
{
    QTreeWidget* tree = GetTree();
    tree->clear();
    for (int g = 0; g < m_app.m_arrEmitterGroups.GetSize(); ++g)
    {
        const auto* group = static_cast<const CEmitterGroup*>(m_app.m_arrEmitterGroups[g]);
        auto* folder = new QTreeWidgetItem(
            tree, QStringList(QString::fromUtf8(static_cast<const char*>(group->m_strName))));
        for (int t = 0; t < group->m_arrEmitterTypes.GetSize(); ++t)
        {
            const auto* type = static_cast<const CEmitterType*>(group->m_arrEmitterTypes[t]);
            new QTreeWidgetItem(folder,
                                QStringList(QString::fromUtf8(static_cast<const char*>(type->m_strName))));
        }
    }
    tree->expandAll();
}
