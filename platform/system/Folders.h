// Where the programs keep their files, following the XDG base-directory rules, and the
// temporary items they make.
#pragma once

#include "UniqueFd.h"

#include <string>

enum class LvFolder
{
    kPreferences,        // $XDG_CONFIG_HOME/sparkwright (~/.config/sparkwright)
    kApplicationSupport, // $XDG_DATA_HOME/sparkwright (~/.local/share/sparkwright)
    kLogs,               // $XDG_STATE_HOME/sparkwright (~/.local/state/sparkwright)
    kDocuments,          // the user's documents folder (never created here)
    kTemporary,          // $XDG_RUNTIME_DIR, or /tmp
};

// Sets folder to the absolute path (no trailing '/'). With create, the program's own
// folders are made (mode 0700, parents too) when missing. False when the folder cannot be
// found or made.
bool FindFolder(LvFolder which, std::string& folder, bool create = true);

// The read-only data shipped with the programs ("Emitter Libraries", "Preview Images"):
// <prefix>/share/lumivora of the install the running program belongs to, or the build tree's
// copy when the program runs from the build tree.
std::string DataFolder();

// DataFolder when it is an install's, which no program writes into; "" for the build tree's copy,
// which the build itself writes.
std::string InstalledDataFolder();

// The choice DataFolder makes, from the running program's path and the candidates; exposed
// so that the rule can be tested without installing anything.
std::string ChooseDataFolder(const std::string& exePath, const std::string& buildTree,
                             const std::string& buildData, const std::string& installData);

// Creates a new, empty file "<stem>XXXXXX<suffix>" in the temporary folder, readable only by
// the user, and returns it open for reading and writing; path receives its name. An invalid
// descriptor means it could not be made (path untouched). The file stays until removed.
UniqueFd MakeTempFile(const std::string& stem, const std::string& suffix, std::string& path);

// Creates a new folder "<stem>XXXXXX" (mode 0700) in the temporary folder.
bool MakeTempFolder(const std::string& stem, std::string& path);
