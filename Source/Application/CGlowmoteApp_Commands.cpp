// The application object's commands, the menus' status, the about box and the quit.
#include "CGlowmoteApp.h"

#include "CDialog.h"
#include "CGlowmoteDoc.h"
#include "CLibraryTable.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "CPreviewView.h"
#include "CQuickLoadMenu.h"
#include "CRenameDlg.h"
#include "CStageView.h"
#include "LControls.h"
#include "LFileDialogs.h"
#include "LvAppLayouts.h"
#include "LvAppLinks.h"
#include "LvAppMenus.h"
#include "LvAppRules.h"
#include "LvGlobalRef.h"
#include "LvSettings.h"
#include "PathForms.h"
#include "UInternetConfig2.h"
#include "UModalScript.h"
#include "UReanimator.h"

#include <QUrl>

#include <algorithm>
#include <array>
#include <filesystem>

namespace
{
// The web site of the 'cont' command.
constexpr const char* kWebSite = "https://www.sparkwright.com/lumivora";
constexpr const char* kManualPath = "/Manual/Index.htm";
constexpr const char* kAppName = "Lumivora";
// Counted in bytes of the std::string, not in characters.
constexpr size_t kMaxNotes = 2000;

CGlowmoteApp::FileOpener& Opener()
{
    // Built on first use, so it is ready whenever SetFileOpener is called. While it is empty,
    // OpenManual uses the desktop.
    static CGlowmoteApp::FileOpener opener;
    return opener;
}

// Every menu command the main window carries out must be here, or its menu item does nothing.
constexpr std::array<const char*, 39> HANDED_ON = {
    "new ", "open", "save", "sava", "proj", "scPR", "lynm", "chUP", "undo", "redo", "cut ", "copy", "past",
    "sela", "selA", "addD", "addB", "addF", "movE", "nudL", "nudR", "nudU", "nudD", "plaY", "rewI", "looP",
    "svoT", "show", "scrL", "zooM", "alph", "altb", "ovra", "ovrb", "safe", "mblr", "svoL", "lyFT", "nlyr"};

// FindCommandStatus looks here first, so a code in this list never reaches StatusFor. The codes of
// HANDED_ON that are absent here, such as "save" and "zooM", get their status from StatusFor
// instead. Codes are case-sensitive: "sela" and "selA" are two commands.
constexpr std::array<const char*, 29> ASKED_OF_MAIN_WINDOW = {
    "nudL", "nudR", "nudU", "nudD", "scPR", "plaY", "addD", "addB", "addF", "looP",
    "svoT", "mblr", "movE", "chUP", "rewI", "selA", "undo", "redo", "cut ", "copy",
    "past", "sela", "new ", "open", "sava", "proj", "svoL", "lyFT", "nlyr"};

bool InCodes(CommandT command, const char* const* begin, const char* const* end)
{
    // The strings are turned into codes as they are compared, so each must have exactly four
    // characters; the trailing space in "new " and "cut " is part of the code.
    return std::any_of(begin, end, [command](const char* code) {
        return command == static_cast<CommandT>(LvFourCCFromString(code));
    });
}

// Commands numbered from a first code: 'RF0A'..'RF0Q', 'lly0'..'lly9'.
bool InRange(CommandT command, const char (&first)[5], int count)
{
    // The last character is the lowest byte of the code, so adding to the first code steps through
    // that character. The end is excluded: with a count of 10, 'lly0' accepts 'lly9' and refuses
    // 'lly:'. The array parameter makes a literal of another length fail to compile.
    return command >= Lv_Cmd(first) && command < Lv_Cmd(first) + count;
}

SCommandStatus& Mark(SCommandStatus& status, bool on)
{
    // An off state also sets bUsesMark and gives the no-mark character, which tells it apart from
    // a command that has no mark at all.
    status.bUsesMark = true;
    status.nMark = on ? kCheckMarkChar : kNoMarkChar;
    return status;
}

// Edits the notes of the open project: the text is copied from the document when the dialog opens
// and written back only on OK. The document must exist for as long as the dialog runs.
class CNotesDialog : public CDialog
{
public:
    void InitDialog() override
    {
        CProjectNotesDlg::DoInit(*m_pDialog, std::string(m_appLinks.m_pDoc->m_strNotes));
    }
    void OnOK() override
    {
        std::string text = m_pDialog->FindRequiredPane<LTextEditView>(LvFourCC("pntx"))->GetText();
        // Text beyond the limit is dropped without a message.
        if (text.size() > kMaxNotes)
            text.resize(kMaxNotes);
        m_appLinks.m_pDoc->m_strNotes = text.c_str();
        m_appLinks.m_pDoc->SetModifiedFlag(1);
    }
};

// The preferences dialog's controls, read by pane ID into the write-back's values.
class CPreferencesRun : public CDialog
{
public:
    // Set by OnOK and read by DoPreferences after the dialog has closed, to decide whether the
    // recent-files menu must be rebuilt.
    bool m_bRecentTrimmed = false;

    void OnOK() override
    {
        SPrefsDialogValues v;
        // A control the layout lacks leaves its value as SPrefsDialogValues initialised it, so the
        // IDs here need not all be present.
        auto value = [this](const char(&id)[5], int& out) {
            if (LPane* p = m_pDialog->FindPaneByID(LvFourCC(id)))
                out = p->GetValue();
        };
        // The cast gives null for a missing pane as well as for one that is not a swatch, and the
        // colour then keeps its initial value.
        auto colour = [this](const char(&id)[5], int(&out)[3]) {
            if (auto* s = dynamic_cast<LColorSwatch*>(m_pDialog->FindPaneByID(LvFourCC(id))))
            {
                const RGBColor c = s->GetSwatchColor();
                out[0] = c.red;
                out[1] = c.green;
                out[2] = c.blue;
            }
        };
        value("spru", v.nMaxRecent);
        value("spib", v.nMaxBackups);
        value("spuh", v.nUndoDepth);
        // The frame rate is read as text, not through GetValue, and cut to its first 20
        // characters.
        if (LPane* p = m_pDialog->FindPaneByID(LvFourCC("edfr")))
            v.strFrameRate = p->GetDescriptor().substr(0, 20);
        value("spsw", v.nStageWidth);
        value("spsh", v.nStageHeight);
        value("spsf", v.nLength);
        value("slsp", v.nResimQuality);
        value("chkc", v.bPathKeysCurved);
        value("chsa", v.bChsa);
        value("chsd", v.bNoDeleteConfirm);
        value("chdc", v.bDataKeysCurved);
        value("chsA", v.bBackToSelect);
        value("chAA", v.bAddOnce);
        value("chse", v.bChse);
        value("chex", v.bAppendExtension);
        int upper = 0;
        int lower = 0;
        value("btfu", upper);
        value("btfl", lower);
        // Two buttons make three modes: upper gives 1, lower gives 2, neither gives 0. Upper is
        // tested first and wins if both are on.
        v.nFieldMode = upper != 0 ? 1 : lower != 0 ? 2 : 0;
        colour("colr", v.arrBg);
        colour("clra", v.arrOverlay);
        colour("clrs", v.arrSafe);
        value("edau", v.nUpdateDays);
        value("chau", v.bAutoUpdate);
        value("chsb", v.bAdditivePremult);
        value("chhw", v.bHardwareGL);
        value("chrz", v.bHQBlurFullSize);
        // The settings are changed here in one call, after every control has been read.
        m_bRecentTrimmed = Lv_ApplyPrefsDialog(v, m_app);
    }
};

} // namespace

void CGlowmoteApp::SetFileOpener(FileOpener opener)
{
    // Passing an empty function goes back to opening files with the desktop.
    Opener() = std::move(opener);
}

bool CGlowmoteApp::IsHandedOn(CommandT command)
{
    // A command counts if it is in the list or in one of the numbered ranges. The quick-load range
    // runs from kFirstCommand up to, but not including, 'L30/'.
    return InCodes(command, HANDED_ON.data(), HANDED_ON.data() + HANDED_ON.size()) ||
           InRange(command, "RF0A", 17) || InRange(command, "lly0", 10) || InRange(command, "sly0", 10) ||
           InRange(command, "i__0", kMaxPreviewImageItems) ||
           (command >= static_cast<CommandT>(CQuickLoadMenu::kFirstCommand) && command < Lv_Cmd("L30/"));
}

bool CGlowmoteApp::IsAskedOfMainWindow(CommandT command)
{
    return InCodes(command, ASKED_OF_MAIN_WINDOW.data(),
                   ASKED_OF_MAIN_WINDOW.data() + ASKED_OF_MAIN_WINDOW.size());
}

bool CGlowmoteApp::ObeyCommand(CommandT command, void* ioParam)
{
    // The application's own commands are tested first, then those for the main window; what
    // remains goes to LCommander, and so does a handed-on command while there is no main window.
    // True means the command was recognised, not that it succeeded: a cancelled quit returns true
    // as well.
    if (command == Lv_Cmd("pref") || command == kCmdPreferences)
    {
        DoPreferences();
        return true;
    }
    if (command == Lv_Cmd("note"))
    {
        RunNotesDialog();
        return true;
    }
    if (command == Lv_Cmd("help"))
    {
        OpenManual();
        return true;
    }
    if (command == Lv_Cmd("cont"))
    {
        const auto notStarted = [] {
            AfxMessageBox("The web browser could not be started.", kMessageOKOnly);
        };
        // The same message serves as Launch's callback and for a nonzero result.
        if (UInternetConfig2::Launch(kWebSite, notStarted) != 0)
            notStarted();
        return true;
    }
    if (command == kCmdQuit)
    {
        DoQuit(kQuitAsk);
        return true;
    }
    if (command == kCmdAbout)
    {
        ShowAboutBox();
        return true;
    }
    if (IsHandedOn(command) && mainWindow != nullptr)
    {
        // Whether the preview was running has to be noted before StopPreview. The command may
        // replace the preview or the window, so the old pointer is only compared with the current
        // one and used again when they are the same.
        CPreviewView* preview = mainWindow->GetPreview();
        const bool animating = preview != nullptr && preview->m_bAnimating != 0;
        StopPreview();
        mainWindow->ListenToMessage(command, nullptr);
        // A stopped preview left black by a layout change or a dialog's cover would stay so;
        // it goes on unless the stage now plays, which takes its place.
        if (animating && mainWindow != nullptr && mainWindow->GetPreview() == preview)
        {
            // There are three outcomes: with the stage not playing the preview restarts now; with
            // the stage playing and outputting the restart is left to m_bResumePreview; with the
            // stage playing but not outputting the preview stays stopped.
            if (m_appSettings.m_bPlaying == 0)
                preview->StartAnimating();
            else if (mainWindow->GetStage() != nullptr && mainWindow->GetStage()->m_bOutputting != 0)
                mainWindow->m_bResumePreview = 1;
        }
        return true;
    }
    return LCommander::ObeyCommand(command, ioParam);
}

CGlowmoteApp::SStatusState CGlowmoteApp::CurrentState() const
{
    // The values are copied so that StatusFor depends on its arguments alone. Without a stage, the
    // stage's flags keep their false defaults and bHasStage tells StatusFor not to mark from them.
    SStatusState s;
    s.bPlaying = m_appSettings.m_bPlaying != 0;
    s.bModified = m_appLinks.m_pDoc != nullptr && m_appLinks.m_pDoc->m_bModified != 0;
    s.bAltBackground = m_appSettings.m_bAltBackground != 0;
    for (int i = 0; i < m_appSettings.m_arrLayoutNames.GetSize(); ++i)
        s.arrLayoutNames.emplace_back(m_appSettings.m_arrLayoutNames[i]);
    if (mainWindow != nullptr && mainWindow->GetStage() != nullptr)
    {
        CStageView& stage = *mainWindow->GetStage();
        s.bHasStage = true;
        s.bOverlayA = stage.GetModel().m_bOverlayA != 0;
        s.bOverlayB = stage.GetModel().m_bOverlayB != 0;
        s.bSafeAreas = stage.GetModel().m_bSafeAreas != 0;
        s.bAlphaView = stage.m_bAlphaView != 0;
        s.bZoomTool = stage.m_bZoomDrag != 0;
        s.bScrollTool = stage.m_bScrollDrag != 0;
        s.bParticlesShown = stage.m_bShowParticles != 0;
    }
    return s;
}

// Returns false with status untouched for a command it does not know, so the caller can go on to
// its next rule.
bool CGlowmoteApp::StatusFor(CommandT command, const SStatusState& s, SCommandStatus& status)
{
    if (command == Lv_Cmd("save"))
    {
        // Saving is offered only for a changed project, and not during playback.
        status.bEnabled = !s.bPlaying && s.bModified;
        return true;
    }
    if (command == Lv_Cmd("cont") || command == Lv_Cmd("help") || command == Lv_Cmd("ldly") ||
        command == Lv_Cmd("lynm") || command == Lv_Cmd("svly"))
    {
        status.bEnabled = !s.bPlaying;
        return true;
    }
    if (InRange(command, "lly0", 10) || InRange(command, "sly0", 10))
    {
        status.bEnabled = !s.bPlaying;
        // The distance from the first code is the index of the layout name: 'lly3' and 'sly3' both
        // give 3. With only three stored names index 3 is out of range, so strName stays unset
        // while the item is still enabled or disabled as usual.
        const size_t n =
            static_cast<size_t>(command - (InRange(command, "lly0", 10) ? Lv_Cmd("lly0") : Lv_Cmd("sly0")));
        if (n < s.arrLayoutNames.size())
            status.strName = s.arrLayoutNames[n];
        return true;
    }
    if (command == kCmdQuit || command == kCmdPreferences)
    {
        status.bEnabled = true;
        return true;
    }
    struct SMarked
    {
        const char* code;
        bool SStatusState::*flag;
        bool bNeedsStage; // marked only with a stage
        bool bWhileIdle;  // enabled only when not playing
    };
    // The last two columns are bNeedsStage and bWhileIdle. During playback "ovra" stays enabled
    // while "zooM" is disabled, yet both still show their marks. "altb" needs no stage because its
    // flag comes from the settings.
    static constexpr SMarked MARKED[] = {
        {"ovra", &SStatusState::bOverlayA, true, false},
        {"ovrb", &SStatusState::bOverlayB, true, false},
        {"safe", &SStatusState::bSafeAreas, true, false},
        {"alph", &SStatusState::bAlphaView, true, false},
        {"altb", &SStatusState::bAltBackground, false, false},
        {"zooM", &SStatusState::bZoomTool, true, true},
        {"scrL", &SStatusState::bScrollTool, true, true},
        {"show", &SStatusState::bParticlesShown, true, true},
    };
    for (const SMarked& m : MARKED)
    {
        if (command != static_cast<CommandT>(LvFourCCFromString(m.code)))
            continue;
        status.bEnabled = m.bWhileIdle ? !s.bPlaying : true;
        // Without a stage the mark fields are not touched at all, which is not the same as marking
        // the item off.
        if (!m.bNeedsStage || s.bHasStage)
            Mark(status, s.*m.flag);
        return true;
    }
    return false;
}

void CGlowmoteApp::FindCommandStatus(CommandT command, SCommandStatus& status)
{
    // This test has to come first, since the main window's answer is final for these commands.
    // With no main window, status is left as the caller passed it.
    if (IsAskedOfMainWindow(command))
    {
        if (mainWindow != nullptr)
            mainWindow->FindCommandStatus(command, status);
        return;
    }
    if (command == Lv_Cmd("pref") || command == kCmdPreferences)
    {
        // Offered once the preferences dialog exists.
        status.bEnabled = UReanimator::HasLayout(kPreferencesDialogID);
        return;
    }
    if (command == Lv_Cmd("note") || command == kCmdAbout)
    {
        status.bEnabled = m_appSettings.m_bPlaying == 0;
        return;
    }
    // StatusFor decides first, and then the main window can take bEnabled back for a command it
    // would have to carry out; the mark and the name are kept. Quit is not handed on, so it stays
    // enabled without a window.
    if (StatusFor(command, CurrentState(), status))
    {
        // What the main window cannot do yet it does not offer.
        if (IsHandedOn(command) && (mainWindow == nullptr || !mainWindow->ObeysCommand(command)))
            status.bEnabled = false;
        return;
    }
    // Only numbered commands that StatusFor does not cover get this far: those from 'RF0A', those
    // from 'i__0' and the quick-load ones. Every code in HANDED_ON has been answered above.
    if (IsHandedOn(command))
    {
        status.bEnabled =
            mainWindow != nullptr && mainWindow->ObeysCommand(command) && m_appSettings.m_bPlaying == 0;
        return;
    }
    LCommander::FindCommandStatus(command, status);
}

void CGlowmoteApp::RunNotesDialog()
{
    StopPreview();
    CNotesDialog dialog;
    dialog.DoModal(this, kNotesDialogID);
    // The preview starts again after OK and Cancel alike. The window is looked up afresh because
    // the dialog has run in between.
    if (mainWindow != nullptr && mainWindow->GetPreview() != nullptr)
        mainWindow->GetPreview()->StartAnimating();
}

void CGlowmoteApp::DoPreferences()
{
    // The same test disables the menu item in FindCommandStatus; here it also covers a command
    // that arrives by another way.
    if (!UReanimator::HasLayout(kPreferencesDialogID))
        return;
    StopPreview();
    CPreferencesRun dialog;
    // The menu is rebuilt only if OK was chosen and the new limit shortened the recent-files list.
    if (dialog.DoModal(this, kPreferencesDialogID) == kDialogOK && dialog.m_bRecentTrimmed)
        RebuildRecentMenu();
    if (mainWindow != nullptr && mainWindow->GetPreview() != nullptr)
        mainWindow->GetPreview()->StartAnimating();
}

void CGlowmoteApp::OpenManual()
{
    const std::string path = std::string(m_appSettings.m_strAppFolder) + kManualPath;
    std::error_code ec;
    // The error code overload returns false instead of throwing, so an unreadable path ends in the
    // same message as a missing file.
    if (!std::filesystem::is_regular_file(path, ec))
    {
        AfxMessageBox(("The manual cannot be found:\r" + path).c_str(), kMessageOKOnly);
        return;
    }
    // The usual cause is a desktop with no program set for web pages: the page is a plain
    // file any browser opens, so the box says which file and how.
    const auto notOpened = [path] {
        // The path is captured by value, so this message can still be shown after OpenManual has
        // returned. The address is fully encoded: a space in a folder name appears as %20.
        AfxMessageBox(
            ("No program for web pages was found to show the manual. Open this file in a web "
             "browser (File > Open File, or type its address into the address bar):\r" +
             path + "\r\rIts address: " +
             QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString())
                .c_str(),
            kMessageOKOnly);
    };
    // The desktop reports a failure through the callback, whereas an opener that was set reports
    // it by returning false; both lead to the same message.
    if (!Opener())
        UInternetConfig2::OpenWithDesktop(path, notOpened);
    else if (!Opener()(path))
        notOpened();
}

void CGlowmoteApp::ShowAboutBox()
{
    StopPreview();
    {
        // The inner block destroys the dialog before the preview is started again.
        StDialogHandler handler(kAboutBoxID, this);
        LDialogBox* dialog = handler.GetDialog();
        dialog->FindRequiredPane<LStaticText>(kAboutVersionPaneID)
            ->SetDescriptor("version " + std::string(GetVersionString(true)) + " " + Lv_BuildDateString());
        dialog->FindRequiredPane<LTextEditView>(kAboutCreditsPaneID)->SetText(Lv_CreditsText());
        dialog->FindRequiredPane<LPicture>(kAboutPicturePaneID);
        dialog->Select();
        UModalScript::RecordShown(kAboutBoxID, *dialog);
        // The loop needs no body: DoDialog returns the next message, and anything other than Done,
        // Cancel or OK just waits for another.
        for (MessageT m = handler.DoDialog(); m != kAboutDoneMessage && m != msg_Cancel && m != msg_OK;
             m = handler.DoDialog())
        {
        }
    }
    if (mainWindow != nullptr && mainWindow->GetPreview() != nullptr)
        mainWindow->GetPreview()->StartAnimating();
}

namespace
{
// Saves the project before the quit; false when it was not saved and the quit must stop.
bool SaveBeforeQuit(CMainFrame* window)
{
    // The document must exist; DoQuit calls this only after testing that it does.
    CGlowmoteDoc& doc = *m_appLinks.m_pDoc;
    std::string path;
    // The project counts as having a file only if the flag is set and its file specification
    // converts to a path. If either fails, the user is asked for a file name as for a new project.
    const bool bHadFile =
        m_appLinks.m_bProjectHasFile != 0 && FSSpecToPath(m_appLinks.m_fsProject, path) == kNoErr;
    // Saved as File > Save saves it: a file another program changed meanwhile is asked about.
    if (bHadFile && window != nullptr)
        return window->SaveProject();
    if (!bHadFile)
    {
        LFileDesignator designator;
        designator.SetTitle("Save Project");
        designator.SetObjectFilter(Lv_LpfFilter);
        // Named as Save As names it, so that Open lists it.
        if (m_appSettings.m_bAppendExtension != 0)
            designator.SetFileExtension(".lp3");
        const SSaveAsDefaults start = Lv_SaveAsStart(m_app);
        if (!start.strFolder.empty())
            designator.SetDefaultLocation(start.strFolder);
        // Cancelling the file dialog returns false, which stops the quit and leaves the project
        // open.
        if (!designator.AskDesignateFile(start.strName))
            return false;
        path = designator.GetFilePath();
    }
    if (!doc.Save(path))
    {
        const std::string name = std::filesystem::path(path).filename().string();
        AfxMessageBox(("The project \"" + name + "\" could not be saved:\r" + doc.GetLastError()).c_str(),
                      kMessageOKOnly);
        // Marks the project as changed after the failed write, so that the next quit asks about it
        // again.
        doc.SetModifiedFlag(1);
        return false;
    }
    // Only a newly chosen file has to be adopted; a project that had one already keeps it.
    if (!bHadFile)
        Lv_AdoptProjectFile(m_app, path);
    return true;
}
} // namespace

bool CGlowmoteApp::SaveLibraryBeforeQuit()
{
    CMainFrame* window = m_pMainWindow;
    // With no window, no changes or no library there is nothing to save, and the caller may go on.
    if (window == nullptr || window->m_bLibraryModified == 0 || window->GetLibrary() == nullptr)
        return true;
    // On false the modified flag stays set, so a later quit asks about the library again.
    if (!window->GetLibrary()->SaveChangesBefore("before quitting " + std::string(kAppName)))
        return false;
    // Saved, or given up by the user: whatever ends the program next does not ask again.
    window->m_bLibraryModified = 0;
    return true;
}

// Runs the quit in a fixed order: the project, the library, the preferences, then the end of the
// run. A false return from either of the first two leaves the program running and the preferences
// unwritten.
bool CGlowmoteApp::DoQuit(long saveOption)
{
    // Once the quit is settled a repeated request is simply confirmed. While the questions are
    // still up it is refused, so a second set of boxes cannot open over the first.
    if (m_bQuitting)
        return true;
    if (m_bAskingToQuit)
        return false;
    m_bAskingToQuit = true;
    struct StAsking
    {
        bool& flag;
        // The destructor clears the flag on every return below, including the early ones after a
        // cancel or a failed save.
        ~StAsking() { flag = false; }
    } asking{m_bAskingToQuit};
    StopPreview();
    CGlowmoteDoc* doc = m_appLinks.m_pDoc;
    if (doc != nullptr && doc->m_bModified != 0 && saveOption != kQuitNo)
    {
        std::string name(m_appLinks.m_strProjectName);
        if (name.empty())
            name = "untitled";
        // kQuitYes saves without asking, kQuitAsk shows the box, and kQuitNo never gets here. An
        // answer that is neither cancel nor save goes on without saving the project.
        const int answer = saveOption == kQuitYes ? kSaveChangesSave : LvAskSaveChanges(name, kAppName, true);
        if (answer == kSaveChangesCancel)
            return false;
        if (answer == kSaveChangesSave && !SaveBeforeQuit(m_pMainWindow))
            return false;
    }
    // Before the preferences, which name the library's file: a Save As here moves it.
    if (!SaveLibraryBeforeQuit())
        return false;
    if (m_pMainWindow != nullptr)
    {
        // Window positions are stored before SavePreferences writes the settings. Without a main
        // window neither step is done, and the preferences file stays as it was.
        m_pMainWindow->SaveWindowPositions();
        // A failed write has been reported; the user asked to quit, and the old file is whole.
        SavePreferences();
    }
    // Set before m_endRun because Run reads it: a quit from within StartUp has no event loop to
    // leave, and this flag alone keeps Run from entering one.
    m_bQuitting = true;
    if (m_endRun)
        m_endRun();
    return true;
}
