#include "SwUpdate.h"

#include "LvTestFifo.h"
#include "LvTestFolders.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

namespace
{

// A missing file reads as an empty string instead of an error: a marker comparison then simply
// fails, and WaitForLines can poll a file that does not exist yet.
std::string ReadFile(const fs::path& path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Makes the parent folders and replaces any earlier text. The temporary stream closes at the end
// of its statement, so the text is in the file when the function returns.
void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A program folder: its VERSION file and a program file whose text tells the copies apart.
void MakeBundle(const fs::path& folder, const std::string& name, const std::string& version,
                const std::string& marker)
{
    const fs::path bundle = folder / name;
    fs::create_directories(bundle);
    WriteFile(bundle / "VERSION", version + "\n");
    WriteFile(bundle / name.substr(0, name.size() - 4), marker);
}

void MakeFakeLumivora(const fs::path& folder, const std::string& version)
{
    const fs::path bundle = folder / "Lumivora.app";
    fs::create_directories(bundle);
    WriteFile(bundle / "VERSION", version + "\n");
    // Copies a real executable instead of a marker text, because the tests start this program; the
    // copy keeps the execute permission.
    fs::copy_file(FAKE_LUMIVORA, bundle / "Lumivora", fs::copy_options::overwrite_existing);
}

// Starts a program with extra environment entries; uid other than -1 runs it as that user.
pid_t Start(const std::string& program, std::vector<std::string> env, uid_t uid = static_cast<uid_t>(-1))
{
    // The inherited entries go behind the extra ones, so where a name occurs twice getenv finds
    // the extra entry first.
    for (char** e = environ; *e != nullptr; ++e)
        env.emplace_back(*e);
    // The pointers are taken only once env has its final size; another emplace_back could move the
    // strings and leave them dangling. Everything is prepared before fork, so the child has little
    // more to do than call execve.
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        // The group changes first, because a process that has given up root with setuid may no
        // longer change its group. Status 126 marks a failed change of user, 127 a program that
        // could not be executed.
        if (uid != static_cast<uid_t>(-1) && (setgid(uid) != 0 || setuid(uid) != 0))
            _exit(126);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        execve(program.c_str(), argv, envp.data());
        // Leaves with _exit so that the forked copy of the test program runs no exit handlers and
        // does not flush the parent's buffered output a second time.
        _exit(127);
    }
    return pid;
}

bool Alive(pid_t pid)
{
    // A child that has ended but was not reaped yet counts as gone.
    int status = 0;
    // With WNOHANG, waitpid gives 0 only while the child runs; for an ended child it gives the pid
    // and reaps it, and for a process that is not a child it gives -1. So this works for direct
    // children only, and once it has returned false the pid must not be waited for again.
    return waitpid(pid, &status, WNOHANG) == 0;
}

// Polls up to 100 times with 50 ms between, about 5 s, and then returns without reporting a
// failure. Callers have to check the contents themselves.
void WaitForLines(const fs::path& file, std::size_t lines)
{
    for (int i = 0; i < 100; ++i)
    {
        std::string text = ReadFile(file);
        // Counts line ends rather than numbers, so a process ID whose line is not finished yet
        // does not count.
        if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= lines)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Gives the IDs in the order they were appended, which lets a caller take the last one as the
// latest start. Reading stops at the end or at the first text that is no number.
std::vector<pid_t> Pids(const fs::path& file)
{
    std::vector<pid_t> pids;
    std::istringstream in(ReadFile(file));
    for (int pid = 0; in >> pid;)
        pids.push_back(pid);
    return pids;
}

// This process's environment without the display, plus extra entries; `storage` keeps the
// strings the returned pointers point into.
std::vector<char*> EnvWithoutDisplay(std::vector<std::string>& storage)
{
    // Entries the caller has already put into storage stay in front of the inherited ones and are
    // not filtered.
    for (char** e = environ; *e != nullptr; ++e)
    {
        // The "=" belongs to the comparison, so a variable whose name merely begins with DISPLAY
        // is kept.
        if (std::string_view(*e).starts_with("DISPLAY=") ||
            std::string_view(*e).starts_with("WAYLAND_DISPLAY="))
            continue;
        storage.emplace_back(*e);
    }
    // Built after the last string is stored, since growing the vector would invalidate the
    // pointers. For the same reason the caller must leave storage alone until the program has been
    // spawned.
    std::vector<char*> envp;
    for (auto& e : storage)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    return envp;
}

// Gives each test a fresh A and D below a temporary XDG_DATA_HOME. The helpers read A and D when
// they are called, so a test may point A somewhere else first, as the one that restarts Lumivora
// does.
class SwUpdateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        A = fs::path(m_home.Path()) / "apps";
        D = fs::path(m_home.Path()) / "dl";
        fs::create_directories(A);
        fs::create_directories(D);
    }

    // The arguments of an update of an install at A (whose program folder is made here).
    std::vector<std::string> Args(std::vector<std::string> packages,
                                  const std::string& name = "-NLumivora.app")
    {
        // Removes the "-N" to get the folder name: "-NLumivora.app" makes A/Lumivora.app. Without
        // that folder the arguments are refused, because A would not hold the program being
        // updated.
        fs::create_directories(A / name.substr(2));
        std::vector<std::string> args{"swupdate", "-A" + A.string() + "/", "-D" + D.string() + "/", name};
        for (auto& p : packages)
            args.push_back("-P" + p);
        return args;
    }

    int Run(SSwUpdate& state, const std::vector<std::string>& args)
    {
        // The pointers borrow from args, which outlives the call. No closing null pointer is
        // added, so the argument count alone marks the end.
        std::vector<const char*> argv;
        for (const auto& a : args)
            argv.push_back(a.c_str());
        return RunSwUpdate(state, static_cast<int>(argv.size()), argv.data());
    }

    // Nothing but program folders and "OldVersions" is left behind.
    void ExpectNoLeftovers()
    {
        // Looks at the top level of A only, and tells a temporary copy by a name that does not end
        // in ".app".
        for (const auto& entry : fs::directory_iterator(A))
            EXPECT_TRUE(entry.path().filename().string().ends_with(".app")) << entry.path();
    }

    StTempXdgHome m_home{"XDG_DATA_HOME", "swupdate-test"};
    fs::path A, D;
};

TEST_F(SwUpdateTest, CheckParseCL_RefusesWrongAndHostileArguments)
{
    // Both folders exist before the cases run, so a refusal comes from the arguments of that case
    // and not from an empty scratch folder.
    fs::create_directories(D / "LvRender.app");
    fs::create_directories(A / "Lumivora.app");
    struct Case
    {
        std::vector<std::string> args;
        bool wrong;
    };
    const std::string a = "-A" + A.string() + "/";
    const std::string d = "-D" + D.string() + "/";
    // The second and third cases are the accepted ones; the third shows that small flag letters
    // and folders without a closing slash are fine. The count includes the program's name, so the
    // first case has four entries and still one too few.
    const std::vector<Case> cases = {
        {{"swupdate", a, d, "-NLumivora.app"}, true}, // three arguments
        {{"swupdate", a, d, "-NLumivora.app", "-PLvRender.app"}, false},
        {{"swupdate", "-a" + A.string(), "-d" + D.string(), "-nLumivora.app", "-pLvRender.app"}, false},
        {{"swupdate", a, d, "-NLumivora.app", "-XLvRender.app"}, true},         // unknown letter
        {{"swupdate", "-Aapps/", d, "-NLumivora.app", "-PLvRender.app"}, true}, // relative
        {{"swupdate", a + "missing/", d, "-NLumivora.app", "-PLvRender.app"}, true},
        {{"swupdate", a, a, "-NLumivora.app", "-PLvRender.app"}, true}, // no D, A twice
        {{"swupdate", a, d, "-N../Lumivora.app", "-PLvRender.app"}, true},
        {{"swupdate", a, d, "-NLumivora.app", "-P../../etc.app"}, true},
        {{"swupdate", a, d, "-NLumivora.app", "-P/etc/x.app"}, true},
        {{"swupdate", a, d, "-NLumivora.app", "-P..app"}, true},
        {{"swupdate", a, d, "-NLumivora.app", "-PLvRender"}, true}, // not a program folder
        {{"swupdate", a, d, "-NLumivora.app", "-PLv;rm -rf ~.app"}, true},
        {{"swupdate", a, d, "-NLumivora.app", "-PLvRender.app", "-PLvRender.app"}, true},
        {{"swupdate", a, d, "-PLvRender.app", "-PLumiscope.app"}, true}, // no N
        // A folder that holds no install of the -N program.
        {{"swupdate", a + "../../", d, "-NLumivora.app", "-PLvRender.app"}, true},
        {{"swupdate", a, d, "-NLumiscope.app", "-PLvRender.app"}, true},
    };
    for (const Case& c : cases)
    {
        // A fresh state for each case keeps values parsed from one command line from completing
        // the next.
        SSwUpdate state;
        std::vector<const char*> argv;
        for (const auto& s : c.args)
            argv.push_back(s.c_str());
        EXPECT_EQ(CheckParseCL(state, static_cast<int>(argv.size()), argv.data()), c.wrong) << c.args.back();
    }
}

TEST_F(SwUpdateTest, Refusal_SaysWhenTheFolderDoesNotHoldTheProgram)
{
    // This download would install without trouble, so its still lying in D at the end shows that
    // the refusal came before any move.
    MakeBundle(D, "LvRender.app", "3.0.0.0", "new");
    fs::create_directories(A / "Lumivora.app");
    const std::string a = "-A" + A.string() + "/";
    const std::string d = "-D" + D.string() + "/";
    const std::string generic = "Update only from Lumivora! \"swupdate --help\" shows its arguments.";
    struct Case
    {
        std::vector<std::string> args;
        std::string explanation;
    };
    // In the second case A and D have changed places: the folder given as A exists but has no
    // Lumivora.app in it, so the message names that folder.
    const std::vector<Case> cases = {
        {{"swupdate", a, d, "-NLumiscope.app", "-PLvRender.app"},
         "The folder " + A.string() + "/ does not hold the program Lumiscope.app, so nothing was installed."},
        {{"swupdate", "-A" + D.string() + "/", "-D" + A.string() + "/", "-NLumivora.app", "-PLvRender.app"},
         "The folder " + D.string() + "/ does not hold the program Lumivora.app, so nothing was installed."},
        // Arguments only a wrong call makes keep the general refusal.
        {{"swupdate", a, d, "-NLumivora.app", "-XLvRender.app"}, generic},
        {{"swupdate", a, d, "-NLumivora.app"}, generic},
        {{"swupdate", a + "missing/", d, "-NLumivora.app", "-PLvRender.app"}, generic},
        {{"swupdate", a, d, "-N../Lumivora.app", "-PLvRender.app"}, generic},
    };
    for (const Case& c : cases)
    {
        std::vector<std::pair<std::string, std::string>> told;
        // Takes the place of the normal alert and keeps both texts, the explanation and the short
        // message, for the checks below.
        SetAlertHandler([&](const std::string& explanation, const std::string& message, bool) {
            told.emplace_back(explanation, message);
        });
        SSwUpdate state;
        EXPECT_EQ(Run(state, c.args), 1) << c.explanation;
        // The handler refers to the local vector told, so it is removed before told goes out of
        // scope. It happens ahead of the ASSERT, which would leave the test at once and skip it.
        SetAlertHandler({});
        ASSERT_EQ(told.size(), 1u) << c.explanation;
        EXPECT_EQ(told[0].first, c.explanation);
        EXPECT_EQ(told[0].second, "Failed Update!");
    }
    EXPECT_EQ(ReadFile(D / "LvRender.app/LvRender"), "new");
    EXPECT_FALSE(fs::exists(A / "LvRender.app"));

    // The program without a display says it on standard error.
    const std::string program = SWUPDATE_PROGRAM;
    const std::string n = "-NLumiscope.app";
    const std::string p = "-PLvRender.app";
    // posix_spawn wants pointers to non-const characters but does not change them. The strings are
    // named variables so that they live until the call.
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(a.c_str()),
                    const_cast<char*>(d.c_str()),       const_cast<char*>(n.c_str()),
                    const_cast<char*>(p.c_str()),       nullptr};
    std::vector<std::string> envs;
    std::vector<char*> envp = EnvWithoutDisplay(envs);
    const std::string errors = m_home.Path() + "/stderr";
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Standard error goes to a file in the test's own folder, created afresh, so its whole text
    // can be compared after the program has ended.
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // Waiting for the end comes before the file is read; otherwise the text could still be
    // incomplete.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The order is the reverse of the handler's parameters: the short message comes first, behind
    // the program's name, and the explanation follows on its own line.
    EXPECT_EQ(ReadFile(errors), "swupdate: Failed Update!\nThe folder " + A.string() +
                                    "/ does not hold the program Lumiscope.app, so nothing was installed.\n");
}

TEST_F(SwUpdateTest, GetEXEVersion_RefusesAFifoWithoutWaiting)
{
    MakeBundle(A, "LvRender.app", "2.0.0.5", "render");
    // MakeBundle writes the version with a line end, and the result must come back without it.
    EXPECT_EQ(GetEXEVersion((A / "LvRender.app").string()), "2.0.0.5");
    fs::remove(A / "LvRender.app/VERSION");
    // Opening a FIFO for reading normally blocks until someone opens it for writing, so a plain
    // open of this VERSION would hang the update.
    StTestFifo fifo((A / "LvRender.app/VERSION").string());
    // A starting value that is neither a version nor empty tells a call that never finished from
    // one that returned the expected empty string.
    std::string version = "unset";
    EXPECT_TRUE(fifo.ReturnsAtOnce([&] { version = GetEXEVersion((A / "LvRender.app").string()); }));
    EXPECT_EQ(version, "");
}

TEST_F(SwUpdateTest, CheckParseCL_IgnoresAFifthPackage)
{
    SSwUpdate state;
    // None of these packages exists in D: the parser judges the names alone, and the contents are
    // left to CheckDLFiles.
    const auto args = Args({"A1.app", "A2.app", "A3.app", "A4.app", "A5.app"});
    std::vector<const char*> argv;
    for (const auto& s : args)
        argv.push_back(s.c_str());
    ASSERT_FALSE(CheckParseCL(state, static_cast<int>(argv.size()), argv.data()));
    // The fifth name is dropped without an error, and the first four keep the order of the command
    // line, in which they are stored.
    EXPECT_EQ(state.strPkgs, (std::vector<std::string>{"A1.app", "A2.app", "A3.app", "A4.app"}));
    EXPECT_EQ(state.strAppLoc, A.string() + "/");
}

TEST_F(SwUpdateTest, CheckDLFiles_RefusesLinksOutAndOddFiles)
{
    struct Case
    {
        const char* what;
        // Alters a correct, freshly made bundle in place; the parameter is the package folder
        // itself.
        std::function<void(const fs::path&)> make;
        int expected;
    };
    const std::vector<Case> cases = {
        {"plain", [](const fs::path&) {}, 0},
        {"link inside", [](const fs::path& p) { fs::create_symlink("VERSION", p / "current"); }, 0},
        {"link to /etc", [](const fs::path& p) { fs::create_symlink("/etc", p / "etc"); }, 1},
        // Normalised as text "w/w/../../etc" is "etc", inside; on the disk it is two folders up.
        {"link climbing through a link",
         [](const fs::path& p) {
             fs::create_symlink(".", p / "w");
             fs::create_symlink("w/w/../../etc", p / "evil");
         },
         1},
        {"link through a link to a folder deeper down",
         [](const fs::path& p) {
             fs::create_directories(p / "a/b");
             fs::create_symlink("a", p / "l");
             // Since l stands for a, the three steps up lead to the package, then to D, then to
             // the folder above D.
             fs::create_symlink("l/../../..", p / "evil");
         },
         1},
        {"link to a link inside",
         [](const fs::path& p) {
             fs::create_symlink(".", p / "w");
             // A link to another link is accepted as long as the end of the chain stays inside;
             // here w leads back to the package folder itself.
             fs::create_symlink("w", p / "alias");
         },
         0},
        {"link up",
         [](const fs::path& p) {
             fs::create_directories(p / "sub");
             // The target counts from the folder the link lies in: from sub, the three steps reach
             // the package, D and the folder above D.
             fs::create_symlink("../../..", p / "sub/up");
         },
         1},
        {"fifo", [](const fs::path& p) { mkfifo((p / "pipe").c_str(), 0600); }, 1},
        {"set-uid", [](const fs::path& p) { chmod((p / "LvRender").c_str(), 04755); }, 1},
    };
    for (const Case& c : cases)
    {
        // Removes what the previous case added, so each result belongs to one alteration only.
        fs::remove_all(D / "LvRender.app");
        MakeBundle(D, "LvRender.app", "3.0.0.0", "new");
        c.make(D / "LvRender.app");
        SSwUpdate state;
        // Filled in by hand in place of CheckParseCL, with the closing slash the parser's folder
        // names carry.
        state.strDLLoc = D.string() + "/";
        state.strPkgs = {"LvRender.app"};
        EXPECT_EQ(CheckDLFiles(state), c.expected) << c.what;
    }
    // A package that is itself a link is not a folder in D.
    fs::remove_all(D / "LvRender.app");
    // The target exists and is a folder, so what gets refused is the link as such and not a
    // dangling one.
    fs::create_directories(fs::path(m_home.Path()) / "elsewhere.app");
    fs::create_symlink(fs::path(m_home.Path()) / "elsewhere.app", D / "LvRender.app");
    SSwUpdate state;
    state.strDLLoc = D.string() + "/";
    state.strPkgs = {"LvRender.app"};
    EXPECT_EQ(CheckDLFiles(state), 1);
}

TEST_F(SwUpdateTest, HostilePackages_RefusedBeforeAnyMove)
{
    MakeBundle(A, "LvRender.app", "2.0.0.0", "old");
    MakeBundle(D, "LvRender.app", "3.0.0.0", "new");
    fs::create_symlink("/etc", D / "LvRender.app/etc");
    // This package is harmless and stands first on the command line. Its absence from A afterwards
    // shows that the whole list is checked before the first package moves.
    MakeBundle(D, "Lumiscope.app", "3.0.0.0", "new");
    SSwUpdate state;
    std::vector<std::string> told;
    SetAlertHandler(
        [&](const std::string& explanation, const std::string&, bool) { told.push_back(explanation); });
    // A refused package has an exit status of its own, apart from the 1 that wrong arguments or a
    // failed move give.
    EXPECT_EQ(Run(state, Args({"Lumiscope.app", "LvRender.app"})), kRefusedStatus);
    SetAlertHandler({});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("refused and nothing was installed"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("the link " + (D / "LvRender.app/etc").string() +
                           " leads outside its package LvRender.app, to /etc"),
              std::string::npos)
        << told[0];
    EXPECT_EQ(ReadFile(A / "LvRender.app/LvRender"), "old");
    EXPECT_FALSE(fs::exists(A / "Lumiscope.app"));
    EXPECT_TRUE(fs::exists(D / "Lumiscope.app"));
    EXPECT_FALSE(fs::exists(D / "OldVersions"));
}

TEST_F(SwUpdateTest, LinkClimbingThroughALink_RefusedWithStatus2)
{
    MakeBundle(A, "LvRender.app", "2.0.0.0", "old");
    MakeBundle(D, "LvRender.app", "3.0.0.0", "new");
    fs::create_symlink(".", D / "LvRender.app/w");
    // The same pair of links as in the CheckDLFiles cases, now through a whole run: the message
    // has to name both the link and the link w it passes through.
    fs::create_symlink("w/w/../../etc", D / "LvRender.app/evil");
    SSwUpdate state;
    std::vector<std::string> told;
    SetAlertHandler(
        [&](const std::string& explanation, const std::string&, bool) { told.push_back(explanation); });
    EXPECT_EQ(Run(state, Args({"LvRender.app"})), kRefusedStatus);
    SetAlertHandler({});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("the link " + (D / "LvRender.app/evil").string() + " leads through the link " +
                           (D / "LvRender.app/w").string()),
              std::string::npos)
        << told[0];
    EXPECT_EQ(ReadFile(A / "LvRender.app/LvRender"), "old");
    // symlink_status looks at the link itself. fs::exists would follow it and also answer false
    // for a dangling link that had been installed.
    EXPECT_EQ(fs::symlink_status(A / "LvRender.app/evil").type(), fs::file_type::not_found);
}

TEST_F(SwUpdateTest, MoveFiles_SwapsPackagesAndKeepsOldVersions)
{
    MakeBundle(A, "LvRender.app", "2.0.0.5", "old render");
    MakeBundle(D, "LvRender.app", "3.0.0.0", "new render");
    // A has no Lumiscope.app, so this package is a first install: nothing has to be set aside, and
    // the log notes the missing old program.
    MakeBundle(D, "Lumiscope.app", "3.0.0.0", "new scope");
    SSwUpdate state;
    // RunSwUpdate is called directly here, so the test opens the log itself, and it closes it
    // again before reading the file.
    openLog("swupdate");
    EXPECT_EQ(Run(state, Args({"LvRender.app", "Lumiscope.app"})), 0);
    closeLog();
    EXPECT_EQ(ReadFile(A / "LvRender.app/LvRender"), "new render");
    EXPECT_EQ(ReadFile(A / "Lumiscope.app/Lumiscope"), "new scope");
    EXPECT_EQ(ReadFile(D / "OldVersions/2.0.0.5_LvRender.app/LvRender"), "old render");
    EXPECT_FALSE(fs::exists(D / "LvRender.app"));
    EXPECT_FALSE(fs::exists(D / "Lumiscope.app"));
    ExpectNoLeftovers();
    const std::string log = ReadFile(LogPath());
    EXPECT_NE(log.find("Move: old app Lumiscope.app missing"), std::string::npos);
}

TEST_F(SwUpdateTest, MoveFiles_TakenOldVersionsNameGetsAFreeVariant)
{
    MakeBundle(A, "LvRender.app", "2.0.0.5", "old render");
    MakeBundle(D / "OldVersions", "2.0.0.5_LvRender.app", "2.0.0.5", "older");
    MakeBundle(D, "LvRender.app", "3.0.0.0", "new render");
    SSwUpdate state;
    EXPECT_EQ(Run(state, Args({"LvRender.app"})), 0);
    EXPECT_EQ(ReadFile(A / "LvRender.app/LvRender"), "new render");
    EXPECT_EQ(ReadFile(D / "OldVersions/2.0.0.5_LvRender.app/2.0.0.5_LvRender"), "older");
    // The newly archived copy gets "-2" behind the whole folder name, and the earlier archive
    // keeps both its name and its contents.
    EXPECT_EQ(ReadFile(D / "OldVersions/2.0.0.5_LvRender.app-2/LvRender"), "old render");
}

TEST_F(SwUpdateTest, MoveFiles_FailureOnTheSecondPackageRollsBothBack)
{
    // Each round lets one step fail for the second package, so anything already done for
    // LvRender.app has to be undone along with it.
    for (const char* step : {"stage", "aside", "swap", "archive"})
    {
        // A and D are emptied completely because the rounds share them; MakeBundle and Args make
        // the folders again.
        fs::remove_all(A);
        fs::remove_all(D);
        MakeBundle(A, "LvRender.app", "2.0.0.5", "old render");
        MakeBundle(A, "Lumiscope.app", "2.0.0.1", "old scope");
        MakeBundle(D, "LvRender.app", "3.0.0.0", "new render");
        MakeBundle(D, "Lumiscope.app", "3.0.0.0", "new scope");
        SSwUpdate state;
        // The updater asks this hook with the step's name and the package; true makes that step
        // count as failed, so no real disk error is needed.
        state.failStep = [&](const std::string& s, const std::string& pkg) {
            return s == step && pkg == "Lumiscope.app";
        };
        EXPECT_EQ(Run(state, Args({"LvRender.app", "Lumiscope.app"})), 1) << step;
        EXPECT_TRUE(state.bRolledBack);
        EXPECT_EQ(ReadFile(A / "LvRender.app/LvRender"), "old render") << step;
        EXPECT_EQ(ReadFile(A / "Lumiscope.app/Lumiscope"), "old scope") << step;
        EXPECT_EQ(ReadFile(D / "LvRender.app/LvRender"), "new render") << step;
        EXPECT_EQ(ReadFile(D / "Lumiscope.app/Lumiscope"), "new scope") << step;
        // An empty OldVersions folder may stay behind after a rollback, but no archived program
        // may.
        EXPECT_TRUE(!fs::exists(D / "OldVersions") || fs::is_empty(D / "OldVersions")) << step;
        ExpectNoLeftovers();
    }
}

TEST_F(SwUpdateTest, MoveFiles_CopiesAcrossFileSystems)
{
    // The download folder on another file system: packages are copied, not renamed.
    std::string other;
    struct stat here
    {
    }, shm{};
    // st_dev tells file systems apart. If both folders lay on the same one, a plain rename would
    // work and the copying would go untested, so the test is skipped.
    if (stat("/dev/shm", &shm) != 0 || stat(A.c_str(), &here) != 0 || shm.st_dev == here.st_dev)
        GTEST_SKIP() << "no second file system";
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/dev/shm/swupdate-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path otherD = pattern;
    MakeBundle(A, "LvRender.app", "2.0.0.5", "old render");
    MakeBundle(A, "Lumiscope.app", "2.0.0.1", "old scope");
    MakeBundle(otherD, "LvRender.app", "3.0.0.0", "new render");
    MakeBundle(otherD, "Lumiscope.app", "3.0.0.0", "new scope");
    // This test does not use Args, which would otherwise make the folder the -N argument needs.
    fs::create_directories(A / "Lumivora.app");
    const std::vector<std::string> args{"swupdate",       "-A" + A.string(), "-D" + otherD.string(),
                                        "-NLumivora.app", "-PLvRender.app",  "-PLumiscope.app"};
    {
        // The first run fails while the second package is being archived. The second run then uses
        // the same folders without preparing them again, so it succeeds only if the rollback left
        // them usable.
        SSwUpdate state;
        state.failStep = [](const std::string& s, const std::string& pkg) {
            return s == "archive" && pkg == "Lumiscope.app";
        };
        EXPECT_EQ(Run(state, args), 1);
        EXPECT_EQ(ReadFile(A / "LvRender.app/LvRender"), "old render");
        EXPECT_EQ(ReadFile(otherD / "Lumiscope.app/Lumiscope"), "new scope");
        EXPECT_TRUE(!fs::exists(otherD / "OldVersions") || fs::is_empty(otherD / "OldVersions"));
    }
    SSwUpdate state;
    EXPECT_EQ(Run(state, args), 0);
    EXPECT_EQ(ReadFile(A / "Lumiscope.app/Lumiscope"), "new scope");
    EXPECT_EQ(ReadFile(otherD / "OldVersions/2.0.0.1_Lumiscope.app/Lumiscope"), "old scope");
    EXPECT_FALSE(fs::exists(otherD / "Lumiscope.app"));
    ExpectNoLeftovers();
    // This folder lies outside the fixture's temporary home, so it has to be removed here.
    fs::remove_all(otherD);
}

TEST_F(SwUpdateTest, MoveFiles_AFullDiskIsNamedAsSuch)
{
    // The programs' folder on a file system too small for the new copy.
    if (mount("tmpfs", A.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    // Unmounts on every way out of the test, a failed ASSERT included, and before the fixture's
    // members are destroyed. MNT_DETACH takes the file system away even if something still uses
    // it.
    struct StUnmount
    {
        fs::path where;
        ~StUnmount() { umount2(where.c_str(), MNT_DETACH); }
    } unmount{A};
    // Made after the mount, because mounting over A hides whatever was in it before.
    MakeBundle(A, "LvRender.app", "2.0.0.5", "old render");
    // 512 KiB against a file system of 64 KiB: the copy cannot fit, whatever the small files
    // beside it take.
    MakeBundle(D, "LvRender.app", "3.0.0.0", std::string(512 * 1024, 'x'));
    SSwUpdate state;
    std::vector<std::string> told;
    // Collects the second text, the message, where other tests keep the explanation: the reason
    // for a failed move is expected there.
    SetAlertHandler([&](const std::string&, const std::string& message, bool) { told.push_back(message); });
    EXPECT_EQ(Run(state, Args({"LvRender.app"})), 1);
    SetAlertHandler({});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("(no space left on the disk that holds " + A.string()), std::string::npos)
        << told[0];
    EXPECT_EQ(told[0].find("Input/output error"), std::string::npos) << told[0];
    EXPECT_EQ(ReadFile(A / "LvRender.app/LvRender"), "old render");
    // The size is compared as well, since a download cut short or partly moved would still exist:
    // 512 * 1024 is 524288 bytes.
    EXPECT_EQ(fs::file_size(D / "LvRender.app/LvRender"), 512u * 1024u) << "the download is kept";
}

TEST_F(SwUpdateTest, StopProcess_KillsAProgramThatIgnoresSigterm)
{
    const pid_t pid =
        Start(FAKE_LUMIVORA, {"FAKE_LV_IGNORE_TERM=1", "FAKE_LV_PIDFILE=" + (A / "pids").string()});
    WaitForLines(A / "pids", 1);
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_TRUE(StopProcess(pid, std::chrono::milliseconds(300)));
    // Shows that the program was given the full 300 ms to quit before it was killed.
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(300));
    int status = 0;
    // The test is the parent and has to collect the child itself; the status also tells which
    // signal ended it.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

TEST_F(SwUpdateTest, Program_StopsOnlyOurLumivoraSwapsItAndStartsItAgain)
{
    // When the tests may change user, the install is also run by someone else, who must be able
    // to reach it: the test's home is not reachable where XDG_RUNTIME_DIR is private (0700, as on
    // a desktop login), so the install then goes into a folder of its own open to everyone.
    struct StRemoveAll
    {
        fs::path path;
        ~StRemoveAll()
        {
            std::error_code ignored;
            if (!path.empty())
                fs::remove_all(path, ignored);
        }
    } shared;
    // Only root may start a program as another user, so without root the part with the foreign
    // copy is left out and foreign stays -1.
    const bool bOtherUser = getuid() == 0;
    if (bOtherUser)
    {
        char pattern[] = "/tmp/swupdate-shared-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        shared.path = pattern;
        // mkdtemp makes the folder with mode 0700; other users need to read and enter it to run
        // the program inside.
        ASSERT_EQ(chmod(pattern, 0755), 0);
        A = shared.path / "apps";
        fs::create_directories(A);
    }
    MakeFakeLumivora(A, "2.0.0.0");
    MakeFakeLumivora(D, "3.0.0.0");
    // Only the new bundle has this file, since both versions use the same executable and could not
    // be told apart by it.
    WriteFile(D / "Lumivora.app/marker", "new");
    // The list lies outside both program folders, so the swap does not move it away while the
    // programs are still appending to it.
    const fs::path pids = fs::path(m_home.Path()) / "pids";
    const std::string pidEnv = "FAKE_LV_PIDFILE=" + pids.string();

    // The one to stop, and two that only look like it: another program of that name, and (when
    // the tests may change user) the same program run by someone else.
    const fs::path lookalike = fs::path(m_home.Path()) / "other/Lumivora.app";
    fs::create_directories(lookalike);
    fs::copy_file(FAKE_LUMIVORA, lookalike / "Lumivora");
    const pid_t ours = Start((A / "Lumivora.app/Lumivora").string(), {pidEnv});
    const pid_t other = Start((lookalike / "Lumivora").string(), {pidEnv});
    pid_t foreign = -1;
    const fs::path foreignPids = shared.path / "foreign-pids";
    if (bOtherUser)
    {
        WriteFile(foreignPids, "");
        // The other user appends to this file but may not create one in the folder, so it is made
        // beforehand and opened to everyone. chmod is used because the umask would narrow a mode
        // given at creation.
        ASSERT_EQ(chmod(foreignPids.c_str(), 0666), 0);
        foreign =
            Start((A / "Lumivora.app/Lumivora").string(), {"FAKE_LV_PIDFILE=" + foreignPids.string()}, 65534);
    }
    WaitForLines(pids, 2);
    std::vector<pid_t> mine = Pids(pids);
    // The two copies start at the same time and may write their IDs in either order, so both sides
    // are sorted before they are compared.
    std::sort(mine.begin(), mine.end());
    ASSERT_EQ(mine, (std::vector<pid_t>{std::min(ours, other), std::max(ours, other)}))
        << "the two copies of this user did not start";
    if (foreign > 0)
    {
        WaitForLines(foreignPids, 1);
        ASSERT_EQ(Pids(foreignPids), std::vector<pid_t>{foreign})
            << "the copy run by another user did not start";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    const std::vector<std::string> args = Args({"Lumivora.app"});
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    // Args puts the plain word "swupdate" first; the real program's path replaces it.
    argv[0] = const_cast<char*>(SWUPDATE_PROGRAM);
    argv.push_back(nullptr);
    // The updater passes its environment on to the program it starts, so the restarted copy
    // appends its ID to the same list as the third line.
    std::vector<std::string> envs{pidEnv};
    std::vector<char*> envp = EnvWithoutDisplay(envs);
    pid_t updater = 0;
    ASSERT_EQ(posix_spawn(&updater, SWUPDATE_PROGRAM, nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(updater, &status, 0), updater);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // This call also reaps our copy, which is why it is missing from the waitpid calls at the end.
    // Until here it stayed a zombie, as the test is its parent, and the updater had to take that
    // as stopped.
    EXPECT_FALSE(Alive(ours));
    EXPECT_TRUE(Alive(other));
    if (foreign > 0)
    {
        EXPECT_TRUE(Alive(foreign));
    }
    EXPECT_EQ(ReadFile(A / "Lumivora.app/marker"), "new");
    EXPECT_TRUE(fs::exists(D / "OldVersions/2.0.0.0_Lumivora.app/Lumivora"));

    // Started again, from the new folder.
    WaitForLines(pids, 3);
    const std::vector<pid_t> started = Pids(pids);
    ASSERT_EQ(started.size(), 3u);
    // The file is only appended to, so the last line belongs to the program started last.
    const pid_t restarted = started.back();
    char exe[4096] = {};
    // readlink adds no terminating zero; the zeroed buffer and the size less one supply it. The
    // link follows a running file when it is renamed, so a copy moved to OldVersions would show
    // that path and not the one in A.
    const ssize_t n = readlink(("/proc/" + std::to_string(restarted) + "/exe").c_str(), exe, sizeof exe - 1);
    EXPECT_GT(n, 0);
    EXPECT_EQ(std::string(exe), (A / "Lumivora.app/Lumivora").string());

    const std::string log = ReadFile(LogPath());
    EXPECT_NE(log.find("Open log Version"), std::string::npos);
    EXPECT_NE(log.find("StopApp: Stopping application, pid " + std::to_string(ours)), std::string::npos);
    EXPECT_NE(log.find("Launch: Complete"), std::string::npos);

    for (const pid_t pid : {restarted, other, foreign})
    {
        // The check matters for foreign, which is -1 when it was not started: kill with -1 signals
        // every process the user may signal.
        if (pid > 0)
            kill(pid, SIGKILL);
    }
    // The two lookalikes are children of this test and are reaped here; the restarted copy was
    // started by the updater, so waitpid could not collect it.
    waitpid(other, &status, 0);
    if (foreign > 0)
        waitpid(foreign, &status, 0);
}

TEST_F(SwUpdateTest, Program_WrongArgumentsExitOne)
{
    const std::string program = SWUPDATE_PROGRAM;
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("-Xwhatever"), nullptr};
    std::vector<std::string> envs;
    // The child keeps the temporary XDG_DATA_HOME of this process; only the display variables are
    // taken out, so no window can open.
    std::vector<char*> envp = EnvWithoutDisplay(envs);
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The count includes the program's own name: that and "-Xwhatever" make 2.
    EXPECT_NE(ReadFile(LogPath()).find("CheckParseCL: fail not enough args: 2"), std::string::npos);
}

} // namespace
