// The preferences file "Lumivorax3.prefs": the preferences, remembered folders and lists,
// window layouts and position, recent files and update-check state, read once at start-up
// and written once at quit. Nothing here shows anything or throws: the callers tell the
// user what the results say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CLvArchive;
class CLvGlobal;

constexpr int kPrefsFormatVersion = 4;
constexpr const char* kPrefsFileName = "Lumivorax3.prefs";
constexpr const char* kPrefsSetAsideSuffix = ".bad";
constexpr int kPrefsStoredLayouts = 10;
constexpr int kMaxPreviewImages = 10;

// "<preferences folder>/Lumivorax3.prefs"; empty when the folder cannot be found or made.
std::string LvPreferencesPath();

struct SPrefsLoadResult
{
    bool bFileRead = false; // a file was there and opened
    bool bSetAside = false; // it was damaged and renamed "Lumivorax3.prefs.bad"
    std::string strMessage; // the one message for the user; empty for none
};

struct SPrefsSaveResult
{
    bool bSaved = false;  // also true when nothing was to be written (m_bPrefsDeleted)
    std::string strError; // why the file could not be written; the old one is whole
};

// Fills app from the file at path (LvPreferencesPath() when empty), or with the defaults
// when there is none. A damaged or short file keeps the fields read whole, gives the rest
// their defaults and is set aside.
SPrefsLoadResult LvLoadPreferences(CLvGlobal& app, const std::string& path = {});

// Writes app to the file at path (LvPreferencesPath() when empty), replacing it only once
// the new file is complete. Writes nothing once the user deleted the preferences.
SPrefsSaveResult LvSavePreferences(const CLvGlobal& app, const std::string& path = {});

// The file's bytes for app's values.
std::vector<std::uint8_t> LvEncodePreferences(const CLvGlobal& app);

// Fills app from a file's bytes: the defaults, then the fields. False when the bytes end
// early or are damaged; the fields read whole are kept. The end of the load is left to
// LvFinishPreferences.
bool LvDecodePreferences(CLvGlobal& app, const std::uint8_t* data, std::size_t size,
                         const std::string& fileName);

// Reads the fields from ar into app. Raises CLvArchiveException when the data ends early;
// the fields read before that are kept, lists are only replaced once read whole.
void LvReadPreferences(CLvGlobal& app, CLvArchive& ar);

// What a run without a file starts with: library, folders, layouts and stage sizes.
void LvApplyPreferenceDefaults(CLvGlobal& app);

// The end of every load: default library folder, preview images, clamped values.
void LvFinishPreferences(CLvGlobal& app);

// The folder the program's shipped data lives in (m_strAppFolder, else the install's).
std::string LvAppFolder(const CLvGlobal& app);

// Fills m_arrPreviewImages from "<application folder>/Preview Images": up to ten names
// holding ".jpg" or ".png", sorted by name.
void LvFindPreviewImages(CLvGlobal& app);

// The 14 stage sizes and 10 layouts a new user gets.
extern const char* const LV_DEFAULT_STAGE_SIZES[14];
// The name layout n (0..9) has on a new install; empty for any other n.
std::string Lv_DefaultLayoutName(int n);
