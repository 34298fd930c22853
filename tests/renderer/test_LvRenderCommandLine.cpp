// LvRender's command lines as a new user and a script writer type them, without a display: each
// ends with the status that says what happened, says on standard error what it did other than
// asked, and writes exactly the frames it says. Footage that fails while the frames are drawn
// (a mask image gone or damaged, a movie's later frames damaged) is named once and ends the run with 5.
#include "CEmitter.h"
#include "CLayer.h"
#include "ImageWriter.h"
#include "LvNumberedMovie.h"
#include "LvTestFifo.h"
#include "LvTestTools.h"
#include "RenderStartUp.h"
#include "support_LvRenderRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include <sys/mount.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace
{
std::string LastLineOf(const std::string& strText)
{
    const std::vector<std::string> arr = LinesOf(strText);
    return arr.empty() ? std::string() : arr.back();
}

// "f0005.png" .. for the frames counted from 1.
std::vector<std::string> StillNames(const std::string& strStem, std::initializer_list<int> frames)
{
    std::vector<std::string> arr;
    for (int n : frames)
    {
        char szName[64];
        std::snprintf(szName, sizeof szName, "%s%04d.png", strStem.c_str(), n);
        arr.emplace_back(szName);
    }
    return arr;
}

class LvRenderCommandLine : public CLvRenderRunTest
{
protected:
    void SetUp() override
    {
        // 120 frames, two emitters.
        ASSERT_TRUE(CSceneProject(SSceneSpec()).Write(m_project, m_fixture));
    }

    // Runs LvRender with a fresh output folder and no logs of earlier runs; the status, or
    // nullopt when it was still running after the limit (and was killed).
    std::optional<int> Run(const std::vector<std::string>& args, int nSeconds = 60)
    {
        std::filesystem::remove_all(m_out);
        std::filesystem::create_directory(m_out);
        for (const std::filesystem::path& log : m_home.LogFiles())
            std::filesystem::remove(log);
        return WaitProgramFor(Start(args), std::chrono::seconds(nSeconds));
    }
    std::string Log() const
    {
        const std::vector<std::filesystem::path> logs = m_home.LogFiles();
        return logs.empty() ? std::string() : ReadWholeFile(logs.back());
    }
    std::string Out(const std::string& strName) const { return (m_out / strName).string(); }
};
} // namespace

// Each line: its status, the lines it must say on standard error (each exactly once), what it
// must not say, and every file it writes. The frame numbers beyond the int range once wrapped
// to its top and rendered (or stepped towards) two billion frames: they are adjusted as small
// ones before frame 1 are.
TEST_F(LvRenderCommandLine, EachLineEndsWithItsStatusAndSaysWhatItDid)
{
    const std::string P = m_project.string();
    const std::string strNothing =
        "LvRender: nothing to render: a render needs -in PROJECT and -out OUTPUT, and without a display the "
        "window cannot open (LvRender --help explains every switch); exit status 4";
    struct SCase
    {
        const char* pszName;
        std::vector<std::string> args;
        int nStatus;
        std::vector<std::string> arrSaid;    // each exactly once
        std::vector<std::string> arrNotSaid; // none of them
        std::vector<std::string> arrFiles;
        std::string strLogHas = {}; // with -log: a line the log keeps
        std::string strLogHasToo = {};
    };
    const SCase CASES[] = {
        {"-start at the bottom of the int range",
         {"-in", P, "-out", Out("f.png"), "-start", "-2147483648", "-end", "1"},
         0,
         {"warning: -start -2147483648 is before frame 1; frame 1 is used\n", "Frame 1 of 1  elapsed"},
         {},
         StillNames("f", {1})},
        {"-end at the bottom of the int range",
         {"-in", P, "-out", Out("f.png"), "-end", "-2147483648"},
         0,
         {"warning: -end -2147483648 is before the first frame, 1; 2 is used: frames 1 to 2 are rendered\n"},
         {},
         StillNames("f", {1, 2})},
        {"-end far below the int range",
         {"-in", P, "-out", Out("f.png"), "-start", "3", "-end", "-99999999999", "-log"},
         0,
         {"warning: -end -99999999999 is before the first frame, 3; 4 is used: frames 3 to 4 are rendered\n"},
         {},
         StillNames("f", {3, 4}),
         "warning: invalid end frame -- adjusting to start frame + 1\n"},
        {"past the project's end: the frame written is named",
         {"-in", P, "-out", Out("f.png"), "-start", "1000", "-end", "1000"},
         0,
         {"warning: the last frame to render, 1000, is past the project's last frame, 120; frame 1000 is "
          "rendered as well\n",
          "Frame 1 of 1  elapsed"},
         {"frames 121 to 1000"},
         StillNames("f", {1000})},
        {"a late start counts the frames written and says the stepping",
         {"-in", P, "-out", Out("f.png"), "-start", "60", "-end", "61"},
         0,
         {"Stepping the simulation to frame 60: ", "Frame 1 of 2  elapsed", "Frame 2 of 2  elapsed"},
         {"of 61"},
         StillNames("f", {60, 61})},
        {"switches in capitals",
         {"-IN", P, "-OUT", Out("b.png")},
         4,
         {"warning: -IN is not a switch LvRender knows; it was left out\n",
          "warning: -OUT is not a switch LvRender knows; it was left out\n", strNothing},
         {},
         {}},
        {"only a frame", {"-start", "1"}, 4, {strNothing}, {}, {}},
        {"nothing at all", {}, 4, {"usage: LvRender -in PROJECT", strNothing}, {}, {}},
        {"a switch mistyped in a render",
         {"-in", P, "-out", Out("f.png"), "-strat", "50", "-start", "2", "-end", "2", "-log"},
         0,
         {"warning: -strat is not a switch LvRender knows; it was left out\n"},
         {},
         StillNames("f", {2}),
         "warning: -strat is not a switch LvRender knows; it was left out\n"},
        // Half a render: nothing to render, as with no render asked for; no path was refused.
        {"-in without -out",
         {"-in", P, "-start", "1"},
         4,
         {"LvRender: nothing to render: no output was given (-out); a render needs -in PROJECT and -out "
          "OUTPUT, and without a display the window cannot open (LvRender --help explains every switch); "
          "exit status 4\n"},
         {},
         {}},
        {"-start 0",
         {"-in", P, "-out", Out("f.png"), "-start", "0", "-end", "2", "-log"},
         0,
         {"warning: -start 0 is before frame 1; frame 1 is used\n"},
         {},
         StillNames("f", {1, 2}),
         "warning: invalid start frame -- adjusting to 1\n"},
        {"-end before -start",
         {"-in", P, "-out", Out("f.png"), "-start", "5", "-end", "3"},
         0,
         {"warning: -end 3 is before the first frame, 5; 6 is used: frames 5 to 6 are rendered\n"},
         {},
         StillNames("f", {5, 6})},
        // The project's own last frame is not called an -end.
        {"-start past the project's end without -end",
         {"-in", P, "-out", Out("f.png"), "-start", "200", "-log"},
         0,
         {"warning: the project's last frame, 120, is before -start 200; frames 200 to 201 are rendered\n"},
         {"-end", "before the first"},
         StillNames("f", {200, 201}),
         "warning: invalid end frame -- adjusting to start frame + 1\n"},
        // Only the first of a switch counts: each repeat is said with the value used instead.
        {"switches given twice",
         {"-in", P, "-out", Out("f.png"), "-start", "2", "-end", "2", "-start", "5", "-log", "-log", "-end"},
         0,
         {"warning: -start is given more than once: the repeat's value, 5, is left out, and the first value, "
          "2, is used\n",
          "warning: -end is given more than once: the repeat, without a value, is left out, and the first "
          "value, 2, is used\n",
          "warning: -log is given more than once; the repeat changes nothing\n"},
         {},
         StillNames("f", {2}),
         "warning: -start is given more than once: the repeat's value, 5, is left out, and the first value, "
         "2, is used\n"},
        {"-out given twice",
         {"-in", P, "-out", Out("f.png"), "-out", Out("g.png"), "-start", "1", "-end", "1"},
         0,
         {"warning: -out is given more than once: the repeat's value, " + Out("g.png") +
          ", is left out, and the first value, " + Out("f.png") + ", is used\n"},
         {},
         StillNames("f", {1})},
        // The frames past the farthest there is are lowered to it, each said; the run stops at its
        // output folder, which is not there, after saying them.
        {"frames past the last there is",
         {"-in", P, "-out", (m_home.Root() / "nofolder" / "f.png").string(), "-start", "2147483647", "-end",
          "99999999999"},
         3,
         {"warning: -start 2147483647 is past the last frame there is; 2147483646 is used\n",
          "warning: -end 99999999999 is past the last frame there is; 2147483646 is used\n"},
         {},
         {}},
        {"-alpha above 40",
         {"-in", P, "-out", Out("f.png"), "-start", "1", "-end", "1", "-alpha", "50", "-log"},
         0,
         {"warning: -alpha 50 is above 40; 40 is used\n"},
         {},
         StillNames("f", {1}),
         "warning: -alpha 50 is above 40; 40 is used\n"},
        {"-alpha below 0 and a switch LvRender does not know",
         {"-in", P, "-out", Out("f.png"), "-start", "1", "-end", "1", "-alpha", "-3", "-log", "-bogus"},
         0,
         {"warning: -alpha -3 is below 0; 0 is used\n",
          "warning: -bogus is not a switch LvRender knows; it was left out\n"},
         {},
         StillNames("f", {1}),
         "warning: -alpha -3 is below 0; 0 is used\n",
         "warning: -bogus is not a switch LvRender knows; it was left out\n"},
        // -single renders one frame: what is said of the range is said of that one frame.
        {"-single with -end before -start",
         {"-in", P, "-out", Out("s.png"), "-start", "5", "-end", "3", "-single"},
         0,
         {"warning: -end 3 is before the first frame, 5; 5 is used: frame 5 is rendered\n"},
         {"frames 5 to 6", "-single writes"},
         {"s.png"}},
        {"-single over a range typed",
         {"-in", P, "-out", Out("s.png"), "-start", "3", "-end", "9", "-single"},
         0,
         {"warning: -single writes one still: frames 3 to 9 were asked for; frame 3 is rendered\n"},
         {},
         {"s.png"}},
        {"-single without a range",
         {"-in", P, "-out", Out("s.png"), "-single"},
         0,
         {"warning: -single writes one still: frame 1, the first of the project's frames 1 to 120, is "
          "rendered\n"},
         {"asked for"},
         {"s.png"}},
        {"-single with -start alone asked for its one frame",
         {"-in", P, "-out", Out("s.png"), "-start", "7", "-single"},
         0,
         {},
         {"-single writes", "warning"},
         {"s.png"}},
        {"-single keeps the name as typed",
         {"-in", P, "-out", Out("x.PNG"), "-start", "2", "-end", "2", "-single"},
         0,
         {},
         {},
         {"x.PNG"}},
        // A name with no room for ".mov" is refused, and not first promised as a movie.
        {"an unknown extension too long to take .mov",
         {"-in", P, "-out", Out("clip." + std::string(250, 'x'))},
         3,
         {"is too long to take the extension .mov"},
         {"a movie is written"},
         {}},
        {"-alpha for JPEG",
         {"-in", P, "-out", Out("f.jpg"), "-start", "1", "-end", "1", "-alpha", "10", "-log"},
         0,
         {"warning: -alpha is left out: a .jpg output keeps no alpha channel (mov, png, sgi, tga and tif "
          "do)\n"},
         {},
         {"f0001.jpg"},
         "warning: alpha channel output not possible with this file type.\n"},
    };
    StNoDisplay noDisplay;
    for (const SCase& c : CASES)
    {
        SCOPED_TRACE(c.pszName);
        const std::optional<int> status = Run(c.args, 30);
        const std::string strErr = Stderr();
        if (!status)
        {
            ADD_FAILURE() << "still running after 30 seconds: " << strErr.substr(0, 2000);
            continue;
        }
        EXPECT_EQ(*status, c.nStatus) << strErr;
        for (const std::string& strSaid : c.arrSaid)
            EXPECT_EQ(Occurrences(strErr, strSaid), 1u) << strSaid << "\n---\n" << strErr;
        for (const std::string& strNotSaid : c.arrNotSaid)
            EXPECT_EQ(Occurrences(strErr, strNotSaid), 0u) << strNotSaid << "\n---\n" << strErr;
        EXPECT_EQ(OutputFiles(), c.arrFiles) << strErr;
        if (c.nStatus == 4)
        {
            const std::string strLast = LastLineOf(strErr);
            EXPECT_EQ(strLast.rfind("LvRender: nothing to render: ", 0), 0u) << "the reason is the last line";
            EXPECT_TRUE(strLast.ends_with("; exit status 4")) << strLast;
        }
        for (const std::string& strLogged : {c.strLogHas, c.strLogHasToo})
            if (!strLogged.empty())
            {
                EXPECT_EQ(Occurrences(Log(), strLogged), 1u) << strLogged << "\n---\n" << Log();
            }
    }
}

namespace
{
// A small tmpfs mounted for the scope; needs root (CI runs as root).
class StSmallTmpfs
{
public:
    StSmallTmpfs(const std::filesystem::path& folder, const char* pszSize) : m_folder(folder)
    {
        std::filesystem::create_directories(folder);
        const std::string strOptions = std::string("size=") + pszSize;
        m_bMounted =
            ::geteuid() == 0 && ::mount("tmpfs", folder.c_str(), "tmpfs", 0, strOptions.c_str()) == 0;
    }
    ~StSmallTmpfs()
    {
        if (m_bMounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    StSmallTmpfs(const StSmallTmpfs&) = delete;
    StSmallTmpfs& operator=(const StSmallTmpfs&) = delete;
    bool IsMounted() const { return m_bMounted; }

private:
    std::filesystem::path m_folder;
    bool m_bMounted = false;
};
} // namespace

// A disk that fills up part way through a sequence: the frames drawn ahead of the writers are taken
// back, so the last progress line names as many frames as the folder holds; the failure names the file once
// and ends the run with 2. The same for PNG (encoded side by side), Targa and a movie.
TEST_F(LvRenderCommandLine, AFullDiskEndsTheProgressAtTheFramesStored)
{
    const std::filesystem::path disk = m_home.Root() / "disk";
    StSmallTmpfs tmpfs(disk, "48k");
    if (!tmpfs.IsMounted())
        GTEST_SKIP() << "not root, or no tmpfs to fill";
    StNoDisplay noDisplay;
    struct SCase
    {
        const char* pszName;
        std::string strOut;
    };
    const SCase CASES[] = {{"PNG", "f.png"}, {"Targa", "f.tga"}, {"a movie", "m.mov"}};
    for (const SCase& c : CASES)
    {
        SCOPED_TRACE(c.pszName);
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(disk))
            std::filesystem::remove_all(entry.path());
        const std::string strOut = (disk / c.strOut).string();
        const std::optional<int> status =
            WaitProgramFor(Start({"-in", m_project.string(), "-out", strOut, "-start", "1", "-end", "120"}),
                           std::chrono::seconds(120));
        const std::string strErr = Stderr();
        ASSERT_TRUE(status) << "still running after 2 minutes";
        EXPECT_EQ(*status, 2) << strErr;
        size_t nLastSaid = 0;
        for (const std::string& strLine : LinesOf(strErr))
        {
            int nDone = 0, nTotal = 0;
            if (std::sscanf(strLine.c_str(), "Frame %d of %d", &nDone, &nTotal) == 2)
                nLastSaid = size_t(nDone);
        }
        const std::string strLast = LastLineOf(strErr);
        EXPECT_EQ(strLast.rfind("LvRender: ", 0), 0u) << strLast;
        EXPECT_NE(strLast.find(std::strerror(ENOSPC)), std::string::npos) << strLast;
        const size_t nPath = strLast.find(disk.string());
        EXPECT_NE(nPath, std::string::npos) << strLast;
        EXPECT_EQ(strLast.find(disk.string(), nPath + 1), std::string::npos)
            << "the path named twice: " << strLast;
        if (c.strOut.ends_with(".mov"))
        {
            // An unfinished movie has no index to count its samples by: the progress stopped
            // short of the end.
            EXPECT_LT(nLastSaid, 120u);
            continue;
        }
        size_t nStored = 0;
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(disk))
            nStored += entry.path().filename().string().rfind("f0", 0) == 0 ? 1 : 0;
        EXPECT_GT(nStored, 0u) << "the disk held no frame at all";
        EXPECT_LT(nStored, 120u) << "the disk did not fill up";
        EXPECT_EQ(nLastSaid, nStored) << strErr;
    }
}

// A name that starts with a dash is the name -out takes, not a switch: "-out -take2.png" in the
// folder it is typed in writes -take20001.png there, and no warning calls it an unknown switch.
TEST_F(LvRenderCommandLine, AnOutputNameMayStartWithADash)
{
    const std::filesystem::path here = m_home.Root() / "here";
    std::filesystem::create_directory(here);
    struct StInFolder
    {
        std::filesystem::path old = std::filesystem::current_path();
        explicit StInFolder(const std::filesystem::path& folder) { std::filesystem::current_path(folder); }
        ~StInFolder() { std::filesystem::current_path(old); }
    } inFolder(here);
    StNoDisplay noDisplay;
    const std::optional<int> status =
        WaitProgramFor(Start({"-in", m_project.string(), "-out", "-take2.png", "-start", "3", "-end", "4"}),
                       std::chrono::seconds(60));
    ASSERT_TRUE(status) << "still running after a minute";
    EXPECT_EQ(*status, 0) << Stderr();
    EXPECT_EQ(FileNamesIn(here), (std::vector<std::string>{"-take20003.png", "-take20004.png"})) << Stderr();
    EXPECT_EQ(Stderr().find("warning"), std::string::npos) << Stderr();
}

// -savecompressorsettings naming a FIFO, a device, a link to one, a folder or a place in no folder:
// refused with status 3 in words that name the path and what is there, before a frame is drawn,
// and what was there is still there, of its kind and with its own device numbers, with nothing
// left beside it. A plain file there is replaced by the settings the movie used.
TEST_F(LvRenderCommandLine, ACompressorSettingsFileToSaveThatIsNoFileIsRefusedAndLeftAlone)
{
    const std::filesystem::path dir = m_home.Root() / "codecs";
    std::filesystem::create_directory(dir);
    StTestFifo fifo((dir / "pipe.codec").string());
    // /dev/null's kind, made here: the machine's own must never be at stake.
    const std::filesystem::path device = dir / "null.codec";
    const bool bDevice = ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    std::filesystem::create_symlink(fifo.Path(), dir / "link.codec");
    std::filesystem::create_directory(dir / "folder.codec");
    struct stat nullBefore
    {
    };
    ASSERT_EQ(::lstat("/dev/null", &nullBefore), 0);

    struct SCase
    {
        std::filesystem::path path;
        std::string strWhy;
    };
    std::vector<SCase> arrCases = {
        {fifo.Path(), "is a FIFO (named pipe), not a file"},
        {dir / "link.codec", "is a FIFO (named pipe), not a file"},
        {dir / "folder.codec", "is a folder, not a file"},
    };
    const std::string strNoDevice = bDevice ? "" : std::strerror(errno);
    if (bDevice)
        arrCases.push_back({device, "is a device, not a file"});
    // The kind and device numbers of everything in the folder, as the test made it.
    auto listing = [&dir] {
        std::set<std::string> entries;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
        {
            struct stat info
            {
            };
            ::lstat(entry.path().c_str(), &info);
            entries.insert(entry.path().filename().string() + " " + std::to_string(info.st_mode) + " " +
                           std::to_string(info.st_rdev));
        }
        return entries;
    };
    const std::set<std::string> before = listing();
    StNoDisplay noDisplay;
    for (const SCase& c : arrCases)
    {
        SCOPED_TRACE(c.path.filename().string());
        const std::optional<int> status =
            Run({"-in", m_project.string(), "-out", Out("a.mov"), "-start", "1", "-end", "1",
                 "-savecompressorsettings", c.path.string(), "-log"});
        const std::string strErr = Stderr();
        ASSERT_TRUE(status.has_value()) << "still running after 60 seconds: " << strErr;
        EXPECT_EQ(*status, 3) << strErr;
        EXPECT_EQ(LastLineOf(strErr),
                  "LvRender: the -savecompressorsettings file " + c.path.string() + " " + c.strWhy)
            << strErr;
        EXPECT_EQ(strErr.find("Frame "), std::string::npos) << strErr;
        EXPECT_TRUE(OutputFiles().empty()) << strErr;
        EXPECT_EQ(listing(), before) << "what was there is replaced or has company";
    }
    {
        SCOPED_TRACE("in no folder");
        const std::string strPath = (m_home.Root() / "nofolder" / "c.codec").string();
        EXPECT_EQ(Run({"-in", m_project.string(), "-out", Out("a.mov"), "-start", "1", "-end", "1",
                       "-savecompressorsettings", strPath}),
                  3);
        EXPECT_EQ(LastLineOf(Stderr()), "LvRender: the -savecompressorsettings folder " +
                                            (m_home.Root() / "nofolder").string() + " does not exist")
            << Stderr();
        EXPECT_TRUE(OutputFiles().empty());
    }
    struct stat nullAfter
    {
    };
    ASSERT_EQ(::lstat("/dev/null", &nullAfter), 0);
    EXPECT_TRUE(S_ISCHR(nullAfter.st_mode));
    EXPECT_EQ(nullAfter.st_rdev, nullBefore.st_rdev);

    // A plain file is replaced by the settings used, which a later render reads back.
    const std::filesystem::path plain = dir / "plain.codec";
    WriteBytes(plain, {1, 2, 3});
    EXPECT_EQ(Run({"-in", m_project.string(), "-out", Out("a.mov"), "-start", "1", "-end", "1",
                   "-savecompressorsettings", plain.string()}),
              0)
        << Stderr();
    const std::string strSaved = ReadWholeFile(plain);
    ASSERT_GT(strSaved.size(), 4u);
    EXPECT_EQ(size_t(uint8_t(strSaved[0])) | size_t(uint8_t(strSaved[1])) << 8, strSaved.size() - 4)
        << "the size, then the settings block";
    EXPECT_EQ(Run({"-in", m_project.string(), "-out", Out("b.mov"), "-start", "1", "-end", "1",
                   "-loadcompressorsettings", plain.string()}),
              0)
        << Stderr();
    EXPECT_EQ(Stderr().find("default compressor settings"), std::string::npos) << Stderr();
    if (!bDevice)
        GTEST_SKIP() << "no device node could be made here (" << strNoDevice
                     << "): the device case did not run, the others did";
}

// A frame past the last there is, typed as -start and -end: each is said once on standard error
// and once in the log, naming the switch, the value typed and the value used; the render then
// steps towards it until it is stopped. Typed as -start alone (the project's end before it), the
// frame used is also the last rendered: no line names a frame past it.
TEST_F(LvRenderCommandLine, AFramePastTheLastThereIsIsSaidOnceAndLogged)
{
    StNoDisplay noDisplay;
    const struct
    {
        const char* pszName;
        std::vector<const char*> arrSwitches;
        std::vector<std::string> arrSaid;
    } CASES[] = {
        {"-start and -end", {"-start", "-end"}, {}},
        {"-start alone",
         {"-start"},
         {"warning: the project's last frame, 120, is before -start 2147483647; frame 2147483646 is "
          "rendered\n"}},
    };
    const std::string strStepping = "Stepping the simulation to frame ";
    for (const auto& c : CASES)
    {
        SCOPED_TRACE(c.pszName);
        std::filesystem::remove(m_home.Root() / "stderr.txt");
        for (const std::filesystem::path& log : m_home.LogFiles())
            std::filesystem::remove(log);
        std::vector<std::string> args = {"-in", m_project.string(), "-out", Out("late.png"), "-log"};
        for (const char* pszSwitch : c.arrSwitches)
            args.insert(args.end(), {pszSwitch, "2147483647"});
        const SSpawned spawned = Start(args);
        const auto tGiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Stderr().find(strStepping) == std::string::npos && std::chrono::steady_clock::now() < tGiveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_NE(Stderr().find(strStepping), std::string::npos)
            << "awaited the stepping's progress line: " << Stderr();
        kill(spawned.nPid, SIGTERM);
        const std::optional<int> status = WaitProgramFor(spawned, std::chrono::seconds(30));
        ASSERT_TRUE(status.has_value()) << "still running 30 s after SIGTERM";
        EXPECT_EQ(*status, 1) << Stderr();
        const std::string strErr = Stderr();
        const std::string strLog = Log();
        for (const char* pszSwitch : c.arrSwitches)
        {
            const std::string strSaid =
                std::string(pszSwitch) + " 2147483647 is past the last frame there is; 2147483646 is used\n";
            EXPECT_EQ(Occurrences(strErr, "warning: " + strSaid), 1u) << strErr;
            EXPECT_EQ(Occurrences(strLog, "warning: " + strSaid), 1u) << strLog;
        }
        for (const std::string& strSaid : c.arrSaid)
            EXPECT_EQ(Occurrences(strErr, strSaid), 1u) << strSaid << "\n---\n" << strErr;
        EXPECT_EQ(Occurrences(strErr, "2147483647 are rendered"), 0u) << strErr;
        EXPECT_NE(strErr.find(strStepping + "2147483646"), std::string::npos) << strErr;
    }
}

// Switches that exclude each other: the line says which counts, whatever the order typed, and
// the log keeps it; what counts is what is drawn (the frame equals the one rendered with that
// switch alone) and what the log says of the blur. --help says the same rule.
TEST_F(LvRenderCommandLine, SwitchesThatExcludeEachOtherSayWhichCounts)
{
    StNoDisplay noDisplay;
    const struct
    {
        const char* pszName;
        std::vector<std::string> arrTyped;
        std::string strCounts;
        std::string strOther;
        std::string strSaid;
    } CASES[] = {
        {"fields",
         {"-lower", "-upper"},
         "-lower",
         "-upper",
         "warning: -upper and -lower are both given; -lower counts (the later in the order -upper, -lower, "
         "-nofields)\n"},
        {"blur",
         {"-blur", "-noblur"},
         "-blur",
         "-noblur",
         "warning: -noblur and -blur are both given; -blur counts (the later in the order -noblur, -blur, "
         "-blurhq)\n"},
    };
    const auto frameOf = [&](const std::vector<std::string>& switches, const std::string& strName) {
        std::vector<std::string> args = {
            "-in", m_project.string(), "-out", Out(strName + ".png"), "-start", "30", "-end", "30", "-log"};
        args.insert(args.end(), switches.begin(), switches.end());
        for (const std::filesystem::path& log : m_home.LogFiles())
            std::filesystem::remove(log);
        const std::optional<int> status = WaitProgramFor(Start(args), std::chrono::seconds(60));
        EXPECT_EQ(status, std::optional<int>(0)) << Stderr();
        return ReadWholeFile(m_out / (strName + "0030.png"));
    };
    for (const auto& c : CASES)
    {
        SCOPED_TRACE(c.pszName);
        std::filesystem::remove_all(m_out);
        std::filesystem::create_directory(m_out);
        const std::string strBoth = frameOf(c.arrTyped, "both");
        const std::string strErr = Stderr();
        const std::string strLog = Log();
        EXPECT_EQ(Occurrences(strErr, c.strSaid), 1u) << strErr;
        EXPECT_EQ(Occurrences(strLog, c.strSaid), 1u) << strLog;
        if (c.strCounts == "-blur")
        {
            EXPECT_NE(strLog.find("Project uses regular motion blur"), std::string::npos) << strLog;
        }
        const std::string strCounts = frameOf({c.strCounts}, "counts");
        const std::string strOther = frameOf({c.strOther}, "other");
        ASSERT_FALSE(strBoth.empty());
        EXPECT_NE(strCounts, strOther) << "the two switches draw the frame alike";
        EXPECT_TRUE(strBoth == strCounts) << "not drawn as with " << c.strCounts << " alone";
    }
    ASSERT_EQ(WaitProgramFor(Start({"--help"}), std::chrono::seconds(30)), std::optional<int>(0));
    const std::string strHelp = Stdout();
    EXPECT_NE(strHelp.find("given, the later in this order counts (-upper -lower: lower)"), std::string::npos)
        << strHelp;
    EXPECT_NE(strHelp.find("later in this order counts (-blur -noblur: regular blur)"), std::string::npos)
        << strHelp;
}

// A file of the project's that fails while the frames are drawn is named once with its reason,
// nobody is asked anything, every frame is still written, and the status says the frames lack
// it. The fixtures: an area emitter whose two mask images take turns every 30 frames, one of
// them not there (the first, needed as the project is read, or the second, first needed at frame
// 31); and a movie of 60 numbered frames whose frames from the 30th on are damaged.
TEST_F(LvRenderCommandLine, FootageFailingDuringTheRenderIsNamedOnceAndEndsWithFive)
{
    const std::filesystem::path masks = m_home.Root() / "masks";
    std::filesystem::create_directory(masks);
    const auto writeMask = [&](const char* pszName) {
        std::vector<uint8_t> pixels(size_t(16) * 16 * 4, 255);
        lvmedia::ImageWriteOptions options;
        options.m_bAlpha = true;
        lvmedia::ImageWriter::Write((masks / pszName).string(), lvmedia::OutputType::Png,
                                    lvmedia::RgbaView{pixels.data(), 16, 16, 16 * 4}, options);
    };
    const auto maskProject = [&](const char* pszPresent, const char* pszMissing) {
        writeMask(pszPresent);
        std::filesystem::remove(masks / pszMissing);
        CSceneProject scene{SSceneSpec{.nEmitters = 1}};
        auto* emitter = static_cast<CEmitter*>(static_cast<CLayer*>(scene.m_arrLayers[0])->m_arrEmitters[0]);
        emitter->m_strName = "Veil";
        emitter->m_nShape = kShapeArea;
        emitter->m_bMask = 1;
        emitter->m_strMaskFolder = masks.string().c_str();
        emitter->m_arrMaskFiles.Add(CLvString("m1.png"));
        emitter->m_arrMaskFiles.Add(CLvString("m2.png"));
        emitter->m_nMaskCount = 2;
        emitter->m_nMaskHold = 30;
        ASSERT_TRUE(scene.Write(m_project, m_fixture));
    };
    // A real mask image whose compressed pixels are overwritten: the file is there, its header
    // reads, its picture does not, for FFmpeg's own decoder either.
    const auto damageMask = [&](const char* pszName) {
        writeMask(pszName);
        std::string strBytes = ReadWholeFile(masks / pszName);
        const size_t nData = strBytes.find("IDAT");
        ASSERT_NE(nData, std::string::npos);
        const size_t nLength =
            (size_t(uint8_t(strBytes[nData - 4])) << 24) | (size_t(uint8_t(strBytes[nData - 3])) << 16) |
            (size_t(uint8_t(strBytes[nData - 2])) << 8) | size_t(uint8_t(strBytes[nData - 1]));
        strBytes.replace(nData + 4, nLength, std::string(nLength, 'X'));
        WriteBytes(masks / pszName, std::vector<uint8_t>(strBytes.begin(), strBytes.end()));
        EXPECT_TRUE(lvtest::FfmpegDecodeRgba((masks / pszName).string()).empty()) << "FFmpeg reads it";
    };
    // Frames 0..28 of the movie decode; from 29 on each frame's picture has its signature broken.
    const std::filesystem::path movie = m_home.Root() / "count.mov";
    const auto damagedMovieProject = [&] {
        lvtest::WriteNumberedMovie(movie, 60, m_fixture.nWidth, m_fixture.nHeight, lvmedia::MovieCodec::Png);
        std::string strBytes = ReadWholeFile(movie);
        const std::string strSignature = "\x89PNG\r\n\x1a\n";
        int nFrame = 0;
        for (size_t nAt = strBytes.find(strSignature); nAt != std::string::npos;
             nAt = strBytes.find(strSignature, nAt + 1), ++nFrame)
            if (nFrame >= 29)
                strBytes.replace(nAt, strSignature.size(), std::string(strSignature.size(), 'X'));
        ASSERT_EQ(nFrame, 60) << "a PNG picture per frame";
        WriteBytes(movie, std::vector<uint8_t>(strBytes.begin(), strBytes.end()));
        // The truth of the damage, from FFmpeg's own decoder: frames 0..28 and no more.
        EXPECT_EQ(lvtest::FfprobeStreamEntry(movie.string(), "nb_read_frames"), "29");
        ASSERT_TRUE(WriteFootageProject("count.mov", [](CLayer& layer) {
            layer.m_nBgIn = 0;
            layer.m_nBgOut = 59;
        }));
    };

    struct SCase
    {
        const char* pszName;
        std::function<void()> makeProject;
        std::vector<std::string> arrNamed;                      // each said exactly once
        std::vector<std::pair<std::string, int>> arrShown = {}; // a still and the movie frame it shows
    };
    const SCase CASES[] = {
        {"mask image missing from frame 31",
         [&] { maskProject("m1.png", "m2.png"); },
         {"warning: The area emitter mask image: m2.png was not found in " + masks.string() +
          ". The mask images for emitter \"Veil\" have been removed.\n"}},
        {"mask image missing when the project is read",
         [&] { maskProject("m2.png", "m1.png"); },
         {"warning: The area emitter mask image: m1.png was not found in " + masks.string() +
          ". The mask images for emitter \"Veil\" have been removed.\n"}},
        {"mask image damaged from frame 31",
         [&] {
             maskProject("m1.png", "m2.png");
             damageMask("m2.png");
         },
         {"warning: The area emitter mask image: m2.png in " + masks.string() + " cannot be read: ",
          ". The mask images for emitter \"Veil\" have been removed.\n"}},
        {"mask image damaged when the project is read",
         [&] {
             maskProject("m2.png", "m1.png");
             damageMask("m1.png");
         },
         {"warning: The area emitter mask image: m1.png in " + masks.string() + " cannot be read: ",
          ". The mask images for emitter \"Veil\" have been removed.\n"}},
        // The movie's frames that cannot be decoded show the last one that could, movie frame 28.
        {"movie frames from 30 on damaged",
         damagedMovieProject,
         {"warning: " + movie.string() + ": ",
          "; the last frame that could be read is shown in place of those that cannot, from frame 30\n"},
         {{"f0001.png", 0}, {"f0029.png", 28}, {"f0030.png", 28}, {"f0060.png", 28}}},
    };
    StNoDisplay noDisplay;
    for (const SCase& c : CASES)
    {
        SCOPED_TRACE(c.pszName);
        ASSERT_NO_FATAL_FAILURE(c.makeProject());
        const std::optional<int> status =
            Run({"-in", m_project.string(), "-out", Out("f.png"), "-start", "1", "-end", "60", "-log"});
        const std::string strErr = Stderr();
        ASSERT_TRUE(status.has_value()) << strErr;
        EXPECT_EQ(*status, kExitFootageMissing) << strErr;
        for (const std::string& strNamed : c.arrNamed)
        {
            EXPECT_EQ(Occurrences(strErr, strNamed), 1u) << strNamed << "\n---\n" << strErr;
            EXPECT_EQ(Occurrences(Log(), strNamed), 1u) << Log();
        }
        std::set<std::string> setLines;
        for (const std::string& strLine : LinesOf(strErr))
            EXPECT_TRUE(setLines.insert(strLine).second) << "said again: " << strLine << "\n---\n" << strErr;
        EXPECT_EQ(Occurrences(strErr, "[answered"), 0u) << "nobody was asked: " << strErr;
        EXPECT_EQ(
            LastLineOf(strErr),
            "LvRender: every frame was rendered, but without footage that could not be read; exit status 5");
        EXPECT_EQ(OutputFiles().size(), 60u);
        for (const auto& [strName, nShown] : c.arrShown)
            EXPECT_EQ(lvtest::NumberedFrameIn(m_out / strName), nShown) << strName;
    }
}
