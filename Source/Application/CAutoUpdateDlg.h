#pragma once
// The update dialog: fetches the three update lists, offers the free libraries and program
// updates, shows the paid ones, downloads what the user selects, installs libraries into a
// library folder and hands checked program folders to swupdate.
//
// The main window's update command calls RunAutoUpdateDialog (manual or automatic check).

#include "CAutoUpdater.h"
#include "CLvString.h"
#include "CLvStringArray.h"
#include "CUpdateLists.h"
#include "LControls.h"
#include "LDialogBox.h"

#include <functional>
#include <string>
#include <vector>

class LCommander;
class LProgressBar;

constexpr ResIDT kAutoUpdateDialogID = 173;

// A list whose rows can be selected together; it broadcasts its click message (with itself
// as the parameter) whenever the selection changes.
class CAUListBox : public LListBox
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("AUlb");
    explicit CAUListBox(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());

    void SetClickMessage(MessageT message) { m_nClickMessage = message; }
    int NumCellsSelected() const;
    // The first selected row (0-based) at or after start; with start -1, the one after the row
    // returned last. -1 when there is none.
    int GetNextSelectedCell(int start);
    void SelectAllCells(bool select);
    void SetSelectable(bool selectable);

protected:
    // The value only moves the row with the keyboard focus; choosing rows is the user's, by a
    // click or a key. (A list makes its first row current when it takes the keyboard, as the
    // dialog's first list does when the dialog comes up; a plain list box's value would choose
    // that row for download.)
    void ShowValue(std::int32_t value) override;

private:
    MessageT m_nClickMessage = 0;
    int m_nCursor = -1;
};

class CAutoUpdateDlg : public LDialogBox
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("AUdl");
    explicit CAutoUpdateDlg(const SPaneSpec& spec, LCommander* super = LCommander::GetDefaultCommander());

    // Registers the classes and the layout of view resource 173.
    static void RegisterClasses();

    // Sets the dialog up and runs the check; false when the dialog is not to be shown.
    bool DoInit(bool automatic);
    void ListenToMessage(MessageT message, void* ioParam) override;

    int FEUpdateList(CLvStringArray& chunks);
    int PEUpdateList(const std::string& text);
    int APUpdateList(const std::string& text);
    int APUpgradeList(const std::string& text);
    bool SearchAllPaths(CLvString name) const;
    void DLSelectedApps();
    void DLSelectedFreeEmitters();
    void SetDLStatusText(CLvString text);
    bool IsBusy() const { return m_bBusy != 0; }

    // Makes sparkwright/<first>/<second>/ in the user's data folder; 0 or errno.
    static int CheckMakeFolder(const char* first, const char* second, CLvString& path);
    // The folder holding the program folders when Lumivora runs from a per-user install that
    // may be updated in place; empty for a package-managed one (downloads only).
    static std::string UpdatableAppFolder();
    // Puts the program folders somewhere else (a test install); empty: found as above.
    static void SetAppFolder(const std::string& folder);
    // Runs swupdate with an argument vector and waits for it with commands blocked; the
    // status as a shell reports it (exit code x 256), or -1 when it could not be started.
    static int RunUpdater(const std::vector<std::string>& argv);
    // RunUpdater's result when the program quits while swupdate still runs.
    static constexpr int kUpdaterStillRunning = -2;
    // swupdate's exit codes after which it has told the user why in its own alert: it refused
    // the packages (nothing moved, they may go), or it failed otherwise (a failed move leaves
    // them for the user to move by hand).
    static constexpr int kUpdaterFailed = 1;
    static constexpr int kUpdaterRefused = 2;
    // Called before swupdate starts: saves the library and the preferences. False stops the
    // installation.
    static void SetBeforeInstall(std::function<bool()> save);

private:
    void FindPanes();
    static std::vector<int> SelectedRows(CAUListBox* list);
    void SetProgressRange(const std::vector<std::string>& paths);
    // Downloads one row's archive; a failure other than a cancel is shown in the message box,
    // in words. A cancel (also by a quit) sets the cancelled flag.
    int Download(const std::string& path, const std::string& zip, const SDownloadCheck& check);
    void FillInstallFolders();
    void EndDownload(bool libraries);
    std::string ProgramListText() const;

    LPushButton* m_pCancel = nullptr;
    CAutoUpdater m_AutoUpdater;
    CLvString m_strFEUrl;
    CLvString m_strPEUrl;
    CLvString m_strAPUrl;
    CLvStringArray m_arrFEChunks;
    std::vector<SFreeLibraryRow> m_arrFERows;
    std::string m_strPEList;
    CLvString m_strPaidPage;
    std::string m_strAPList;
    std::vector<SProgramLine> m_arrAPRows;
    CLvString m_strUpgradePage;
    int m_nSelectAllE = 1;
    int m_nSelectAllA = 1;
    int m_nCancelled = 0;
    short m_nInstallItem = 1;
    int m_bBusy = 0;

    LStaticText* m_pStatus = nullptr;
    CAUListBox* m_pFEList = nullptr;
    CAUListBox* m_pPEList = nullptr;
    CAUListBox* m_pAPList = nullptr;
    CAUListBox* m_pAUList = nullptr;
    LPushButton* m_pSelectE = nullptr;
    LPushButton* m_pSelectA = nullptr;
    LPushButton* m_pDownloadE = nullptr;
    LPushButton* m_pDownloadA = nullptr;
    LPushButton* m_pPaidPage = nullptr;
    LPushButton* m_pUpgradePage = nullptr;
    LPushButton* m_pShowFolders = nullptr;
    LPopupButton* m_pFolders = nullptr;
    LCheckBox* m_pDownloadOnly = nullptr;
    LCheckBox* m_pAutoCheck = nullptr;
    LLittleArrows* m_pDaysArrows = nullptr;
    LEditText* m_pDays = nullptr;
    LProgressBar* m_pProgress = nullptr;
    LPushButton* m_pOK = nullptr;
};

// What CheckForUpdates calls: runs the check and, when there is something to show (or the user
// asked), the dialog until OK or Cancel; on OK the interval, install folder and automatic flag
// are stored; the time of the check is stored either way. Returns 101 (OK) or 100.
int RunAutoUpdateDialog(LCommander* superCommander, bool automatic);
