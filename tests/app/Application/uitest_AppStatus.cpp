// The application's menu status table and the commands it hands to the main window.
#include <gtest/gtest.h>

#include "CGlowmoteApp.h"
#include "LvAppMenus.h"

namespace
{
// StatusFor returns false for a command it has no status for. That is recorded as a failure with
// the four letters of the code, and the test goes on with the default status; ASSERT_TRUE cannot
// be used in a function that returns a value.
SCommandStatus Status(CommandT command, const CGlowmoteApp::SStatusState& state)
{
    SCommandStatus status;
    EXPECT_TRUE(CGlowmoteApp::StatusFor(command, state, status))
        << LvFourCCToString(static_cast<FourCharCode>(command));
    return status;
}

// The starting state in which the commands tested below are enabled; each test then changes only
// what it is about. Four names cover layouts 0 to 3, which leaves the higher ones without a name.
CGlowmoteApp::SStatusState Idle()
{
    CGlowmoteApp::SStatusState s;
    s.bHasStage = true;
    s.bModified = true;
    s.arrLayoutNames = {"Edit", "Wide", "Graph", "Render"};
    return s;
}
} // namespace

TEST(AppStatus, PlayingDisablesSaveHelpAndLayouts)
{
    CGlowmoteApp::SStatusState state = Idle();
    // The same codes are first shown to be enabled, so that their being disabled in the second
    // loop can come only from bPlaying.
    for (const char* code :
         {"save", "help", "cont", "lynm", "ldly", "svly", "lly0", "lly9", "sly3", "zooM", "scrL", "show"})
        EXPECT_TRUE(Status(static_cast<CommandT>(LvFourCCFromString(code)), state).bEnabled) << code;
    state.bPlaying = true;
    for (const char* code :
         {"save", "help", "cont", "lynm", "ldly", "svly", "lly0", "lly9", "sly3", "zooM", "scrL", "show"})
        EXPECT_FALSE(Status(static_cast<CommandT>(LvFourCCFromString(code)), state).bEnabled) << code;
    // The overlays stay available while playing.
    for (const char* code : {"ovra", "ovrb", "safe", "alph", "altb"})
        EXPECT_TRUE(Status(static_cast<CommandT>(LvFourCCFromString(code)), state).bEnabled) << code;
    EXPECT_TRUE(Status(CGlowmoteApp::kCmdQuit, state).bEnabled);
}

TEST(AppStatus, SaveNeedsChanges)
{
    CGlowmoteApp::SStatusState state = Idle();
    state.bModified = false;
    EXPECT_FALSE(Status(Lv_Cmd("save"), state).bEnabled);
}

TEST(AppStatus, LayoutItemsAreNamedAfterTheirLayouts)
{
    const CGlowmoteApp::SStatusState state = Idle();
    // The digit at the end of the code is the index into arrLayoutNames, for the lly and the sly
    // codes alike: lly3 picks entry 3, "Render".
    EXPECT_EQ(Status(Lv_Cmd("lly3"), state).strName, "Render");
    EXPECT_EQ(Status(Lv_Cmd("sly1"), state).strName, "Wide");
    EXPECT_EQ(Status(Lv_Cmd("lly7"), state).strName, ""); // no name stored: the item keeps its text
}

TEST(AppStatus, MarksFollowTheStageAndTheGlobalState)
{
    CGlowmoteApp::SStatusState state = Idle();
    state.bOverlayA = true;
    state.bAltBackground = true;
    state.bParticlesShown = true;
    struct
    {
        const char* code;
        std::uint16_t mark;
    } const ON[] = {{"ovra", kCheckMarkChar},
                    {"ovrb", kNoMarkChar},
                    {"altb", kCheckMarkChar},
                    {"show", kCheckMarkChar},
                    {"zooM", kNoMarkChar}};
    // bUsesMark and nMark are separate: ovrb is off but still uses a mark, and gets kNoMarkChar.
    for (const auto& c : ON)
    {
        const SCommandStatus s = Status(static_cast<CommandT>(LvFourCCFromString(c.code)), state);
        EXPECT_TRUE(s.bUsesMark) << c.code;
        EXPECT_EQ(s.nMark, c.mark) << c.code;
    }
    // Without a stage only the alternate background, a global setting, is marked.
    state.bHasStage = false;
    // bOverlayA is still true here, so the missing stage alone takes the mark away.
    EXPECT_FALSE(Status(Lv_Cmd("ovra"), state).bUsesMark);
    EXPECT_TRUE(Status(Lv_Cmd("altb"), state).bUsesMark);
}

TEST(AppStatus, CommandsHandedToTheMainWindow)
{
    for (const char* code :
         {"new ", "open", "save", "sava", "RF0A", "RF0Q", "proj", "lly0", "sly9", "plaY", "mblr"})
        EXPECT_TRUE(CGlowmoteApp::IsHandedOn(static_cast<CommandT>(LvFourCCFromString(code)))) << code;
    // RF0R and "lly:" are the first codes past their ranges, since R follows Q and the colon
    // follows 9 in ASCII.
    for (const char* code : {"RF0R", "pref", "note", "help", "cont", "lly:", "ldly"})
        EXPECT_FALSE(CGlowmoteApp::IsHandedOn(static_cast<CommandT>(LvFourCCFromString(code)))) << code;
    EXPECT_TRUE(CGlowmoteApp::IsAskedOfMainWindow(Lv_Cmd("nudL")));
    EXPECT_FALSE(CGlowmoteApp::IsAskedOfMainWindow(Lv_Cmd("save")));
    // "open" is handed on to the main window, yet has no status here. The temporary status lives
    // until the end of the full expression, long enough for the call to write to it.
    EXPECT_FALSE(CGlowmoteApp::StatusFor(Lv_Cmd("open"), Idle(), *std::make_unique<SCommandStatus>()));
}
