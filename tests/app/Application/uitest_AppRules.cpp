// The application object's rules without windows: version texts, the start-up recent menu,
// the update schedule, the open dialogs' filters, project names and the preferences
// dialog's write-back.
#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "CGlowmoteApp.h"
#include "CLvGlobal.h"
#include "CLvStringArray.h"
#include "LvAppRules.h"
#include "support_app.h"

namespace
{
// A time zone for one test; the old one comes back at its end.
class StTimeZone
{
public:
    explicit StTimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_strOld = old, m_bHadOld = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~StTimeZone()
    {
        if (m_bHadOld)
            setenv("TZ", m_strOld.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    StTimeZone(const StTimeZone&) = delete;
    StTimeZone& operator=(const StTimeZone&) = delete;

private:
    std::string m_strOld;
    bool m_bHadOld = false;
};

// Absolute time of a local wall-clock moment.
double LocalAbsolute(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return static_cast<double>(std::mktime(&t)) - kLvAbsoluteTimeEpoch;
}

class PrefsWriteBack : public ::testing::Test
{
protected:
    void SetUp() override { CLvGlobal::Create(); }
    void TearDown() override { CLvGlobal::Destroy(); }
};
} // namespace

TEST(AppRules, VersionStrings)
{
    struct
    {
        const char* text;
        bool bFormat;
        const char* shown;
    } const CASES[] = {
        {"3.0.1", true, "3.0.1"},
        {"3.0.1.0", true, "3.0.1"},
        {"3.0.1.117", true, "3.0.1 beta 17"},
        {"3.0.1.7", true, "3.0.1.7"},
        {"3.0.1.100", true, "3.0.1 beta 0"},
        {"3.0.1.117", false, "3.0.1.117"},
        {"3", true, "3"},
    };
    for (const auto& c : CASES)
        EXPECT_EQ(Lv_FormatVersion(c.text, c.bFormat), c.shown) << c.text;
    // The program's own version is the build's project version.
    EXPECT_EQ(std::string(CGlowmoteApp::GetVersionString(false)), "3.0.0.0");
    EXPECT_EQ(std::string(CGlowmoteApp::GetVersionString(true)), "3.0.0");
}

TEST(AppRules, StartUpRecentMenuShowsProjectsNewestFirstAndDropsTheRest)
{
    CLvStringArray recent;
    for (const char* entry : {"a:b:Scene.lp3", "/Users/x/Old.LPL", "/Users/x/notes"})
        recent.Add(entry);
    EXPECT_EQ(Lv_PruneRecentFiles(recent), (std::vector<std::string>{"Old", "Scene"}));
    EXPECT_EQ(LvEntries(recent), (std::vector<std::string>{"a:b:Scene.lp3", "/Users/x/Old.LPL"}));
    // The first item opens the entry counted back from the end of the list.
    EXPECT_EQ(LvEntries(recent)[recent.GetSize() - 1], "/Users/x/Old.LPL");

    CLvStringArray mixed;
    for (const char* entry :
         {"/p/Fire.lpf", "/p/lib.lv3", "/p/Snow.LP3", "/p/Rain.lp3.bak", "/p/Odd.lp3x", "NoDot"})
        mixed.Add(entry);
    EXPECT_EQ(Lv_PruneRecentFiles(mixed), (std::vector<std::string>{"Odd", "Snow", "Fire"}));
    EXPECT_EQ(LvEntries(mixed), (std::vector<std::string>{"/p/Fire.lpf", "/p/Snow.LP3", "/p/Odd.lp3x"}));
}

TEST(AppRules, UpdateIsDueAfterTheIntervalInLocalDays)
{
    const double now = LocalAbsolute(2026, 6, 20, 12, 0, 0);
    const double day = 86400.0;
    EXPECT_TRUE(Lv_IsUpdateDue(now - 5 * day - 1, 5, now));
    EXPECT_FALSE(Lv_IsUpdateDue(now - 5 * day, 5, now));
    EXPECT_FALSE(Lv_IsUpdateDue(now - 1, 0, now - 1));
    EXPECT_TRUE(Lv_IsUpdateDue(0.0, 5, now)); // never checked: 2001
    EXPECT_TRUE(Lv_IsUpdateDue(std::numeric_limits<double>::quiet_NaN(), 5, now));
    EXPECT_TRUE(Lv_IsUpdateDue(std::numeric_limits<double>::infinity(), 5, now));
}

TEST(AppRules, UpdateDaysCountAcrossDaylightSavingTime)
{
    StTimeZone zone("Europe/Berlin");
    // Clocks go forward on 29 March 2026: five calendar days from noon on the 27th end at
    // noon on 1 April, 23 hours short of five times 24.
    const double last = LocalAbsolute(2026, 3, 27, 12, 0, 0);
    const double due = LocalAbsolute(2026, 4, 1, 12, 0, 0);
    EXPECT_DOUBLE_EQ(Lv_AddLocalDays(last, 5), due);
    EXPECT_DOUBLE_EQ(due - last, 5 * 86400.0 - 3600.0);
    EXPECT_FALSE(Lv_IsUpdateDue(last, 5, due));
    EXPECT_TRUE(Lv_IsUpdateDue(last, 5, due + 1));
    // And back in October: 25 hours.
    const double autumn = LocalAbsolute(2026, 10, 23, 12, 0, 0);
    EXPECT_DOUBLE_EQ(Lv_AddLocalDays(autumn, 5) - autumn, 5 * 86400.0 + 3600.0);
}

TEST(AppRules, OpenDialogFilters)
{
    struct
    {
        const char* path;
        bool bFolder;
        bool lib;
        bool project;
        bool text;
    } const CASES[] = {
        {"/p/Scene.lp3", false, false, true, false}, {"/p/Scene.lp3.bak", false, false, false, false},
        {"/p/SCENE.LPF", false, false, true, false}, {"/p/Fire.lv3", false, true, false, false},
        {"/p/old.Lvl", false, true, false, false},   {"/p/x.elc", false, true, false, false},
        {"/p/keys.TXT", false, false, false, true},  {"/p/Folder.lp3", true, true, true, true},
        {"/p/lp3", false, false, false, false},      {"Mac:Disk:Scene.lp3", false, false, true, false},
    };
    for (const auto& c : CASES)
    {
        EXPECT_EQ(Lv_MyFilter(c.path, c.bFolder), c.lib) << c.path;
        EXPECT_EQ(Lv_LpfFilter(c.path, c.bFolder), c.project) << c.path;
        EXPECT_EQ(Lv_TextFilter(c.path, c.bFolder), c.text) << c.path;
    }
}

TEST(AppRules, ProjectNameLosesAThreeLetterExtension)
{
    EXPECT_EQ(Lv_ProjectNameFromFile("Demo.lp3"), "Demo");
    EXPECT_EQ(Lv_ProjectNameFromFile("Demo.proj"), "Demo.proj");
    EXPECT_EQ(Lv_ProjectNameFromFile(".lp3"), "");
    EXPECT_EQ(Lv_ProjectNameFromFile("a.b"), "a.b"); // under four characters
    EXPECT_EQ(Lv_ProjectNameFromFile("lp3"), "lp3");
    EXPECT_EQ(Lv_ProjectNameFromFile(""), "");
}

TEST(AppRules, SaveAsNeverStartsInTheShippedContent)
{
    const std::string content = "/opt/lv/share/lumivora";
    const std::string documents = "/home/u/Documents";
    struct SCase
    {
        const char* last;
        const char* project;
        const char* folder;
        const char* name;
    };
    const SCase cases[] = {
        // A new project after the shipped demo was opened: not beside the demo.
        {"/opt/lv/share/lumivora/Emitter Libraries/Demo.lp3", "", "/home/u/Documents", "untitled.lp3"},
        // The shipped demo itself, saved as: its name, in the documents folder.
        {"/opt/lv/share/lumivora/Emitter Libraries/Demo.lp3",
         "/opt/lv/share/lumivora/Emitter Libraries/Demo.lp3", "/home/u/Documents", "Demo.lp3"},
        // The user's own last project: its folder.
        {"/home/u/work/Fire.lp3", "", "/home/u/work", "untitled.lp3"},
        {"/home/u/work/Fire.lp3", "/home/u/work/Fire.lp3", "/home/u/work", "Fire.lp3"},
        // A folder whose name only starts like the content's is the user's.
        {"/opt/lv/share/lumivora2/Fire.lp3", "", "/opt/lv/share/lumivora2", "untitled.lp3"},
        {"", "", "/home/u/Documents", "untitled.lp3"},
    };
    for (const SCase& c : cases)
    {
        const SSaveAsDefaults d = Lv_SaveAsDefaults(c.last, c.project, content, documents);
        EXPECT_EQ(d.strFolder, c.folder) << c.last;
        EXPECT_EQ(d.strName, c.name) << c.last;
    }
    EXPECT_TRUE(Lv_IsInFolder("/opt/lv/share/lumivora/a/../b", content));
    EXPECT_FALSE(Lv_IsInFolder("/opt/lv/share/lumivora/../other", content));
    EXPECT_FALSE(Lv_IsInFolder("/x", ""));
}

TEST(AppRules, UpdatesInstallIntoTheUsersOwnFolderUnlessAnotherWasChosen)
{
    const std::string content = "/opt/lv/share/lumivora";
    const std::string user = "/home/u/.local/share/sparkwright/Lumivora/Emitter Libraries";
    const std::vector<std::string> folders = {content + "/Emitter Libraries/Fire",
                                              content + "/Emitter Libraries/Smoke", user,
                                              "/mnt/shared/libraries"};
    struct SCase
    {
        int stored;
        int expected;
    };
    const SCase cases[] = {
        {0, 3},         // never chosen: the user's folder
        {1, 3},         // a shipped folder chosen before: the user's folder
        {4, 4},         // another folder of the user's stays chosen
        {3, 3}, {9, 3}, // beyond the list
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Lv_DefaultInstallItem(folders, c.stored, content, user), c.expected) << c.stored;
    // Without the user's folder in the list, the first one outside the shipped content; none at all: 0.
    EXPECT_EQ(Lv_DefaultInstallItem({folders[0], folders[3]}, 0, content, user), 2);
    EXPECT_EQ(Lv_DefaultInstallItem({folders[0], folders[1]}, 1, content, user), 0);
}

TEST(AppRules, FrameRateFieldIsReadTheSameInEveryLocale)
{
    struct
    {
        const char* text;
        bool ok;
        int fps;
        int hundredths;
    } const CASES[] = {
        {"29.97", true, 29, 97},  {"25", true, 25, 0}, {"23.976", true, 23, 98}, {" 30.00 ", true, 30, 0},
        {"29.999", true, 29, 99}, {"1", true, 1, 0},   {"0.5", false, 0, 0},     {"abc", false, 0, 0},
        {"29,97", false, 0, 0},   {"", false, 0, 0},   {"-30", false, 0, 0},     {"30fps", false, 0, 0},
    };
    const char* const locales[] = {"C", "de_DE.UTF-8"};
    for (const char* locale : locales)
    {
        const char* set = std::setlocale(LC_NUMERIC, locale);
        if (set == nullptr)
            continue;
        for (const auto& c : CASES)
        {
            int fps = -1;
            int hundredths = -1;
            EXPECT_EQ(Lv_ParseFrameRate(c.text, fps, hundredths), c.ok) << c.text << " in " << locale;
            if (c.ok)
            {
                EXPECT_EQ(fps, c.fps) << c.text;
                EXPECT_EQ(hundredths, c.hundredths) << c.text;
            }
        }
    }
    std::setlocale(LC_NUMERIC, "C");
}

TEST_F(PrefsWriteBack, CopiesClampsAndTrimsTheRecentList)
{
    for (int i = 0; i < 8; ++i)
        m_app.m_arrRecentFiles.Add(("/p/" + std::to_string(i) + ".lp3").c_str());
    SPrefsDialogValues v;
    v.nMaxRecent = 3;
    v.nUndoDepth = 2;
    v.nMaxBackups = 500;
    v.strFrameRate = "29.97";
    v.nStageWidth = 1;
    v.nStageHeight = 9000;
    v.nFieldMode = 1;
    v.arrBg[0] = 255 * 200;
    v.arrBg[1] = 65535;
    v.bHardwareGL = 0;
    v.bAutoUpdate = 2;
    EXPECT_TRUE(Lv_ApplyPrefsDialog(v, m_app));
    EXPECT_EQ(LvEntries(m_app.m_arrRecentFiles),
              (std::vector<std::string>{"/p/5.lp3", "/p/6.lp3", "/p/7.lp3"}));
    EXPECT_EQ(m_app.m_nMaxRecent, 3);
    EXPECT_EQ(m_app.m_nUndoDepth, 5);
    EXPECT_EQ(m_app.m_nMaxBackups, 100);
    EXPECT_EQ(m_app.m_nDefaultFps, 29);
    EXPECT_EQ(m_app.m_nDefFpsHundredths, 97);
    EXPECT_EQ(m_app.m_nDefStageWidth, 2);
    EXPECT_EQ(m_app.m_nDefStageHeight, 8192);
    EXPECT_EQ(m_app.m_bDefFields, 1);
    EXPECT_EQ(m_app.m_bDefUpperFirst, 1);
    EXPECT_EQ(m_app.m_nDefBgRed, 200);
    EXPECT_EQ(m_app.m_nDefBgGreen, 255); // a picked white (65535) stays within 0..255
    EXPECT_EQ(m_app.m_bSoftwareGL, 1);
    EXPECT_EQ(m_app.m_bAutoUpdate, 1);

    // Nothing more to trim; a frame rate that is no number, or under 1 fps, keeps the old one.
    for (const char* rate : {"abc", "0.9", ""})
    {
        v.strFrameRate = rate;
        EXPECT_FALSE(Lv_ApplyPrefsDialog(v, m_app));
        EXPECT_EQ(m_app.m_nDefaultFps, 29) << rate;
        EXPECT_EQ(m_app.m_nDefFpsHundredths, 97) << rate;
    }
    v.nFieldMode = 2;
    v.nMaxRecent = 40;
    Lv_ApplyPrefsDialog(v, m_app);
    EXPECT_EQ(m_app.m_bDefFields, 1);
    EXPECT_EQ(m_app.m_bDefUpperFirst, 0);
    EXPECT_EQ(m_app.m_nMaxRecent, 16);
}
