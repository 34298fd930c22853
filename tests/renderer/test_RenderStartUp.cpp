/*
 * Checks what StartUp makes of a command line: which exit status it returns, which steps it asks
 * of the window and in what order, and what it prints and logs. CFakeWindow takes the window's
 * place: it writes its steps into one string and changes the same CRenderSettings that StartUp
 * fills from the switches, so a test can read both afterwards. The fixture supplies a temporary
 * folder with a project file and an output folder. Tests that check standard error hand StartUp a
 * FILE of their own, and logs are read after their CRenderLog is gone.
 */
#include "RenderStartUp.h"
#include "support_RenderTest.h"
#include "LvTestFifo.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{
// A window that records the steps start-up asks of it and plays a project with its own
// range, threshold and blur, the way the project reader brings them in.
class CFakeWindow : public IRenderWindow
{
public:
    // Holds a reference, not a copy: the project values written here land in the settings the test
    // looks at after the run.
    explicit CFakeWindow(CRenderSettings& settings) : m_settings(settings) {}

    bool LoadProjectFile(const std::filesystem::path& project) override
    {
        // The space is part of the record. A run that stops after this step leaves "load ", while
        // one that goes through gives "load output render", as the last step adds no space.
        m_strSteps += "load ";
        m_project = project;
        // Comes before the read, so an override dropped here cannot hold back a value of the new
        // project.
        m_settings.ClearProjectOverrides();
        ReadProject();
        // Even a refused project has been read into the settings by now; it is the false return
        // that makes StartUp end with kExitFailed and ask for no output.
        return m_bProjectOK;
    }
    bool ChangeOutputFileName(const std::filesystem::path& output) override
    {
        m_strSteps += "output ";
        m_output = output;
        return m_bOutputOK;
    }
    void LoadDefaultSettings() override { m_strSteps += "defaults "; }
    int RunInteractive() override
    {
        m_strSteps += "interactive";
        return kExitRendered;
    }
    int Render() override
    {
        m_strSteps += "render";
        // Reads the project a second time, so the switches have to survive both reads. A test that
        // looks at the settings after a render sees the result of this one.
        ReadProject();
        return m_nRenderStatus;
    }

    std::string m_strSteps;
    std::filesystem::path m_project, m_output;
    bool m_bProjectOK = true;
    bool m_bOutputOK = true;
    int m_nRenderStatus = kExitRendered;

private:
    // Writes the project's own values over the current ones, then has ApplyOverrides put back
    // those the earlier copy marks as overridden. With -start 6 the first output frame goes from 5
    // to 0 and back to 5; without the switch it stays 0.
    void ReadProject()
    {
        // Has to be a copy: the assignments below change m_settings, and ApplyOverrides needs the
        // values from before them.
        const CRenderSettings remembered = m_settings;
        m_settings.m_nOutputFirst = 0;
        m_settings.m_nOutputLast = 99;
        m_settings.m_fAlphaThreshold = 0.5f;
        m_settings.m_nMotionBlur = 1;
        m_settings.ApplyOverrides(remembered);
    }

    CRenderSettings& m_settings;
};

class RenderStartUp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strProject = (m_state.Root() / "p.lp3").string();
        // The text is no real project and need not be, as the fake window does not open the file.
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a run starts.
        std::ofstream(m_strProject) << "project";
        m_strOutDir = (m_state.Root() / "o").string();
        std::filesystem::create_directory(m_strOutDir);
    }

    // Gives the run a log of its own that is destroyed on return, so a test that calls Run twice
    // can look for two finished log files. Standard error is left to StartUp's default.
    int Run(const CArgs& args)
    {
        CRenderLog log(m_settings);
        return StartUp(args.argc(), args.argv(), m_settings, log, m_window);
    }

    // Declared first and so destroyed last: the temporary folder outlasts the other members.
    CTempStateHome m_state;
    std::string m_strProject, m_strOutDir;
    CRenderSettings m_settings;
    CFakeWindow m_window{m_settings};
};
} // namespace

TEST_F(RenderStartUp, ExitStatus_OfEachWayARunEnds)
{
    // One command line, the answers the fake window is told to give, and the status and steps
    // expected. The steps tell how far a run got: an empty string means it was refused before the
    // project was read, "load " that it ended before the window was handed an output.
    struct SCase
    {
        const char* pszName;
        std::vector<std::string> args;
        bool bProjectOK, bOutputOK;
        int nRenderStatus;
        int nExpected;
        const char* pszSteps;
    };
    const std::string P = m_strProject, O = m_strOutDir + "/shot.png";
    const SCase CASES[] = {
        {"rendered", {"-in", P, "-out", O}, true, true, kExitRendered, kExitRendered, "load output render"},
        {"cancelled",
         {"-in", P, "-out", O},
         true,
         true,
         kExitCancelled,
         kExitCancelled,
         "load output render"},
        {"exporter error", {"-in", P, "-out", O}, true, true, kExitFailed, kExitFailed, "load output render"},
        {"not a project", {"-in", P, "-out", O}, false, true, kExitRendered, kExitFailed, "load "},
        {"output cannot be prepared",
         {"-in", P, "-out", O},
         true,
         false,
         kExitRendered,
         kExitFailed,
         "load output "},
        {"missing project file",
         {"-in", P + ".gone", "-out", O},
         true,
         true,
         kExitRendered,
         kExitBadPath,
         ""},
        {"project is a folder", {"-in", m_strOutDir, "-out", O}, true, true, kExitRendered, kExitBadPath, ""},
        {"-in directly followed by -out",
         {"-in", "-out", m_strOutDir + "/o.mov"},
         true,
         true,
         kExitRendered,
         kExitBadPath,
         ""},
        {"output folder missing",
         {"-in", P, "-out", m_strOutDir + "/gone/shot.png"},
         true,
         true,
         kExitRendered,
         kExitBadPath,
         "load "},
        {"output names a folder",
         {"-in", P, "-out", m_strOutDir + "/"},
         true,
         true,
         kExitRendered,
         kExitBadPath,
         "load "},
        {"output is an existing folder",
         {"-in", P, "-out", m_strOutDir},
         true,
         true,
         kExitRendered,
         kExitBadPath,
         "load "},
        {"empty output", {"-in", P, "-out"}, true, true, kExitRendered, kExitBadPath, "load "},
        // Refused before the project is read: a value read as 0 rendered from frame 1.
        {"-start that is no number",
         {"-in", P, "-out", O, "-start", "abc"},
         true,
         true,
         kExitRendered,
         kExitBadValue,
         ""},
        {"-end with digits and more",
         {"-in", P, "-out", O, "-end", "12x"},
         true,
         true,
         kExitRendered,
         kExitBadValue,
         ""},
        {"-end standing last", {"-in", P, "-out", O, "-end"}, true, true, kExitRendered, kExitBadValue, ""},
        {"-alpha that is no number",
         {"-in", P, "-out", O, "-alpha", "lp4"},
         true,
         true,
         kExitRendered,
         kExitBadValue,
         ""},
        {"numbers out of range are clamped, not refused",
         {"-in", P, "-out", O, "-start", "-7", "-end", "+99999999999", "-alpha", "55"},
         true,
         true,
         kExitRendered,
         kExitRendered,
         "load output render"},
        {"-alpha as a flag",
         {"-in", P, "-out", O, "-alpha", "-start", "2"},
         true,
         true,
         kExitRendered,
         kExitRendered,
         "load output render"},
        {"output is a device",
         {"-in", P, "-out", "/dev/null"},
         true,
         true,
         kExitRendered,
         kExitBadPath,
         "load "},
        {"no switches", {}, true, true, kExitRendered, kExitRendered, "interactive"},
        {"-in without -out", {"-in", P, "-log"}, true, true, kExitRendered, kExitRendered, "interactive"},
    };
    // The cases share one window and one settings object, so both are reset first. Otherwise the
    // overrides of a -start or -alpha case would reach the next one, and the step string would
    // grow from case to case.
    for (const SCase& c : CASES)
    {
        SCOPED_TRACE(c.pszName);
        m_settings = CRenderSettings();
        m_window.m_strSteps.clear();
        m_window.m_bProjectOK = c.bProjectOK;
        m_window.m_bOutputOK = c.bOutputOK;
        m_window.m_nRenderStatus = c.nRenderStatus;
        // Element 0 is the program name, as in main. The other pointers lead into the strings of
        // CASES, which outlives the loop.
        std::vector<const char*> argv{"LvRender"};
        for (const std::string& str : c.args)
            argv.push_back(str.c_str());
        CRenderLog log(m_settings);
        EXPECT_EQ(StartUp(int(argv.size()), argv.data(), m_settings, log, m_window), c.nExpected);
        EXPECT_EQ(m_window.m_strSteps, c.pszSteps);
    }
    // One row does pass -log, the one without -out. That run goes to the window, and no log file
    // may come of it.
    EXPECT_TRUE(m_state.LogFiles().empty());
}

TEST_F(RenderStartUp, RenderRun_HandsTheWindowResolvedPaths)
{
    const std::filesystem::path oldCwd = std::filesystem::current_path();
    // The working directory belongs to the whole test program, so it is put back before the first
    // expectation is checked.
    std::filesystem::current_path(m_state.Root());
    // The output has to arrive as o/shot.png under the root. Paths are compared element by
    // element, so a ".." left in would fail the test.
    const int nStatus = Run(CArgs{"-in", "p.lp3", "-out", "o/../o/shot.png"});
    std::filesystem::current_path(oldCwd);
    EXPECT_EQ(nStatus, kExitRendered);
    EXPECT_EQ(m_window.m_project, m_state.Root() / "p.lp3");
    EXPECT_EQ(m_window.m_output, m_state.Root() / "o" / "shot.png");
}

TEST_F(RenderStartUp, RenderRun_SwitchesWinOverTheProject)
{
    // Frames are counted from 1 on the command line and from 0 in the settings, so 6 and 10 become
    // 5 and 9. The project's 0 and 99 must not come back through either of the window's two reads.
    Run(CArgs{"-in", m_strProject, "-out", m_strOutDir + "/shot.png", "-start", "6", "-end", "10", "-alpha",
              "55", "-noblur"});
    EXPECT_EQ(m_window.m_strSteps, "load output render");
    EXPECT_EQ(m_settings.m_nOutputFirst, 5);
    EXPECT_EQ(m_settings.m_nOutputLast, 9);
    EXPECT_EQ(m_settings.m_nPlayFirst, 5);
    EXPECT_EQ(m_settings.m_nPlayLast, 9);
    // 55 is out of range for -alpha and is clamped, not refused, so 0.60 is expected rather than a
    // threshold worked out from 55. The project's 0.5 here would mean the override was lost.
    EXPECT_FLOAT_EQ(m_settings.m_fAlphaThreshold, 0.60f);
    EXPECT_EQ(m_settings.m_nMotionBlur, 0);
}

TEST_F(RenderStartUp, RenderRun_WithoutSwitchesTheProjectDecides)
{
    // "lp3" turns saving alpha on but leaves the threshold to the project, so 0.5 stays. The word
    // has to match: "lp4" is refused in the status table above.
    Run(CArgs{"-in", m_strProject, "-out", m_strOutDir + "/shot.tga", "-alpha", "lp3"});
    EXPECT_EQ(m_settings.m_nOutputFirst, 0);
    EXPECT_EQ(m_settings.m_nOutputLast, 99);
    EXPECT_FLOAT_EQ(m_settings.m_fAlphaThreshold, 0.5f);
    EXPECT_EQ(m_settings.m_nMotionBlur, 1);
    EXPECT_TRUE(m_settings.m_bSaveAlpha);
}

TEST_F(RenderStartUp, Interactive_RestoresTheLastSettingsWhenAsked)
{
    // With the default value the "no switches" case above records "interactive" alone; set, it
    // brings the "defaults" step, which has to come first.
    m_settings.m_bRestoreLast = true;
    EXPECT_EQ(Run(CArgs{}), kExitRendered);
    EXPECT_EQ(m_window.m_strSteps, "defaults interactive");
}

TEST_F(RenderStartUp, Log_OfARenderRunAndOfABadPath)
{
    // The 2 after "-start 1" belongs to no switch, so it brings the warning, and the run still
    // renders.
    Run(CArgs{"-in", m_strProject, "-out", m_strOutDir + "/shot.png", "-start", "1", "2", "-log"});
    // Ends before a render starts, so its log has the heading and the errors but no start time.
    Run(CArgs{"-in", m_strProject + ".gone", "-out", m_strOutDir + "/shot.png", "-log"});
    const auto files = m_state.LogFiles();
    // An ASSERT, since files[0] and files[1] are read next.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(MaskStartTimes(ReadWholeFile(files[0])), "LvRender logfile\n----------------------\n"
                                                       "\nRender started: <time>\n"
                                                       "warning: extra arguments -- ignored\n");
    EXPECT_EQ(ReadWholeFile(files[1]), "LvRender logfile\n----------------------\n"
                                       "error: missing or invalid input file\n"
                                       "error: the project " +
                                           m_strProject + ".gone does not exist\n");
}

// Every way a path fails to resolve ends with status 3 and one line on standard error naming the
// path and the cause; the log (with -log) has the same line, so a missing output folder is no
// longer blamed on the input.
TEST_F(RenderStartUp, BadPath_PrintsOneLineNamingThePathAndItsCause)
{
    struct SCase
    {
        const char* pszName;
        std::vector<std::string> args;
        // The bare cause, without the "LvRender: " that standard error puts in front of it or the
        // "error: " that the log does.
        std::string strLine;
    };
    const std::string P = m_strProject, O = m_strOutDir + "/shot.png";
    // A regular file where the path needs a folder, for the "output folder is a file" case.
    std::ofstream(m_strOutDir + "/plain") << "a file";
    const SCase CASES[] = {
        {"missing project", {"-in", P + ".gone", "-out", O}, "the project " + P + ".gone does not exist"},
        {"project is a folder",
         {"-in", m_strOutDir, "-out", O},
         "the project " + m_strOutDir + " is a folder, not a file"},
        {"no project", {"-in", "-out", O}, "no project was given (-in)"},
        {"output folder missing",
         {"-in", P, "-out", m_strOutDir + "/gone/shot.png"},
         "the output folder " + m_strOutDir + "/gone does not exist"},
        {"output folder is a file",
         {"-in", P, "-out", m_strOutDir + "/plain/shot.png"},
         "the output folder " + m_strOutDir + "/plain is not a folder"},
        {"output is a folder",
         {"-in", P, "-out", m_strOutDir},
         "the output " + m_strOutDir + " is a folder, not a file"},
        {"output names a folder",
         {"-in", P, "-out", m_strOutDir + "/"},
         "the output " + m_strOutDir + "/ names a folder, not a file"},
        {"output is a device",
         {"-in", P, "-out", "/dev/null"},
         "the output /dev/null is a device, not a file"},
        {"output is a FIFO",
         {"-in", P, "-out", m_strOutDir + "/fifo.mov"},
         "the output " + m_strOutDir + "/fifo.mov is a FIFO (named pipe), not a file"},
    };
    // Lives to the end of the test, so the pipe is there when the last case names it.
    StTestFifo fifo(m_strOutDir + "/fifo.mov");
    for (const SCase& c : CASES)
    {
        SCOPED_TRACE(c.pszName);
        // Logs of the case before are removed, so the single file found after the run is this
        // case's own.
        for (const std::filesystem::path& file : m_state.LogFiles())
            std::filesystem::remove(file);
        m_settings = CRenderSettings();
        std::vector<const char*> argv{"LvRender", "-log"};
        for (const std::string& str : c.args)
            argv.push_back(str.c_str());
        std::FILE* pErr = std::tmpfile();
        ASSERT_NE(pErr, nullptr);
        {
            // The inner scope ends the log's life before its file is read below.
            CRenderLog log(m_settings);
            EXPECT_EQ(StartUp(int(argv.size()), argv.data(), m_settings, log, m_window, pErr), kExitBadPath);
        }
        // StartUp left the position behind its last byte, where a read would find nothing.
        std::rewind(pErr);
        std::string strErr;
        // An int, because EOF has to differ from all 256 byte values; a char could take a real
        // byte for the end.
        for (int ch; (ch = std::fgetc(pErr)) != EOF;)
            strErr += static_cast<char>(ch);
        std::fclose(pErr);
        EXPECT_EQ(strErr, "LvRender: " + c.strLine + "\n");
        const std::vector<std::filesystem::path> logs = m_state.LogFiles();
        ASSERT_EQ(logs.size(), 1u);
        std::ifstream in(logs[0]);
        const std::string strLog{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_NE(strLog.find("error: " + c.strLine), std::string::npos) << strLog;
        // The word "project" in the line tells the cases about -in from those about -out. The
        // general line on the input file must be in the log for the first kind and absent for the
        // second.
        const bool bInput = c.strLine.find("project") != std::string::npos;
        EXPECT_EQ(strLog.find("missing or invalid input file") != std::string::npos, bInput) << strLog;
    }
}

// A refused value is said on one line naming the switch, in the log too, and nothing of the
// project is read.
TEST_F(RenderStartUp, BadValue_PrintsOneLineNamingTheSwitch)
{
    std::FILE* pErr = std::tmpfile();
    ASSERT_NE(pErr, nullptr);
    // The bad number comes after a project and an output that are both in order, so it alone can
    // be the reason for the refusal.
    const CArgs args{"-log", "-in", m_strProject, "-out", m_strOutDir + "/shot.png", "-start", "abc"};
    {
        CRenderLog log(m_settings);
        EXPECT_EQ(StartUp(args.argc(), args.argv(), m_settings, log, m_window, pErr), kExitBadValue);
    }
    std::rewind(pErr);
    std::string strErr;
    for (int ch; (ch = std::fgetc(pErr)) != EOF;)
        strErr += static_cast<char>(ch);
    std::fclose(pErr);
    const std::string strLine = "-start needs a frame number, counted from 1; \"abc\" is not one";
    // The hint about --help is expected on standard error; the log is searched just for the line
    // itself.
    EXPECT_EQ(strErr, "LvRender: " + strLine + " (LvRender --help explains every switch)\n");
    EXPECT_EQ(m_window.m_strSteps, "");
    const std::vector<std::filesystem::path> logs = m_state.LogFiles();
    ASSERT_EQ(logs.size(), 1u);
    std::ifstream in(logs[0]);
    const std::string strLog{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(strLog.find("error: " + strLine), std::string::npos) << strLog;
}
