/*
 * Runs the library's shape browser: a tree of folders and shapes, a display with frame stepping,
 * and buttons to use, add, delete, list users of and export shapes. The selection lives in
 * m_appLibrary as a folder index and a shape index, where a negative shape index means that a
 * folder is selected. OnChangeSelection repairs that selection, then refreshes the display, the
 * size figures and the buttons. Changes to the library's contents end in AfterLibraryChange, which
 * rebuilds what depends on them in a fixed order. The surrounding dialog is reached through
 * Host(), which may be null, so its users check for that.
 */
#include "CChangeShapeTab.h"

#include "AtomicFile.h"
#include "CDialog.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CMainFrame.h"
#include "CMemDlg.h"
#include "CMessageDlg.h"
#include "CMultiTexture.h"
#include "CPreviewView.h"
#include "CShapeTable.h"
#include "CShapeUsedDlg.h"
#include "CShapeWnd.h"
#include "CTexture.h"
#include "CTextureGroup.h"
#include "ImageWriter.h"
#include "LControls.h"
#include "LFileDialogs.h"
#include "LvEmitterDialogHost.h"
#include "LvGlobalRef.h"
#include "LvLibraryStore.h"
#include "LvProjectStore.h"
#include "LvRenderOutput.h"
#include "LvSettings.h"
#include "LvTextureNames.h"
#include "ULayoutSpecs.h"
#include "UReanimator.h"
#include "URegistrar.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{
constexpr std::size_t kMaxDefaultName = 128;

SPaneSpec ShapeTabLayout()
{
    using U = ULayoutSpecs;
    using T = CChangeShapeTab;
    SPaneSpec tab =
        LvMakePaneSpec(T::class_ID, LvFourCC("vshp"), QRect(QPoint(0, 0), LvEmitterDialogLayouts::kTabSize));
    auto text = [&](PaneIDT id, QRect frame, const char* caption = "") {
        tab.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), id, frame, caption));
    };
    text(T::kPaneLibrary, QRect(10, 4, 440, 18));
    tab.arrSubPanes.push_back(U::Pane(CShapeTable::class_ID, T::kPaneTable, QRect(10, 24, 260, 300)));
    text(T::kPaneTotalSize, QRect(10, 332, 300, 18));
    tab.arrSubPanes.push_back(U::Pane(CShapeWnd::class_ID, T::kPaneShapeWnd, QRect(285, 24, 160, 160)));
    tab.arrSubPanes.push_back(U::Pane(LvFourCC("push"), T::kButtonPrevFrame, QRect(285, 190, 30, 24), "<"));
    text(T::kPaneFrame, QRect(322, 193, 88, 18));
    tab.arrSubPanes.push_back(U::Pane(LvFourCC("push"), T::kButtonNextFrame, QRect(415, 190, 30, 24), ">"));
    text(T::kPaneSize, QRect(285, 220, 180, 18));
    text(T::kPaneNotUsed, QRect(285, 242, 180, 18), "Not used in the library");
    const std::pair<PaneIDT, const char*> buttons[] = {
        {T::kButtonUse, "Use This Shape"},
        {T::kButtonAddShape, "Add Shape..."},
        {T::kButtonProjectShape, "Add Project Shape..."},
        {T::kButtonAddFolder, "Add Folder"},
        {T::kButtonDeleteShape, "Delete Shape"},
        {T::kButtonDeleteFolder, "Delete Folder"},
        {T::kButtonUsers, "Show Users..."},
        {T::kButtonExport, "Export Images..."},
    };
    // Eight buttons 34 pixels apart: the first is at y 24, the last at 262 and ends at 288. The
    // order of the table above is the order on screen.
    int y = 24;
    for (const auto& [id, caption] : buttons)
    {
        tab.arrSubPanes.push_back(U::Pane(LvFourCC("push"), id, QRect(470, y, 160, 26), caption));
        y += 34;
    }
    return tab;
}

SPaneSpec ExportTypeLayout()
{
    using U = ULayoutSpecs;
    SPaneSpec d = U::Pane(LvFourCC("dlog"), kPaneIDNone, QRect(0, 0, 320, 120), "Export Shape Images");
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(16, 20, 80, 22), "File type:"));
    // The popup counts its items from 1, and ExportShapeImage takes item 1 as PNG, so the order of
    // these two names matters.
    d.arrSubPanes.push_back(
        U::Popup(CChangeShapeTab::kPaneExportType, QRect(100, 16, 200, 26), {"PNG", "Targa"}));
    U::AddOkCancel(d);
    return d;
}

// The numbers are passed as 64-bit integers, so the format must use PRId64 for each; a plain %d
// would not match. Numbers the format does not mention are ignored, and text beyond 511 characters
// is cut.
std::string Format(const char* format, std::int64_t a, std::int64_t b = 0, std::int64_t c = 0)
{
    char text[512];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}
} // namespace

CChangeShapeTab::CChangeShapeTab(const SPaneSpec& spec, LView* super) : LView(spec, super) {}

CChangeShapeTab::~CChangeShapeTab() = default;

// Registers the tab together with the table and display classes its layout names, and the users
// dialog it opens, so that one call is enough for the whole tab.
void CChangeShapeTab::Register()
{
    URegistrar::RegisterClass<CChangeShapeTab>(class_ID);
    URegistrar::RegisterClass<CShapeWnd>(CShapeWnd::class_ID);
    URegistrar::RegisterClass<CShapeTable>(CShapeTable::class_ID);
    URegistrar::RegisterClass<CShapeUsedTable>(CShapeUsedTable::class_ID);
    UReanimator::RegisterLayout(LvEmitterDialogLayouts::kShapeTabID, ShapeTabLayout);
    UReanimator::RegisterLayout(kExportTypeID, ExportTypeLayout);
    CShapeUsedDlg::Register();
}

void CChangeShapeTab::FinishCreateSelf()
{
    LView::FinishCreateSelf();
    // Init looks up the sub-panes, so the base class finishes first.
    Init();
}

void CChangeShapeTab::Init()
{
    m_pShapeWnd = FindRequiredPane<CShapeWnd>(kPaneShapeWnd);
    m_pTable = FindRequiredPane<CShapeTable>(kPaneTable);
    for (PaneIDT id :
         {kButtonUse, kButtonPrevFrame, kButtonNextFrame, kButtonUsers, kButtonExport, kButtonProjectShape,
          kButtonDeleteFolder, kButtonAddShape, kButtonAddFolder, kButtonDeleteShape})
        FindRequiredPane<LControl>(id)->AddListener(this);
    for (PaneIDT id : {kPaneTotalSize, kPaneNotUsed, kPaneFrame, kPaneSize, kPaneLibrary})
        FindRequiredPane<LPane>(id);
    SetText(kPaneLibrary, "Shapes in library: " + std::string(m_appLibrary.m_strLibraryName));
    // Must be set before the call below, since UpdateButtons returns at once while the flag is
    // off.
    m_bInitialised = true;
    UpdateButtons();
}

IEmitterDialogHost* CChangeShapeTab::Host() const
{
    return Lv_FindEmitterDialogHost(this);
}

// Gives dialogs opened from the tab a parent: the host's commander, or the default one when the
// tab has no host.
LCommander* CChangeShapeTab::Commander() const
{
    IEmitterDialogHost* host = Host();
    return host != nullptr ? host->DialogCommander() : LCommander::GetDefaultCommander();
}

// Collects the edited emitter and the preview's emitter, so that deleting or releasing a shape
// also takes their use of it into account. Without a host the list is empty.
LvExtraEmitters CChangeShapeTab::ExtraEmitters() const
{
    LvExtraEmitters extra;
    if (IEmitterDialogHost* host = Host())
    {
        extra.push_back(host->EditedEmitter());
        if (CPreviewView* preview = host->DialogPreview())
            extra.push_back(preview->GetEmitter());
    }
    return extra;
}

// Returns null when a folder is selected. OnChangeSelection also relies on null to notice a shape
// index that no longer leads to a shape.
CMultiTexture* CChangeShapeTab::SelectedShape() const
{
    if (m_appLibrary.m_nSelTexture < 0)
        return nullptr;
    return CTextureGroup::ShapeAt(m_appLibrary.m_arrTextureGroups, m_appLibrary.m_nSelTextureGroup,
                                  m_appLibrary.m_nSelTexture);
}

// A selected shape wins; with only a folder selected, the particle type's current shape is
// displayed. Stepping and export work on this shape, while deletion and the user count work on
// SelectedShape.
CMultiTexture* CChangeShapeTab::ShownShape() const
{
    if (m_appLibrary.m_nSelTexture >= 0)
        return SelectedShape();
    return m_pPType != nullptr ? m_pPType->m_pShape : nullptr;
}

void CChangeShapeTab::SetText(PaneIDT pane, const std::string& text)
{
    if (LPane* p = FindPaneByID(pane))
        p->SetDescriptor(text);
}

void CChangeShapeTab::ShowPane(PaneIDT pane, bool show)
{
    if (LPane* p = FindPaneByID(pane))
        show ? p->Show() : p->Hide();
}

// ---- Selection and display -------------------------------------------------------------------

void CChangeShapeTab::SelectRoot()
{
    if (m_pTable == nullptr)
        return;
    // Row 0 stands for no selected row, as the scroll test in OnChangeSelection shows, so the
    // selection is cleared before the first row is chosen.
    m_pTable->SelectRow(0);
    m_pTable->SelectRow(1);
}

void CChangeShapeTab::ShowFrame()
{
    CMultiTexture* shape = ShownShape();
    if (m_pShapeWnd == nullptr)
        return;
    // Null empties the display, which is also how the deletions let go of a shape before it is
    // destroyed.
    m_pShapeWnd->UpdateTexture(shape != nullptr ? shape->GetFrame(m_nFrame) : nullptr);
    m_pShapeWnd->Refresh();
}

void CChangeShapeTab::OnChangeSelection()
{
    // A selection left beyond the folders or shapes (a deletion elsewhere) becomes the nearest
    // row that exists.
    if (m_appLibrary.m_arrTextureGroups.GetSize() == 0)
    {
        // The empty library is handled first because the clamp below needs at least one folder:
        // with none, its upper bound would be -1, below its lower bound.
        m_appLibrary.m_nSelTextureGroup = 0;
        m_appLibrary.m_nSelTexture = -1;
    }
    else if (m_appLibrary.m_nSelTextureGroup < 0 ||
             m_appLibrary.m_nSelTextureGroup >= m_appLibrary.m_arrTextureGroups.GetSize())
    {
        // With 3 folders left and a stored index of 5, the folder becomes 2 and the selection
        // moves to the folder itself.
        m_appLibrary.m_nSelTextureGroup =
            std::clamp(m_appLibrary.m_nSelTextureGroup, 0, m_appLibrary.m_arrTextureGroups.GetSize() - 1);
        m_appLibrary.m_nSelTexture = -1;
    }
    else if (m_appLibrary.m_nSelTexture >= 0 && SelectedShape() == nullptr)
        m_appLibrary.m_nSelTexture = -1;

    CMultiTexture* shape = ShownShape();
    // A new selection starts at its first frame, since the old frame number may not exist in the
    // new shape.
    m_nFrame = 0;
    m_nFrameCount = shape != nullptr ? shape->GetFrameCount() : 0;
    m_bMultiFrame = m_nFrameCount > 1 ? 1 : 0;
    if (m_appLibrary.m_nSelTexture < 0)
    {
        ShowPane(kButtonUse, false);
        ShowPane(kPaneNotUsed, false);
    }
    else
    {
        // Passing false only counts the users, and a count of 0 brings up the "Not used" text.
        ShowPane(kPaneNotUsed, RemoveSingleTextureFromParticleTypes(false) == 0);
        ShowPane(kButtonUse, true);
    }
    // Comes before UpdateButtons, which takes the width and height from the frame now in the
    // display.
    ShowFrame();
    m_nShapeKilobytes = shape != nullptr ? CMemDlg::ShapeKilobytes(*shape) : 0;
    m_nShapeSize = static_cast<std::int32_t>(std::min<std::int64_t>(m_nShapeKilobytes, INT32_MAX));
    UpdateButtons();
    if (m_pTable != nullptr && m_pTable->GetSelectedRow() != 0)
        m_pTable->ScrollRowIntoView(m_pTable->GetSelectedRow());
}

std::int64_t CChangeShapeTab::CalcTotalTextureSize() const
{
    return CMemDlg::CalcLibraryTextureSize();
}

// Decides from the current selection which buttons are visible, and rewrites the size and frame
// texts. The frame count and kilobytes are taken from members, so OnChangeSelection sets those
// first.
void CChangeShapeTab::UpdateButtons()
{
    if (!m_bInitialised)
        return;
    SetText(kPaneTotalSize, Format("Total Shape size: %" PRId64 " KB", CalcTotalTextureSize()));
    const bool folderSelected = m_appLibrary.m_nSelTextureGroup >= 0 &&
                                m_appLibrary.m_nSelTextureGroup < m_appLibrary.m_arrTextureGroups.GetSize();
    const bool shapeSelected = SelectedShape() != nullptr;
    IEmitterDialogHost* host = Host();
    // The last remaining folder cannot be deleted, nor the last remaining shape: both buttons need
    // a count of at least 2.
    ShowPane(kButtonDeleteFolder, folderSelected && m_appLibrary.m_arrTextureGroups.GetSize() >= 2);
    ShowPane(kButtonAddShape, folderSelected);
    ShowPane(kButtonDeleteShape, shapeSelected && Lv_LibraryShapeCount(m_app) >= 2);
    ShowPane(kButtonPrevFrame, m_bMultiFrame != 0);
    ShowPane(kButtonNextFrame, m_bMultiFrame != 0);
    // Project shapes are offered only when the dialog edits an emitter that is not the library's
    // own.
    ShowPane(kButtonProjectShape, host != nullptr && !host->EditsLibraryEmitter());
    ShowPane(kButtonExport, true);
    ShowPane(kButtonUsers, shapeSelected && RemoveSingleTextureFromParticleTypes(false) > 0);
    ShowPane(kButtonAddFolder, true);
    const CTexture* frame = m_pShapeWnd != nullptr ? m_pShapeWnd->GetTexture() : nullptr;
    // Width and height belong to the displayed frame, the kilobytes to the shape as a whole.
    SetText(kPaneSize,
            Format("%" PRId64 " x %" PRId64 "        %" PRId64 " KB", frame != nullptr ? frame->m_nWidth : 0,
                   frame != nullptr ? frame->m_nHeight : 0, m_nShapeKilobytes));
    // Frames count from 0 inside and from 1 on screen: frame 0 of 8 reads "1 of 8". A single frame
    // shows no text.
    SetText(kPaneFrame,
            m_bMultiFrame ? Format("%" PRId64 " of %" PRId64, m_nFrame + 1, m_nFrameCount) : std::string());
}

void CChangeShapeTab::StepFrame(int delta)
{
    CMultiTexture* shape = ShownShape();
    if (shape == nullptr)
        return;
    m_nFrameCount = shape->GetFrameCount();
    // Stepping stops at both ends and does not wrap: with 4 frames, a step forward from index 3
    // gives 4, which is past 3, and nothing changes.
    const int next = m_nFrame + delta;
    if (next < 0 || next > m_nFrameCount - 1)
        return;
    m_nFrame = next;
    ShowFrame();
    SetText(kPaneFrame, Format("%" PRId64 " of %" PRId64, m_nFrame + 1, m_nFrameCount));
}

// ---- Users -------------------------------------------------------------------------------------

int CChangeShapeTab::RemoveSingleTextureFromParticleTypes(bool replace)
{
    // Counts the particle types that use the selected shape and, if asked, gives them a
    // replacement. The calls in this tab pass false and use only the count.
    CMultiTexture* shape = SelectedShape();
    if (shape == nullptr)
        return 0;
    CMultiTexture* replacement =
        replace ? Lv_ShapeReplacement(m_app, m_appLibrary.m_nSelTextureGroup, m_appLibrary.m_nSelTexture)
                : nullptr;
    return Lv_CountLibraryShapeUsers(
        m_app, [shape](const CMultiTexture* s) { return s == shape; }, replace, replacement);
}

int CChangeShapeTab::RemoveTexturesFromParticleTypes(bool replace)
{
    // Does the same for the selected folder's shapes together. An index outside the folder list
    // gives null and a count of 0.
    const CTextureGroup* group = static_cast<const CTextureGroup*>(
        m_appLibrary.m_nSelTextureGroup >= 0 &&
                m_appLibrary.m_nSelTextureGroup < m_appLibrary.m_arrTextureGroups.GetSize()
            ? m_appLibrary.m_arrTextureGroups[m_appLibrary.m_nSelTextureGroup]
            : nullptr);
    if (group == nullptr)
        return 0;
    CMultiTexture* replacement =
        replace ? m_appLibrary.FindFirstTexture(m_appLibrary.m_nSelTextureGroup) : nullptr;
    return Lv_CountLibraryShapeUsers(
        m_app,
        [group](const CMultiTexture* s) {
            // A type without a shape passes null, which ends the loop at once and counts as no
            // user.
            for (int i = 0; s != nullptr && i < group->m_arrShapes.GetSize(); ++i)
                if (group->m_arrShapes[i] == s)
                    return true;
            return false;
        },
        replace, replacement);
}

// ---- Buttons -----------------------------------------------------------------------------------

void CChangeShapeTab::ListenToMessage(MessageT message, void*)
{
    switch (static_cast<PaneIDT>(message))
    {
    case kButtonUse:
        OnMakeActive();
        break;
    case kButtonPrevFrame:
        StepFrame(-1);
        break;
    case kButtonNextFrame:
        StepFrame(1);
        break;
    case kButtonUsers:
        ShowUsers();
        break;
    case kButtonExport:
        ExportShapeImage();
        break;
    case kButtonProjectShape:
        // The flag is what separates this button from Add Shape, which calls the same method. It
        // is lowered right afterwards so that the next Add Shape is not taken for a project shape.
        m_bProjectShape = 1;
        OnButtonAddTexture();
        m_bProjectShape = 0;
        OnChangeSelection();
        break;
    case kButtonDeleteFolder:
        DeleteFolder();
        break;
    case kButtonAddShape:
        OnButtonAddTexture();
        break;
    case kButtonAddFolder:
        AddFolder();
        break;
    case kButtonDeleteShape:
        DeleteShape();
        break;
    default:
        break;
    }
}

// Gives the selected library shape to the particle type. A library emitter simply points at it; a
// project emitter gets the project's own copy through AdjustLocalTextures.
void CChangeShapeTab::OnMakeActive()
{
    CMultiTexture* shape = SelectedShape();
    if (shape == nullptr || m_pPType == nullptr)
        return;
    IEmitterDialogHost* host = Host();
    CEmitter* emitter = host != nullptr ? host->EditedEmitter() : nullptr;
    // The dialog's own library emitter never draws project shapes, whatever its flag says
    // (a library emitter read from a file has it set).
    if (emitter == nullptr || !emitter->m_bInProject || host->EditsLibraryEmitter())
    {
        m_pPType->m_pShape = shape;
        ShowPane(kPaneNotUsed, false);
    }
    else
    {
        for (int i = 0; i < m_appProject.m_arrProjShapes.GetSize(); ++i)
            static_cast<CMultiTexture*>(m_appProject.m_arrProjShapes[i])->m_bMarked = 0;
        // The old project shape goes only when nothing else holds it: another project
        // template, a stage emitter, an undo copy or the dialog's preview.
        CMultiTexture* old = m_pPType->m_pShape;
        CMultiTexture* release = nullptr;
        for (int i = 0; old != nullptr && i < m_appProject.m_arrProjShapes.GetSize(); ++i)
            if (m_appProject.m_arrProjShapes[i] == old &&
                !Lv_ProjectShapeUsedElsewhere(m_app, old, m_pPType, ExtraEmitters()))
            {
                // Taken out of the project's list at once but deleted only at the end, when the
                // type no longer points at it and the textures have been rebuilt. If something
                // else uses it, release stays null and the delete does nothing.
                m_appProject.m_arrProjShapes.RemoveAt(i);
                release = old;
                break;
            }
        // The type points at the library shape while the core adopts it: the adoption
        // re-points the type and never frees what it pointed at.
        m_pPType->m_pShape = shape;
        CPreviewView* preview = host->DialogPreview();
        // Texture building needs a current GL context, so the preview's is selected before it.
        if (preview != nullptr)
            preview->MakeGLContextCurrent();
        m_appProject.AdjustLocalTextures(m_pPType);
        m_appTextures.BuildLocalTextures();
        delete release;
    }
    if (host != nullptr)
        host->ShowParticleTypeShape();
}

void CChangeShapeTab::AfterLibraryChange(bool rebuildTextures)
{
    // Textures are rebuilt only when the dialog edits a library emitter and has a preview to lend
    // its GL context.
    IEmitterDialogHost* host = Host();
    if (rebuildTextures && host != nullptr && host->EditsLibraryEmitter())
        if (CPreviewView* preview = host->DialogPreview())
        {
            preview->MakeGLContextCurrent();
            m_appTextures.BuildParticleTextures(0);
        }
    m_appLibrary.m_bLibraryShapesChanged = 1;
    // The table is rebuilt before OnChangeSelection, which scrolls to the selected row and so
    // needs rows that match the changed library.
    if (m_pTable != nullptr)
        m_pTable->RebuildTree();
    OnChangeSelection();
    // The particles page may show a frame of a shape that is gone.
    if (host != nullptr)
        host->ShowParticleTypeShape();
    Lv_SetLibraryModified();
    SetText(kPaneTotalSize, Format("Total Shape size: %" PRId64 " KB", CalcTotalTextureSize()));
}

// The lighter relative of AfterLibraryChange: it renews textures and raises the changed flag, but
// leaves the table, the selection and the library's modified mark alone.
void CChangeShapeTab::LibraryShapesReordered()
{
    IEmitterDialogHost* host = Host();
    if (host != nullptr && host->EditsLibraryEmitter())
        if (CPreviewView* preview = host->DialogPreview())
        {
            preview->MakeGLContextCurrent();
            m_appTextures.BuildParticleTextures(0);
        }
    m_appLibrary.m_bLibraryShapesChanged = 1;
}

void CChangeShapeTab::DeleteShape()
{
    if (SelectedShape() == nullptr)
        return;
    // Counted before the question, because the wording depends on it: with users the text says how
    // many types will change, with none it is a plain confirmation.
    const int n = RemoveSingleTextureFromParticleTypes(false);
    const std::string question =
        n > 0 ? Format("%" PRId64
                       " Particle Types in the Library use this shape and will be changed by this deletion.\n"
                       "There is no UNDO of this operation.\n\nAre you sure you want to delete it?",
                       n)
              : std::string("Delete this Texture from the Library?\n\n(There is no UNDO of this deletion)");
    if (AfxMessageBox(question.c_str(), 1) != kDialogOK)
        return;
    // The display shows the shape that goes.
    if (m_pShapeWnd != nullptr)
        m_pShapeWnd->UpdateTexture(nullptr);
    // On false the follow-up is skipped, so the library is not marked as changed.
    if (!Lv_DeleteSelectedShape(m_app, ExtraEmitters()))
        return;
    AfterLibraryChange(true);
}

void CChangeShapeTab::DeleteFolder()
{
    if (m_appLibrary.m_nSelTextureGroup < 0 ||
        m_appLibrary.m_nSelTextureGroup >= m_appLibrary.m_arrTextureGroups.GetSize())
        return;
    // Asked before the questions, so that the user is not led through three confirmations for a
    // folder that cannot go.
    if (const auto why = Lv_FolderDeletionRefused(m_app, ExtraEmitters()))
    {
        AfxMessageBox(why->c_str(), kMessageOKOnly);
        return;
    }
    if (AfxMessageBox("Delete this Folder from the Library?", 1) != kDialogOK)
        return;
    if (AfxMessageBox("Are you sure?\n\n (All shapes in it will be deleted too)", 1) != kDialogOK)
        return;
    // The third and last confirmation is the one that tells how many particle types the deletion
    // will change.
    const std::string last =
        Format("%" PRId64 " Particle types in the Library use these shapes, and will be changed "
               "by this deletion.\n\nThere is no UNDO of this operation.\nOne last time:  Are "
               "you sure?",
               RemoveTexturesFromParticleTypes(false));
    if (AfxMessageBox(last.c_str(), 1) != kDialogOK)
        return;
    if (m_pShapeWnd != nullptr)
        m_pShapeWnd->UpdateTexture(nullptr);
    if (!Lv_DeleteSelectedFolder(m_app, ExtraEmitters()))
        return;
    AfterLibraryChange(true);
}

void CChangeShapeTab::AddFolder()
{
    // The table adds the folder itself when there is one; otherwise the folder goes straight into
    // the library's list.
    if (m_pTable != nullptr)
        m_pTable->AddFolder();
    else
        m_appLibrary.m_arrTextureGroups.Add(new CTextureGroup);
    // A new folder is part of the library file: without the flag it would be lost at quit.
    Lv_SetLibraryModified();
    UpdateButtons();
}

void CChangeShapeTab::ShowUsers()
{
    if (SelectedShape() == nullptr)
        return;
    // A local commander placed under the tab's own serves as the dialog's parent; it must outlive
    // DoModal, which it does as a local of this method.
    LCommander commander(Commander());
    CShapeUsedDlg dialog;
    dialog.DoModal(&commander, kUsersDialogID);
}

// ---- Export ------------------------------------------------------------------------------------

void CChangeShapeTab::ExportShapeImage()
{
    // Exports the displayed shape as one image per frame. The steps are file type, place and name,
    // a check of the names, one question about existing files, and only then the writing, so a
    // cancel before that leaves the disk untouched.
    CMultiTexture* shape = ShownShape();
    if (shape == nullptr || shape->GetFrameCount() == 0)
        return;

    class CExportTypeDlg : public CDialog
    {
    public:
        void OnOK() override
        {
            // The choice is copied out while the dialog's panes still exist; after DoModal only
            // the member is read.
            m_nItem = m_pDialog->FindRequiredPane<LPopupButton>(kPaneExportType)->GetValue();
        }
        int m_nItem = 1;
    } typeDialog;
    if (typeDialog.DoModal(Commander(), kExportTypeID) != kDialogOK)
        return;
    const bool png = typeDialog.m_nItem == 1;
    const std::string extension = png ? ".png" : ".tga";

    LFileDesignator designator;
    designator.SetTitle("Save Shape Image (Image Sequence)");
    designator.SetDefaultLocation(std::string(m_appSettings.m_strFolder3));
    if (m_appSettings.m_bAppendExtension)
        designator.SetFileExtension(extension);
    if (!designator.AskDesignateFile(LvCutUtf8(std::string(shape->m_strName), kMaxDefaultName)))
        return;
    const std::string confirmed = designator.GetFilePath();
    const std::string path = confirmed;
    // The full file path is kept, not just its folder, and serves as the default location next
    // time.
    m_appSettings.m_strFolder3 = path.c_str();

    const std::string folder = fs::path(path).parent_path().string();
    const SOutputName name = Lv_SplitOutputName(fs::path(path).filename().string());
    const int frames = shape->GetFrameCount();
    const bool single = frames == 1;
    // Takes the highest frame index, not the count: 12 frames are numbered 0 to 11.
    if (const auto why = Lv_CheckOutputNames(folder, name, frames - 1, single))
    {
        AfxMessageBox(why->c_str(), kMessageOKOnly);
        return;
    }
    // The save dialog confirmed one name; the numbered names it did not see are asked about
    // once, before anything is written.
    int existing = 0;
    std::string firstExisting;
    for (int i = 0; i < frames; ++i)
    {
        const std::string target = (fs::path(folder) / Lv_OutputFrameName(name, i, single)).string();
        std::error_code error;
        // The name the save dialog already confirmed is left out of the count. The error argument
        // makes exists report a failed lookup as false instead of throwing.
        if (target != confirmed && fs::exists(target, error))
        {
            // Through a link the file at its end is replaced, and the question names it.
            if (existing++ == 0)
            {
                const std::string end = ResolvedTarget(target);
                firstExisting = "\"" + fs::path(target).filename().string() + "\"" +
                                (end != target ? " (a link to \"" + end + "\")" : std::string());
            }
        }
    }
    if (existing > 0)
    {
        // One existing file is named in full; with more, the question gives the number and the
        // first name.
        const std::string question =
            existing == 1 ? firstExisting + " already exists in this folder.\n\nReplace it?"
                          : Format("%" PRId64 " of the files to write (the first is ", existing) +
                                firstExisting + ") already exist in this folder.\n\nReplace them?";
        if (AfxMessageBox(question.c_str(), 1) != kDialogOK)
            return;
    }

    lvmedia::ImageWriteOptions options;
    options.m_bAlpha = true;
    options.m_bCompress = false;
    int empty = 0;
    for (int i = 0; i < frames; ++i)
    {
        const CTexture* frame = shape->GetFrame(i);
        const std::vector<std::uint8_t> rgba =
            frame != nullptr ? Lv_FrameToRgba(*frame) : std::vector<std::uint8_t>();
        // An empty frame is skipped but keeps its number: if frame 2 of 0 to 3 is empty, the files
        // for 0, 1 and 3 are written.
        if (rgba.empty())
        {
            ++empty;
            continue;
        }
        const std::string target = (fs::path(folder) / Lv_OutputFrameName(name, i, single)).string();
        // The view only points into rgba, which must stay alive until Write returns. A row takes 4
        // bytes per pixel, so a width of 64 gives 256 bytes.
        const lvmedia::RgbaView view{rgba.data(), frame->m_nWidth, frame->m_nHeight,
                                     static_cast<std::ptrdiff_t>(frame->m_nWidth) * 4};
        try
        {
            lvmedia::ImageWriter::Write(target, png ? lvmedia::OutputType::Png : lvmedia::OutputType::Targa,
                                        view, options);
        }
        catch (const lvmedia::MediaError& e)
        {
            // The first failure ends the export; images written before it stay on disk.
            const std::string message = "The shape image \"" + fs::path(target).filename().string() +
                                        "\" could not be written.\n\n" + e.what();
            AfxMessageBox(message.c_str(), kMessageOKOnly);
            return;
        }
    }
    // Skipped frames are reported once after the loop, so that a shape with many empty frames does
    // not raise a message for each.
    if (empty > 0)
    {
        const std::string message =
            Format("%" PRId64 " of the shape's %" PRId64 " frames hold no image and were not written.", empty,
                   frames);
        AfxMessageBox(message.c_str(), kMessageOKOnly);
    }
}
