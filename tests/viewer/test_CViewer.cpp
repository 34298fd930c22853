// The viewer without windows: stepping through libraries, the commands and their status,
// the title, and what a library that cannot be opened leaves behind.
#include "CDeflector.h"
#include "CEPoint.h"
#include "CEmitter.h"
#include "CLayer.h"
#include "CViewer.h"
#include "CViewerPrefs.h"
#include "PathForms.h"
#include "LvTestFolders.h"
#include "support_viewer.h"

#include <gtest/gtest.h>

namespace
{
// Each test gets its own viewer without windows. m_viewer is declared last, so it is built after
// the global object and the scratch folder and destroyed before them.
class ViewerTest : public ::testing::Test
{
protected:
    // Writing goes through m_app and deletes the library the viewer has open, so open a library
    // again before using the viewer further. A name used twice overwrites the earlier file.
    std::string Library(const char* name, const std::vector<int>& sizes, int lastAnimFrame = -1)
    {
        const std::string path = m_files.File(name);
        WriteTestLibrary(path, sizes, lastAnimFrame);
        return path;
    }
    std::string Shown() const { return static_cast<const char*>(m_viewer.m_state.m_strEmitterName); }

    StTempXdgHome m_data{"XDG_DATA_HOME", "lvviewerdata"};
    StViewerGlobal m_global;
    StScratchFolder m_files;
    CViewer m_viewer;
};
} // namespace

TEST_F(ViewerTest, Stepping_SkipsEmptyFoldersAndWrapsBothWays)
{
    // Each row opens a library at a pair, takes its steps and names the emitter expected then.
    // folder counts from 0, while index counts from 1 over all folders: with sizes {0, 0, 2, 1}
    // the emitter D0 is folder 3, index 3 of 3. A pair that does not exist falls back to the first
    // emitter of the library, not to the nearest one.
    const struct
    {
        const char* label;
        std::vector<int> sizes;
        int group, type; // where the library opens
        int steps;       // + next, - previous
        const char* name;
        int folder, index, total;
    } cases[] = {
        {"empty folders first", {0, 0, 2, 1}, 0, 0, 0, "C0", 2, 1, 3},
        {"empty folders first, next", {0, 0, 2, 1}, 2, 1, 1, "D0", 3, 3, 3},
        {"last wraps to first", {0, 0, 2, 1}, 3, 0, 1, "C0", 2, 1, 3},
        {"first wraps back to last", {0, 0, 2, 1}, 2, 0, -1, "D0", 3, 3, 3},
        {"empty folder in the middle", {1, 0, 0, 2}, 0, 0, 1, "D0", 3, 2, 3},
        {"empty folder in the middle, back", {1, 0, 0, 2}, 3, 0, -1, "A0", 0, 1, 3},
        {"empty folders last", {2, 0, 0}, 0, 1, 1, "A0", 0, 1, 2},
        {"empty folders last, back", {2, 0, 0}, 0, 0, -1, "A1", 0, 2, 2},
        {"one emitter, next", {1}, 0, 0, 1, "A0", 0, 1, 1},
        {"one emitter, previous", {0, 1, 0}, 1, 0, -3, "B0", 1, 1, 1},
        {"a full round", {2, 3}, 0, 0, 5, "A0", 0, 1, 5},
        {"stale pair", {2, 3}, 7, 9, 0, "A0", 0, 1, 5},
        {"stale emitter index", {2, 3}, 1, 3, 0, "A0", 0, 1, 5},
        {"negative pair", {2, 3}, -1, -4, 0, "A0", 0, 1, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(m_viewer.OpenEmitterLib(Library("step.lv3", c.sizes), c.group, c.type), 1);
        // The sign gives the direction and the size the number of calls. With 0 steps the row
        // checks the opening alone, and 5 steps through {2, 3} come back to A0.
        for (int i = 0; i < std::abs(c.steps); ++i)
            m_viewer.NextEmitter(c.steps < 0);
        EXPECT_EQ(Shown(), c.name);
        // The core's selected folder must agree with the viewer's own state, which is checked
        // below.
        EXPECT_EQ(m_app.m_nSelGroup, c.folder);
        EXPECT_EQ(m_viewer.m_state.m_nIndex, c.index);
        EXPECT_EQ(m_viewer.m_state.m_nTotal, c.total);
        EXPECT_EQ(m_viewer.m_state.lastEmitterGroup, c.folder);
        EXPECT_EQ(m_viewer.m_state.mHaveOpenLib, 1);
    }
}

TEST_F(ViewerTest, Stepping_RestartsTheEmitterAtFrameZero)
{
    // With a single emitter the next one is the same one, so this shows that the restart does not
    // depend on the emitter changing.
    ASSERT_EQ(m_viewer.OpenEmitterLib(Library("one.lv3", {1}), 0, 0), 1);
    m_app.m_nCurrentFrame = 40;
    m_viewer.m_state.m_nCaptureFrame = 33;
    m_viewer.ObeyCommand(kCmdNextEmitter);
    EXPECT_EQ(m_app.m_nCurrentFrame, 0);
    EXPECT_EQ(m_viewer.m_state.m_nCaptureFrame, 0);
    EXPECT_EQ(Shown(), "A0");
}

TEST_F(ViewerTest, LibraryWithoutEmitters_ShowsNoneAndKeepsTheEmitterCommandsOff)
{
    // A library of empty folders still counts as opened and returns 1, but mHaveOpenLib stays 0
    // because there is no emitter to show.
    ASSERT_EQ(m_viewer.OpenEmitterLib(Library("none.lv3", {0, 0}), 0, 0), 1);
    EXPECT_EQ(m_viewer.m_state.m_pEmitter, nullptr);
    EXPECT_EQ(m_viewer.m_state.mHaveOpenLib, 0);
    SCommandState state;
    for (int command : {kCmdNextEmitter, kCmdPrevEmitter, kCmdZoomIn, kCmdBlur, kCmdCapture, kCmdPause})
    {
        ASSERT_TRUE(m_viewer.FindCommandStatus(command, state));
        EXPECT_FALSE(state.bEnabled) << command;
    }
    ASSERT_TRUE(m_viewer.FindCommandStatus(kCmdOpen, state));
    EXPECT_TRUE(state.bEnabled);
    // ObeyCommand and HandleKeyPress are called although the status is disabled; both must cope
    // with having no emitter.
    m_viewer.ObeyCommand(kCmdNextEmitter);
    m_viewer.HandleKeyPress(kKeyRightArrow);
    EXPECT_EQ(m_viewer.m_state.m_pEmitter, nullptr);
}

TEST_F(ViewerTest, Commands_ZoomGreyRepeatAndDeflectorCycles)
{
    ASSERT_EQ(m_viewer.OpenEmitterLib(Library("cmd.lv3", {2}), 0, 0), 1);
    CViewerState& s = m_viewer.m_state;
    // Zoom in stops at 5 and zoom out at 0.25, while the step command goes up one place and wraps
    // from 5 to 0.25. The first zoom in gives 2 because the viewer starts at 1.
    const struct
    {
        int command;
        float zoom;
    } zooms[] = {{kCmdZoomIn, 2},      {kCmdZoomIn, 3},       {kCmdZoomIn, 4},      {kCmdZoomIn, 5},
                 {kCmdZoomIn, 5},      {kCmdZoomStep, 0.25f}, {kCmdZoomOut, 0.25f}, {kCmdZoomStep, 0.5f},
                 {kCmdZoomOut, 0.25f}, {kCmdZoomStep, 0.5f},  {kCmdZoomStep, 1}};
    for (const auto& z : zooms)
    {
        m_viewer.ObeyCommand(z.command);
        EXPECT_FLOAT_EQ(s.m_fZoom, z.zoom) << z.command;
        // Index and factor are stored separately, so a command that changes one must change the
        // other.
        EXPECT_FLOAT_EQ(ZOOMVALS[s.m_nCurrZoomIndex], s.m_fZoom);
    }

    EXPECT_FLOAT_EQ(s.mColor, 0.0f);
    // Grey goes up by quarters and returns to 0 after 1.
    for (float grey : {0.25f, 0.5f, 0.75f, 1.0f, 0.0f, 0.25f})
    {
        m_viewer.ObeyCommand(kCmdGrey);
        EXPECT_FLOAT_EQ(s.mColor, grey);
        // Rounded to the nearest whole value: 0.25 * 255 + 0.5 = 64.25 gives 64, and 0.75 gives
        // 191.
        EXPECT_EQ(m_app.m_nBgRed, static_cast<int>(grey * 255 + 0.5f));
    }

    EXPECT_EQ(s.m_nRepeat, 2);
    // The cycle is 1, 2, 4, 6, 8 and is entered at 2.
    for (int seconds : {4, 6, 8, 1, 2, 4})
    {
        m_viewer.ObeyCommand(kCmdRepeat);
        EXPECT_EQ(s.m_nRepeat, seconds);
    }

    // The command alternates between putting a deflector up and taking it away. Each new one takes
    // the next height, and after 100 the heights begin again at 0.
    for (float height : {0.0f, 10.0f, 50.0f, 100.0f, 0.0f})
    {
        m_viewer.ObeyCommand(kCmdDeflector);
        ASSERT_NE(s.m_pDeflector, nullptr);
        ASSERT_EQ(s.m_pDeflector->m_arrPoints.GetSize(), 2);
        const auto* end = static_cast<CEPoint*>(s.m_pDeflector->m_arrPoints[1]);
        EXPECT_FLOAT_EQ(end->m_fX, 100.0f);
        EXPECT_FLOAT_EQ(end->m_fY, height);
        EXPECT_EQ(s.m_pLayer->m_arrDeflectors.GetSize(), 1);
        m_viewer.ObeyCommand(kCmdDeflector);
        EXPECT_EQ(s.m_pDeflector, nullptr);
        // The deflector must leave the layer as well as the state, or the layer would keep one
        // more after each round.
        EXPECT_EQ(s.m_pLayer->m_arrDeflectors.GetSize(), 0);
    }
}

TEST_F(ViewerTest, CommandStatus_MarksFollowTheState)
{
    SCommandState state;
    ASSERT_TRUE(m_viewer.FindCommandStatus(kCmdBlur, state));
    EXPECT_FALSE(state.bEnabled) << "nothing open yet";
    ASSERT_EQ(m_viewer.OpenEmitterLib(Library("marks.lv3", {1}), 0, 0), 1);
    // A single command must turn each of these marks on from its off state; none of them is turned
    // off again here.
    for (int command : {kCmdBlur, kCmdDeflector, kCmdNoErase, kCmdBackground, kCmdPause})
    {
        ASSERT_TRUE(m_viewer.FindCommandStatus(command, state));
        EXPECT_TRUE(state.bEnabled && state.bUsesMark && !state.bMarked) << command;
        m_viewer.ObeyCommand(command);
        ASSERT_TRUE(m_viewer.FindCommandStatus(command, state));
        EXPECT_TRUE(state.bMarked) << command;
    }
    ASSERT_TRUE(m_viewer.FindCommandStatus(kCmdCursor, state));
    EXPECT_TRUE(state.bMarked) << "the cursor starts visible";
    ASSERT_TRUE(m_viewer.FindCommandStatus(kCmdSearch, state));
    EXPECT_FALSE(state.bEnabled) << "no search window yet";
    ASSERT_TRUE(m_viewer.FindCommandStatus(kCmdClose, state));
    EXPECT_FALSE(state.bEnabled);
    // A number that is no command is answered with false, which differs from a known command that
    // is disabled.
    EXPECT_FALSE(m_viewer.FindCommandStatus(4000, state));
}

TEST_F(ViewerTest, Title_ShowsPlaceZoomRepeatBlurAndPause)
{
    ASSERT_EQ(m_viewer.OpenEmitterLib(Library("Plain.lv3", {2}), 0, 1), 1);
    // The place counts from 1, so type 1 of two emitters reads 2/2.
    EXPECT_EQ(m_viewer.m_state.strWindowTitle, "Plain.lv3    2/2 - A1    (100%)");
    m_viewer.ObeyCommand(kCmdBlur);
    m_viewer.ObeyCommand(kCmdZoomOut);
    m_viewer.HandleKeyPress(kKeySpace);
    EXPECT_EQ(m_viewer.m_state.strWindowTitle, "Plain.lv3    2/2 - A1    (50%, blur) - Paused");
    m_viewer.HandleKeyPress('x'); // handled, changes nothing
    EXPECT_EQ(m_viewer.m_state.strWindowTitle, "Plain.lv3    2/2 - A1    (50%, blur) - Paused");

    // The last argument gives the emitter a data key at frame 60, and the title then shows the
    // repeat time, here 2s. Zoom, blur and pause carry over from the library before.
    ASSERT_EQ(m_viewer.OpenEmitterLib(Library("Keyed.lv3", {1}, 60), 0, 0), 1);
    EXPECT_EQ(m_viewer.m_state.strWindowTitle, "Keyed.lv3    1/1 - A0    (50%, 2s, blur) - Paused");

    const std::string longName = std::string(300, 'n') + ".lv3";
    ASSERT_EQ(m_viewer.OpenEmitterLib(Library("Long.lv3", {1}), 0, 0), 1);
    // The 304-character name is put straight into the state, so UpdateTitle has to be called by
    // hand. The title is cut at kMaxTitleChars, inside the name, and place and zoom drop out.
    m_viewer.m_state.m_strLibraryName = longName.c_str();
    m_viewer.UpdateTitle();
    EXPECT_EQ(m_viewer.m_state.strWindowTitle.size(), kMaxTitleChars);
    EXPECT_EQ(m_viewer.m_state.strWindowTitle, longName.substr(0, kMaxTitleChars));
}

TEST_F(ViewerTest, DamagedThenUnopenableLibrary_TheOldEmitterPlaysOn)
{
    const std::string prefs = m_files.File("Lumiscope.prefs");
    // Set before the first opening, so that the good library is already in the preferences when
    // the bad ones are tried.
    m_viewer.m_strPrefsPath = prefs;
    const std::string good = Library("Good.lv3", {1, 2});
    ASSERT_EQ(m_viewer.OpenEmitterLib(good, 1, 1), 1);
    CEmitter* shown = m_viewer.m_state.m_pEmitter;

    std::string bytes = ReadBytes(good);
    bytes.resize(40); // into the first shape folder
    const std::string damaged = m_files.File("Damaged.lv3");
    WriteBytes(damaged, bytes);
    // One file exists but ends too early, the other does not exist. Both must fail in the same
    // way.
    for (const std::string& bad : {damaged, m_files.File("Missing.lv3")})
    {
        SCOPED_TRACE(bad);
        const size_t messages = m_global.m_host.m_arrMessages.size();
        EXPECT_EQ(m_viewer.OpenEmitterLib(bad, 0, 0), 0);
        // Exactly one notice for each failure, and it names the file without its folder.
        ASSERT_EQ(m_global.m_host.m_arrMessages.size(), messages + 1);
        EXPECT_NE(m_global.m_host.m_arrMessages.back().strText.find(bad.substr(bad.rfind('/') + 1)),
                  std::string::npos);
        // A statement: nothing to cancel, so the notice has its OK alone.
        EXPECT_EQ(m_global.m_host.m_arrMessages.back().nType, kMsgBoxOKOnly);
        // The same pointer, not just an emitter of the same name: the failed opening must not have
        // replaced the objects that are playing.
        EXPECT_EQ(m_viewer.m_state.m_pEmitter, shown);
        EXPECT_EQ(m_viewer.m_state.mHaveOpenLib, 1);
        EXPECT_EQ(Shown(), "B1");
        EXPECT_EQ(m_app.m_arrEmitterGroups.GetSize(), 2);
        EXPECT_EQ(shown->m_pEmitterType, m_viewer.m_state.m_pEmitter->m_pEmitterType);

        // Reads the file back from disk. A failed opening must not be stored there, so the good
        // library and its pair 1, 1 remain.
        CViewerPrefs read;
        std::string warning;
        ASSERT_TRUE(read.Read(prefs, warning)) << warning;
        EXPECT_EQ(read.m_strLastLibrary, good);
        EXPECT_EQ(read.m_nLastGroup, 1);
        EXPECT_EQ(read.m_nLastType, 1);
    }
    // It still steps through the library it kept.
    m_viewer.ObeyCommand(kCmdNextEmitter);
    // B1 is the last of A0, B0 and B1, so the next one wraps to the first.
    EXPECT_EQ(Shown(), "A0");
}

TEST_F(ViewerTest, OldColonPath_OpensTheSameLibrary)
{
    const std::string good = Library("Colon.lv3", {1});
    std::string colon = PosixToColonPath(good, false);
    // Makes sure the path really is in the colon form; with a leading slash the test would show
    // nothing.
    ASSERT_NE(colon[0], '/');
    ASSERT_EQ(m_viewer.OpenEmitterLib(colon, 0, 0), 1);
    // The state keeps the slash form of the path, whichever form was passed in.
    EXPECT_EQ(m_viewer.m_state.lastOpenFile, good);
    EXPECT_EQ(static_cast<const char*>(m_viewer.m_state.m_strLibraryName), std::string("Colon.lv3"));
}
