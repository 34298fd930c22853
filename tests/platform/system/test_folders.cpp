/*
 * Checks where per-user folders, temporary items and the shared data folder are found, by steering
 * the lookup with environment variables and scratch directories. The FindFolder and TempItems
 * tests point HOME or XDG variables into a TempDir through ScopedEnv, then compare the path handed
 * back and, where something is made, its permissions. The data folder test passes its candidate
 * paths as arguments instead, so it needs real directories but no variables. Environment variables
 * belong to the whole process, which is why the old values must return before another test runs.
 */
#include "Folders.h"
#include "support_tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnv
{
public:
    // A variable that was unset before is unset again rather than set to "", since the two can
    // mean different things to a reader.
    ~ScopedEnv()
    {
        for (const auto& [name, value] : m_saved)
        {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    void Set(const std::string& name, const char* value)
    {
        // Saves on the first Set of a name alone. Setting XDG_DOCUMENTS_DIR to null and later to
        // "/srv/docs" must still restore the value from before the test.
        if (!m_saved.count(name))
        {
            const char* old = std::getenv(name.c_str());
            // Copies the text at once, because the setenv below may invalidate the pointer getenv
            // returned.
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name.c_str(), value, 1);
        else
            unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> m_saved;
};

} // namespace

TEST(FindFolder, XdgVariablesAndTheirFallbacks)
{
    TempDir home;
    // Declared after the TempDir, so it is destroyed first and the variables stop naming the
    // directory before that goes.
    ScopedEnv env;
    env.Set("HOME", home.Path().c_str());
    env.Set("XDG_CONFIG_HOME", (home / "cfg").c_str());
    env.Set("XDG_DATA_HOME", nullptr);
    env.Set("XDG_STATE_HOME", "relative/state"); // relative values do not count

    struct Case
    {
        LvFolder which;
        std::string expected;
    };
    // One row per outcome: an absolute variable is used, an unset one falls back under HOME, and a
    // relative one is ignored as if unset.
    const Case cases[] = {
        {LvFolder::kPreferences, home / "cfg/sparkwright"},
        {LvFolder::kApplicationSupport, home / ".local/share/sparkwright"},
        {LvFolder::kLogs, home / ".local/state/sparkwright"},
    };
    for (const Case& c : cases)
    {
        std::string folder;
        // The lookup without create must come first; once the second call has made the folder, the
        // check that it is absent could not hold.
        ASSERT_TRUE(FindFolder(c.which, folder, false));
        EXPECT_EQ(folder, c.expected);
        EXPECT_FALSE(fs::exists(folder)) << "not made without create";
        ASSERT_TRUE(FindFolder(c.which, folder, true));
        EXPECT_TRUE(fs::is_directory(folder));
        struct stat st
        {
        };
        ASSERT_EQ(stat(folder.c_str(), &st), 0);
        // The mask drops the file type bits and leaves the permissions: owner access, nothing for
        // group or others.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
}

TEST(FindFolder, FailsWhenTheFolderCannotBeMade)
{
    TempDir home;
    WriteFile(home / "file", "in the way");
    ScopedEnv env;
    // A regular file stands where the parent directory should be, so making a folder beneath it
    // fails whatever rights the user has.
    env.Set("XDG_CONFIG_HOME", (home / "file").c_str());
    std::string folder = "untouched";
    EXPECT_FALSE(FindFolder(LvFolder::kPreferences, folder, true));
    EXPECT_EQ(folder, "untouched");
}

// Sources are added from weakest to strongest, and each must override the earlier ones that are
// still in place: home itself, then Documents, then user-dirs.dirs, then the variable.
TEST(FindFolder, DocumentsFromUserDirsThenHome)
{
    TempDir home;
    ScopedEnv env;
    env.Set("HOME", home.Path().c_str());
    env.Set("XDG_CONFIG_HOME", nullptr);
    env.Set("XDG_DOCUMENTS_DIR", nullptr);

    std::string folder;
    ASSERT_TRUE(FindFolder(LvFolder::kDocuments, folder));
    EXPECT_EQ(folder, home.Path()) << "no documents folder: home";
    EXPECT_FALSE(fs::exists(home / ".config/sparkwright"));

    fs::create_directory(home / "Documents");
    ASSERT_TRUE(FindFolder(LvFolder::kDocuments, folder));
    EXPECT_EQ(folder, home / "Documents");

    fs::create_directories(home / ".config");
    // The file holds a literal $HOME, which the lookup has to expand. Papers is never created, so
    // a configured folder is returned without having to exist.
    WriteFile(home / ".config/user-dirs.dirs",
              "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
              "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    ASSERT_TRUE(FindFolder(LvFolder::kDocuments, folder));
    EXPECT_EQ(folder, home / "Papers");

    env.Set("XDG_DOCUMENTS_DIR", "/srv/docs");
    ASSERT_TRUE(FindFolder(LvFolder::kDocuments, folder));
    EXPECT_EQ(folder, "/srv/docs");
}

TEST(TempItems, MadeUnderTheRuntimeFolderOrTmp)
{
    TempDir runtime;
    ScopedEnv env;
    env.Set("XDG_RUNTIME_DIR", runtime.Path().c_str());

    std::string path;
    UniqueFd fd = MakeTempFile("render/project", ".lp3", path);
    ASSERT_TRUE(fd.IsValid());
    EXPECT_EQ(fs::path(path).parent_path(), runtime.Path()) << "a '/' in the stem must not change the folder";
    EXPECT_EQ(fs::path(path).extension(), ".lp3");
    EXPECT_EQ(fs::path(path).filename().string().rfind("render_project", 0), 0u);
    struct stat st
    {
    };
    // Asks the open descriptor, not the path, for the mode; the write below then shows that it was
    // opened for writing.
    ASSERT_EQ(fstat(fd.Get(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(write(fd.Get(), "ok", 2), 2);

    std::string second;
    // The same stem and extension again, while the first file still exists, must give a different
    // name.
    UniqueFd other = MakeTempFile("render/project", ".lp3", second);
    ASSERT_TRUE(other.IsValid());
    EXPECT_NE(second, path);

    std::string tempFolder;
    ASSERT_TRUE(MakeTempFolder("unzip", tempFolder));
    EXPECT_TRUE(fs::is_directory(tempFolder));
    EXPECT_EQ(fs::path(tempFolder).parent_path(), runtime.Path());

    // A runtime folder that does not exist is passed over, not created.
    env.Set("XDG_RUNTIME_DIR", (runtime / "missing").c_str());
    ASSERT_TRUE(FindFolder(LvFolder::kTemporary, tempFolder));
    EXPECT_EQ(tempFolder, "/tmp");
}

TEST(DataFolder, BuildTreeThenRelocatedInstallThenPrefix)
{
    TempDir root;
    const std::string build = root / "build";
    const std::string buildData = build + "/share/lumivora";
    const std::string install = root / "opt";
    const std::string installData = install + "/share/lumivora";
    const std::string moved = root / "moved";
    // The data folders must exist on disk; the last ChooseDataFolder check shows that a build tree
    // without one is skipped.
    fs::create_directories(buildData);
    fs::create_directories(installData);
    fs::create_directories(moved + "/share/lumivora");

    struct Case
    {
        std::string exe;
        std::string expected;
    };
    // The moved tree is found through share/lumivora beside its bin folder. "elsewhere" has no
    // such folder and an empty exe gives no location, so both end at the install.
    const Case cases[] = {
        {build + "/Source/Lumivora", buildData},
        {install + "/bin/Lumivora", installData},
        {moved + "/bin/LvRender", moved + "/share/lumivora"},
        {root / "elsewhere/bin/Lumivora", installData},
        {"", installData},
        // A sibling folder whose name merely starts like the build tree's is not inside it.
        {root / "build2/bin/Lumivora", installData},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseDataFolder(c.exe, build, buildData, installData), c.expected) << c.exe;

    EXPECT_EQ(ChooseDataFolder(root / "bare/Source/Lumivora", root / "bare", root / "bare/share/lumivora",
                               installData),
              installData)
        << "a build tree without data falls back to the install";
    EXPECT_FALSE(DataFolder().empty());
}
