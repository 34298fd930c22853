/*
 * Replaces program folders in an install folder with downloaded ones, and puts the old ones back
 * if a step fails. RunSwUpdate drives it: the arguments are parsed into SSwUpdate, the downloaded
 * trees are checked without changing anything, and only then does MoveFiles touch the disk. Each
 * package is staged in a hidden work folder, swapped in by rename, and its old copy archived;
 * SPackageMove records what was done so that RollBack can reverse it. The program is stopped when
 * its own package comes up and started again at the end. The log file and the first failure's
 * cause are shared by the whole file, so one run at a time is assumed.
 */
#include "SwUpdate.h"

#include "BuildInfo.h"
#include "Folders.h"
#include "UniqueFd.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace
{

// Null while no log file is open. Lines are then still printed to stdout, so writeLog may be
// called before openLog and after closeLog.
FILE* gLog = nullptr;
AlertHandler gAlert;
// Why the first move of the run failed, in words for the user.
std::string gCause;

// A full disk can fail a write with EIO rather than ENOSPC; the free space tells them apart.
bool NoSpaceLeft(int err, const std::string& where)
{
    // ENOSPC is taken at its word, and errors other than EIO are not about space. Only EIO needs
    // the look at the disk below.
    if (err == ENOSPC)
        return true;
    if (err != EIO)
        return false;
    // The target often does not exist yet, so the search climbs to the nearest folder that does
    // and asks for its file system. A relative path with no existing folder ends up empty and
    // counts as not full.
    fs::path folder = fs::path(where).parent_path();
    std::error_code ec;
    while (!folder.empty() && !fs::is_directory(folder, ec))
        folder = folder.parent_path();
    struct statvfs vfs
    {
    };
    // f_bavail counts the blocks open to ordinary users, so a disk with only the reserved blocks
    // left counts as full.
    return !folder.empty() && statvfs(folder.c_str(), &vfs) == 0 && vfs.f_bavail == 0;
}

// Keeps the first cause only. Failures that follow, such as those during the rollback, are
// consequences and must not replace what the user is told. RunSwUpdate clears the text before each
// move.
void NoteCause(int err, const std::string& where)
{
    if (!gCause.empty() || err == 0)
        return;
    gCause = NoSpaceLeft(err, where) ? "no space left on the disk that holds " + where : std::strerror(err);
}

std::string Now()
{
    char text[128];
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // The locale's date and time, as the log of a desktop program shows them.
    if (std::strftime(text, sizeof text, "%x %X", &local) == 0)
        text[0] = '\0';
    return text;
}

// Writes each line to the log file, if open, and to stdout. Both are flushed at once, so the log
// is up to date even if the process is killed during a move.
void vwriteLog(const char* format, va_list args)
{
    // A log line holds at most 999 characters; long paths are cut, never overrun.
    char line[1000];
    std::vsnprintf(line, sizeof line, format, args);
    const std::string when = Now();
    if (gLog != nullptr)
    {
        std::fprintf(gLog, "%s : %s\n", when.c_str(), line);
        std::fflush(gLog);
    }
    std::printf("%.19s : %s\n", when.c_str(), line);
    std::fflush(stdout);
}

// Follows links, so a link to a folder counts as a folder.
bool IsFolder(const std::string& path)
{
    struct stat st
    {
    };
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Does not follow links, so a dangling link counts as existing. FreeName relies on this: such a
// name is taken although nothing can be opened through it.
bool Exists(const std::string& path)
{
    struct stat st
    {
    };
    return lstat(path.c_str(), &st) == 0;
}

// One folder name ending in ".app", of the characters program folders are named with.
bool IsBundleName(const std::string& name)
{
    // Five characters is the shortest name with something before ".app", as in "a.app". The
    // leading dot is refused, and since the loop below does not allow a slash, the name cannot
    // point outside the folder it is appended to.
    if (name.size() < 5 || name.size() > kMaxBundleName || name.front() == '.' || !name.ends_with(".app"))
        return false;
    for (const char c : name)
    {
        // isalnum is undefined for negative values, which a plain char can hold for bytes above
        // 127.
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != ' ' && c != '.' && c != '_' && c != '-')
            return false;
    }
    return true;
}

// The folder as the kernel names it, ending in "/", so that /proc/<pid>/exe compares equal.
bool TakeFolder(const std::string& value, std::string& folder)
{
    // A relative path is refused, and on failure the caller's folder is left as it was. On success
    // "/opt/x/../lv" becomes "/opt/lv/"; the rest of the code appends names directly and depends
    // on that final slash.
    if (value.empty() || value.front() != '/' || !IsFolder(value))
        return false;
    char* real = realpath(value.c_str(), nullptr);
    if (real == nullptr)
        return false;
    folder = real;
    std::free(real);
    if (!folder.ends_with('/'))
        folder += '/';
    return true;
}

// Tells the callers whether a rename can work or a copy is needed, as rename cannot cross file
// systems. A path that cannot be read gives -1.
dev_t DeviceOf(const std::string& path)
{
    struct stat st
    {
    };
    return lstat(path.c_str(), &st) == 0 ? st.st_dev : static_cast<dev_t>(-1);
}

bool RenamePath(const std::string& from, const std::string& to)
{
    if (rename(from.c_str(), to.c_str()) == 0)
        return true;
    // errno is saved first because the logging calls may change it before NoteCause reads it.
    const int err = errno;
    writeLog("Move: failed renaming %s to %s errno #%d", from.c_str(), to.c_str(), err);
    NoteCause(err, to);
    return false;
}

bool CopyTree(const std::string& from, const std::string& to)
{
    std::error_code ec;
    // Links are copied as links. Following them would duplicate their targets and give a different
    // tree from the one CheckDLFiles judged.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec)
    {
        writeLog("Move: failed copying %s to %s: %s", from.c_str(), to.c_str(), ec.message().c_str());
        NoteCause(ec.value(), to);
        // Removes the half-made copy, so a failed call leaves no target for RollBack to deal with.
        // This comes last because it overwrites ec, which the log and NoteCause still need.
        fs::remove_all(to, ec);
        return false;
    }
    return true;
}

// Each package's way through the run, so that a failure can undo exactly what was done.
struct SPackageMove
{
    std::string strName;
    std::string strSource;    // D + P
    std::string strInstalled; // A + P
    std::string strStaged;    // the new copy beside A + P, before the swap
    std::string strAside;     // the old copy beside A + P, after the swap
    // Stays empty until the archive step has fully succeeded; RollBack takes a non-empty value as
    // proof that there is something to undo.
    std::string strArchived;  // the old copy in "OldVersions"
    // False means the new copy was copied and the original is still in D. A rollback then deletes
    // the copy, and a commit deletes the original.
    bool bStagedByRename = false;
    // False on a first install, when there is nothing to set aside or archive.
    bool bHadOld = false;
    // This flag and the next are set only after their rename has succeeded, so a failed step is
    // not undone.
    bool bAsideDone = false;
    bool bSwapped = false;
    bool bArchivedByRename = false;
};

// The optional failStep hook can make a named step of one package fail before it has touched the
// disk, which lets each rollback path be exercised. Without a hook each step goes ahead.
bool Step(SSwUpdate& state, const char* step, const std::string& pkg)
{
    if (state.failStep && state.failStep(step, pkg))
    {
        writeLog("Move: step %s of %s failed", step, pkg.c_str());
        return false;
    }
    return true;
}

// Undoes the work backwards, last package first, and within a package archive, swap, aside, stage.
// The order is needed: the old copy must be back in the work folder before it can return to its
// place, and the new copy must have left that place first, since rename does not replace a folder
// that has contents.
void RollBack(std::vector<SPackageMove>& moves)
{
    writeLog("Move: Rolling back %d package(s)", static_cast<int>(moves.size()));
    std::error_code ec;
    for (auto it = moves.rbegin(); it != moves.rend(); ++it)
    {
        SPackageMove& m = *it;
        if (!m.strArchived.empty())
        {
            // A renamed archive is the only old copy and has to travel back. A copied one is a
            // duplicate, as the original is still set aside, so it is deleted.
            if (m.bArchivedByRename)
                RenamePath(m.strArchived, m.strAside);
            else
                fs::remove_all(m.strArchived, ec);
        }
        if (m.bSwapped)
            RenamePath(m.strInstalled, m.strStaged);
        if (m.bAsideDone)
            RenamePath(m.strAside, m.strInstalled);
        // strStaged is set before staging is tried, so the path may name nothing when that step
        // failed. After a swap was undone, the new copy is here again.
        if (!m.strStaged.empty() && Exists(m.strStaged))
        {
            // A renamed copy goes back to D so the download is complete again; a copied one can
            // go, because D still has the original.
            if (m.bStagedByRename)
                RenamePath(m.strStaged, m.strSource);
            else
                fs::remove_all(m.strStaged, ec);
        }
        writeLog("Move: restored %s", m.strName.c_str());
    }
}

// Moves the package's new copy next to A + P, on A's file system, so the swap is one rename.
bool Stage(SSwUpdate& state, SPackageMove& m, const std::string& work)
{
    // The path is recorded before anything can fail, so RollBack knows where to look.
    m.strStaged = work + "new-" + m.strName;
    if (!Step(state, "stage", m.strName))
        return false;
    // On one file system the download is simply renamed. Otherwise it is copied, and the source
    // stays in D until all packages have succeeded.
    if (DeviceOf(m.strSource) == DeviceOf(work))
    {
        if (!RenamePath(m.strSource, m.strStaged))
            return false;
        m.bStagedByRename = true;
        return true;
    }
    return CopyTree(m.strSource, m.strStaged);
}

// Keeps the old copy in the archive folder under its version. It runs after the swap, so a failure
// here still undoes the whole install.
bool Archive(SSwUpdate& state, SPackageMove& m, const std::string& version, const std::string& oldFolder)
{
    if (!Step(state, "archive", m.strName))
        return false;
    // Version 1.2 of Tool.app becomes "1.2_Tool.app", or "1.2_Tool.app-2" if that is taken.
    // Without a known version the name starts with the underscore.
    const std::string name = FreeName(oldFolder, version + "_" + m.strName);
    const std::string target = oldFolder + name;
    writeLog("Move: oldApp %s -to- %s", m.strInstalled.c_str(), target.c_str());
    if (DeviceOf(m.strAside) == DeviceOf(oldFolder))
    {
        if (!RenamePath(m.strAside, target))
            return false;
        m.bArchivedByRename = true;
    }
    else if (!CopyTree(m.strAside, target))
    {
        return false;
    }
    // Set last, so a failed rename or copy leaves it empty and RollBack does not go looking for an
    // archive.
    m.strArchived = target;
    return true;
}

} // namespace

void SetAlertHandler(AlertHandler handler)
{
    gAlert = std::move(handler);
}

// Without a handler the text goes to stderr, message first, and the notice flag has no effect.
void MessageBox(const std::string& explanation, const std::string& message, bool notice)
{
    if (gAlert)
    {
        gAlert(explanation, message, notice);
        return;
    }
    std::fprintf(stderr, "swupdate: %s\n%s\n", message.c_str(), explanation.c_str());
}

std::string LogPath()
{
    std::string support;
    if (!FindFolder(LvFolder::kApplicationSupport, support, true))
        return {};
    const std::string folder = support + "/swupdate/";
    // The folder is made for its owner only. If it cannot be made the path is empty, and openLog
    // then carries on without a file.
    if (!IsFolder(folder) && mkdir(folder.c_str(), 0700) != 0)
        return {};
    return folder + "swupdate.log";
}

void openLog(const char* programName)
{
    const std::string path = LogPath();
    // Opened for appending, so earlier runs stay in the log. If this fails gLog stays null and the
    // run goes on with stdout alone.
    if (!path.empty())
        gLog = std::fopen(path.c_str(), "a");
    writeLog("Open log Version %s", LvBuildVersion());
    (void)programName;
}

void writeLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vwriteLog(format, args);
    va_end(args);
}

void closeLog()
{
    // The last line must be written before the file is closed. Its extra line breaks set one run
    // apart from the next.
    writeLog("Close log\n\n");
    if (gLog != nullptr)
        std::fclose(gLog);
    gLog = nullptr;
}

// Returns true on failure, the reverse of the helpers above. The reason is filled in only when the
// program is not in the install folder; after other failures it stays empty and RunSwUpdate shows
// its general text. The state is cleared first, so nothing from an earlier call survives.
bool CheckParseCL(SSwUpdate& state, int argc, const char* const* argv, std::string* reason)
{
    writeLog("CheckParseCL: Start");
    if (reason != nullptr)
        reason->clear();
    state.strAppLoc.clear();
    state.strDLLoc.clear();
    state.strAppName.clear();
    state.strPkgs.clear();
    // argc counts the program name too, so 5 stands for four arguments: A, D, N and one P.
    if (argc < 5)
    {
        writeLog("CheckParseCL: fail not enough args: %d", argc);
        return true;
    }
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i] != nullptr ? argv[i] : "";
        if (arg.size() < 2)
        {
            writeLog("CheckParseCL: wrong command: %c", arg.empty() ? '?' : arg[0]);
            return true;
        }
        // The letter is the second character and the value follows without a space: "-A/opt/lv"
        // gives 'A' and "/opt/lv". Upper and lower case mean the same.
        const char letter = arg[1];
        const std::string value = arg.substr(2);
        switch (std::toupper(static_cast<unsigned char>(letter)))
        {
        case 'A':
        case 'D': {
            writeLog("CheckParseCL: command: %c path: %s", letter, value.c_str());
            std::string& folder =
                std::toupper(static_cast<unsigned char>(letter)) == 'A' ? state.strAppLoc : state.strDLLoc;
            if (!TakeFolder(value, folder))
            {
                writeLog("CheckParseCL: path does not exist");
                return true;
            }
            break;
        }
        case 'N':
            writeLog("CheckParseCL: command: %c name: %s", letter, value.c_str());
            if (!IsBundleName(value))
            {
                writeLog("CheckParseCL: not a program folder name");
                return true;
            }
            state.strAppName = value;
            break;
        case 'P':
            // A package beyond the limit is logged and dropped while the run goes on with the
            // earlier ones. This test comes before the name check, so a bad name past the limit
            // does not fail the call.
            if (static_cast<int>(state.strPkgs.size()) >= kMaxPackages)
            {
                writeLog("CheckParseCL: too many packages attempted [%s] was ignored ", arg.c_str());
                break;
            }
            writeLog("CheckParseCL: command: %c Num: %d name: %s", letter,
                     static_cast<int>(state.strPkgs.size()), value.c_str());
            if (!IsBundleName(value))
            {
                writeLog("CheckParseCL: not a program folder name");
                return true;
            }
            // A second entry would find its source already moved out of D, and would set aside the
            // copy that had just been installed.
            for (const std::string& other : state.strPkgs)
            {
                if (other == value)
                {
                    writeLog("CheckParseCL: package given twice");
                    return true;
                }
            }
            state.strPkgs.push_back(value);
            break;
        default:
            writeLog("CheckParseCL: wrong command: %c", letter);
            return true;
        }
    }
    if (state.strAppLoc.empty() || state.strDLLoc.empty() || state.strAppName.empty())
    {
        writeLog("CheckParseCL: A, D and N are all needed");
        return true;
    }
    // Both paths have been resolved by TakeFolder, so two spellings of one folder, or a link to
    // it, are caught by this plain comparison. With one folder for both, source and target of each
    // move would be the same path.
    if (state.strAppLoc == state.strDLLoc)
    {
        writeLog("CheckParseCL: A and D are the same folder");
        return true;
    }
    // The packages go beside the program: a folder that does not hold it is no install, and
    // swapping program folders into it would put them where nothing runs them.
    if (!IsFolder(state.strAppLoc + state.strAppName))
    {
        writeLog("CheckParseCL: %s is not in %s", state.strAppName.c_str(), state.strAppLoc.c_str());
        if (reason != nullptr)
            *reason = "The folder " + state.strAppLoc + " does not hold the program " + state.strAppName +
                      ", so nothing was installed.";
        return true;
    }
    writeLog("CheckParseCL: Complete");
    return false;
}

namespace
{

// The default value means the link is acceptable. Otherwise either bLeadsOut is set or strThrough
// names the link in the way.
struct SLinkJudgement
{
    bool bLeadsOut = false;
    std::string strThrough; // the link the target passes through, if any
};

// A link's target must name a place inside the package reached through real folders only. It is
// walked one part at a time on the disk, not normalised as text: "w/w/../../etc" with w -> "."
// reads as "etc" but lands two folders above the package.
SLinkJudgement JudgeLinkTarget(const fs::path& root, const fs::path& link, const fs::path& target)
{
    if (target.empty() || target.is_absolute())
        return {true, {}};
    std::vector<fs::path> place;
    // The walk starts in the folder that holds the link, as a relative target does. For a link
    // directly in the package this yields ".", which is skipped, and the place starts empty.
    for (const fs::path& part : link.parent_path().lexically_relative(root))
    {
        if (part != ".")
            place.push_back(part);
    }
    std::vector<fs::path> parts(target.begin(), target.end());
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        const fs::path& part = parts[i];
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
        {
            // An empty place is the package itself, so one more step up leaves it. From "lib/x",
            // the target "../a" stays inside as "a", while "../../a" is refused here.
            if (place.empty())
                return {true, {}};
            place.pop_back();
            continue;
        }
        place.push_back(part);
        // The last part is not looked up: if it is a link itself, the walk in CheckDLFiles judges
        // it as an entry of its own.
        if (i + 1 == parts.size())
            break;
        fs::path passed = root;
        for (const fs::path& p : place)
            passed /= p;
        struct stat st
        {
        };
        // A part that does not exist is no link, so a target that names nothing is accepted as
        // long as its path stays inside.
        if (lstat(passed.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            return {false, passed.string()};
    }
    return {};
}

} // namespace

// Walks each package in D and returns 1 at the first entry that may not be installed, with the
// reason in words for the user. Nothing is changed on disk, so a refusal leaves both folders as
// they were.
int CheckDLFiles(const SSwUpdate& state, std::string* reason)
{
    writeLog("CheckDL: Start");
    const auto refuse = [reason](const std::string& why) {
        if (reason != nullptr)
            *reason = why;
        return 1;
    };
    for (const std::string& pkg : state.strPkgs)
    {
        const fs::path root = state.strDLLoc + pkg;
        struct stat st
        {
        };
        // lstat does not follow links, so a package that is itself a link to a folder is refused.
        if (lstat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        {
            writeLog("CheckDL: %s is not a folder in %s", pkg.c_str(), state.strDLLoc.c_str());
            return refuse(pkg + " is not a folder in " + state.strDLLoc);
        }
        std::error_code ec;
        // The iterator does not enter linked folders by default; a link turns up as an entry and
        // is judged below. An error ends the loop through ec, which is checked after it, so a tree
        // that was only partly read does not pass.
        for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        {
            const fs::path& entry = it->path();
            if (lstat(entry.c_str(), &st) != 0)
            {
                writeLog("CheckDL: cannot read %s", entry.c_str());
                return refuse(entry.string() + " cannot be read");
            }
            if (S_ISLNK(st.st_mode))
            {
                // A link may point only at something inside its own package: once installed, a link
                // out would hand the program folder's contents to whatever it names.
                const fs::path target = fs::read_symlink(entry, ec);
                // A link that cannot be read is treated as leading out.
                const SLinkJudgement judged =
                    ec ? SLinkJudgement{true, {}} : JudgeLinkTarget(root, entry, target);
                if (judged.bLeadsOut)
                {
                    writeLog("CheckDL: link leads out of the package: %s", entry.c_str());
                    return refuse("the link " + entry.string() + " leads outside its package " + pkg +
                                  ", to " + target.string());
                }
                if (!judged.strThrough.empty())
                {
                    writeLog("CheckDL: link leads through a link: %s", entry.c_str());
                    return refuse("the link " + entry.string() + " leads through the link " +
                                  judged.strThrough);
                }
            }
            else if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode))
            {
                writeLog("CheckDL: not a file or folder: %s", entry.c_str());
                return refuse(entry.string() + " is neither a file nor a folder");
            }
            else if ((st.st_mode & (S_ISUID | S_ISGID)) != 0)
            {
                // Folders reach this test as well as files, so a folder with the set-group bit is
                // refused too.
                writeLog("CheckDL: set-id bit on %s", entry.c_str());
                return refuse(entry.string() +
                              " would run with its owner's rights (set-user or set-group ID)");
            }
        }
        if (ec)
        {
            writeLog("CheckDL: cannot read %s: %s", root.c_str(), ec.message().c_str());
            return refuse(root.string() + " cannot be read: " + ec.message());
        }
    }
    writeLog("CheckDL: Complete");
    return 0;
}

// The program has the name of its bundle without ".app": "/opt/lv/" and "Tool.app" give
// "/opt/lv/Tool.app/Tool". ExitWaitLv and Launch both use this path, so the program that is
// stopped is the one started again.
std::string BundleProgram(const std::string& appLoc, const std::string& bundle)
{
    const std::string stem = bundle.ends_with(".app") ? bundle.substr(0, bundle.size() - 4) : bundle;
    return appLoc + bundle + "/" + stem;
}

// Compares each process's /proc/<pid>/exe link with the path as text. It therefore needs the
// resolved folder from TakeFolder; a path through a link would match nothing.
std::vector<pid_t> FindProcessesByExe(const std::string& exePath, uid_t uid)
{
    writeLog("GetPID: Start");
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return found;
    while (dirent* entry = readdir(proc))
    {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Entries such as "self" do not parse to the end as a number and are skipped, as is this
        // process.
        if (pid <= 0 || *end != '\0' || pid == getpid())
            continue;
        const std::string dir = std::string("/proc/") + entry->d_name;
        struct stat st
        {
        };
        // A process may end between readdir and these calls. stat or readlink then fails and it is
        // passed over, as are the processes of other users.
        if (stat(dir.c_str(), &st) != 0 || st.st_uid != uid)
            continue;
        char exe[4096];
        // readlink does not terminate its text, so one byte is kept free for the zero set below.
        const ssize_t n = readlink((dir + "/exe").c_str(), exe, sizeof exe - 1);
        if (n <= 0)
            continue;
        exe[n] = '\0';
        if (exePath == exe)
        {
            writeLog("GetPID: ProcessID->%ld ProcessName->%s", pid, exe);
            found.push_back(static_cast<pid_t>(pid));
        }
    }
    closedir(proc);
    writeLog("GetPID: Complete %d", found.empty() ? -1 : static_cast<int>(found.front()));
    return found;
}

// Asks the process to quit, waits, then kills it. The result is true when the process is gone, and
// ESRCH at any point counts as that, because it ended by itself.
bool StopProcess(pid_t pid, std::chrono::milliseconds wait)
{
    // Signals go through a pidfd, so a process ID reused in the meantime is never hit.
    UniqueFd fd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    if (!fd.IsValid())
        return errno == ESRCH;
    // A pidfd becomes readable when its process exits, so poll works as a wait with a time limit
    // even though the process is not a child of this one.
    auto gone = [&](int ms) {
        pollfd p{fd.Get(), POLLIN, 0};
        return poll(&p, 1, ms) > 0;
    };
    if (syscall(SYS_pidfd_send_signal, fd.Get(), SIGTERM, nullptr, 0) != 0)
        return errno == ESRCH;
    if (gone(static_cast<int>(wait.count())))
        return true;
    writeLog("StopApp: %d did not quit, killing it", static_cast<int>(pid));
    if (syscall(SYS_pidfd_send_signal, fd.Get(), SIGKILL, nullptr, 0) != 0)
        return errno == ESRCH;
    // Even after SIGKILL the exit takes a moment, so up to five seconds are allowed before the
    // stop counts as failed.
    return gone(5000);
}

// Stops each running copy of the program. One that will not stop makes the result 1, but the
// others are still tried. bStoppedLv records that at least one was stopped, so RunSwUpdate knows
// to start the program again after a failed move.
int ExitWaitLv(SSwUpdate& state)
{
    writeLog("StopApp: Start");
    const std::string exe = BundleProgram(state.strAppLoc, state.strAppName);
    const std::vector<pid_t> pids = FindProcessesByExe(exe, getuid());
    int r = 0;
    if (pids.empty())
        writeLog("StopApp: Application not running");
    for (const pid_t pid : pids)
    {
        writeLog("StopApp: Stopping application, pid %d", static_cast<int>(pid));
        if (StopProcess(pid, state.stopWait))
        {
            state.bStoppedLv = true;
        }
        else
        {
            writeLog("StopApp: could not stop %d", static_cast<int>(pid));
            r = 1;
        }
    }
    writeLog("StopApp: Complete");
    return r;
}

std::string GetEXEVersion(const std::string& bundlePath)
{
    writeLog("GetVer: Start");
    std::string version;
    // Not a FIFO or device: opening one for reading would wait for a writer.
    if (std::FILE* file = OpenRegularFileStream(bundlePath + "/VERSION"))
    {
        // Only the first line counts, and at most 63 characters of it.
        char line[64] = {};
        if (std::fgets(line, sizeof line, file) == nullptr)
            line[0] = '\0';
        std::fclose(file);
        // Keeps digits and dots, passes over spaces and carriage returns, and stops at anything
        // else: "2.10 beta" gives "2.10". The result becomes part of a folder name, so no slash
        // can get in.
        for (const char c : std::string(line))
        {
            if (std::isdigit(static_cast<unsigned char>(c)) || c == '.')
                version += c;
            else if (c != '\r' && c != ' ')
                break;
        }
        if (version.size() > 35)
            version.resize(35);
    }
    writeLog("GetVer: Version: %s", version.c_str());
    writeLog("GetVer: Complete");
    return version;
}

// Makes the missing parents first by calling itself: "/a/b/c/" loses its last slash, then "/a/b/"
// is dealt with before "/a/b/c" is made. Returns 0 or the errno of the mkdir that failed.
int CreateNewDirectory(const std::string& path)
{
    std::string folder = path;
    while (folder.size() > 1 && folder.ends_with('/'))
        folder.pop_back();
    if (folder.empty() || IsFolder(folder))
        return 0;
    const std::size_t slash = folder.rfind('/');
    if (slash != std::string::npos && slash > 0)
    {
        if (const int err = CreateNewDirectory(folder.substr(0, slash + 1)))
            return err;
    }
    // EEXIST is accepted, since another process may have made the folder after the check above.
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

// Tries the name itself, then "-2", "-3" and so on. It only looks and reserves nothing, so the
// caller should use the name straight away.
std::string FreeName(const std::string& folder, const std::string& name)
{
    if (!Exists(folder + name))
        return name;
    for (int n = 2;; ++n)
    {
        const std::string candidate = name + "-" + std::to_string(n);
        if (!Exists(folder + candidate))
            return candidate;
    }
}

// Returns true on failure. The program is started detached, so it outlives the updater, with its
// bundle folder as the working directory.
bool Launch(const std::string& appLoc, const std::string& appName)
{
    writeLog("Launch: Start");
    writeLog("Launch: %s%s", appLoc.c_str(), appName.c_str());
    const std::string program = BundleProgram(appLoc, appName);
    // Checked beforehand so that a missing or non-executable program gets its own log line.
    if (access(program.c_str(), X_OK) != 0)
    {
        writeLog("Launch: failed to create file ref %s%s", appLoc.c_str(), appName.c_str());
        return true;
    }
    if (!QProcess::startDetached(QString::fromStdString(program), {},
                                 QString::fromStdString(appLoc + appName)))
    {
        writeLog("Launch: failed launch application %s", appName.c_str());
        return true;
    }
    writeLog("Launch: Complete");
    return false;
}

// Installs the packages in turn and returns 0 only if all of them went through. One failure ends
// the loop and takes back the earlier packages too, so A does not end up with a mix of old and
// new.
int MoveFiles(SSwUpdate& state)
{
    writeLog("Move: Start");
    const std::string& A = state.strAppLoc;
    const std::string& D = state.strDLLoc;
    const std::string oldFolder = D + "OldVersions/";

    // Everything in between lives in one hidden folder inside A, so renames stay on A's file
    // system and an interrupted run leaves nothing that looks like a program.
    std::string work = A + ".swupdate-XXXXXX";
    // mkdtemp replaces the X's in the string itself, so work then holds the real name.
    if (mkdtemp(work.data()) == nullptr)
    {
        writeLog("Move: failied to create directory %s OSErr #%d", work.c_str(), errno);
        writeLog("Move: Complete");
        return 1;
    }
    work += '/';

    std::vector<SPackageMove> moves;
    bool failed = false;
    for (const std::string& pkg : state.strPkgs)
    {
        if (pkg == state.strAppName)
        {
            writeLog("Move: Exiting Lv");
            state.bExitLv = true;
            // The program is stopped only when its own package is reached. If that fails there is
            // no record for this package yet, so RollBack deals with the earlier ones alone.
            if (ExitWaitLv(state) != 0)
            {
                failed = true;
                break;
            }
        }
        // The record joins the list before anything on disk changes, so RollBack also sees a
        // package that failed halfway. The reference holds for this round only, as the next
        // emplace_back may move the elements.
        SPackageMove& m = moves.emplace_back();
        m.strName = pkg;
        m.strSource = D + pkg;
        m.strInstalled = A + pkg;
        m.strAside = work + "old-" + pkg;
        // Read while the old copy is still in its place; after the swap the same path would give
        // the new version.
        const std::string version = GetEXEVersion(m.strInstalled);
        if (!Stage(state, m, work))
        {
            failed = true;
            break;
        }
        m.bHadOld = Exists(m.strInstalled);
        if (m.bHadOld)
        {
            // The old folder has to leave first, because rename does not replace a folder with
            // contents. Both renames stay on one file system, so the package is missing from A
            // only for a moment.
            if (!Step(state, "aside", pkg) || !RenamePath(m.strInstalled, m.strAside))
            {
                failed = true;
                break;
            }
            m.bAsideDone = true;
        }
        else
        {
            writeLog("Move: old app %s missing", pkg.c_str());
        }
        writeLog("Move: install new app to %s", A.c_str());
        if (!Step(state, "swap", pkg) || !RenamePath(m.strStaged, m.strInstalled))
        {
            writeLog("Move: install new app failed, OSErr #%d", errno);
            failed = true;
            break;
        }
        m.bSwapped = true;
        if (m.bHadOld)
        {
            // OldVersions is made on first need, so an install without an old copy does not create
            // it.
            if (!Exists(oldFolder))
            {
                writeLog("Move: Creating directory : %s", oldFolder.c_str());
                if (const int err = CreateNewDirectory(oldFolder))
                {
                    writeLog("Move: failied to create directory %s OSErr #%d", oldFolder.c_str(), err);
                    failed = true;
                    break;
                }
            }
            if (!Archive(state, m, version, oldFolder))
            {
                failed = true;
                break;
            }
        }
    }

    std::error_code ec;
    if (failed)
    {
        // Must run before the work folder is removed below, which still holds the old copies set
        // aside and the staged new ones.
        RollBack(moves);
        state.bRolledBack = true;
    }
    else
    {
        // Committed: the copies that were copied rather than renamed are removed from D.
        for (const SPackageMove& m : moves)
        {
            // Packages staged by rename have already left D. Errors are ignored here: the install
            // is complete, and a leftover download does not undo it.
            if (!m.bStagedByRename)
                fs::remove_all(m.strSource, ec);
        }
    }
    // By now the work folder holds nothing that is still needed, at most an old copy whose archive
    // was made by copying.
    fs::remove_all(work, ec);
    writeLog("Move: Complete");
    return failed ? 1 : 0;
}

// Runs parse, check and move in that order and returns the exit status: 0 for success,
// kRefusedStatus when the download was refused, and 1 for a bad call, a failed move or a failed
// restart.
int RunSwUpdate(SSwUpdate& state, int argc, const char* const* argv)
{
    std::string wrongPlace;
    if (CheckParseCL(state, argc, argv, &wrongPlace))
    {
        // Lumivora never makes such a call, so whoever did is at a terminal and needs the use.
        MessageBox(wrongPlace.empty() ? "Update only from Lumivora! \"swupdate --help\" shows its arguments."
                                      : wrongPlace,
                   "Failed Update!");
        return 1;
    }
    std::string refused;
    if (CheckDLFiles(state, &refused) != 0)
    {
        MessageBox("The update was refused and nothing was installed: " + refused + ".", "Failed Update!");
        return kRefusedStatus;
    }
    // Cleared for this run, because NoteCause does not replace a text that is already there.
    gCause.clear();
    const int r = MoveFiles(state);
    int status = r != 0 ? 1 : 0;
    if (r != 0)
    {
        char text[2048];
        const std::string cause = gCause.empty() ? std::string() : " (" + gCause + ")";
        // Long folder names are cut at 2047 characters, and the cause appears in brackets only
        // when one was noted.
        std::snprintf(text, sizeof text,
                      "The files were downloaded to %s but could not be moved to %s%s. They will need to be "
                      "moved outside of Lumivora.",
                      state.strDLLoc.c_str(), state.strAppLoc.c_str(), cause.c_str());
        // Lumivora was stopped for nothing: it comes back from the restored folder.
        if (state.bStoppedLv)
            Launch(state.strAppLoc, state.strAppName);
        // Shown after the program has been started again, so a handler that waits for the user
        // does not hold that up.
        MessageBox("", text, true);
    }
    else if (state.bExitLv && Launch(state.strAppLoc, state.strAppName))
    {
        // The new files stay installed; only the restart failed. bExitLv is set whenever the
        // program's own package was among those moved, so it is started even if it was not running
        // before.
        status = 1;
    }
    return status;
}
