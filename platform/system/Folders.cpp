/*
 * Works out where settings, data, logs, documents and temporary items go, and which copy of the
 * shipped data the running program uses. Environment variables come first, then fallbacks under
 * the home folder, and an empty string carries "not found" up through the helpers until FindFolder
 * turns it into false. The choice of data folder rests on the path of the running executable.
 * Temporary items are made with names the system completes, in the same folder FindFolder reports
 * for them.
 */
#include "Folders.h"

#include "UniqueFd.h"

#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <sstream>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

constexpr const char* kOwnFolderName = "sparkwright";

// An XDG variable counts only when it holds an absolute path; the rules say relative values
// are to be ignored.
std::string AbsoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || value[0] != '/')
        return {};
    return value;
}

std::string HomeFolder()
{
    std::string home = AbsoluteEnv("HOME");
    if (!home.empty())
        return home;
    // The strings in entry point into this buffer, so the result must be copied into the returned
    // string before the buffer goes.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

// With HOME at /home/u and XDG_CONFIG_HOME unset or relative, ".config" gives "/home/u/.config".
// Without a home the result stays empty rather than becoming "/.config".
std::string BaseFolder(const char* variable, const char* underHome)
{
    std::string base = AbsoluteEnv(variable);
    if (!base.empty())
        return base;
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/" + underHome;
}

bool IsFolder(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs: a line XDG_DOCUMENTS_DIR="$HOME/Documents" or with
// an absolute path.
std::string DocumentsFromUserDirs(const std::string& home)
{
    const std::string config = BaseFolder("XDG_CONFIG_HOME", ".config");
    if (config.empty())
        return {};
    // Read only as a regular file: a FIFO in its place would hold the program in open().
    std::string text;
    if (std::FILE* file = OpenRegularFileStream(config + "/user-dirs.dirs"))
    {
        char buffer[4096];
        std::size_t n = 0;
        // Far more than the file ever holds; a huge one is not read to its end.
        while (text.size() < (1u << 20) && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, n);
        std::fclose(file);
    }
    std::istringstream in(text);
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    std::string line;
    while (std::getline(in, line))
    {
        // The key includes the opening quote and must start the line, so commented-out or indented
        // entries are passed over. The first line that matches settles the answer, even when its
        // value turns out unusable.
        if (line.compare(0, key.size(), key) != 0)
            continue;
        const std::size_t end = line.find('"', key.size());
        if (end == std::string::npos)
            return {};
        std::string value = line.substr(key.size(), end - key.size());
        // The five characters are "$HOME": with home /home/u, "$HOME/Papers" becomes
        // "/home/u/Papers". No other variable is expanded, so a value starting with one fails the
        // absolute-path test below.
        if (value.compare(0, 5, "$HOME") == 0)
            value = home + value.substr(5);
        return value.empty() || value[0] != '/' ? std::string() : value;
    }
    return {};
}

// Tries the environment, then the user's configured folder, then an existing Documents folder, and
// settles for the home folder itself.
std::string DocumentsFolder()
{
    std::string documents = AbsoluteEnv("XDG_DOCUMENTS_DIR");
    if (!documents.empty())
        return documents;
    const std::string home = HomeFolder();
    documents = DocumentsFromUserDirs(home);
    if (!documents.empty())
        return documents;
    if (IsFolder(home + "/Documents"))
        return home + "/Documents";
    return home;
}

std::string TemporaryFolder()
{
    const std::string runtime = AbsoluteEnv("XDG_RUNTIME_DIR");
    // Creating an entry in a folder takes both write and search rights, so a runtime folder
    // lacking either gives way to /tmp.
    if (IsFolder(runtime) && access(runtime.c_str(), W_OK | X_OK) == 0)
        return runtime;
    return "/tmp";
}

bool MakeFolders(const std::string& path)
{
    std::error_code ec;
    // An existing folder returns here, before the mode is set, so permissions the user chose for
    // it are kept.
    if (fs::is_directory(path, ec))
        return true;
    fs::create_directories(path, ec);
    if (ec)
        return false;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, ec);
    return fs::is_directory(path, ec);
}

// A stem may come from a file name; it must not lead mkstemp into another folder.
std::string SafeStem(const std::string& stem)
{
    std::string out = stem;
    for (char& c : out)
        if (c == '/')
            c = '_';
    return out;
}

// The character after the prefix must be a slash: "/src/build2/app" is not inside "/src/build",
// though the text matches. The size test comes first so that this index is valid.
bool IsInside(const std::string& path, const std::string& folder)
{
    return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

std::string RunningProgram()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

} // namespace

bool FindFolder(LvFolder which, std::string& folder, bool create)
{
    std::string found;
    bool own = true;
    switch (which)
    {
    case LvFolder::kPreferences:
        found = BaseFolder("XDG_CONFIG_HOME", ".config");
        break;
    case LvFolder::kApplicationSupport:
        found = BaseFolder("XDG_DATA_HOME", ".local/share");
        break;
    case LvFolder::kLogs:
        found = BaseFolder("XDG_STATE_HOME", ".local/state");
        break;
    case LvFolder::kDocuments:
        found = DocumentsFolder();
        own = false;
        break;
    case LvFolder::kTemporary:
        found = TemporaryFolder();
        own = false;
        break;
    }
    // Must come before the program's name is appended, or a missing base would turn into a folder
    // at the root of the file system.
    if (found.empty())
        return false;
    if (own)
    {
        found += "/";
        found += kOwnFolderName;
        if (create && !MakeFolders(found))
            return false;
    }
    // Assigned only once everything has succeeded, so a false return leaves the caller's string as
    // it was.
    folder = found;
    return true;
}

// An empty exePath, from a link that could not be read, fails the first two rules and ends at
// installData, which is returned without checking that it exists.
std::string ChooseDataFolder(const std::string& exePath, const std::string& buildTree,
                             const std::string& buildData, const std::string& installData)
{
    if (IsInside(exePath, buildTree) && IsFolder(buildData))
        return buildData;
    // An install moved to another prefix keeps its data beside its programs.
    if (!exePath.empty())
    {
        // Two steps up from the program and down again: /opt/x/bin/app looks for
        // /opt/x/share/lumivora.
        const fs::path relocated = fs::path(exePath).parent_path().parent_path() / "share" / "lumivora";
        if (IsFolder(relocated.string()))
            return relocated.lexically_normal().string();
    }
    return installData;
}

std::string DataFolder()
{
    return ChooseDataFolder(RunningProgram(), LV_BUILD_TREE, LV_BUILD_DATA_DIR, LV_INSTALL_DATA_DIR);
}

std::string InstalledDataFolder()
{
    const std::string data = DataFolder();
    return data == LV_BUILD_DATA_DIR ? std::string() : data;
}

UniqueFd MakeTempFile(const std::string& stem, const std::string& suffix, std::string& path)
{
    std::string pattern = TemporaryFolder() + "/" + SafeStem(stem) + "XXXXXX" + SafeStem(suffix);
    // The call finds the six X characters by counting back over the suffix. SafeStem swaps
    // characters one for one, so suffix.size() still matches the cleaned suffix. The final name is
    // written into pattern itself.
    UniqueFd fd(mkostemps(pattern.data(), static_cast<int>(suffix.size()), O_CLOEXEC));
    if (fd.IsValid())
        path = pattern;
    return fd;
}

bool MakeTempFolder(const std::string& stem, std::string& path)
{
    std::string pattern = TemporaryFolder() + "/" + SafeStem(stem) + "XXXXXX";
    if (!mkdtemp(pattern.data()))
        return false;
    path = pattern;
    return true;
}
