/*
 * Shows the library manager's logic as a modal dialog: a fixed layout of two trees, a preview, a
 * folder list and rows of buttons, with the dialog object acting as the manager's host. A click
 * arrives in ListenToMessage and goes to a manager method; the manager answers through the host
 * methods at the end, which rebuild trees, drive the preview and show or hide buttons. Register
 * has to run first, since Run builds the dialog from the layout registered there. Run then calls
 * DoInit, loops on messages and calls Finish while the window still exists. The pane pointers are
 * null before DoInit, and Finish clears the preview's, so the host methods test them before use.
 */
#include "CLibraryManagerDlg.h"

#include "CDialog.h"
#include "CLibMgrTreeTable.h"
#include "CLibraryListTree.h"
#include "CLibraryTable.h"
#include "LvAppLinks.h"
#include "LvLibraryStore.h"
#include "LvSettings.h"
#include "LvTextureNames.h"
#include "CMainFrame.h"
#include "CPreviewView.h"
#include "LControls.h"
#include "LFileDialogs.h"
#include "LvAppRules.h"
#include "LException.h"
#include "UModalScript.h"
#include "UReanimator.h"
#include "URegistrar.h"
#include "ULayoutSpecs.h"
#include "UTickClock.h"
#include "GLPaneWidget.h"

namespace
{
// The manager's library file dialogs: the open dialog previews the library chosen.
bool ChooseLibraryFile(const std::string& location, std::string& path)
{
    LFileChooser chooser;
    chooser.SetTitle("Select An Emitter Library File");
    chooser.SetObjectFilter(Lv_MyFilter);
    chooser.SetPreview(&CLibraryTable::LibraryPreview);
    if (!location.empty())
        chooser.SetDefaultLocation(location);
    // On a cancel path keeps its old value; it is written only once a file has been chosen.
    if (!chooser.AskChooseOneFile())
        return false;
    path = chooser.GetFilePath();
    return true;
}

bool DesignateLibraryFile(const std::string& location, const std::string& name, std::string& path)
{
    LFileDesignator designator;
    designator.SetTitle("Save Emitter Library File");
    // Set without a test for empty, unlike in the open dialog above.
    designator.SetDefaultLocation(location);
    // Load Library... and Quick Load list only names with a library's extension.
    if (m_appSettings.m_bAppendExtension != 0)
        designator.SetFileExtension(".lv3");
    if (!designator.AskDesignateFile(name))
        return false;
    path = designator.GetFilePath();
    return true;
}

// Takes exactly four characters plus the terminator, so a code of the wrong length does not
// compile. Being constexpr, the result can serve as a case label. Case matters: bnLd is Make
// Current while bnLD is Load Library, and bnaf adds a library folder while BNaf adds one to the
// folder list.
constexpr PaneIDT Id(const char (&code)[5])
{
    return static_cast<PaneIDT>(LvFourCC(code));
}

// The left-hand buttons, the right-hand ones and the folder-list ones, in the order shown.
struct SButton
{
    PaneIDT id;
    const char* title;
};
// These tables feed both ManagerLayout, which creates the buttons, and DoInit, which looks each
// one up by id. A button added here still needs its own case in ListenToMessage, and an entry in
// ButtonsChanged if it is to be hidden at times.
constexpr SButton LEFT_BUTTONS[] = {
    {Id("bnaf"), "New Folder"},          {Id("bndf"), "Delete Folder"},
    {Id("bnae"), "Add Emitter"},         {Id("bnde"), "Delete Emitter"},
    {Id("bnap"), "Add Particle Type"},   {Id("bndp"), "Delete Particle Type"},
    {Id("bdfe"), "Delete Free Emitter"}, {Id("bncl"), "Clear Library"},
    {Id("bnLD"), "Load Library..."},     {Id("bnSV"), "Save Library As..."},
};
constexpr SButton RIGHT_BUTTONS[] = {{Id("bnAd"), "<< Copy to Library"}, {Id("bnLd"), "Make Current"}};
constexpr SButton PATH_BUTTONS[] = {
    {Id("BNaf"), "Add Folder..."}, {Id("BNdf"), "Remove Folder"}, {Id("bnrf"), "Refresh"}};

SPaneSpec ManagerLayout()
{
    using U = ULayoutSpecs;
    constexpr int kW = 960, kH = 700;
    SPaneSpec d = U::Pane(CLibraryManagerDlg::class_ID, kPaneIDNone, QRect(0, 0, kW, kH), "Library Manager");
    auto add = [&](SPaneSpec s) { d.arrSubPanes.push_back(std::move(s)); };
    add(U::Pane(LvFourCC("stxt"), Id("txll"), QRect(12, 8, 300, 20), ""));
    add(U::Pane(CLibMgrTreeTable::class_ID, Id("TreL"), QRect(12, 30, 300, 330)));
    add(U::Pane(LvFourCC("stxt"), Id("txlr"), QRect(648, 8, 300, 20), ""));
    add(U::Pane(CLibMgrTreeTable::class_ID, Id("TreR"), QRect(648, 30, 300, 330)));
    add(U::Pane(CPreviewView::class_ID, Id("prvw"), QRect(324, 30, 312, 280)));
    add(U::Pane(LvFourCC("stxt"), Id("txfr"), QRect(324, 314, 150, 20), ""));
    SPaneSpec animate = U::CheckBox(Id("chen"), QRect(500, 314, 136, 20), "Animate");
    // Animate starts checked, so StartPreview is not held back when the dialog opens.
    animate.nValue = 1;
    animate.nMax = 1;
    add(animate);
    int y = 368;
    // Fills two columns row by row: even indexes go left, odd ones right. Index 5, Delete Particle
    // Type, lands at x = 12 + 152 = 164 and y = 368 + 2 * 30 = 428.
    for (std::size_t i = 0; i < std::size(LEFT_BUTTONS); ++i)
        add(U::Pane(LvFourCC("push"), LEFT_BUTTONS[i].id,
                    QRect(12 + static_cast<int>(i % 2) * 152, y + static_cast<int>(i / 2) * 30, 148, 26),
                    LEFT_BUTTONS[i].title));
    for (std::size_t i = 0; i < std::size(RIGHT_BUTTONS); ++i)
        add(U::Pane(LvFourCC("push"), RIGHT_BUTTONS[i].id, QRect(648 + static_cast<int>(i) * 152, y, 148, 26),
                    RIGHT_BUTTONS[i].title));
    add(U::Pane(CLibraryListTree::class_ID, Id("TreM"), QRect(324, 368, 312, 270)));
    // One column below the right-hand buttons, at y = 410, 440 and 470, which ends above the check
    // box at 504.
    for (std::size_t i = 0; i < std::size(PATH_BUTTONS); ++i)
        add(U::Pane(LvFourCC("push"), PATH_BUTTONS[i].id, QRect(648, 410 + static_cast<int>(i) * 30, 148, 26),
                    PATH_BUTTONS[i].title));
    // No initial value is given for this box or the next; DoInit sets both from the folder list's
    // flags.
    SPaneSpec old = U::CheckBox(Id("blvl"), QRect(648, 504, 300, 20), "List older libraries (.lvl, .elc)");
    old.nMax = 1;
    add(old);
    SPaneSpec v3 = U::CheckBox(Id("blv3"), QRect(648, 528, 300, 20), "List libraries (.lv3)");
    v3.nMax = 1;
    add(v3);
    U::AddOkCancel(d);
    return d;
}
} // namespace

CLibraryManagerDlg::CLibraryManagerDlg(const SPaneSpec& spec, LCommander* super) : LDialogBox(spec, super)
{
    // The manager can call back from here on, before any pane has been looked up.
    m_manager.SetHost(this);
}

CLibraryManagerDlg::~CLibraryManagerDlg()
{
    // Covers a dialog destroyed without reaching the Finish call in Run, for example through an
    // exception. After a normal run the second call returns at once.
    Finish();
}

void CLibraryManagerDlg::Register()
{
    URegistrar::RegisterClass<CLibraryManagerDlg>(class_ID);
    URegistrar::RegisterClass<CLibMgrTreeTable>(CLibMgrTreeTable::class_ID);
    URegistrar::RegisterClass<CLibraryListTree>(CLibraryListTree::class_ID);
    UReanimator::RegisterLayout(kResID, ManagerLayout);
    CLibraryTable::SetManagerRunner(&CLibraryManagerDlg::Run);
    // The order must follow SLibraryFileDialogs: the open dialog first, the save dialog second.
    CLibraryManager::sm_fileDialogs = {&ChooseLibraryFile, &DesignateLibraryFile};
}

// Returns true only when the dialog is closed with OK. The focus lock and the command target are
// noted first and put back afterwards, so a lock that was already set stays set.
bool CLibraryManagerDlg::Run(CLibraryTable& table)
{
    const bool wasLocked = gFocusLocked;
    gFocusLocked = true;
    LCommander* previous = LCommander::GetTarget();
    bool ok = false;
    {
        // The inner scope destroys the handler before the focus lock and the target are restored.
        StDialogHandler handler(kResID, &table);
        auto* dlg = dynamic_cast<CLibraryManagerDlg*>(handler.GetDialog());
        if (dlg == nullptr)
            throw LException(err_NilPointer, "library manager");
        dlg->DoInit();
        dlg->Select();
        UModalScript::RecordShown(kResID, *dlg);
        for (;;)
        {
            const MessageT message = handler.DoDialog();
            if (message == msg_OK)
            {
                ok = true;
                break;
            }
            // A refused Cancel keeps the dialog open; a Cancel from elsewhere (the script's
            // end, the program quitting) closes it.
            if (message == msg_Cancel && !(dlg->TakeCancelHeard() && dlg->Manager().m_bKeepOpen))
                break;
        }
        // Called while the handler is alive, because the preview and its GL context are still
        // needed for the cleanup.
        dlg->Finish();
    }
    gFocusLocked = wasLocked;
    // The earlier target may have been destroyed while the dialog ran, so it is checked before
    // being made the target again.
    if (LCommander::IsAlive(previous))
        LCommander::SwitchTarget(previous);
    return ok;
}

// The order matters: panes are found first, then the trees get their manager, then Init runs,
// since it places the emitter at the centre of the preview. Textures and trees follow, and the
// buttons are updated last, once m_mapButtons is filled.
void CLibraryManagerDlg::DoInit()
{
    m_pPreview = FindRequiredPane<CPreviewView>(Id("prvw"));
    m_pLeftTree = FindRequiredPane<CLibMgrTreeTable>(Id("TreL"));
    m_pRightTree = FindRequiredPane<CLibMgrTreeTable>(Id("TreR"));
    m_pPathList = FindRequiredPane<CLibraryListTree>(Id("TreM"));
    m_pFrameRate = FindRequiredPane<LStaticText>(Id("txfr"));
    m_pLeftCaption = FindRequiredPane<LStaticText>(Id("txll"));
    m_pRightCaption = FindRequiredPane<LStaticText>(Id("txlr"));
    m_pOldBox = FindRequiredPane<LControl>(Id("blvl"));
    m_pV3Box = FindRequiredPane<LControl>(Id("blv3"));
    m_pAnimate = FindRequiredPane<LControl>(Id("chen"));
    for (const SButton& b : LEFT_BUTTONS)
        m_mapButtons[b.id] = FindRequiredPane<LPane>(b.id);
    for (const SButton& b : RIGHT_BUTTONS)
        m_mapButtons[b.id] = FindRequiredPane<LPane>(b.id);
    for (const SButton& b : PATH_BUTTONS)
        m_mapButtons[b.id] = FindRequiredPane<LPane>(b.id);
    // The boxes take the list's flags without being heard as clicks.
    for (auto [box, flag] :
         {std::pair{m_pOldBox, m_pPathList->m_bShowOld}, std::pair{m_pV3Box, m_pPathList->m_bShowV3}})
    {
        box->StopBroadcasting();
        box->SetValue(flag);
        box->StartBroadcasting();
    }

    m_pPreview->m_bInDialog = 1;
    m_pPreview->m_bInManager = 1;
    // The callback captures this, so Finish has to remove it. The frame count goes by reference,
    // which lets the manager change the view's own counter.
    m_pPreview->m_fnUpdateFrameRate = [this] {
        m_manager.UpdateFrameRate(m_pPreview->m_nFramesDrawn, UTickClock::TickCount());
    };
    // Without this the first readout would count its ticks from 0 and not from the opening of the
    // dialog, giving a far too low rate.
    m_manager.m_nLastTick = UTickClock::TickCount();
    m_pLeftTree->Tree().SetManager(&m_manager);
    m_pRightTree->Tree().SetManager(&m_manager);
    m_pRightTree->SetBrowseMode();
    m_pPathList->SetManager(&m_manager);
    // The main window's preview is paused; nothing may refill this one from the library.
    m_appSettings.m_bPreviewDirty = 0;
    m_manager.Init();
    RebuildTextures(false);
    m_pLeftTree->RebuildTree(false);
    m_pPathList->RebuildTree();
    m_manager.UpdateButtons();
    SetCaption(false, std::string(m_appLibrary.m_strLibraryName));
}

// A null m_pPreview means either that DoInit never got this far or that the cleanup is done, so
// calling this again is harmless.
void CLibraryManagerDlg::Finish()
{
    if (m_pPreview == nullptr)
        return;
    m_pPreview->StopAnimating();
    // The manager owns the emitter, so the view drops its pointer before the manager can be
    // destroyed.
    m_pPreview->SetEmitter(nullptr);
    m_pPreview->m_fnUpdateFrameRate = nullptr;
    // The browse textures live in this preview's context, which goes with the dialog: their
    // names must not be deleted later in another context, where they may name other textures.
    if (m_pPreview->GetGLWidget()->context() != nullptr)
    {
        m_pPreview->MakeGLContextCurrent();
        m_appTextures.DestroyParticleTextures(0, 1);
    }
    // From here on the host methods that use the preview do nothing or return a default.
    m_pPreview = nullptr;
}

// Reads and clears the flag in one go. If a user's Cancel is refused, the flag is true once and
// Run loops on; a later Cancel that did not pass through ListenToMessage finds it false and closes
// the dialog.
bool CLibraryManagerDlg::TakeCancelHeard()
{
    const bool heard = m_bCancelHeard;
    m_bCancelHeard = false;
    return heard;
}

bool CLibraryManagerDlg::IsButtonShown(PaneIDT id) const
{
    const auto it = m_mapButtons.find(id);
    // An id that is not in the map counts as not shown.
    return it != m_mapButtons.end() && it->second->IsVisible();
}

void CLibraryManagerDlg::ListenToMessage(MessageT message, void* ioParam)
{
    // Reset for each message, so a refused Cancel has no effect on a later one.
    m_manager.m_bKeepOpen = 0;
    switch (message)
    {
    case Id("bnaf"):
        m_manager.OnButtonAddFolder();
        return;
    case Id("bncl"):
        m_manager.OnButtonClear();
        return;
    case Id("bndf"):
        m_manager.OnButtonDelFolder();
        return;
    case Id("bnae"):
        m_manager.OnButtonAddEmitter();
        return;
    case Id("bnde"):
        m_manager.OnButtonDelEmitter();
        return;
    case Id("bnap"):
        m_manager.OnButtonAddParticleType();
        return;
    case Id("bndp"):
        m_manager.OnButtonDelParticleType();
        return;
    case Id("bdfe"):
        m_manager.OnButtonDelFreeEmitter();
        return;
    case Id("bnAd"):
        m_manager.OnButtonAdd();
        return;
    case Id("bnLd"):
        m_manager.OnButtonMakeCurrent();
        return;
    case Id("bnSV"):
        m_manager.OnButtonSave();
        return;
    case Id("bnLD"):
        m_manager.OnButtonLoad();
        return;
    case Id("BNaf"):
        m_manager.OnButtonAddPath();
        return;
    case Id("BNdf"):
        m_manager.OnButtonRemovePath();
        return;
    case Id("blvl"):
    case Id("blv3"): {
        const bool old = message == Id("blvl");
        unsigned char& flag = old ? m_pPathList->m_bShowOld : m_pPathList->m_bShowV3;
        // The list's flag is flipped and the box is then set to match, with broadcasting off. Were
        // SetValue heard as a click, a flag going from 0 to 1 would be flipped straight back to 0.
        flag = flag ? 0 : 1;
        LControl* box = old ? m_pOldBox : m_pV3Box;
        box->StopBroadcasting();
        box->SetValue(flag);
        box->StartBroadcasting();
        m_pPathList->RebuildTree();
        return;
    }
    case Id("bnrf"):
        m_pPathList->RebuildTree();
        return;
    case Id("chen"):
        if (m_pAnimate->GetValue() > 0)
            StartPreview();
        else
            StopPreview();
        return;
    case msg_Cancel:
        m_bCancelHeard = true;
        // The return value is not used; Run learns of a refusal from m_bKeepOpen. The break still
        // hands the message to LDialogBox, while the button cases return and keep theirs.
        m_manager.MayCancel();
        break;
    default:
        break;
    }
    LDialogBox::ListenToMessage(message, ioParam);
}

// ---- The manager's window ---------------------------------------------------------------------

void CLibraryManagerDlg::StopPreview()
{
    if (m_pPreview != nullptr)
        m_pPreview->StopAnimating();
}

void CLibraryManagerDlg::StartPreview()
{
    // The Animate box has the last word: a restart asked for by the manager does nothing while it
    // is unchecked. Without a box, animation is allowed.
    if (m_pPreview != nullptr && (m_pAnimate == nullptr || m_pAnimate->GetValue() > 0))
        m_pPreview->StartAnimating();
}

void CLibraryManagerDlg::PlayPreview(bool play)
{
    if (m_pPreview == nullptr)
        return;
    m_pPreview->SetEmitter(play ? m_manager.GetPreviewEmitter() : nullptr);
    m_pPreview->m_nFrame = 0;
    m_pPreview->m_bForceDraw = 1;
    m_pPreview->Refresh();
}

void CLibraryManagerDlg::RebuildTextures(bool browse)
{
    // Textures belong to a GL context, so nothing is built until the preview has one, and it is
    // made current before the build.
    if (m_pPreview == nullptr || m_pPreview->GetGLWidget()->context() == nullptr)
        return;
    m_pPreview->MakeGLContextCurrent();
    m_appTextures.BuildParticleTextures(browse ? 1 : 0);
}

void CLibraryManagerDlg::RebuildLeftTree(bool keepStates)
{
    if (m_pLeftTree != nullptr)
        m_pLeftTree->RebuildTree(keepStates);
}

void CLibraryManagerDlg::RebuildRightTree()
{
    if (m_pRightTree != nullptr)
        m_pRightTree->RebuildTree(false);
}

void CLibraryManagerDlg::SelectLeftItem(int folder, int emitter, int particle, int freeEmitter)
{
    if (m_pLeftTree != nullptr)
        m_pLeftTree->SelectItem(folder, emitter, particle, freeEmitter);
}

void CLibraryManagerDlg::RebuildPathList()
{
    if (m_pPathList != nullptr)
        m_pPathList->RebuildTree();
}

void CLibraryManagerDlg::SetCaption(bool right, const std::string& text)
{
    if (LStaticText* caption = right ? m_pRightCaption : m_pLeftCaption)
        caption->SetDescriptor(text);
}

void CLibraryManagerDlg::SetFrameRateText(const std::string& text)
{
    if (m_pFrameRate != nullptr)
        m_pFrameRate->SetDescriptor(text);
}

void CLibraryManagerDlg::ButtonsChanged()
{
    const SManagerButtons& b = m_manager.m_buttons;
    // Load Library, Save Library As, Add Folder... and Refresh are absent here, so they are never
    // hidden by this method.
    const std::pair<PaneIDT, bool> shown[] = {
        {Id("bnaf"), b.bAddFolder},   {Id("bncl"), b.bClear},          {Id("bndf"), b.bDelFolder},
        {Id("bnae"), b.bAddEmitter},  {Id("bnde"), b.bDelEmitter},     {Id("bnap"), b.bAddParticle},
        {Id("bndp"), b.bDelParticle}, {Id("bdfe"), b.bDelFreeEmitter}, {Id("BNdf"), b.bDelPath},
        {Id("bnLd"), b.bMakeCurrent}, {Id("bnAd"), b.bAddFromBrowse},
    };
    for (const auto& [id, on] : shown)
    {
        const auto it = m_mapButtons.find(id);
        // The map is empty until DoInit fills it, so an earlier call changes nothing.
        if (it == m_mapButtons.end())
            continue;
        if (on)
            it->second->Show();
        else
            it->second->Hide();
    }
}

// Returns a reference so that the manager reads and writes the main window's flag itself. Without
// a main window the dialog's own byte takes its place.
unsigned char& CLibraryManagerDlg::LibraryModified()
{
    if (m_appLinks.m_pMainFrame != nullptr)
        return m_appLinks.m_pMainFrame->m_bLibraryModified;
    return m_bOwnModified;
}

void CLibraryManagerDlg::PreviewCentre(float& x, float& y)
{
    // The halving is done in integers before the cast, so a view 313 wide gives 156 and not 156.5.
    // Without a preview both coordinates are 0.
    x = m_pPreview != nullptr ? static_cast<float>(m_pPreview->m_nViewWidth / 2) : 0.0f;
    y = m_pPreview != nullptr ? static_cast<float>(m_pPreview->m_nViewHeight / 2) : 0.0f;
}

CLayer* CLibraryManagerDlg::PreviewLayer()
{
    // Null before DoInit and after Finish, so a caller has to allow for having no layer.
    return m_pPreview != nullptr ? m_pPreview->GetLayer() : nullptr;
}
