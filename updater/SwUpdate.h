#pragma once
// swupdate: installs program folders Lumivora has downloaded, checked and unpacked. Each
// package is copied onto the application folder's file system and swapped in by rename; the
// installed copy goes to "OldVersions" in the download folder. Any failure puts every
// package back as it was, so a half-updated install never stays behind.

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

constexpr int kMaxPackages = 4;
// The longest name a package or the application may have (a folder name, "Lumivora.app").
constexpr std::size_t kMaxBundleName = 64;

struct SSwUpdate
{
    std::string strAppLoc;            // A: the installed programs' folder, absolute, ending in "/"
    std::string strDLLoc;             // D: the download folder, absolute, ending in "/"
    std::string strAppName;           // N: Lumivora's own folder name ("Lumivora.app")
    std::vector<std::string> strPkgs; // P0..P3: folders in D to install into A
    bool bExitLv = false;             // Lumivora's package was met: start it again at the end
    bool bStoppedLv = false;          // a running Lumivora was stopped
    bool bRolledBack = false;

    // How long a Lumivora that was asked to quit is given before it is killed.
    std::chrono::milliseconds stopWait{10000};
    // Tests make a chosen step fail: called before each step with its name and the package.
    std::function<bool(const std::string& step, const std::string& pkg)> failStep;
};

// The log: "swupdate.log" in $XDG_DATA_HOME/sparkwright/swupdate/, appended to, each line
// echoed on standard output. Works without a file when the folder cannot be made.
void openLog(const char* programName);
void writeLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void closeLog();
std::string LogPath();

// True when the arguments are wrong. Besides the letters, A and D must be absolute existing
// folders, N and every P a single name ending in ".app", and every P must be in D. When the
// arguments are well formed but name the wrong place, reason says so in words for the user;
// otherwise it is left empty (only a wrong call from Lumivora gives such arguments).
bool CheckParseCL(SSwUpdate& state, int argc, const char* const* argv, std::string* reason = nullptr);
// 0 when every package is a real folder in D whose links all stay inside it; otherwise 1,
// with what was refused and why, in words for the user, in reason.
int CheckDLFiles(const SSwUpdate& state, std::string* reason = nullptr);
// 0 when every package was installed; 1 after a failure (everything rolled back).
int MoveFiles(SSwUpdate& state);
// Stops the Lumivora that runs from A + N: SIGTERM, a bounded wait, then SIGKILL. 0, or 1
// when it could not be stopped.
int ExitWaitLv(SSwUpdate& state);
// The processes of this user whose program is exactly exePath.
std::vector<pid_t> FindProcessesByExe(const std::string& exePath, uid_t uid);
// Ends pid: SIGTERM, up to `wait` for it to go, then SIGKILL. True when it is gone.
bool StopProcess(pid_t pid, std::chrono::milliseconds wait);
// The first line of the folder's "VERSION" file, digits and dots only (at most 35
// characters); empty when there is none.
std::string GetEXEVersion(const std::string& bundlePath);
// Makes the folder (ending in "/") and every missing parent; 0 or errno.
int CreateNewDirectory(const std::string& path);
// Starts A + N's program, no shell; false when it was started (the Part's sense).
bool Launch(const std::string& appLoc, const std::string& appName);
// The program inside a program folder: "Lumivora.app" holds "Lumivora".
std::string BundleProgram(const std::string& appLoc, const std::string& bundle);
// A name under which `name` can be stored in folder: name itself, else "name-2", "name-3"...
std::string FreeName(const std::string& folder, const std::string& name);
// Shows a stop alert, or a notice that waits for the user at most 600 s. The program puts a
// message box here when it has a display; without one the text goes to standard error.
using AlertHandler =
    std::function<void(const std::string& explanation, const std::string& message, bool notice)>;
void SetAlertHandler(AlertHandler handler);
void MessageBox(const std::string& explanation, const std::string& message, bool notice = false);

// The exit status when the packages were refused (the alert says why) and nothing was moved:
// the caller may throw them away. Every other failure is 1, and after a failed move the alert
// tells the user to move the packages by hand, so they must stay.
constexpr int kRefusedStatus = 2;

// The whole run: parse, check, move, relaunch. The exit status.
int RunSwUpdate(SSwUpdate& state, int argc, const char* const* argv);
