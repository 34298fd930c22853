// The stage's library exchange: the work is CStageLibraryExchange's; here are the dialogs it
// asks through, the library panel and textures it refreshes, and the rename of the selection.
#include "CStageView.h"

#include "CAddToLibNameDlg.h"
#include "CLayer.h"
#include "CLibraryTable.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "CNameDlg.h"
#include "CPreviewView.h"
#include "CRenameDlg.h"
#include "CReplaceOptionsDlg.h"
#include "CStageLibraryExchange.h"
#include "CStageMouse.h"
#include "LException.h"
#include "LvGlobalRef.h"
#include "LvStageObjects.h"
#include "LvTextureNames.h"

namespace
{
// Turns a missing main window into an exception, so a caller can use the returned reference
// without a test of its own.
CMainFrame& MainFrameOf(CMainFrame* frame)
{
    if (frame == nullptr)
        throw LException(err_NilPointer, "main window");
    return *frame;
}
} // namespace

void CStageView::AddToLibrary()
{
    if (m_model.m_nCurEmitter == -1)
        return;
    SLibraryExchangeAsk ask;
    // The exchange calls back for the name, so the dialog opens from inside
    // Lv_AddStageEmitterToLibrary. When bAdded comes back false, neither the panel nor the
    // library's modified mark is touched.
    ask.libraryName = [this](CLvString& name) { return CAddToLibNameDlg::Ask(this, name); };
    const SAddToLibraryResult result = Lv_AddStageEmitterToLibrary(m_app, m_model, ask);
    if (!result.bAdded)
        return;
    CMainFrame& frame = MainFrameOf(m_pMainFrame);
    if (result.bShapesAdded)
    {
        CPreviewView* preview = frame.GetPreview();
        if (preview == nullptr)
            throw LException(err_NilPointer, "preview pane");
        // The textures are built in the preview pane's GL context, so that context has to be
        // current before BuildParticleTextures runs.
        preview->MakeGLContextCurrent();
        m_appTextures.BuildParticleTextures(0);
    }
    CLibraryTable* library = frame.GetLibrary();
    if (library == nullptr)
        throw LException(err_NilPointer, "library panel");
    library->RebuildTree();
    frame.m_bLibraryModified = 1;
}

void CStageView::ReplaceEmitter()
{
    SLibraryExchangeAsk ask;
    ask.confirm = [](const std::string& question) { return AfxMessageBox(question.c_str(), 1) == kDialogOK; };
    ask.replaceOptions = [this](int shape, bool circle) {
        return CReplaceOptionsDlg::Ask(this, shape, circle);
    };
    // An installed m_fnAskName answers in place of the dialog. In the dialog's own path, name is
    // written after OK alone, so Cancel returns false with the caller's string unchanged.
    ask.stageName = [this](const std::string& title, std::string& name) {
        if (m_fnAskName)
            return m_fnAskName(title, name);
        CNameDlg::Register();
        CNameDlg dialog;
        dialog.m_strTitle = title.c_str();
        dialog.m_strName = name.c_str();
        if (dialog.DoModal(this, CNameDlg::kResID) != kDialogOK)
            return false;
        name = static_cast<const char*>(dialog.m_strName);
        return true;
    };
    Lv_ReplaceStageEmitter(GetMouse().Undo(), ask);
}

void CStageView::DoRename()
{
    CLayer* layer = m_model.GetCurrentLayer();
    // Indexed by kind, so the order must stay emitter, deflector, blocker, force. With {-1, 2, -1,
    // -1} the loop below stops at the deflector kind with object 2; the first entry that is not -1
    // wins.
    const int current[] = {m_model.m_nCurEmitter, m_model.m_nCurDeflector, m_model.m_nCurBlocker,
                           m_model.m_nCurForce};
    CLvObject* object = nullptr;
    int kind = -1;
    for (int k = CStageMouse::kKindEmitter; k <= CStageMouse::kKindForce && kind == -1; ++k)
    {
        if (current[k] != -1)
        {
            kind = k;
            object = Lv_StageObjectAt(layer, k, current[k]);
        }
    }
    CRenameDlg dlg;
    dlg.m_bUseName = true;
    Lv_VisitStageObject(kind, object,
                        [&](auto& o) { dlg.m_strName = static_cast<const char*>(o.m_strName); });
    if (dlg.DoModal(this, kRenameDialogID) != kDialogOK)
        return;
    // The dialog takes the old name in m_strName and hands the typed one back in m_szName; both
    // visits use the same kind and object.
    Lv_VisitStageObject(kind, object, [&](auto& o) { o.m_strName = dlg.m_szName.c_str(); });
    IUndoHost& host = GetMouse().Undo().m_host;
    host.RebuildTree();
    host.SetModified();
}
