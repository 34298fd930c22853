// The application object's rules that need no window: the version text, the recent-files
// menu made at start-up, the update schedule, the open dialogs' filters, project names and
// the write-back of the preferences dialog. The commands call these; so do the tests.
#pragma once

#include <string>
#include <vector>

class CLvGlobal;
class CLvStringArray;

// Why an archive could not be read, from the archive exception's cause, as the user reads it.
std::string Lv_ArchiveFailureText(int cause);

// "1.2.3.0" -> "1.2.3", "1.2.3.105" -> "1.2.3 beta 5", "1.2.3.7" stays; without bFormat, or
// without a '.', the text as it is.
std::string Lv_FormatVersion(const std::string& version, bool bFormat);

// The file name of a stored location: after the last ':' or, without one, after the last '/'.
std::string Lv_StoredFileName(const std::string& location);

// Whether a recent-files entry names a project the menu can open: its extension (from the
// last '.') starts with ".lp3", ".lpl" or ".lpf" in any case.
bool Lv_IsRecentProjectEntry(const std::string& location);

// The recent-files menu at start-up: drops the entries that are no project from the list
// and returns the item texts, newest first (each name without its extension).
std::vector<std::string> Lv_PruneRecentFiles(CLvStringArray& recent);

// The project name of a file name: a three-letter extension is cut when the fourth character
// from the end is '.'; a name under four characters is kept whole.
std::string Lv_ProjectNameFromFile(const std::string& fileName);

// The project now belongs to the file at path (loaded from it or saved to it): its location,
// the has-file mark and the project name from the file name. Forget makes it "untitled".
void Lv_AdoptProjectFile(CLvGlobal& g, const std::string& path);
void Lv_ForgetProjectFile(CLvGlobal& g);

// Whether path is folder or lies below it, both taken as absolute and normal paths (links
// that exist resolved). An empty folder holds nothing.
bool Lv_IsInFolder(const std::string& path, const std::string& folder);

// Where Save As starts and the name it proposes. A project saved before proposes its own
// file name, a new one "untitled.lp3". The folder is that of the last project opened or
// saved (lastProject, a file or a folder), except where that is empty or inside the
// program's shipped content (contentFolder), where one Enter would overwrite a shipped file:
// then the user's documents folder.
struct SSaveAsDefaults
{
    std::string strFolder;
    std::string strName;
};
SSaveAsDefaults Lv_SaveAsDefaults(const std::string& lastProject, const std::string& projectFile,
                                  const std::string& contentFolder, const std::string& documentsFolder);
// The same for the project of the running program.
SSaveAsDefaults Lv_SaveAsStart(const CLvGlobal& g);

// The install folder the update dialog starts on (1-based; 0 for none): the stored choice
// unless it lies in the shipped content, else the user's own library folder, else the first
// folder outside the shipped content.
int Lv_DefaultInstallItem(const std::vector<std::string>& folders, int stored,
                          const std::string& contentFolder, const std::string& userFolder);

// Absolute time: seconds since 2001-01-01 00:00:00 UTC, the epoch the preferences keep the
// last update check in.
constexpr double kLvAbsoluteTimeEpoch = 978307200.0; // 2001-01-01 in Unix seconds
double Lv_AbsoluteTimeNow();
// The absolute time days calendar days after t, counted in local time (a day across a
// change of daylight saving time is 23 or 25 hours long).
double Lv_AddLocalDays(double t, int days);
// Whether the automatic update check is due: now is later than the last check plus days.
// A last check that is no finite number means it never ran.
bool Lv_IsUpdateDue(double lastCheck, int days, double now);

// The open dialogs' object filters: folders, and items whose last four characters, upper-
// cased, are one of the filter's extensions.
bool Lv_MyFilter(const std::string& path, bool bFolder);   // libraries: .LVL .LV3 .ELC
bool Lv_LpfFilter(const std::string& path, bool bFolder);  // projects: .LPF .LP3
bool Lv_TextFilter(const std::string& path, bool bFolder); // keyframe text: .TXT

// What the preferences dialog hands back on OK, by control.
struct SPrefsDialogValues
{
    int nMaxRecent = 8;       // 'spru'
    int nMaxBackups = 4;      // 'spib'
    int nUndoDepth = 20;      // 'spuh'
    std::string strFrameRate; // 'edfr'
    int nStageWidth = 640;    // 'spsw'
    int nStageHeight = 480;   // 'spsh'
    int nLength = 120;        // 'spsf'
    int nResimQuality = 16;   // 'slsp'
    int bPathKeysCurved = 0;  // 'chkc'
    int bChsa = 0;            // 'chsa'
    int bNoDeleteConfirm = 0; // 'chsd'
    int bDataKeysCurved = 0;  // 'chdc'
    int bBackToSelect = 0;    // 'chsA'
    int bAddOnce = 0;         // 'chAA'
    int bChse = 0;            // 'chse'
    int bAppendExtension = 0; // 'chex'
    int nFieldMode = 0;       // 'btfo' 0, 'btfu' 1, 'btfl' 2
    int arrBg[3] = {};        // 'colr', 16-bit components
    int arrOverlay[3] = {};   // 'clra'
    int arrSafe[3] = {};      // 'clrs'
    int nUpdateDays = 5;      // 'edau'
    int bAutoUpdate = 0;      // 'chau'
    int bAdditivePremult = 0; // 'chsb'
    int bHardwareGL = 1;      // 'chhw'
    int bHQBlurFullSize = 0;  // 'chrz'
};

// The frame rate of the field, read the same in every locale: whole frames and hundredths.
// False (and nothing set) for text that is no number or a rate under 1 fps.
bool Lv_ParseFrameRate(const std::string& text, int& fps, int& hundredths);

// Copies the dialog's values into the global state, clamped, and trims the oldest recent
// files beyond the new maximum. Returns whether any recent file was removed (the menu is
// then rebuilt).
bool Lv_ApplyPrefsDialog(const SPrefsDialogValues& values, CLvGlobal& g);
