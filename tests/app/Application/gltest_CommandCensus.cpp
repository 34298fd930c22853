// Every command a person reaches in the shown main window on the demo project: each item of
// the menu bar's menus is chosen with the mouse (the menu title clicked, then the entry), each
// toolbar button clicked, each key pressed on the stage (the menus' own shortcuts too), each
// item of the stage's four contextual menus chosen from the menu the right button opens on
// the stage, an emitter, a deflector or the layer's offset, and the effect of the command is
// checked: the dialog of the item's own title, the file written, the model changed, the mode.
// The rows are looked up by the commands the menus and the toolbar carry, so an item added
// later without a row here fails the census.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QScreen>
#include <QSslCertificate>
#include <QUrl>
#include <QWindow>

#include "CAddToLibNameDlg.h"
#include "CAutoUpdateDlg.h"
#include "CAutoUpdater.h"
#include "CBlocker.h"
#include "CDataKey.h"
#include "CDeflector.h"
#include "CDeflectorPropsDlg.h"
#include "CEPoint.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterPropsDlg.h"
#include "CEmitterType.h"
#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CGraphDialogs.h"
#include "CGraphView.h"
#include "CHierarchyTree.h"
#include "CKey.h"
#include "CLayer.h"
#include "CLibraryTable.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "COutputDlg.h"
#include "CPaneDivider.h"
#include "CPreviewView.h"
#include "CQuickLoadMenu.h"
#include "CStageMouse.h"
#include "CStageView.h"
#include "CTreeTable.h"
#include "LControl.h"
#include "LControls.h"
#include "LDialogBox.h"
#include "LMenu.h"
#include "LToolbarButton.h"
#include "LvAppMenus.h"
#include "LvAppRules.h"
#include "LvDispatchRules.h"
#include "LvGeometry.h"
#include "LvMainToolbar.h"
#include "LvManualReference.h"
#include "LvStageCommands.h"
#include "LvWindowRules.h"
#include "UInternetConfig2.h"
#include "UModalScript.h"
#include "UModifiers.h"
#include "support_DemoWindow.h"
#include "support_QtApp.h"
#include "support_UpdateServer.h"
#include "support_qt.h"
#include "GLPaneWidget.h"

namespace fs = std::filesystem;

namespace
{
// Turns four letters into a command number. Case and spaces count: "cut " needs its trailing
// space, and the menu's "plaY" is another command than the toolbar's "play".
CommandT Code(const char* text)
{
    return static_cast<CommandT>(LvFourCCFromString(text));
}

// The way back from Code, for failure messages: byte i is taken from the top down by shifting 24,
// 16, 8 and 0 bits, so the letters come out in reading order and a missing row can be looked up by
// its code.
std::string CodeText(CommandT c)
{
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i)
        s[static_cast<size_t>(i)] = static_cast<char>((c >> (24 - 8 * i)) & 0xFF);
    return s;
}

// The output file type list's PNG sequence.
constexpr int kOutputTypePng = 5;

// A dialog of this title among those shown after the first from ones.
void ExpectDialogTitled(int from, const std::string& title)
{
    // Collects the titles that did not match, so that a failure tells which dialogs came up
    // instead of the wanted one.
    std::string seen;
    const auto& shown = UModalScript::Shown();
    // The from argument is a count taken before the command ran, which makes it the index of the
    // first new dialog: with 3 shown before, the search starts at index 3. Other dialogs beside
    // the wanted one are accepted.
    for (std::size_t i = static_cast<std::size_t>(from); i < shown.size(); ++i)
    {
        if (shown[i].strTitle == title)
            return;
        seen += " \"" + shown[i].strTitle + "\"";
    }
    ADD_FAILURE() << "no dialog \"" << title << "\"; shown:" << (seen.empty() ? " none" : seen);
}

// One menu choice: before makes the state the item needs, then the command is chosen, then check
// looks at the effect. An empty before leaves the state of the row above as it is, which some rows
// build on. Several rows may share one command, as the enabled and the disabled Save do.
struct SRow
{
    std::string strName;
    CommandT nCommand = 0;
    std::function<void()> before;
    std::function<void()> check; // null: the item is checked to be disabled
};

// The fixture shared by the census tests. It opens the demo window, moves the project to a scratch
// copy, and gives the tests the helpers that select objects, keep a value before a command and
// compare it afterwards. The values kept live in members, so a before and its check must run in
// turn, with no other row of the same kind between them.
class CommandCensus : public DemoWindowTest
{
protected:
    CommandCensus()
        : DemoWindowTest({.bShow = true,
                          .bEmitterLayer = true,
                          .bStageTarget = true,
                          .bFrameZero = true,
                          .bClearUndo = true})
    {
    }
    // The steps depend on each other: the base opens the window, the scratch folder must exist
    // before the project is saved into it, and the save must succeed before the application adopts
    // the new path.
    void SetUp() override
    {
        // The base may skip the test or fail, and a fatal failure there only leaves the base's own
        // SetUp. The check after it keeps the rest from using a window or a document that is not
        // there.
        DemoWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The project belongs to a scratch copy: a save must never reach the shipped demo.
        MakeScratchFolder("census");
        m_strProject = (folder / "Census.lp3").string();
        // Saving alone only writes the file. The next call makes the scratch path the project's
        // own, and the Save rows rely on that when they delete this file and expect the command to
        // write it again.
        ASSERT_TRUE(m_app.m_pDoc->Save(m_strProject));
        Lv_AdoptProjectFile(m_app, m_strProject);
        m_app.m_strFolder1 = m_strProject.c_str();
        // Starts from an unmodified document, because commands that leave the project bring up the
        // save question for a modified one, and no row expects that unless it sets the flag
        // itself.
        m_app.m_pDoc->SetModifiedFlag(0);
        // Files meant for the desktop are only noted here and reported as opened, so that choosing
        // the manual starts no browser and ExpectManualOpened can look at the path.
        CGlowmoteApp::SetFileOpener([this](const std::string& path) {
            m_strOpened = path;
            return true;
        });
        widget = stage->GetGLWidget();
        // Taken while the layer with the emitters is the current one. Later rows make other layers
        // current, and this number is their way back.
        m_nEmitterLayer = Model().m_nCurLayer;
        // The update check meets a closed port on this machine, never the network.
        qputenv("LV_UPDATE_BASE", "http://127.0.0.1:9");
    }
    // The openers and the server settings are static and would outlive the fixture. The file
    // opener holds this object and the menu test's link opener holds a local string, so both are
    // replaced before the base tears the window down.
    void TearDown() override
    {
        qunsetenv("LV_UPDATE_BASE");
        CAutoUpdater::SetExtraCaCertificates({});
        CGlowmoteApp::SetFileOpener({});
        UInternetConfig2::SetOpener({});
        DemoWindowTest::TearDown();
    }

    QMenuBar* Bar() { return mainWindow->GetMainWindow()->menuBar(); }
    // A map made anew at each call, so it shows the menus as they are now. Hold on to one copy
    // when iterating or comparing iterators.
    std::map<CommandT, QAction*> MenuCommands() { return LvMenuCommands(); }
    // Chooses the item that carries the command and tells whether it was enabled. The callers use
    // the result both to expect a disabled item and to leave out the effect check when nothing
    // could be chosen.
    bool ChooseFromMenuBar(CommandT command, bool click = true)
    {
        return LvChooseMenuCommand(command, click);
    }

    bool ItemChecked(CommandT command)
    {
        // The index operator works on a temporary map, so a command that no menu carries yields a
        // null action and the answer is false.
        QAction* a = MenuCommands()[command];
        return a != nullptr && a->isChecked();
    }

    // The number of dialogs shown so far. Taken just before a command, it serves as the from
    // argument of ExpectDialogTitled.
    int Shown() { return static_cast<int>(UModalScript::Shown().size()); }

    // Makes emitter i of the emitters' layer the selected one. The layer is set first because the
    // index counts within the current layer, and the select tool is turned on last because the
    // rows for the placing tools switch it off.
    void SelectOnly(int i)
    {
        // Some rows make another layer current (New Layer): the emitters' layer comes back.
        Model().SetCurLayer(m_nEmitterLayer);
        SelectEmitter(i);
        stage->m_bSelectTool = 1;
    }

    // The hierarchy's row of an item of the emitters' layer: its kind and object (below -1:
    // any), for a shape point's row the point, and the row it sits below (0: anywhere).
    int TreeRow(int kind, int object, int point = -1, int under = 0)
    {
        // Looks through the rows from the top and returns the first that fits. Rows are numbered
        // from 1, which leaves 0 free to mean that there is none.
        CTreeTable& tree = *mainWindow->GetHierarchy();
        for (int row = 1; row <= tree.Rows().CountAllRows(); ++row)
        {
            STableItem it;
            tree.Tree().GetItem(row, it);
            // An object of -1 is compared like any other value, and only -2 or less leaves the
            // object out. The layer has to match in each case, so a row of the same kind in
            // another layer is passed over.
            if (it.kind != kind || it.layer != m_nEmitterLayer || (object >= -1 && it.object != object) ||
                (point >= 0 && it.subSubObject != point))
                continue;
            // Climbs from the row itself through its parents until it meets the wanted row or runs
            // out at 0. This tells apart shapes with the same object number: point 3 below blocker
            // 0 is accepted, while point 3 of another kind of shape numbered 0 climbs past without
            // meeting it.
            int parent = row;
            while (under != 0 && parent != 0 && parent != under)
                parent = tree.Rows().GetParent(parent);
            if (under == 0 || parent == under)
                return row;
        }
        return 0;
    }
    // A left click on a hierarchy row's name, the row shown first; then, for the arrow keys,
    // which the hierarchy keeps, the pointer moved onto an empty place of the stage, which gives
    // the stage the keyboard (and drops a selected shape point).
    void ClickTreeRow(int row, bool stageKeys = true)
    {
        // A failed assertion here leaves only this function. The caller goes on to its next line,
        // so a row that needs the selection checks it again or looks at the result.
        ASSERT_NE(row, 0) << "no such hierarchy row";
        CTreeTable& tree = *mainWindow->GetHierarchy();
        LvClickTreeRow(tree, row);
        ASSERT_EQ(tree.Rows().GetSelected(), row);
        // With stageKeys false the pointer stays where the click left it. The rows on a blocker's
        // points need this, since moving onto the stage would drop the point just selected.
        if (!stageKeys)
            return;
        PointerOntoStage(EmptyStagePlace());
    }

    // A nudge row's before and after: the emitter's place is kept, then compared.
    std::function<void()> RememberPlace(int i)
    {
        // The index is held by value and the place in members, because the closure runs long after
        // this call has returned. The place is read when the row runs, after the emitter has been
        // selected.
        return [this, i] {
            SelectOnly(i);
            m_fPlaceX = Emitter(i)->m_fX;
            m_fPlaceY = Emitter(i)->m_fY;
        };
    }
    std::function<void()> MovedBy(int i, float dx, float dy)
    {
        // Compares with the place kept last, which need not be this row's own. After Nudge Down
        // has kept a place and moved the emitter by (0, 1), the Undo row without a before expects
        // (0, 0) and the Redo row expects (0, 1), both measured from that same place.
        return [this, i, dx, dy] {
            // A command may have left another layer current, and the emitter has to be looked up
            // in the layer where its place was read.
            Model().SetCurLayer(m_nEmitterLayer);
            ASSERT_GT(Layer()->m_arrEmitters.GetSize(), i);
            EXPECT_FLOAT_EQ(Emitter(i)->m_fX - m_fPlaceX, dx);
            EXPECT_FLOAT_EQ(Emitter(i)->m_fY - m_fPlaceY, dy);
        };
    }
    // A toggle row's before and after: the state is kept, then must have flipped.
    static std::pair<std::function<void()>, std::function<void()>> Flips(std::function<bool()> getter)
    {
        // The two closures are copied into the rows separately, so the kept state sits behind a
        // shared pointer that both copies see. The toggled state stays flipped afterwards, and a
        // second row on the same state flips it back.
        auto was = std::make_shared<bool>();
        return std::make_pair(std::function<void()>([getter, was] { *was = getter(); }),
                              std::function<void()>([getter, was] { EXPECT_NE(getter(), *was); }));
    }

    // The update check answered by a server of the test's own on 127.0.0.1: no updates.
    void ServeUpdates()
    {
        // Starting the server and adding its routes happens on the first call only, while Install
        // runs on each call. If the start fails, the assertion returns before any route is added
        // and before the server is installed.
        if (!m_bUpdatesServed)
        {
            ASSERT_TRUE(m_updates.Start());
            m_updates.Route("/updatecheck/FE.dat", Reply(200, "none\n"));
            m_updates.Route("/updatecheck/PE.dat", Reply(200, "http://127.0.0.1/paid\n"));
            m_updates.Route("/updatecheck/APM.dat", Reply(200, "http://127.0.0.1/upgrades\n"));
            m_bUpdatesServed = true;
        }
        m_updates.Install();
    }
    void ExpectUpdateDialog(int shownBefore)
    {
        // The title shows that the right dialog came, the count that it came once, the empty
        // message list that no error box stood beside it, and the request count that it asked the
        // server rather than only opening.
        ExpectDialogTitled(shownBefore, "Lumivora Updates");
        EXPECT_EQ(LvDialogsShown(kAutoUpdateDialogID), 1);
        // The message is built only when the expectation fails, so front is not called on an empty
        // list.
        EXPECT_TRUE(LvMessagesShown().empty()) << LvMessagesShown().front();
        EXPECT_GE(m_updates.Requests("/updatecheck/FE.dat"), 1) << "the dialog asked the server";
    }

    // The answers an output of frames 1 to 3 as a PNG sequence into a folder of its own needs:
    // the file type, the file, the options.
    std::filesystem::path PushOutputAnswers(const char* name)
    {
        // The play range is counted from 0 and includes its end, so 0 to 2 makes three files. A
        // caller that wants a longer output has to change m_nPlayEnd after this call, as the row
        // that stops an output does.
        m_app.m_nPlayStart = 0;
        m_app.m_nPlayEnd = 2;
        m_app.m_bAppendExtension = 1;
        // Each caller passes a folder name of its own, because the files are counted by folder and
        // the frames of an earlier output would be counted as well.
        const fs::path out = folder / name;
        fs::create_directories(out);
        SModalAnswer type;
        type.nResID = kSaveTypeDialogID;
        // The first step only sets the list's value and sends no message to the dialog. The second
        // step presses OK once the value is in place.
        type.arrSteps.push_back({kPaneIDNone, msg_Nothing, [](LDialogBox& d) {
                                     d.FindRequiredPane<LControl>(LvFourCC("stls"))->SetValue(kOutputTypePng);
                                 }});
        type.arrSteps.push_back({kPaneIDNone, msg_OK, {}});
        UModalScript::PushAnswer(std::move(type));
        // The answers go in as the output asks for them: the type, then the file, then the
        // options. They must be pushed before the command, because the dialogs are modal and
        // nothing after the command's call runs until they are closed.
        UModalScript::PushFile((out / "frame.png").string());
        UModalScript::PushResult(kDialogOK, COutputDlg::kResID);
        return out;
    }
    // The stage's own output of the three frames, run to its end.
    std::function<void()> WritesThreeFrames(const char* name)
    {
        return [this, name] {
            // Counts within the call and not in a captured variable, so a row run again starts
            // from zero. The name is kept as a pointer, which holds for the string literals passed
            // here.
            int pngs = 0;
            // The output goes on after the command has returned, so the files are counted only
            // when the stage says it has ended. Two minutes is the limit, and running into it is
            // reported apart from a wrong number of files.
            WaitUntil([this] { return !stage->m_bOutputting; }, 120000);
            EXPECT_FALSE(stage->m_bOutputting) << "the output did not end";
            for (const auto& entry : fs::directory_iterator(folder / name))
                pngs += entry.path().extension() == ".png" ? 1 : 0;
            EXPECT_EQ(pngs, 3) << "one file for each frame";
        };
    }

    // Help > Lumivora Manual hands the manual's contents page to the desktop's opener.
    void ExpectManualOpened()
    {
        // Needs m_strOpened cleared before the command. Otherwise the path of an earlier opening
        // would pass for this one.
        ASSERT_FALSE(m_strOpened.empty()) << "nothing handed to the opener";
        const fs::path opened(m_strOpened);
        EXPECT_EQ(opened.filename(), "Index.htm");
        // The name alone would also fit a path to a file that does not exist. Reading the page and
        // finding its title shows that the file is there and is the manual's contents page.
        std::ifstream in(opened);
        const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(page.find("<title>Contents &ndash; Lumivora Manual</title>"), std::string::npos)
            << "not the manual's contents page: " << m_strOpened;
        EXPECT_TRUE(LvMessagesShown().empty());
    }

    CTestUpdateServer m_updates{false};
    bool m_bUpdatesServed = false;
    // The folder an output was handed off to: kept by the hand-off row's before and compared in
    // its check with the path the program was given.
    fs::path m_handedTo;
    std::string m_strProject;
    // The last path given to the file opener. Rows that test an opening clear it first.
    std::string m_strOpened;
    // The GL widget of the stage. Mouse events go straight to it, while keys go to its window,
    // where the menus' shortcuts are looked at first.
    QWidget* widget = nullptr;
    int m_nEmitterLayer = 0;
    float m_fPlaceX = 0, m_fPlaceY = 0;
};

// A row whose effect is the dialog of that title shown (and closed by the script).
SRow DialogRow(const char* name, CommandT command, const char* title, const int& shownBefore,
               std::function<void()> before = {})
{
    // The count is taken by reference because it gets its value only when the row runs, long after
    // the row is made. The variable behind it must outlive the rows, and so must the title, which
    // is kept as a pointer.
    return {name, command, std::move(before),
            [title, &shownBefore] { ExpectDialogTitled(shownBefore, title); }};
}
} // namespace

TEST_F(CommandCensus, EveryMenuItemReachesItsCommand)
{
    CStageModel& model = Model();
    const int plain = PlainEmitter();
    ASSERT_GE(plain, 0);
    // Set anew by the loop at the end for each row and read by the dialog checks through their
    // references.
    int shownBefore = 0;
    // A scratch number for whichever row is running: its before writes it and its check reads it.
    int count = 0;
    const auto selectPlain = [&] { SelectOnly(plain); };
    const auto rememberPlace = RememberPlace(plain);
    const auto moved = [&](float dx, float dy) { return MovedBy(plain, dx, dy); };
    std::vector<SRow> rows;
    // Adds a row that keeps a state and expects it changed. It works like Flips but takes the
    // command's letters as well, and each call makes a kept value of its own.
    const auto toggle = [&](const char* name, const char* code, std::function<bool()> getter) {
        auto was = std::make_shared<bool>();
        rows.push_back({name, Code(code), [getter, was] { *was = getter(); },
                        [getter, was] { EXPECT_NE(getter(), *was) << "no change"; }});
    };

    // Application menu.
    rows.push_back(DialogRow("About", CGlowmoteApp::kCmdAbout, "About Lumivora", shownBefore));
    rows.push_back(DialogRow("Preferences", Code("pref"), "Preferences", shownBefore));
    // The document is marked modified so that quitting has to ask. The scripted click on Cancel
    // then keeps the application running, and the window that is still visible shows it. The check
    // clears the flag, or the next command that leaves the project would ask too.
    rows.push_back({"Quit, then Cancel in the question", CGlowmoteApp::kCmdQuit,
                    [&] {
                        m_app.m_pDoc->SetModifiedFlag(1);
                        UModalScript::PushClicks({LvFourCC("canc")}, kSaveChangesDialogID);
                    },
                    [&] {
                        EXPECT_EQ(LvDialogsShown(kSaveChangesDialogID), 1);
                        EXPECT_TRUE(mainWindow->GetWidget()->isVisible());
                        m_app.m_pDoc->SetModifiedFlag(0);
                    }});
    // File menu: saves go to the scratch copy only.
    rows.push_back(
        {"Save, disabled while unmodified", Code("save"), [&] { m_app.m_pDoc->SetModifiedFlag(0); }, {}});
    rows.push_back({"Save", Code("save"),
                    [&] {
                        // The file is deleted first, so that finding it afterwards proves that
                        // this command wrote it and not the save made in SetUp.
                        fs::remove(m_strProject);
                        m_app.m_pDoc->SetModifiedFlag(1);
                    },
                    [&] {
                        EXPECT_TRUE(fs::is_regular_file(m_strProject));
                        EXPECT_EQ(m_app.m_pDoc->m_bModified, 0);
                    }});
    // From this row on the open project is Copy, as its window title shows. The Open rows near the
    // end rely on both the file and the title: going back to Census and then to Copy changes the
    // title each time.
    rows.push_back({"Save As", Code("sava"), [&] { UModalScript::PushFile((folder / "Copy.lp3").string()); },
                    [&] {
                        EXPECT_TRUE(fs::is_regular_file(folder / "Copy.lp3"));
                        EXPECT_EQ(mainWindow->GetTitle(), "Copy");
                    }});
    rows.push_back(DialogRow("Project Settings", Code("proj"), "Project Settings", shownBefore));
    rows.push_back(DialogRow("Scale Project", Code("scPR"), "Scale Project", shownBefore));
    rows.push_back(DialogRow("Project Notes", Code("note"), "Project Notes", shownBefore));
    rows.push_back({"Save Output", Code("svoT"), [&] { PushOutputAnswers("menu-output"); },
                    WritesThreeFrames("menu-output")});
    // The hand-off goes to a stand-in LvRender that writes down what it was given.
    const fs::path handedArgs = folder / "handed-args";
    rows.push_back({"Render with LvRender", Code("svoL"),
                    [&] {
                        const fs::path stub = folder / "LvRender";
                        {
                            // The stream lives in a block of its own, so the script is written out
                            // and closed before it is made executable and run. It puts each
                            // argument on a line of its own, which keeps arguments with spaces
                            // whole.
                            std::ofstream out(stub);
                            out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                                << handedArgs.string() << "\"\nexit 0\n";
                        }
                        fs::permissions(stub, fs::perms::owner_all);
                        // Replaces the path of the render program by the script's. The check puts
                        // the empty function back as its first act, before an assertion can end it
                        // early and leave the script in place for later rows.
                        stage->m_fnRenderProgram = [stub] { return stub.string(); };
                        m_handedTo = PushOutputAnswers("handed-output");
                    },
                    [&] {
                        stage->m_fnRenderProgram = {};
                        std::ifstream in(handedArgs);
                        std::vector<std::string> args;
                        for (std::string line; std::getline(in, line);)
                            args.push_back(line);
                        const auto out = std::find(args.begin(), args.end(), "-out");
                        // The option must be there and have a value behind it before out[1], the
                        // element after the option, may be read.
                        ASSERT_TRUE(out != args.end() && out + 1 != args.end())
                            << "LvRender was not handed the output";
                        // The value is a file path, so its folder is compared with the one that
                        // PushOutputAnswers made.
                        EXPECT_EQ(fs::path(out[1]).parent_path(), m_handedTo);
                        EXPECT_NE(std::find(args.begin(), args.end(), "-fromLV"), args.end());
                        EXPECT_TRUE(LvMessagesShown().empty()) << LvMessagesShown().front();
                    }});
    // Edit menu.
    rows.push_back({"Undo, disabled without a step", Code("undo"), [&] { m_app.ClearUndoArrays(); }, {}});
    rows.push_back({"Paste, disabled with an empty clipboard",
                    Code("past"),
                    [&] {
                        // The clipboard is emptied but an emitter is selected, so that only the
                        // missing contents can be the reason for the grey item.
                        stage->m_clip.Empty();
                        selectPlain();
                    },
                    {}});
    rows.push_back(
        {"Copy", Code("copy"), selectPlain, [&] { EXPECT_GT(stage->m_clip.m_clipEmitters.GetSize(), 0); }});
    // Needs the clipboard that the Copy row above has filled.
    rows.push_back({"Paste", Code("past"), [&] { count = Layer()->m_arrEmitters.GetSize(); },
                    [&] { EXPECT_EQ(Layer()->m_arrEmitters.GetSize(), count + 1); }});
    rows.push_back({"Cut", Code("cut "),
                    [&] {
                        count = Layer()->m_arrEmitters.GetSize();
                        // Cuts the last emitter, one above the highest index before the paste. The
                        // plain emitter therefore keeps its index, which the rows below still use.
                        SelectOnly(count - 1);
                    },
                    [&] { EXPECT_EQ(Layer()->m_arrEmitters.GetSize(), count - 1); }});
    rows.push_back({"Select All", Code("sela"), selectPlain, [&] {
                        for (int i = 0; i < Layer()->m_arrEmitters.GetSize(); ++i)
                            EXPECT_TRUE(Emitter(i)->m_bSelected) << i;
                    }});
    // Stage menu.
    rows.push_back({"Play, then Stop", Code("plaY"), {}, [&] {
                        EXPECT_EQ(m_app.m_bPlaying, 1);
                        // The same command stops the playing. It is chosen from within the check,
                        // so that the animation is not left running and moving the current frame
                        // under the rows that follow.
                        ChooseFromMenuBar(Code("plaY"));
                        EXPECT_EQ(m_app.m_bPlaying, 0);
                    }});
    rows.push_back({"Rewind", Code("rewI"), [&] { mainWindow->SetFrameNumber(12); },
                    [&] { EXPECT_EQ(m_app.m_nCurrentFrame, 0); }});
    toggle("Loop", "looP", [] { return m_app.m_bLoop != 0; });
    // While the select tool is on, the deflector item is grey. The next row switches the tool, and
    // the rows after that set it to off themselves before they choose a placing tool.
    rows.push_back({"Add Deflector, disabled with the select tool",
                    Code("addD"),
                    [&] { stage->m_bSelectTool = 1; },
                    {}});
    toggle("Select Tool", "selA", [this] { return stage->m_bSelectTool != 0; });
    for (const char* code : {"addD", "addB", "addF"})
        rows.push_back({code, Code(code), [&] { stage->m_bSelectTool = 0; },
                        [&, code] {
                            EXPECT_TRUE(ItemChecked(Code(code))) << code;
                            // Clears all three placing modes and turns the select tool back on, so
                            // each of the three rows starts without a mode left from the one
                            // before it.
                            m_app.m_bAddDeflector = m_app.m_bAddBlocker = m_app.m_bAddForce = 0;
                            stage->m_bSelectTool = 1;
                        }});
    rows.push_back({"Move", Code("movE"), selectPlain, [&] {
                        EXPECT_TRUE(stage->GetMouse().m_bMoveMode);
                        // Ends the move mode by hand. It would otherwise stay on and take the
                        // mouse for the rows that follow.
                        stage->GetMouse().m_bMoveMode = 0;
                    }});
    rows.push_back({"New Layer", Code("nlyr"), [&] { count = stage->GetLayerCount(); },
                    [&] { EXPECT_EQ(stage->GetLayerCount(), count + 1); }});
    rows.push_back(DialogRow("Layer Footage", Code("lyFT"), "Choose an Image or Movie", shownBefore));
    // The four nudges each keep a new place first, so each is measured alone. The vertical axis
    // points down: up is -1 and down is 1.
    rows.push_back({"Nudge Left", Code("nudL"), rememberPlace, moved(-1, 0)});
    rows.push_back({"Nudge Right", Code("nudR"), rememberPlace, moved(1, 0)});
    rows.push_back({"Nudge Up", Code("nudU"), rememberPlace, moved(0, -1)});
    rows.push_back({"Nudge Down", Code("nudD"), rememberPlace, moved(0, 1)});
    // Undo and Redo have no before on purpose, since they are measured from the place kept by
    // Nudge Down. Moving them or putting another nudge in between changes what they must find.
    rows.push_back({"Undo", Code("undo"), {}, moved(0, 0)});
    rows.push_back({"Redo", Code("redo"), {}, moved(0, 1)});
    toggle("Show Particles", "show", [this] { return stage->m_bShowParticles != 0; });
    toggle("Scroll Tool", "scrL", [this] { return stage->m_bScrollDrag != 0; });
    toggle("Zoom Tool", "zooM", [this] { return stage->m_bZoomDrag != 0; });
    toggle("Alpha View", "alph", [this] { return stage->m_bAlphaView != 0; });
    toggle("Alternate Background", "altb", [] { return m_app.m_bAltBackground != 0; });
    toggle("Overlay A", "ovra", [&model] { return model.m_bOverlayA != 0; });
    toggle("Overlay B", "ovrb", [&model] { return model.m_bOverlayB != 0; });
    toggle("Safe Areas", "safe", [&model] { return model.m_bSafeAreas != 0; });
    toggle("Motion Blur", "mblr", [&model] { return model.m_bBlur != 0; });
    // Item i carries the code i__0 with i added to its last letter, so image 3 has the command
    // i__3. The loop stops at the number of images or at the menu's limit, whichever comes first.
    // Each row starts from -1, so choosing image 0 is a visible change as well.
    for (int i = 0; i < m_app.m_arrPreviewImages.GetSize() && i < kMaxPreviewImageItems; ++i)
        rows.push_back({"Preview Image " + std::to_string(i), Lv_Cmd("i__0") + static_cast<CommandT>(i),
                        [] { m_app.m_nPreviewImage = -1; }, [i] { EXPECT_EQ(m_app.m_nPreviewImage, i); }});
    // Library menu: every quick-load item loads its library.
    for (const CQuickLoadMenu::SMenu& menu : CQuickLoadMenu::Get().Menus())
        for (const CQuickLoadMenu::SItem& item : menu.arrItems)
            if (item.nCommand != 0)
                rows.push_back(
                    {"Quick Load " + item.strText, static_cast<CommandT>(item.nCommand),
                     [] { m_app.m_strLibraryName = ""; },
                     [&item] { EXPECT_FALSE(std::string(m_app.m_strLibraryName).empty()) << item.strText; }});
    // Window menu: each layout saved, the dividers moved, the layout loaded back.
    for (int n = 0; n < 10; ++n)
    {
        // The last letter of the command counts the layouts: sly0 plus 4 is sly4. An empty layout
        // is stored first, so a width above 0 afterwards can only come from the save.
        rows.push_back({"Save Layout " + std::to_string(n), Lv_Cmd("sly0") + static_cast<CommandT>(n),
                        [n] { Lv_StoreLayout(n, {}); },
                        [n] {
                            const auto stored = Lv_StoredLayout(n);
                            EXPECT_TRUE(stored.has_value() && stored->nVer1 > 0);
                        }});
        // One kept position for each layout, shared by the before and the check of its Load row.
        auto home = std::make_shared<int>();
        rows.push_back(
            {"Load Layout " + std::to_string(n), Lv_Cmd("lly0") + static_cast<CommandT>(n),
             [this, home, n] {
                 // The dividers are moved away by another layout first.
                 const auto saved = Lv_StoredLayout(n);
                 // The Load row needs the layout that the Save row for the same number has just
                 // stored, so the two must stay in this order.
                 ASSERT_TRUE(saved.has_value());
                 *home = mainWindow->FindPaneByID(kDividerLeft)->CalcPortFrameRect().x();
                 // A copy of the layout with the left divider 150 further right is stored under
                 // the same number, loaded, and then replaced by the saved one. The divider now
                 // stands away from home while the store holds home again, so only the menu's
                 // command can bring it back.
                 SLayoutShares away = *saved;
                 away.nVer1 += 150;
                 Lv_StoreLayout(n, away);
                 mainWindow->LoadLayout(n);
                 Lv_StoreLayout(n, *saved);
                 // Asks for a shift of more than 50 where 150 was requested, which allows for the
                 // window's limits but still rules out a divider that did not move.
                 EXPECT_GT(mainWindow->FindPaneByID(kDividerLeft)->CalcPortFrameRect().x(), *home + 50);
             },
             [this, home] {
                 // Two pixels either way are accepted, since the position is worked out again from
                 // stored shares.
                 EXPECT_NEAR(mainWindow->FindPaneByID(kDividerLeft)->CalcPortFrameRect().x(), *home, 2);
             }});
    }
    rows.push_back(DialogRow("Layout Names", Code("lynm"), "Layout Names", shownBefore));
    // Help menu.
    rows.push_back({"Manual", Code("help"), [&] { m_strOpened.clear(); }, [&] { ExpectManualOpened(); }});
    std::string linked;
    // Links are noted instead of opened. The closure refers to a string of this test, so TearDown
    // has to replace it.
    UInternetConfig2::SetOpener([&linked](const QUrl& url) {
        linked = url.toString().toStdString();
        return true;
    });
    rows.push_back({"Web site", Code("cont"), [&] { linked.clear(); },
                    [&] { EXPECT_NE(linked.find("lumivora"), std::string::npos) << linked; }});
    rows.push_back({"Check for Updates", Code("chUP"),
                    [&] {
                        m_app.m_pDoc->SetModifiedFlag(0);
                        ServeUpdates();
                    },
                    [&] { ExpectUpdateDialog(shownBefore); }});
    // File menu, last: these leave the project.
    rows.push_back(
        DialogRow("Open, cancelled", Code("open"), "Select A Lumivora Project File", shownBefore, [] {
            m_app.m_pDoc->SetModifiedFlag(0);
            UModalScript::PushFileCancel();
        }));
    rows.push_back({"Open Recent", Lv_Cmd("RF0A"),
                    [&] {
                        m_app.m_pDoc->SetModifiedFlag(0);
                        // The list is made to hold only the scratch project and the menu is built
                        // again from it, so the first recent item, whose command the row chooses,
                        // is that project. The title then changes from Copy to Census.
                        m_app.m_arrRecentFiles.RemoveAll();
                        m_app.m_arrRecentFiles.Add(m_strProject.c_str());
                        m_pApp->RebuildRecentMenu();
                    },
                    [&] { EXPECT_EQ(mainWindow->GetTitle(), "Census"); }});
    rows.push_back({"Open", Code("open"),
                    [&] {
                        m_app.m_pDoc->SetModifiedFlag(0);
                        // Opens the file that the Save As row has written.
                        UModalScript::PushFile((folder / "Copy.lp3").string());
                    },
                    [&] { EXPECT_EQ(mainWindow->GetTitle(), "Copy"); }});
    // Has to be the last row, since it closes the project whose emitters, layers and files the
    // other rows work on.
    rows.push_back({"New Project", Code("new "), [&] { m_app.m_pDoc->SetModifiedFlag(0); },
                    [&] { EXPECT_EQ(mainWindow->GetTitle(), "untitled"); }});

    // Every item of the menus has a row.
    std::set<CommandT> covered;
    for (const SRow& row : rows)
        covered.insert(row.nCommand);
    // Runs before any row and uses an expectation instead of an assertion, so one run names each
    // menu item that lacks a row.
    for (const auto& [command, action] : MenuCommands())
        EXPECT_TRUE(covered.count(command))
            << "no census row for the menu item \"" << action->text().toStdString() << "\" ("
            << CodeText(command) << ")";

    int run = 0;
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.strName);
        // A script for this row alone, made before its before function, which pushes the answers
        // into it.
        StModalScript script;
        if (row.before)
            row.before();
        // Counted after the row's before, because a dialog opened by the preparation must not pass
        // for the command's own.
        shownBefore = Shown();
        const bool enabled = ChooseFromMenuBar(row.nCommand);
        // A row without a check is finished once its item was found disabled. For the others a
        // grey item is one failure, and the check is left out so that it does not add misleading
        // ones.
        if (!row.check)
        {
            EXPECT_FALSE(enabled) << "should be disabled";
        }
        else
        {
            EXPECT_TRUE(enabled) << "disabled";
            if (enabled)
                row.check();
        }
        ++run;
    }
    std::printf("command census: %d menu rows\n", run);
}

namespace
{
// A toolbar button's command and what its click does.
struct SButtonRow
{
    const char* code;
    std::function<void()> before;
    std::function<void()> check;
};
} // namespace

TEST_F(CommandCensus, EveryToolbarButtonReachesItsCommand)
{
    const int plain = PlainEmitter();
    ASSERT_GE(plain, 0);
    int shownBefore = 0;
    int count = 0;
    // Makes a check that reads shownBefore when it runs. The title is held by value because it is
    // a parameter that ends with the call.
    const auto dialog = [&](const char* title) {
        return [&, title] { ExpectDialogTitled(shownBefore, title); };
    };
    const auto place = RememberPlace(plain);
    const auto moved = [&](float dx, float dy) { return MovedBy(plain, dx, dy); };
    const auto flips = &CommandCensus::Flips;
    // Each pair comes from one call of Flips and shares one kept state, so a before must be put in
    // the same row as its own check.
    const auto [selectBefore, selectCheck] = flips([this] { return stage->m_bSelectTool != 0; });
    const auto [showBefore, showCheck] = flips([this] { return stage->m_bShowParticles != 0; });
    const auto [loopBefore, loopCheck] = flips([] { return m_app.m_bLoop != 0; });
    const std::vector<SButtonRow> rows = {
        {"save", [] { m_app.m_pDoc->SetModifiedFlag(1); }, [] { EXPECT_EQ(m_app.m_pDoc->m_bModified, 0); }},
        {"copy", [&] { SelectOnly(plain); }, [&] { EXPECT_GT(stage->m_clip.m_clipEmitters.GetSize(), 0); }},
        {"past", [&] { count = Layer()->m_arrEmitters.GetSize(); },
         [&] { EXPECT_EQ(Layer()->m_arrEmitters.GetSize(), count + 1); }},
        {"cut ",
         [&] {
             // The paste above has added an emitter, and this cuts the last one, which leaves the
             // plain emitter's index alone. The undo row then expects one more and the redo row
             // one fewer, so copy, paste, cut, undo and redo form a chain whose order matters.
             count = Layer()->m_arrEmitters.GetSize();
             SelectOnly(count - 1);
         },
         [&] { EXPECT_EQ(Layer()->m_arrEmitters.GetSize(), count - 1); }},
        {"undo", [&] { count = Layer()->m_arrEmitters.GetSize(); },
         [&] { EXPECT_EQ(Layer()->m_arrEmitters.GetSize(), count + 1); }},
        {"redo", [&] { count = Layer()->m_arrEmitters.GetSize(); },
         [&] { EXPECT_EQ(Layer()->m_arrEmitters.GetSize(), count - 1); }},
        {"proj", {}, dialog("Project Settings")},
        {"emmi", selectBefore, selectCheck},
        {"defl", [&] { stage->m_bSelectTool = 0; }, [] { EXPECT_EQ(m_app.m_bAddDeflector, 1); }},
        {"bloc",
         {},
         [] {
             // The three placing buttons exclude each other. This row has no before, so that the
             // deflector mode of the row above is still on and has to be switched off by the
             // click; the force row does the same to the blocker.
             EXPECT_EQ(m_app.m_bAddBlocker, 1);
             EXPECT_EQ(m_app.m_bAddDeflector, 0);
         }},
        {"forc",
         {},
         [&] {
             EXPECT_EQ(m_app.m_bAddForce, 1);
             EXPECT_EQ(m_app.m_bAddBlocker, 0);
             // Ends the last placing mode and restores the select tool, which the rows after this
             // one expect.
             m_app.m_bAddForce = 0;
             stage->m_bSelectTool = 1;
         }},
        {"show", showBefore, showCheck},
        {"move", [&] { SelectOnly(plain); },
         [&] {
             EXPECT_TRUE(stage->GetMouse().m_bMoveMode);
             stage->GetMouse().m_bMoveMode = 0;
         }},
        {"left", place, moved(-1, 0)},
        {"up  ", place, moved(0, -1)},
        {"down", place, moved(0, 1)},
        {"righ", place, moved(1, 0)},
        {"rewi", [&] { mainWindow->SetFrameNumber(7); }, [] { EXPECT_EQ(m_app.m_nCurrentFrame, 0); }},
        {"play",
         {},
         [&] {
             EXPECT_EQ(m_app.m_bPlaying, 1);
             // The second click on the same button stops the playing, so that the animation does
             // not run on into the rows below.
             QTest::mouseClick(mainWindow->GetToolbarButton(Code("play"))->GetWidget(), Qt::LeftButton);
             EXPECT_EQ(m_app.m_bPlaying, 0);
         }},
        {"outp", [&] { PushOutputAnswers("toolbar-output"); }, WritesThreeFrames("toolbar-output")},
        {"loop", loopBefore, loopCheck},
        {"open",
         [] {
             // An unmodified document is opened over without the save question. The file dialog is
             // therefore the first to come up, and the cancel is meant for it.
             m_app.m_pDoc->SetModifiedFlag(0);
             UModalScript::PushFileCancel();
         },
         dialog("Select A Lumivora Project File")},
        {"new ", [] { m_app.m_pDoc->SetModifiedFlag(0); },
         [&] { EXPECT_EQ(mainWindow->GetTitle(), "untitled"); }},
    };
    // The rows come from the buttons the toolbar shows.
    std::set<CommandT> covered;
    // The button's pane ID is its command, so the letters of the rows and the IDs of the buttons
    // can be compared directly.
    for (const SButtonRow& row : rows)
        covered.insert(Code(row.code));
    std::vector<LToolbarButton*> buttons;
    // Goes down through the panes inside the toolbar, since a button may sit at any depth. It is a
    // std::function because the lambda has to call itself.
    std::function<void(LPane*)> walk = [&](LPane* pane) {
        if (auto* b = dynamic_cast<LToolbarButton*>(pane))
            buttons.push_back(b);
        if (auto* view = dynamic_cast<LView*>(pane))
            for (LPane* sub : view->GetSubPanes())
                walk(sub);
    };
    walk(mainWindow->FindPaneByID(kPaneToolbar));
    // Without this, a toolbar that was not found or has no buttons would pass the loop below with
    // nothing to compare.
    ASSERT_FALSE(buttons.empty());
    for (LToolbarButton* b : buttons)
        EXPECT_TRUE(covered.count(static_cast<CommandT>(b->GetPaneID())))
            << "no census row for the toolbar button " << CodeText(static_cast<CommandT>(b->GetPaneID()));

    for (const SButtonRow& row : rows)
    {
        SCOPED_TRACE(row.code);
        StModalScript script;
        // A window manager gives the main window back its activation when a dialog closes; the
        // buttons take clicks only in the active window.
        QApplication::setActiveWindow(mainWindow->GetWidget());
        if (row.before)
            row.before();
        // A row's before sets fields such as the modified flag directly. The buttons are refreshed
        // afterwards so that they show that state when the click comes.
        mainWindow->UpdateToolbarButtons();
        shownBefore = Shown();
        LToolbarButton* button = mainWindow->GetToolbarButton(Code(row.code));
        ASSERT_NE(button, nullptr);
        // Only noted, not fatal: the click and the check still run, and the trace with the
        // button's letters stands on each failure.
        EXPECT_TRUE(button->IsEnabled()) << "disabled";
        QTest::mouseClick(button->GetWidget(), Qt::LeftButton);
        row.check();
    }
    std::printf("command census: %zu toolbar rows\n", rows.size());
}

// After each kind of change a person makes (an emitter placed with a click on the stage, a key
// typed with N in the graph, Undo and Redo by key and by button, a save, an open), each button
// of the toolbar is enabled exactly when the menu item it stands for is, as the opened menus
// show their items; and the toolbar's Undo and Redo, clicked at once after the change, do what
// the menu's do.
TEST_F(CommandCensus, EveryToolbarButtonFollowsItsMenuTwin)
{
    StModalScript script;
    const int plain = PlainEmitter();
    ASSERT_GE(plain, 0);
    // Compares the toolbar with the menus at one moment. The text names the change just made and
    // is put on each failure through the trace.
    const auto expectTwins = [&](const std::string& after) {
        SCOPED_TRACE("after " + after);
        // Fetched anew for each comparison, because the enabled state of the items is what has to
        // be current.
        const auto items = MenuCommands();
        for (const char* code : kToolbarCodes)
        {
            const CommandT button = Code(code);
            // Buttons and menu items may carry different letters for the same command, as play and
            // plaY do, so the item is looked up through this mapping and not by the button's own
            // code.
            const auto twin = items.find(Lv_MenuTwin(button));
            if (twin == items.end())
            {
                ADD_FAILURE() << "no menu item for the button " << code;
                continue;
            }
            EXPECT_EQ(mainWindow->GetToolbarButton(button)->IsEnabled(), twin->second->isEnabled())
                << "the button " << code << " and its menu item " << twin->second->text().toStdString();
        }
    };
    // Does not refresh the buttons before clicking. Whether the change itself has refreshed them
    // is what this test is about, and a call to UpdateToolbarButtons here would hide a stale
    // button.
    const auto clickButton = [&](const char* code) {
        LToolbarButton* button = mainWindow->GetToolbarButton(Code(code));
        ASSERT_NE(button, nullptr);
        QApplication::setActiveWindow(mainWindow->GetWidget());
        QTest::mouseClick(button->GetWidget(), Qt::LeftButton);
    };
    // The pointer goes onto the stage first so that the stage has the keyboard. The key is then
    // sent to the window and not to a widget, which lets the menus' shortcuts see it, and the
    // waiting events are handled before anything is compared.
    const auto windowKey = [&](Qt::Key key, Qt::KeyboardModifiers mods) {
        PointerOntoStage(EmptyStagePlace());
        QApplication::setActiveWindow(mainWindow->GetWidget());
        QTest::keyClick(mainWindow->GetWidget()->window()->windowHandle(), key, mods);
        QApplication::processEvents();
    };
    const auto emitters = [&] { return Layer()->m_arrEmitters.GetSize(); };
    expectTwins("the project was opened");
    EXPECT_FALSE(mainWindow->GetToolbarButton(Code("undo"))->IsEnabled()) << "nothing to undo yet";

    // An emitter placed: the select tool off by its button, a click on an empty place.
    if (stage->m_bSelectTool != 0)
        clickButton("emmi");
    // The click below places an emitter only while the select tool is off. With the tool on it
    // would select instead, and the wait would run out.
    ASSERT_EQ(stage->m_bSelectTool, 0);
    const int before = emitters();
    const QPoint at = EmptyStagePlace();
    PointerOntoStage(at);
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    // The emitter appears some time after the click, so the count is waited for. Undo is clicked
    // directly after that, with nothing in between that could refresh the buttons.
    ASSERT_TRUE(WaitedFor([&] { return emitters() == before + 1; }, "the click to place an emitter"));
    clickButton("undo");
    EXPECT_EQ(emitters(), before) << "the toolbar's Undo, clicked at once, took the emitter back";
    expectTwins("an emitter placed and the toolbar's Undo");
    clickButton("redo");
    EXPECT_EQ(emitters(), before + 1) << "the toolbar's Redo put the emitter back";
    expectTwins("the toolbar's Redo");
    // The second click on this button turns the select tool on again, which the work on the plain
    // emitter needs.
    clickButton("emmi");
    ASSERT_EQ(stage->m_bSelectTool, 1);

    // A key typed with N on the plain emitter's size row of the graph.
    SelectOnly(plain);
    CTreeTable& tree = *mainWindow->GetHierarchy();
    const int sizeRow = LvTreeRowOf(tree, kEmSizeX, Model().m_nCurLayer, plain);
    ASSERT_GT(sizeRow, 0);
    LvClickTreeRow(tree, sizeRow);
    // The graph shows the curve of the hierarchy row clicked last. N would key another curve if
    // the click had not chosen the size.
    ASSERT_EQ(m_app.m_nGraphProperty, kEmSizeX);
    TypeFrame(31);
    // Leaves the key typed below as the only step, which is why a single Ctrl+Z must turn Undo
    // grey. The buttons are refreshed by hand here because the test itself, not a command, has
    // changed the steps.
    m_app.ClearUndoArrays();
    mainWindow->UpdateToolbarButtons();
    // Set up before the key is pressed, because the dialog is modal and runs inside that key
    // press. The field's text is selected first so that the typed number replaces it instead of
    // being added to it.
    LvScriptDialog(CNumericDlg::kResID, {[](LDialogBox& d) {
                       auto* field = d.FindRequiredPane<LEditText>(CNumericDlg::kPaneEdit);
                       field->SelectAll();
                       QTest::keyClicks(field->GetWidget(), "75");
                   }},
                   msg_OK);
    CGraphView* graph = mainWindow->GetGraph();
    ASSERT_NE(graph, nullptr);
    // Makes the graph the target for commands, so that N is taken as the graph's key.
    LCommander::SwitchTarget(graph);
    QTest::keyClick(graph->GetWidget(), Qt::Key_N);
    QApplication::processEvents();
    ASSERT_EQ(LvDialogsShown(CNumericDlg::kResID), 1) << "N asked for the key's value";
    expectTwins("a key typed with N");
    EXPECT_TRUE(mainWindow->GetToolbarButton(Code("undo"))->IsEnabled());
    windowKey(Qt::Key_Z, Qt::ControlModifier);
    expectTwins("Ctrl+Z");
    EXPECT_FALSE(mainWindow->GetToolbarButton(Code("undo"))->IsEnabled()) << "the one step was undone";
    windowKey(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    expectTwins("Ctrl+Shift+Z");

    // A save by key, then the project opened again from the menu.
    ASSERT_NE(m_app.m_pDoc->m_bModified, 0);
    windowKey(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(m_app.m_pDoc->m_bModified, 0) << "Ctrl+S saved";
    expectTwins("Ctrl+S");
    EXPECT_FALSE(mainWindow->GetToolbarButton(Code("save"))->IsEnabled());
    // The file answer has to wait in the script before Open is chosen, as the dialog is answered
    // while the choice is still being carried out.
    UModalScript::PushFile(m_strProject);
    ASSERT_TRUE(ChooseFromMenuBar(Code("open")));
    EXPECT_EQ(mainWindow->GetTitle(), "Census");
    expectTwins("File > Open");
}

namespace
{
// One key press with its preparation, its check and what the window's key rules should make of it.
// The table is used three times: against the keys the menus show, against the rules and the
// manual, and for the presses themselves.
struct SKeyRow
{
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    std::function<void()> before;
    std::function<void()> check;
    // What the window's key rules make of the key, whose words the manual's page of keys shows;
    // kNone for a key of the menus.
    SKeyAction action;
};

// The key a menu shows beside an item: bound as its shortcut, or shown after a tab.
QKeySequence ShownKey(const QAction& a)
{
    // A real shortcut comes first. Otherwise the text after the tab counts, so an item with the
    // text Play, a tab and Space gives Space. An item with neither gives an empty sequence, which
    // the callers skip.
    if (!a.shortcut().isEmpty())
        return a.shortcut();
    const qsizetype tab = a.text().indexOf('\t');
    return tab < 0 ? QKeySequence() : QKeySequence::fromString(a.text().mid(tab + 1));
}

// The window hears Shift+Tab as Backtab; the page writes it as Shift+Tab.
bool SameKey(const SManualKey& listed, const SKeyRow& row)
{
    // Changes the row's key to the page's spelling and then compares key and modifiers. A row with
    // Backtab and Shift thus matches a page entry for Tab with Shift, but not one for plain Tab.
    const int key = row.key == Qt::Key_Backtab ? Qt::Key_Tab : row.key;
    return listed.nKey == key && listed.modifiers == UModifiers::FromQt(row.mods);
}

// The expected result of the key rules, written short. Most keys need only the operation, so the
// command defaults to 0 and the flag to false, and the test compares all three.
SKeyAction Does(LvKeyOp op, CommandT command = 0, bool flag = false)
{
    return {op, command, flag};
}
} // namespace

TEST_F(CommandCensus, EveryKeyReachesItsCommand)
{
    const int plain = PlainEmitter();
    ASSERT_GE(plain, 0);
    int shownBefore = 0;
    // A scratch number for the row being run, written in its before and read in its check. No row
    // reads what another has left in it.
    int value = 0;
    const auto dialog = [&](const char* title) {
        return [&, title] { ExpectDialogTitled(shownBefore, title); };
    };
    // Gives a function that goes to the frame and makes sure of it, so that a check on the frame
    // afterwards measures the key and not a failed preparation.
    const auto frameAt = [&](int frame) {
        return [&, frame] {
            mainWindow->SetFrameNumber(frame);
            ASSERT_EQ(m_app.m_nCurrentFrame, frame);
        };
    };
    const auto frameIs = [](int frame) { return [frame] { EXPECT_EQ(m_app.m_nCurrentFrame, frame); }; };
    const auto place = RememberPlace(plain);
    const auto moved = [&](float dx, float dy) { return MovedBy(plain, dx, dy); };
    const auto flips = &CommandCensus::Flips;
    // The before and check of a layout key: an empty layout is stored under the number, and the
    // key must fill it.
    const auto saves = [](int n) {
        return std::make_pair(std::function<void()>([n] { Lv_StoreLayout(n, {}); }),
                              std::function<void()>([n] {
                                  const auto stored = Lv_StoredLayout(n);
                                  EXPECT_TRUE(stored.has_value() && stored->nVer1 > 0) << "layout " << n;
                              }));
    };
    int opened = 0;
    // The properties dialog of the stage is replaced by a counter that reports false, so the rows
    // can count the openings without a dialog to close.
    CStageView::EmitterPropertiesDialog() = [&opened](CStageView&, CEmitter&) {
        ++opened;
        return false;
    };
    CStageModel& model = Model();
    std::vector<SKeyRow> rows;
    const auto add = [&](const char* name, int key, Qt::KeyboardModifiers mods, SKeyAction action,
                         std::function<void()> before, std::function<void()> check) {
        rows.push_back({name, key, mods, before, check, action});
    };
    const auto toggle = [&](const char* name, int key, Qt::KeyboardModifiers mods, SKeyAction action,
                            std::function<bool()> getter) {
        // The state kept by the pair belongs to this row alone, even when two keys work on the
        // same state. Ctrl+B and Ctrl+Shift+B each flip the blur and so leave it as it was.
        auto [before, check] = flips(getter);
        add(name, key, mods, action, before, check);
    };
    // A menu's key: the window's rules leave it to the menus.
    const auto menuKey = [&](const char* name, int key, Qt::KeyboardModifiers mods,
                             std::function<void()> before,
                             std::function<void()> check) { add(name, key, mods, {}, before, check); };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    // Selections made as a person makes them, in the hierarchy.
    const auto clickRow = [&](int kind, int object) {
        // The hierarchy row is looked up when the key row runs and not when the table is made,
        // because emitters and points added or removed by earlier rows shift the numbers.
        return [&, kind, object] { ClickTreeRow(TreeRow(kind, object)); };
    };
    const auto blocker = [&]() -> CBlocker* {
        return Layer()->m_arrBlockers.GetSize() > 0 ? static_cast<CBlocker*>(Layer()->m_arrBlockers[0])
                                                    : nullptr;
    };
    const auto blockerPoint = [&](int n) {
        return [&, n] {
            ASSERT_NE(blocker(), nullptr) << "the emitters' layer has a blocker";
            // The point is searched only below the blocker's own row, and the pointer is left on
            // the hierarchy so that the point stays selected. The number of points is kept for the
            // checks that compare or wrap around.
            ClickTreeRow(TreeRow(LvTreeKind::kPolygonPoint, 0, n, TreeRow(LvTreeKind::kBlocker, 0)), false);
            ASSERT_EQ(blocker()->m_nSelPoint, n);
            value = blocker()->m_arrPoints.GetSize();
        };
    };
    // Keys of a path at one frame.
    const auto keysAt = [](const CLvObArray& path, int frame) {
        // Counts instead of only looking for one, so that two keys at the same frame would show as
        // 2 and fail the test for exactly one.
        int n = 0;
        for (int k = 0; k < path.GetSize(); ++k)
            n += static_cast<const CKey*>(path[k])->m_nFrame == frame ? 1 : 0;
        return n;
    };
    // The frames of the keys the graph shows.
    const auto graphFrames = [] {
        std::vector<int> frames;
        // With no curve in the graph the pointer is null and the list comes back empty, which the
        // callers assert against before they use it.
        for (int k = 0; m_app.m_pGraphKeys != nullptr && k < m_app.m_pGraphKeys->GetSize(); ++k)
            frames.push_back(static_cast<const CDataKey*>((*m_app.m_pGraphKeys)[k])->m_nFrame);
        return frames;
    };
    // A number typed into the number dialog a key asks with.
    const auto typeNumber = [](const char* text) {
        SModalAnswer a;
        a.nResID = CNumericDlg::kResID;
        // First fills the field, replacing what the dialog offers, then presses OK as a step of
        // its own. The text is kept as a pointer, which holds for the literals passed in.
        a.arrSteps.push_back({kPaneIDNone, msg_Nothing, [text](LDialogBox& d) {
                                  auto* field = d.FindRequiredPane<LEditText>(CNumericDlg::kPaneEdit);
                                  field->SelectAll();
                                  QTest::keyClicks(field->GetWidget(), text);
                              }});
        a.arrSteps.push_back({kPaneIDNone, msg_OK, {}});
        UModalScript::PushAnswer(a);
    };

    // Expects exactly 1 and so must be the first row that opens the properties. The next row
    // compares with the count it finds.
    add(
        "Ctrl+Return: properties", Qt::Key_Return, ctrl, Does(LvKeyOp::kProperties),
        [&] { SelectOnly(plain); }, [&] { EXPECT_EQ(opened, 1); });
    add(
        "Ctrl+Shift+Return: properties", Qt::Key_Return, ctrlShift, Does(LvKeyOp::kProperties),
        [&] {
            clickRow(LvTreeKind::kEmitter, plain)();
            value = opened;
        },
        [&] { EXPECT_EQ(opened, value + 1); });
    toggle("Ctrl+B: motion blur", Qt::Key_B, ctrl, Does(LvKeyOp::kToggleBlur),
           [&model] { return model.m_bBlur != 0; });
    toggle("Ctrl+Shift+B: motion blur", Qt::Key_B, ctrlShift, Does(LvKeyOp::kToggleBlur),
           [&model] { return model.m_bBlur != 0; });
    add("Ctrl+R: rewind", Qt::Key_R, ctrl, Does(LvKeyOp::kCommand, Code("rewi")), frameAt(9), frameIs(0));
    add("Ctrl+Shift+R: rewind", Qt::Key_R, ctrlShift, Does(LvKeyOp::kCommand, Code("rewi")), frameAt(9),
        frameIs(0));
    // The selected emitter's position keyed at frame 10 with a nudge, then that key deleted.
    for (const Qt::KeyboardModifiers mods : {ctrl, ctrlShift})
        add(
            mods == ctrl ? "Ctrl+D: the position key of the frame"
                         : "Ctrl+Shift+D: the position key of the frame",
            Qt::Key_D, mods, Does(LvKeyOp::kDeleteKey),
            [&] {
                clickRow(LvTreeKind::kEmitter, plain)();
                frameAt(10)();
                // Nudging with Shift+Right at frame 10 is what makes the key there. The count is
                // taken after it, so the deletion has to bring the number down by one. On the
                // second pass the first pass has removed the key, and the nudge makes it again.
                QTest::keyClick(widget->window()->windowHandle(), Qt::Key_Right, Qt::ShiftModifier);
                ASSERT_EQ(keysAt(Emitter(plain)->m_arrKeys, 10), 1) << "the nudge keyed the emitter";
                value = Emitter(plain)->m_arrKeys.GetSize();
            },
            [&] {
                EXPECT_EQ(keysAt(Emitter(plain)->m_arrKeys, 10), 0);
                EXPECT_EQ(Emitter(plain)->m_arrKeys.GetSize(), value - 1);
            });
    // The key of the first frame stays.
    add(
        "Ctrl+D at the first frame", Qt::Key_D, ctrl, Does(LvKeyOp::kDeleteKey),
        [&] {
            clickRow(LvTreeKind::kEmitter, plain)();
            frameAt(0)();
            ASSERT_EQ(keysAt(Emitter(plain)->m_arrKeys, 0), 1);
            value = Emitter(plain)->m_arrKeys.GetSize();
        },
        [&] {
            EXPECT_EQ(keysAt(Emitter(plain)->m_arrKeys, 0), 1);
            EXPECT_EQ(Emitter(plain)->m_arrKeys.GetSize(), value);
        });
    // With the layer's Offset row selected, the offset's key.
    add(
        "Ctrl+D: the offset key of the frame", Qt::Key_D, ctrl, Does(LvKeyOp::kDeleteKey),
        [&] {
            // The object number -2 matches a row with any object. With the offset's row selected,
            // the same nudge key moves the layer's offset and not the emitter.
            clickRow(LvTreeKind::kOffset, -2)();
            frameAt(5)();
            QTest::keyClick(widget->window()->windowHandle(), Qt::Key_Right, Qt::ShiftModifier);
            ASSERT_EQ(keysAt(Layer()->m_arrOffsetKeys, 5), 1) << "the nudge keyed the offset";
            value = Layer()->m_arrOffsetKeys.GetSize();
        },
        [&] {
            EXPECT_EQ(keysAt(Layer()->m_arrOffsetKeys, 5), 0);
            EXPECT_EQ(Layer()->m_arrOffsetKeys.GetSize(), value - 1);
            // The emitter selected again: the rows after nudge and key it, not the offset.
            clickRow(LvTreeKind::kEmitter, plain)();
        });
    for (const Qt::KeyboardModifiers mods : {ctrl, ctrlShift})
        add(mods == ctrl ? "Ctrl+M: the library manager" : "Ctrl+Shift+M: the library manager", Qt::Key_M,
            mods, Does(LvKeyOp::kManageLibrary), {}, dialog("Library Manager"));
    // The stage clicked last: the project's thumbnail, from the stage.
    auto thumbWas = std::make_shared<std::vector<std::uint8_t>>();
    // Ctrl+T and Ctrl+Shift+T stand for the same operation, and the place clicked last decides
    // whose thumbnail is made. The second row keeps the project's pixels here to show that only
    // the template's have changed.
    auto stageThumb = std::make_shared<std::vector<std::uint8_t>>();
    add(
        "Ctrl+T: the project's thumbnail", Qt::Key_T, ctrl, Does(LvKeyOp::kThumbnail),
        [&] {
            QTest::mouseClick(widget, Qt::LeftButton, {}, EmptyStagePlace(), 10);
            // Waits out the double-click time, so that a later click cannot be joined with this
            // one into a double click.
            QTest::qWait(QApplication::doubleClickInterval() + 20);
            *thumbWas = Model().m_arrThumbPixels;
            m_app.m_pDoc->SetModifiedFlag(0);
        },
        [&] {
            EXPECT_NE(Model().m_arrThumbPixels, *thumbWas);
            EXPECT_EQ(m_app.m_pDoc->m_bModified, 1);
        });
    // A library template clicked last: its thumbnail, from the emitter preview.
    const auto libraryTemplate = [&]() -> CEmitterType* {
        // The chosen group and template are indexes that may point at nothing, so the group is
        // checked against the list before it is used and null stands for no choice.
        const int group = m_app.m_nSelGroup;
        if (group < 0 || group >= m_app.m_arrEmitterGroups.GetSize())
            return nullptr;
        return static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[group])
            ->GetEmitterType(m_app.m_nSelEmitter);
    };
    const auto libraryThumb = [&] {
        CEmitterType* type = libraryTemplate();
        // Returns a copy of the pixels, four bytes for each, because the kept one has to stay as
        // it was when the template gets a new thumbnail. A template without a picture gives an
        // empty list.
        return type == nullptr || type->m_pThumbnail == nullptr
                   ? std::vector<std::uint8_t>()
                   : std::vector<std::uint8_t>(type->m_pThumbnail,
                                               type->m_pThumbnail +
                                                   CLibraryTable::kThumbSide * CLibraryTable::kThumbSide * 4);
    };
    add(
        "Ctrl+Shift+T: the library template's thumbnail", Qt::Key_T, ctrlShift, Does(LvKeyOp::kThumbnail),
        [&] {
            CLibraryTable& lib = *mainWindow->GetLibrary();
            // Declared outside the loop because the number of the first template row is needed
            // after it.
            int row = 1;
            for (STableItem it; row <= lib.Rows().CountAllRows(); ++row)
                if (lib.GetItem(row, it) && it.kind == CLibraryTable::kKindEmitter)
                    break;
            // The order matters: the row is revealed, the table's size is adjusted to the rows now
            // shown, and only then can the row be scrolled to and its place on screen be asked
            // for.
            lib.Rows().RevealRow(row);
            lib.AdjustImageSize();
            lib.ScrollRowIntoView(row);
            QApplication::processEvents();
            QTest::mouseClick(lib.GetViewport(), Qt::LeftButton, {}, lib.GetCellRect(row).center());
            ASSERT_TRUE(
                WaitedFor([&] { return libraryTemplate() != nullptr; }, "the clicked template to be chosen"));
            *thumbWas = libraryThumb();
            *stageThumb = Model().m_arrThumbPixels;
        },
        [&] {
            EXPECT_FALSE(libraryThumb().empty());
            EXPECT_NE(libraryThumb(), *thumbWas);
            EXPECT_EQ(Model().m_arrThumbPixels, *stageThumb) << "the project's thumbnail changed too";
        });
    toggle("Alt+Shift+A", Qt::Key_A, Qt::AltModifier | Qt::ShiftModifier, Does(LvKeyOp::kFlipCnia),
           [] { return m_app.m_bCnia != 0; });
    add("Alt+P: project settings", Qt::Key_P, Qt::AltModifier, Does(LvKeyOp::kCommand, Code("proj")), {},
        dialog("Project Settings"));
    add("Alt+Shift+P: project settings", Qt::Key_P, Qt::AltModifier | Qt::ShiftModifier,
        Does(LvKeyOp::kCommand, Code("proj")), {}, dialog("Project Settings"));
    toggle("Alt+A: alpha view", Qt::Key_A, Qt::AltModifier, Does(LvKeyOp::kCommand, Code("alph")),
           [this] { return stage->m_bAlphaView != 0; });
    for (const Qt::KeyboardModifier mod : {Qt::AltModifier, Qt::MetaModifier})
    {
        add("5 frames back", Qt::Key_Left, mod, Does(LvKeyOp::kFramesBack5), frameAt(8), frameIs(3));
        // The step would lead from frame 3 to -2, and the rule is to stop at 0. From frame 8 in
        // the row above, the full five frames are taken and 3 is left.
        add("5 frames back, not below 0", Qt::Key_Left, mod, Does(LvKeyOp::kFramesBack5), frameAt(3),
            frameIs(0));
        add("5 frames on", Qt::Key_Right, mod, Does(LvKeyOp::kFramesForward5), frameAt(3), frameIs(8));
        for (int n = 0; n < 10; ++n)
        {
            auto [before, check] = saves(n);
            // The digit keys follow the keyboard: layout 0 is on key 1, layout 8 on key 9, and
            // layout 9 on key 0, which is the key code just below that of 1.
            add("save layout", Qt::Key_1 + (n == 9 ? -1 : n), mod,
                Does(LvKeyOp::kCommand, Code("sly0") + static_cast<CommandT>(n)), before, check);
        }
    }
    add("Shift+Left: nudge", Qt::Key_Left, Qt::ShiftModifier, Does(LvKeyOp::kNudge, Code("nudL")), place,
        moved(-1, 0));
    add("Shift+Right: nudge", Qt::Key_Right, Qt::ShiftModifier, Does(LvKeyOp::kNudge, Code("nudR")), place,
        moved(1, 0));
    add("Shift+Up: nudge", Qt::Key_Up, Qt::ShiftModifier, Does(LvKeyOp::kNudge, Code("nudU")), place,
        moved(0, -1));
    add("Shift+Down: nudge", Qt::Key_Down, Qt::ShiftModifier, Does(LvKeyOp::kNudge, Code("nudD")), place,
        moved(0, 1));
    add(
        "M: move", Qt::Key_M, {}, Does(LvKeyOp::kCommand, Code("move")), [&] { SelectOnly(plain); },
        [&] {
            EXPECT_TRUE(stage->GetMouse().m_bMoveMode);
            stage->GetMouse().m_bMoveMode = 0;
        });
    // The two tool rows leave their tools switched over. The drag rows below therefore set both to
    // off before they press the key.
    toggle("S: scroll tool", Qt::Key_S, {}, Does(LvKeyOp::kStartScroll),
           [this] { return stage->m_bScrollDrag != 0; });
    toggle("Z: zoom tool", Qt::Key_Z, {}, Does(LvKeyOp::kStartZoom),
           [this] { return stage->m_bZoomDrag != 0; });
    // With the tool on, a drag on the stage scrolls or zooms it and puts the tool away.
    auto viewWas = std::make_shared<std::pair<float, float>>();
    // Makes a check that drags on the stage and compares the view with the one kept before. The
    // view is passed as a pair so that the scroll with its two numbers and the zoom with one and a
    // zero can share it.
    const auto dragged = [&](std::function<std::pair<float, float>()> view) {
        return [&, view] {
            // Starts beside the empty place and goes on in steps, so that the stage sees a real
            // drag and not a jump. Both tools must be off once the button is released.
            const QPoint from = EmptyStagePlace() + QPoint(40, 40);
            QTest::mousePress(widget, Qt::LeftButton, {}, from, 10);
            QTest::mouseMove(widget, from + QPoint(20, 15), 10);
            QTest::mouseMove(widget, from + QPoint(40, 30), 10);
            QTest::mouseRelease(widget, Qt::LeftButton, {}, from + QPoint(40, 30), 10);
            QTest::qWait(QApplication::doubleClickInterval() + 20);
            EXPECT_NE(view(), *viewWas);
            EXPECT_EQ(stage->m_bScrollDrag, 0);
            EXPECT_EQ(stage->m_bZoomDrag, 0);
            // The stage's view as it was, for the rows after.
            stage->ResetZoomAndScroll();
        };
    };
    add(
        "S, then a drag: scrolled", Qt::Key_S, {}, Does(LvKeyOp::kStartScroll),
        [&] {
            stage->m_bScrollDrag = stage->m_bZoomDrag = 0;
            *viewWas = {stage->m_fScrollX, stage->m_fScrollY};
        },
        dragged([this] { return std::make_pair(stage->m_fScrollX, stage->m_fScrollY); }));
    add(
        "Z, then a drag: zoomed", Qt::Key_Z, {}, Does(LvKeyOp::kStartZoom),
        [&] {
            stage->m_bScrollDrag = stage->m_bZoomDrag = 0;
            *viewWas = {stage->m_fStageZoom, 0.0f};
        },
        dragged([this] { return std::make_pair(stage->m_fStageZoom, 0.0f); }));
    toggle("P: particles", Qt::Key_P, {}, Does(LvKeyOp::kCommand, Code("show")),
           [this] { return stage->m_bShowParticles != 0; });
    toggle("A: select tool", Qt::Key_A, {}, Does(LvKeyOp::kCommand, Code("emmi")),
           [this] { return stage->m_bSelectTool != 0; });
    add("Left: frame back", Qt::Key_Left, {}, Does(LvKeyOp::kFrameBack), frameAt(4), frameIs(3));
    add("Left at frame 0", Qt::Key_Left, {}, Does(LvKeyOp::kFrameBack), frameAt(0), frameIs(0));
    add("Right: frame on", Qt::Key_Right, {}, Does(LvKeyOp::kFrameForward), frameAt(4), frameIs(5));
    add("Space: play", Qt::Key_Space, {}, Does(LvKeyOp::kSpace), {}, [&] {
        EXPECT_EQ(m_app.m_bPlaying, 1);
        // The second press stops the playing again, within the check, so that the frame stands
        // still for the rows that set it.
        QTest::keyClick(widget->window()->windowHandle(), Qt::Key_Space);
        EXPECT_EQ(m_app.m_bPlaying, 0);
    });
    // An output of many frames started from the File menu: the key asks whether to stop it, and
    // Yes stops it long before its end. The stage is zoomed out with the wheel first, so that the
    // stage itself writes the frames (a larger output goes to LvRender).
    add(
        "Space: asks to stop the output", Qt::Key_Space, {}, Does(LvKeyOp::kSpace),
        [&] {
            // Turns the wheel one notch at a time until the zoom is small enough, at most 30
            // times, so that a wheel without effect ends in the assertion below and not in an
            // endless loop.
            for (int i = 0; i < 30 && stage->m_fStageZoom > 0.35f; ++i)
                LvTurnWheel(widget, QPoint(0, -120));
            ASSERT_LE(stage->m_fStageZoom, 0.35f);
            // No to the question whether to output at full size, then the output's answers and
            // the file names' notice.
            UModalScript::PushResult(kDialogCancel, kMessageDialogID);
            PushOutputAnswers("space-output");
            // Has to come after PushOutputAnswers, which sets the end to 2. Frames 0 to 2000 make
            // 2001 files, far more than are written before the key stops the output.
            m_app.m_nPlayEnd = 2000;
            UModalScript::PushResult(kDialogOK, kMessageDialogID);
            ASSERT_TRUE(ChooseFromMenuBar(Code("svoT")));
            ASSERT_TRUE(stage->m_bOutputting) << "the output did not start";
            // Yes to the question.
            UModalScript::PushResult(kDialogOK, kMessageDialogID);
            // The number of messages so far, counted after the output's own, so that the check can
            // demand exactly one more: the question about stopping.
            value = static_cast<int>(LvMessagesShown().size());
        },
        [&] {
            const std::vector<std::string> shown = LvMessagesShown();
            ASSERT_EQ(static_cast<int>(shown.size()), value + 1);
            EXPECT_EQ(shown.back(), "Stop the output?");
            WaitUntil([this] { return !stage->m_bOutputting; }, kShowWaitMs);
            EXPECT_FALSE(stage->m_bOutputting);
            int pngs = 0;
            for (const auto& entry : fs::directory_iterator(folder / "space-output"))
                pngs += entry.path().extension() == ".png" ? 1 : 0;
            // At least one file shows that the output was really running, and fewer than 2001 that
            // it was stopped before its end.
            EXPECT_GT(pngs, 0);
            EXPECT_LT(pngs, 2001);
            // Puts the short range and the normal view back, since the rows after this one work
            // with the stage at its usual size.
            m_app.m_nPlayEnd = 2;
            stage->ResetZoomAndScroll();
        });
    // Tab steps through the layer's emitters; with a shape point selected, through the points.
    add(
        "Tab: the next emitter", Qt::Key_Tab, {}, Does(LvKeyOp::kNextObject),
        [&] {
            // A selected point on the emitter would make Tab step through the points, so it is
            // cleared first.
            Emitter(plain)->m_nSelPoint = -1;
            clickRow(LvTreeKind::kEmitter, plain)();
            ASSERT_EQ(Model().m_nCurEmitter, plain);
        },
        [&] {
            // The step wraps around: with 4 emitters, the one after index 3 is index 0.
            const int next = (plain + 1) % Layer()->m_arrEmitters.GetSize();
            EXPECT_EQ(Model().m_nCurEmitter, next);
            EXPECT_TRUE(Emitter(next)->m_bSelected);
            EXPECT_FALSE(Emitter(plain)->m_bSelected);
        });
    add("Shift+Tab: the previous point", Qt::Key_Backtab, Qt::ShiftModifier, Does(LvKeyOp::kPreviousObject),
        blockerPoint(2), [&] {
            ASSERT_NE(blocker(), nullptr);
            EXPECT_EQ(blocker()->m_nSelPoint, 1);
        });
    add("Shift+Tab: from the first point to the last", Qt::Key_Backtab, Qt::ShiftModifier,
        Does(LvKeyOp::kPreviousObject), blockerPoint(0), [&] {
            ASSERT_NE(blocker(), nullptr);
            // From point 0 the step backwards goes to the last one: with 5 points, value is 5 and
            // the point must be 4.
            EXPECT_EQ(blocker()->m_nSelPoint, value - 1);
        });
    add("Delete: the selected point goes", Qt::Key_Delete, {}, Does(LvKeyOp::kDelete), blockerPoint(3), [&] {
        ASSERT_NE(blocker(), nullptr) << "the blocker went instead of its point";
        // The point must go and the blocker stay. The number of points is compared for the first
        // and the assertion above covers the second.
        EXPECT_EQ(blocker()->m_arrPoints.GetSize(), value - 1);
    });
    // Up and Down go between the keys of the curve the graph shows: the wind's strength.
    const auto strengthAt = [&](int frame) {
        return [&, frame] {
            clickRow(64, 0)();
            // With fewer than two keys there would be no other key to go to, and the checks for Up
            // and Down would have nothing to find.
            ASSERT_GE(graphFrames().size(), 2u) << "the graph shows the strength's keys";
            frameAt(frame)();
        };
    };
    add("Down: the graph's next key", Qt::Key_Down, {}, Does(LvKeyOp::kNextKey), strengthAt(1), [&] {
        const std::vector<int> frames = graphFrames();
        // Takes the first key after frame 1 in the list's order, which is the next one in time as
        // long as the keys lie in order of their frames.
        const auto next = std::find_if(frames.begin(), frames.end(), [](int f) { return f > 1; });
        ASSERT_NE(next, frames.end());
        EXPECT_EQ(m_app.m_nCurrentFrame, *next);
    });
    add("Up: the graph's previous key", Qt::Key_Up, {}, Does(LvKeyOp::kPrevKey), strengthAt(100), [&] {
        // Takes the latest frame below 100 among the keys, whatever their order, and -1 when there
        // is none.
        int previous = -1;
        for (const int f : graphFrames())
            previous = f < 100 ? std::max(previous, f) : previous;
        ASSERT_GE(previous, 0);
        EXPECT_EQ(m_app.m_nCurrentFrame, previous);
    });
    // N and Alt+Z on the emitter's Size curve; F anywhere.
    add(
        "N: a value keyed at the frame", Qt::Key_N, {}, Does(LvKeyOp::kNumericKeys),
        [&] {
            clickRow(kEmSizeX, plain)();
            frameAt(30)();
            const std::vector<int> frames = graphFrames();
            // Makes sure that no key stands at the frame yet, so that the one found afterwards was
            // made by N and not merely changed.
            ASSERT_EQ(std::count(frames.begin(), frames.end(), 30), 0);
            typeNumber("250");
        },
        [&] {
            ASSERT_NE(m_app.m_pGraphKeys, nullptr);
            const CLvObArray& keys = *m_app.m_pGraphKeys;
            int at30 = -1;
            for (int k = 0; k < keys.GetSize(); ++k)
                if (static_cast<const CDataKey*>(keys[k])->m_nFrame == 30)
                    at30 = k;
            ASSERT_GE(at30, 0) << "no key at the frame";
            // The dialog takes percent and the key holds a factor: 250 typed is 2.5 stored.
            EXPECT_FLOAT_EQ(static_cast<const CDataKey*>(keys[at30])->m_fValue, 2.5f);
        });
    // Typed frames count from 1 and the current frame from 0, so 12 typed is 11 here. The true
    // flag in the expected action is what sets F apart from N, which has the same operation.
    add(
        "F: a frame typed", Qt::Key_F, {}, Does(LvKeyOp::kNumericKeys, 0, true), [&] { typeNumber("12"); },
        frameIs(11));
    add("Alt+Z: the graph's zoom", Qt::Key_Z, Qt::AltModifier, Does(LvKeyOp::kGraphZoom),
        clickRow(kEmSizeX, plain), dialog("Graph Zoom"));
    // The menu items' own shortcuts, pressed as the others.
    menuKey(
        "Ctrl+S: save", Qt::Key_S, ctrl,
        [&] {
            fs::remove(m_strProject);
            m_app.m_pDoc->SetModifiedFlag(1);
        },
        [&] {
            EXPECT_TRUE(fs::is_regular_file(m_strProject));
            EXPECT_EQ(m_app.m_pDoc->m_bModified, 0);
        });
    // An edit to undo and redo: a nudge made with its key.
    menuKey(
        "Ctrl+Z: undo", Qt::Key_Z, ctrl,
        [&] {
            // Keeps the place, nudges with the key and checks at once that the emitter moved.
            // Without this an undo that does nothing would pass, because the emitter would be
            // found where it was. The redo row then uses the same kept place.
            place();
            QTest::keyClick(widget->window()->windowHandle(), Qt::Key_Right, Qt::ShiftModifier);
            moved(1, 0)();
        },
        moved(0, 0));
    menuKey("Ctrl+Shift+Z: redo", Qt::Key_Z, ctrlShift, {}, moved(1, 0));
    menuKey(
        "Ctrl+C: copy", Qt::Key_C, ctrl,
        [&] {
            stage->m_clip.Empty();
            SelectOnly(plain);
        },
        [&] { EXPECT_GT(stage->m_clip.m_clipEmitters.GetSize(), 0); });
    menuKey(
        "Ctrl+V: paste", Qt::Key_V, ctrl, [&] { value = Layer()->m_arrEmitters.GetSize(); },
        [&] { EXPECT_EQ(Layer()->m_arrEmitters.GetSize(), value + 1); });
    menuKey(
        "Ctrl+X: cut", Qt::Key_X, ctrl,
        [&] {
            value = Layer()->m_arrEmitters.GetSize();
            SelectOnly(value - 1);
        },
        [&] { EXPECT_EQ(Layer()->m_arrEmitters.GetSize(), value - 1); });
    menuKey(
        "Ctrl+A: select all", Qt::Key_A, ctrl, [&] { SelectOnly(plain); },
        [&] {
            for (int i = 0; i < Layer()->m_arrEmitters.GetSize(); ++i)
                EXPECT_TRUE(Emitter(i)->m_bSelected) << i;
        });
    // Changes the open project to KeyCopy. The save row above deletes and expects the Census file
    // and so must come before this one, and the cancelled open below expects the title to be still
    // KeyCopy.
    menuKey(
        "Ctrl+Shift+S: save as", Qt::Key_S, ctrlShift,
        [&] { UModalScript::PushFile((folder / "KeyCopy.lp3").string()); },
        [&] {
            EXPECT_TRUE(fs::is_regular_file(folder / "KeyCopy.lp3"));
            EXPECT_EQ(mainWindow->GetTitle(), "KeyCopy");
        });
    menuKey("Ctrl+,: preferences", Qt::Key_Comma, ctrl, {}, dialog("Preferences"));
    menuKey(
        "Ctrl+?: the manual", Qt::Key_Question, ctrl, [&] { m_strOpened.clear(); },
        [&] { ExpectManualOpened(); });
    menuKey(
        "Ctrl+Q, then Cancel in the question", Qt::Key_Q, ctrl,
        [&] {
            m_app.m_pDoc->SetModifiedFlag(1);
            UModalScript::PushClicks({LvFourCC("canc")}, kSaveChangesDialogID);
        },
        [&] {
            EXPECT_EQ(LvDialogsShown(kSaveChangesDialogID), 1);
            EXPECT_TRUE(mainWindow->GetWidget()->isVisible());
            m_app.m_pDoc->SetModifiedFlag(0);
        });
    menuKey(
        "Ctrl+O: open, cancelled", Qt::Key_O, ctrl,
        [&] {
            m_app.m_pDoc->SetModifiedFlag(0);
            UModalScript::PushFileCancel();
        },
        [&] {
            ExpectDialogTitled(shownBefore, "Select A Lumivora Project File");
            EXPECT_EQ(mainWindow->GetTitle(), "KeyCopy");
        });
    add(
        "Delete: the selection goes", Qt::Key_Delete, {}, Does(LvKeyOp::kDelete),
        [&] {
            // Turns off the question before a deletion. It stays off for the Backspace row as
            // well, which does not set it again.
            m_app.m_bNoDeleteConfirm = 1;
            // The layer is made current before the emitters are counted, because the count and the
            // index of the last emitter must come from the same layer.
            Model().SetCurLayer(m_nEmitterLayer);
            value = Layer()->m_arrEmitters.GetSize();
            SelectOnly(value - 1);
        },
        [&] { EXPECT_EQ(Layer()->m_arrEmitters.GetSize(), value - 1); });
    add(
        "Backspace: the selection goes", Qt::Key_Backspace, {}, Does(LvKeyOp::kDelete),
        [&] {
            Model().SetCurLayer(m_nEmitterLayer);
            value = Layer()->m_arrEmitters.GetSize();
            SelectOnly(value - 1);
        },
        [&] { EXPECT_EQ(Layer()->m_arrEmitters.GetSize(), value - 1); });
    // Last: it leaves the project.
    menuKey(
        "Ctrl+N: new project", Qt::Key_N, ctrl, [&] { m_app.m_pDoc->SetModifiedFlag(0); },
        [&] { EXPECT_EQ(mainWindow->GetTitle(), "untitled"); });

    // Every key a menu shows has a row.
    std::set<std::pair<int, int>> covered;
    // Key and modifiers together make the entry, as the same key does different things with
    // different modifiers. Several rows for one combination are accepted.
    for (const SKeyRow& row : rows)
        covered.insert({row.key, static_cast<int>(row.mods)});
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        // Menus may fill or update their items only when they are about to open, so the signal is
        // sent by hand before the items are read, at each level.
        emit menu->aboutToShow();
        for (QAction* a : menu->actions())
        {
            if (a->menu() != nullptr)
            {
                walk(a->menu());
                continue;
            }
            const QKeySequence key = ShownKey(*a);
            if (key.isEmpty())
                continue;
            const QKeyCombination k = key[0];
            // Only the first key of a sequence is compared. Tab with Shift is turned into Backtab
            // here, because the rows hold the key as the window hears it.
            int code = k.key();
            if (code == Qt::Key_Tab && (k.keyboardModifiers() & Qt::ShiftModifier))
                code = Qt::Key_Backtab;
            EXPECT_TRUE(covered.count({code, static_cast<int>(k.keyboardModifiers())}))
                << "no census row for the key " << key.toString().toStdString() << " of "
                << a->text().toStdString();
        }
    };
    for (QAction* top : Bar()->actions())
        if (top->menu() != nullptr)
            walk(top->menu());
    // The Stage menu shows its keys.
    int keyed = 0;
    for (QAction* top : Bar()->actions())
        if (top->menu() != nullptr && top->text() == "Stage")
            for (QAction* a : top->menu()->actions())
                keyed += ShownKey(*a).isEmpty() ? 0 : 1;
    EXPECT_GE(keyed, 10);

    // Each row's key does what the row checks by the window's key rules, and the manual's page
    // says what that is; every key the page lists has a row.
    const std::vector<SManualKey> listed = Lv_ManualWindowKeys();
    for (const SKeyRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        SKeyEvent event;
        event.nKey = row.key;
        event.modifiers = UModifiers::FromQt(row.mods);
        // Asks the rules directly, without pressing anything, so a wrong mapping is reported even
        // where the effect of the key happens to look right.
        const SKeyAction action = Lv_KeyAction(event);
        EXPECT_EQ(action.op, row.action.op);
        // Compared as text, so that a failure shows the letters of the two commands and not two
        // large numbers.
        EXPECT_EQ(CodeText(action.nCommand), CodeText(row.action.nCommand));
        EXPECT_EQ(action.bFlag, row.action.bFlag);
        const auto page = std::find_if(listed.begin(), listed.end(),
                                       [&row](const SManualKey& k) { return SameKey(k, row); });
        // A key that belongs to the menus must yield no operation from the window's rules and must
        // be absent from the page's list of window keys. The rest of the loop is for the window's
        // own keys.
        if (row.action.op == LvKeyOp::kNone)
        {
            EXPECT_EQ(page, listed.end()) << "a menu's key in the page's window keys";
            continue;
        }
        if (page == listed.end())
        {
            ADD_FAILURE() << "the page leaves out the key";
            continue;
        }
        EXPECT_FALSE(page->strWhat.empty()) << "the page does not say what " << page->strKey << " does";
    }
    for (const SManualKey& key : listed)
        EXPECT_TRUE(
            std::any_of(rows.begin(), rows.end(), [&key](const SKeyRow& row) { return SameKey(key, row); }))
            << "no census row for the page's key " << key.strKey;

    // A copy of the library: a template's new thumbnail must not reach the shipped one.
    LoadStarterCopy(folder / "Keys.lv3");
    for (const SKeyRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        StModalScript script;
        // The menus' shortcuts work in the active window; without a window manager nobody
        // activates it.
        QApplication::setActiveWindow(mainWindow->GetWidget());
        // Each row starts with the stage as command target, with the keyboard on it and with the
        // emitters' layer current. Earlier rows move all three to the hierarchy, the library or
        // another layer.
        LCommander::SwitchTarget(stage);
        widget->setFocus();
        Model().SetCurLayer(m_nEmitterLayer);
        // An assertion that fails in here ends only that function. The key is still pressed and
        // the check still runs, so look at the first failure of a row for its cause.
        if (row.before)
            row.before();
        shownBefore = Shown();
        // Through the window, as the window system hands keys over: the menus' shortcuts first.
        QTest::keyClick(widget->window()->windowHandle(), static_cast<Qt::Key>(row.key), row.mods);
        row.check();
    }
    std::printf("command census: %zu key rows\n", rows.size());
}

namespace
{
// What a right click on the stage pane showed: the menu that opened and the item asked for in it.
struct SStageMenuPick
{
    // Stays 0 when no menu opened, which then fails the comparison with the row's menu. An item
    // that is found but grey has bFound set and bEnabled not.
    int nMenu = 0;
    bool bFound = false;
    bool bEnabled = false;
};

// A stage menu row: the menu a right click at the arranged point must open, the item chosen in
// it and what that item does. A row without check has its item disabled in every state it can
// be reached in.
struct SStageMenuRow
{
    // The menu, the item's letters and the state belong together: where the right click lands and
    // what is selected there decide which of the menus opens.
    short nMenu;
    const char* code;
    std::function<QPoint()> arrange; // the row's state made; where the right click goes
    std::function<void()> check;
};

// The command a stage menu item carries: Cut and Copy carry the standard edit commands.
CommandT StageItemCommand(const char* code)
{
    // The menus hold these two under the framework's own command numbers. Both the search in the
    // popup and the comparison with the menus' items go through here, so that they agree.
    const std::string c = code;
    return c == "cut " ? cmd_Cut : c == "copy" ? cmd_Copy : Code(code);
}
} // namespace

TEST_F(CommandCensus, EveryItemOfTheStageMenusReachesItsCommand)
{
    using namespace LvStageMenu;
    const int plain = PlainEmitter();
    ASSERT_GE(plain, 0);
    QWindow* window = widget->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    // This test needs the real dialog, because its Properties row counts the dialogs shown by
    // their ID.
    CStageView::EmitterPropertiesDialog() = &CEmitterPropsDlg::RunOnStageEmitter;
    CStageMouse& mouse = stage->GetMouse();
    int count = 0;
    // The time stamp given to the window system events made below. It only grows, so that the
    // events come in order.
    int time = 600000000;
    bool colourShown = false;
    bool colourOverWindow = false;
    std::set<int> pictured;

    const auto rightClick = [&](QPoint at) {
        const QPoint inWindow = widget->mapTo(widget->window(), at);
        // Two seconds of event time lie between one right click and the next, so that two in a row
        // are not taken for a double click. The release follows its press by 20 ms.
        time += 2000;
        // The event carries the point twice, within the window and on the screen, as the window
        // system would. The press names the right button as held and the release names none.
        qt_handleMouseEvent(window, QPointF(inWindow), QPointF(widget->mapToGlobal(at)), Qt::RightButton,
                            Qt::RightButton, QEvent::MouseButtonPress, Qt::NoModifier, time);
        qt_handleMouseEvent(window, QPointF(inWindow), QPointF(widget->mapToGlobal(at)), Qt::NoButton,
                            Qt::RightButton, QEvent::MouseButtonRelease, Qt::NoModifier, time + 20);
        QApplication::processEvents();
    };
    // A menu that should not have opened is closed rather than left waiting, but only while
    // the click that could have opened it is still being handled.
    const auto closeLate = [](const std::shared_ptr<bool>& handling, int ms) {
        // The flag is shared with the caller, who clears it when the click has been dealt with. A
        // timer that fires later then finds it false and leaves the popup of a following row
        // alone.
        QTimer::singleShot(ms, [handling] {
            if (*handling)
                if (QWidget* popup = QApplication::activePopupWidget())
                    popup->close();
        });
    };
    // A right click at a point of the pane, through the window as the window system hands it
    // over, and a click on the item in the popup that opens; onClick runs just before the click.
    const auto choose = [&](QPoint at, CommandT code, const std::function<void()>& onClick = {}) {
        SStageMenuPick pick;
        bool done = false;
        int tries = 0;
        // Waits for the popup by looking again every 100 ms, giving up after 30 looks, about three
        // seconds. It refers to locals of choose, so done is set only when no further look is
        // planned.
        std::function<void()> look = [&] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (popup == nullptr || !popup->isVisible())
            {
                if (++tries < 30)
                    QTimer::singleShot(100, look);
                else
                    done = true;
                return;
            }
            pick.nMenu = popup->property("lvMenuID").toInt();
            done = true;
            // Each menu pictured once, open over the window.
            if (pictured.insert(pick.nMenu).second)
            {
                QTest::qWait(200);
                LvSaveScreenshot(QApplication::primaryScreen()->grabWindow(0).toImage(),
                                 ("census_stage_menu_" + std::to_string(pick.nMenu) + ".png").c_str());
            }
            for (QAction* a : popup->actions())
                if (a->property("lvCMStatusCommand").toInt() == static_cast<int>(code))
                {
                    pick.bFound = true;
                    pick.bEnabled = a->isEnabled();
                    if (!pick.bEnabled)
                        break;
                    // Has to come before the click, because a command that opens a modal dialog
                    // does not return from it until the dialog is closed. Whatever is to close
                    // that dialog must already be waiting.
                    if (onClick)
                        onClick();
                    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(a).center());
                    return;
                }
            // Reached when the item is missing or grey. The popup is closed here, since the wait
            // below goes on until none is open.
            popup->close();
        };
        // Started before the right click because the popup may hold up the code that opened it,
        // and then only a timer gets to run. The limits are staggered: the looks end after about 3
        // seconds, the forced closing comes at 4 and the wait ends at 5.
        QTimer::singleShot(100, look);
        auto handling = std::make_shared<bool>(true);
        closeLate(handling, 4000);
        rightClick(at);
        WaitUntil([&] { return done && QApplication::activePopupWidget() == nullptr; }, 5000);
        *handling = false;
        return pick;
    };
    // An item chosen as part of a row's set-up, the same way.
    const auto chooseToo = [&](QPoint at, const char* code) {
        const SStageMenuPick pick = choose(at, StageItemCommand(code));
        EXPECT_TRUE(pick.bFound && pick.bEnabled) << "set-up item " << code;
    };
    const auto zoomScroll = [this](float zoom, float sx, float sy) {
        // Both drag tools are switched off, so that a press on the stage in the next step is not
        // taken for a zoom or a scroll.
        stage->m_bZoomDrag = stage->m_bScrollDrag = 0;
        stage->m_fScrollX = sx;
        stage->m_fScrollY = sy;
        stage->SetWheelZoom(zoom);
    };
    const auto view = [&](float zoom, float sx, float sy) {
        return [&, zoom, sx, sy] {
            // The view is set before the empty place is looked for, since the place depends on how
            // the stage is shown.
            zoomScroll(zoom, sx, sy);
            return EmptyStagePlace();
        };
    };
    const auto current = [&]() -> CEmitter* {
        return Model().m_nCurEmitter >= 0 ? Emitter(Model().m_nCurEmitter) : nullptr;
    };
    // The plain emitter alone selected, its handle where the right click goes.
    const auto onEmitter = [&] {
        // Selects first and then reads the position, so that the point belongs to the emitter of
        // the right layer at the current frame.
        SelectOnly(plain);
        return PaneOf(Emitter(plain)->m_fX, Emitter(plain)->m_fY);
    };
    // The plain emitter given a shape with its own menu item first.
    const auto shaped = [&](const char* code) {
        return [&, code] {
            const QPoint at = onEmitter();
            const std::string c = code;
            const int shape = Emitter(plain)->m_nShape;
            // The item is chosen only if the emitter does not have the shape yet. The test covers
            // the point and the line, the two shapes that rows ask for as a starting state.
            if (!(c == "mpoi" && shape == kShapePoint) && !(c == "mlin" && shape == kShapeLine))
                chooseToo(at, code);
            return at;
        };
    };
    // Where point i of the plain emitter's line shows.
    const auto linePoint = [&](int i) {
        CEmitter* e = Emitter(plain);
        const auto* p = static_cast<CEPoint*>(e->m_arrPoints[i]);
        float x = 0, y = 0;
        // The points are stored relative to the emitter and without its rotation. The offset is
        // turned by the emitter's angle, added to its position and then converted to a place in
        // the pane.
        Lv_RotatePoint(p->m_fX, p->m_fY, e->m_fAngle, x, y);
        return PaneOf(e->m_fX + x, e->m_fY + y);
    };
    // A line of three points made with the menus: Make Line, then Add Point and a click.
    const auto lineOfThree = [&] {
        const QPoint at = shaped("mlin")();
        // An emitter that still has three points from an earlier row is used as it is. Otherwise
        // the new point goes 30 right and 40 down from the line's last one, far enough not to hit
        // it.
        if (Emitter(plain)->m_arrPoints.GetSize() < 3)
        {
            chooseToo(at, "addp");
            const QPoint to = linePoint(Emitter(plain)->m_arrPoints.GetSize() - 1) + QPoint(30, 40);
            // The stage is told where the pointer is before the click, because the point being
            // placed follows the pointer. This call expects coordinates that include the pane's
            // own corner, while the click takes them relative to the widget.
            stage->MouseWithin(to + stage->CalcPortFrameRect().topLeft(), EventRecord{});
            QTest::mouseClick(widget, Qt::LeftButton, {}, to, 10);
            QTest::qWait(QApplication::doubleClickInterval() + 20);
        }
        EXPECT_EQ(Emitter(plain)->m_arrPoints.GetSize(), 3);
        // Returns the middle point, the one the Delete Point row removes. The Move Point row asks
        // for the last one itself.
        return linePoint(1);
    };
    // The first deflector of the emitters' layer, drawn with the placing tool when there is
    // none: three clicks, then the right button to end the outline.
    const auto deflector = [&]() -> CDeflector* {
        SelectOnly(plain);
        // Draws only when the layer has none. The row that cuts the deflector thus does not spoil
        // the rows after it, which get a new one.
        if (Layer()->m_arrDeflectors.GetSize() == 0)
        {
            stage->m_bSelectTool = 0;
            m_app.m_bAddDeflector = 1;
            for (const QPoint& p : {PaneOf(-80, -60), PaneOf(-20, -70), PaneOf(-40, -20)})
            {
                stage->MouseWithin(p + stage->CalcPortFrameRect().topLeft(), EventRecord{});
                QTest::mouseClick(widget, Qt::LeftButton, {}, p, 10);
                // Each click waits out the double-click time. Three quick clicks would otherwise
                // be joined in pairs and not give three corners.
                QTest::qWait(QApplication::doubleClickInterval() + 20);
            }
            // The right button ends the outline.
            auto handling = std::make_shared<bool>(true);
            closeLate(handling, 2000);
            rightClick(QPoint(12, 12));
            *handling = false;
            // The outline must be closed before the placing tool is put away, or the rows that
            // follow would find the stage still drawing.
            EXPECT_FALSE(mouse.m_bPolygonMode);
            m_app.m_bAddDeflector = 0;
            stage->m_bSelectTool = 1;
        }
        EXPECT_GT(Layer()->m_arrDeflectors.GetSize(), 0) << "no deflector drawn";
        return Layer()->m_arrDeflectors.GetSize() > 0 ? static_cast<CDeflector*>(Layer()->m_arrDeflectors[0])
                                                      : nullptr;
    };
    const auto onDeflector = [&] {
        CDeflector* d = deflector();
        return d != nullptr ? PaneOf(d->m_fX, d->m_fY) : QPoint();
    };
    // The deflector keyed at frame 10 by a drag of its handle there, that frame current.
    const auto keyedDeflector = [&] {
        QPoint at = onDeflector();
        mainWindow->SetFrameNumber(10);
        CDeflector* d = deflector();
        // A key is made only if frame 10 has none yet. The drag moves the deflector, so the place
        // for the right click is worked out again from its new position.
        if (d != nullptr && d->GetKey(10) == nullptr)
        {
            QTest::mousePress(widget, Qt::LeftButton, {}, at, 10);
            QTest::mouseMove(widget, at + QPoint(10, 5), 10);
            QTest::mouseMove(widget, at + QPoint(20, 10), 10);
            QTest::mouseRelease(widget, Qt::LeftButton, {}, at + QPoint(20, 10), 10);
            QTest::qWait(QApplication::doubleClickInterval() + 20);
            at = PaneOf(d->m_fX, d->m_fY);
        }
        EXPECT_TRUE(d != nullptr && d->GetKey(10) != nullptr) << "the drag keyed the deflector";
        return at;
    };
    const auto deflectorPoint = [&](int i) {
        return [&, i] {
            CDeflector* d = deflector();
            if (d == nullptr)
                return QPoint();
            // The same calculation as for the emitter's line: the stored offset is turned by the
            // deflector's angle and added to its position.
            const auto* p = static_cast<CEPoint*>(d->m_arrPoints[i]);
            float x = 0, y = 0;
            Lv_RotatePoint(p->m_fX, p->m_fY, d->m_fAngle, x, y);
            return PaneOf(d->m_fX + x, d->m_fY + y);
        };
    };
    // A key flag of the object the menu was for, at the current frame, kept and then found flipped.
    auto was = std::make_shared<int>();
    // Makes the before and check for a flag of a key. The flag is given as a pointer to a member,
    // so one helper serves both the linear and the joined flag. The key is looked up again each
    // time and not kept, as the command may replace it.
    const auto keyFlag = [&](std::function<CKey*()> key, int CKey::*flag) {
        return std::make_pair(
            [key, flag, was] {
                CKey* k = key();
                ASSERT_NE(k, nullptr) << "no key at the frame";
                *was = k->*flag;
            },
            [key, flag, was] {
                CKey* k = key();
                ASSERT_NE(k, nullptr);
                EXPECT_NE(k->*flag, *was);
            });
    };
    const auto emitterKey = [&] {
        // With no current emitter this is null, which the assertions in keyFlag report instead of
        // following a bad pointer.
        return current() != nullptr ? current()->GetKey(m_app.m_nCurrentFrame) : nullptr;
    };
    const auto deflectorKey = [&]() -> CKey* {
        Model().SetCurLayer(m_nEmitterLayer);
        if (Layer()->m_arrDeflectors.GetSize() == 0)
            return nullptr;
        return static_cast<CDeflector*>(Layer()->m_arrDeflectors[0])->GetKey(m_app.m_nCurrentFrame);
    };
    const auto dialog = [&](ResIDT resID) {
        return [resID] { EXPECT_EQ(LvDialogsShown(resID), 1) << resID; };
    };
    const auto shapeIs = [&](int shape, int circle = -1) {
        return [&, shape, circle] {
            ASSERT_NE(current(), nullptr);
            EXPECT_EQ(current()->m_nShape, shape);
            // The circle and the ellipse are the same shape and differ only in the circle flag. A
            // value of 1 or 0 asks for the flag, and the default of -1 leaves it out for the other
            // shapes.
            if (circle >= 0)
            {
                EXPECT_EQ(current()->m_bCircle != 0, circle != 0);
            }
        };
    };
    const auto emitters = [&] { return Layer()->m_arrEmitters.GetSize(); };
    const auto countIs = [&](std::function<int()> what, int by) {
        return [&count, what, by] { EXPECT_EQ(what(), count + by); };
    };
    const auto counted = [&](std::function<int()> what, std::function<QPoint()> place) {
        return [&count, what, place] {
            // The place is made first and the count taken after it, because the preparation may
            // itself add something, such as the line's third point or a new deflector.
            const QPoint at = place();
            count = what();
            return at;
        };
    };
    const auto deflectors = [&] { return Layer()->m_arrDeflectors.GetSize(); };
    const auto [curvedBefore, curvedCheck] = keyFlag(emitterKey, &CKey::m_bLinear);
    const auto [joinedBefore, joinedCheck] = keyFlag(emitterKey, &CKey::m_bJoined);
    const auto [dCurvedBefore, dCurvedCheck] = keyFlag(deflectorKey, &CKey::m_bLinear);
    const auto [dJoinedBefore, dJoinedCheck] = keyFlag(deflectorKey, &CKey::m_bJoined);
    // Connected Tangents is offered only on a joined key, so the key is joined first.
    const auto joined = [&](std::function<CKey*()> key, std::function<QPoint()> place) {
        return [&, key, place] {
            const QPoint at = place();
            // Sets the flag directly after the place has been made, when the key exists. Without a
            // key nothing is set, and the check's own assertion tells of it.
            if (CKey* k = key())
                k->m_bJoined = 1;
            return at;
        };
    };
    // The library panel's first template chosen with a click, for the items that take from it.
    const auto pickTemplate = [&] {
        CLibraryTable& lib = *mainWindow->GetLibrary();
        for (int row = 1; row <= lib.Rows().CountAllRows(); ++row)
        {
            STableItem it;
            if (lib.GetItem(row, it) && it.kind == CLibraryTable::kKindEmitter)
            {
                // The row has to be shown and laid out before its cell has a place on the screen
                // to click.
                lib.Rows().RevealRow(row);
                lib.AdjustImageSize();
                lib.ScrollRowIntoView(row);
                QApplication::processEvents();
                QTest::mouseClick(lib.GetViewport(), Qt::LeftButton, {}, lib.GetCellRect(row).center());
                return;
            }
        }
        ADD_FAILURE() << "no template in the library panel";
    };
    // The layer's offset path shown by its hierarchy row, a key dragged at frame 5, the right
    // click on the offset's handle.
    const auto offsetHandle = [&] {
        SelectOnly(plain);
        mainWindow->SetFrameNumber(5);
        CTreeTable& tree = *mainWindow->GetHierarchy();
        const int row = LvTreeRowOf(tree, LvTreeKind::kOffset, Model().m_nCurLayer, -2);
        EXPECT_NE(row, 0) << "no offset row";
        LvClickTreeRow(tree, row);
        // The drag below moves the offset only while its path is shown. With the path hidden it
        // would act on the stage's other objects.
        EXPECT_TRUE(stage->m_bShowOffsetPath);
        const QPoint from = EmptyStagePlace() + QPoint(60, 60), to = from + QPoint(30, 20);
        PointerOntoStage(from);
        QTest::mousePress(widget, Qt::LeftButton, {}, from, 10);
        QTest::mouseMove(widget, from + QPoint(15, 10), 10);
        QTest::mouseMove(widget, to, 10);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, to, 10);
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        EXPECT_NE(Layer()->GetKey(5), nullptr) << "the drag keyed the offset";
        // Keeps the joined flag of the key that the drag has made, for the row's check to compare
        // with.
        if (CKey* k = Layer()->GetKey(5))
            *was = k->m_bJoined;
        return to;
    };

    auto zoomWas = std::make_shared<bool>();
    auto scrollWas = std::make_shared<bool>();
    const std::vector<SStageMenuRow> rows = {
        // The stage menu, away from every object.
        {kStage, "bgcl", view(0.5f, 0, 0),
         [&] {
             // Both values are set by the timer that closes the picker while the item's click is
             // still being handled, so they are final by the time of this check.
             EXPECT_TRUE(colourShown) << "no colour picker";
             EXPECT_TRUE(colourOverWindow) << "the colour picker is not over the main window";
         }},
        {kStage, "zoom",
         [&] {
             *zoomWas = stage->m_bZoomDrag != 0;
             return EmptyStagePlace();
         },
         [&] { EXPECT_NE(stage->m_bZoomDrag != 0, *zoomWas); }},
        {kStage, "ztof", view(3.0f, 25, 25),
         [&] {
             // Starts at three times the size and scrolled by 25, so that fitting has to make the
             // stage smaller and take the scroll back to 0.
             EXPECT_LT(stage->m_fStageZoom, 3.0f);
             EXPECT_FLOAT_EQ(stage->m_fScrollX, 0);
         }},
        {kStage, "z100", view(0.5f, 0, 0), [&] { EXPECT_FLOAT_EQ(stage->m_fStageZoom, 1.0f); }},
        {kStage, "scrl",
         [&] {
             *scrollWas = stage->m_bScrollDrag != 0;
             return EmptyStagePlace();
         },
         [&] { EXPECT_NE(stage->m_bScrollDrag != 0, *scrollWas); }},
        {kStage, "scrc", view(0.5f, 40, 30),
         [&] {
             EXPECT_FLOAT_EQ(stage->m_fScrollX, 0);
             EXPECT_FLOAT_EQ(stage->m_fScrollY, 0);
         }},
        {kStage, "rszm", view(0.5f, 40, 30),
         [&] {
             EXPECT_FLOAT_EQ(stage->m_fStageZoom, 1.0f);
             EXPECT_FLOAT_EQ(stage->m_fScrollX, 0);
         }},
        {kStage, "pas1",
         [&] {
             zoomScroll(0.5f, 0, 0);
             SelectOnly(plain);
             stage->OnEditCopy();
             count = emitters();
             // No emitter is current when the menu opens, so the paste has to work from the empty
             // stage. The copy is made before that, while the emitter is still selected.
             Model().SetCurEmitter(-1);
             return EmptyStagePlace();
         },
         countIs(emitters, 1)},

        // The emitter menu, on the plain emitter's handle (or a point of its line).
        {kObject, "prop", onEmitter, dialog(CEmitterPropsDlg::kResID)},
        {kObject, "addp", shaped("mpoi"),
         [&] {
             // The item only starts the placing. The right click that follows must end it, or the
             // next row's clicks would go on placing points.
             EXPECT_TRUE(mouse.m_bAddPoint) << "not placing a point";
             {
                 auto handling = std::make_shared<bool>(true);
                 closeLate(handling, 2000);
                 rightClick(QPoint(12, 12)); // the right button ends the placing
                 *handling = false;
             }
             EXPECT_FALSE(mouse.m_bAddPoint);
         }},
        {kObject, "mvpt",
         [&] {
             // Makes the line and then takes its last point, not the middle one that the helper
             // returns.
             lineOfThree();
             return linePoint(2);
         },
         [&] {
             EXPECT_TRUE(mouse.m_bMovePoint) << "not moving the point";
             {
                 auto handling = std::make_shared<bool>(true);
                 closeLate(handling, 2000);
                 rightClick(QPoint(12, 12)); // the right button puts the point back
                 *handling = false;
             }
             EXPECT_FALSE(mouse.m_bMovePoint);
         }},
        {kObject, "dlpt", counted([&] { return Emitter(plain)->m_arrPoints.GetSize(); }, lineOfThree),
         countIs([&] { return Emitter(plain)->m_arrPoints.GetSize(); }, -1)},
        {kObject, "mpoi", shaped("mlin"), shapeIs(kShapePoint)},
        {kObject, "mlin", shaped("mpoi"), shapeIs(kShapeLine)},
        {kObject, "mell", shaped("mpoi"), shapeIs(kShapeEllipse, 0)},
        {kObject, "mcir", shaped("mpoi"), shapeIs(kShapeEllipse, 1)},
        {kObject, "mare", shaped("mpoi"), shapeIs(kShapeArea)},
        {kObject, "curv",
         [&, before = curvedBefore] {
             const QPoint at = onEmitter();
             // Comes after onEmitter, since the key is read from the current emitter and the
             // selection has to be made first.
             before();
             return at;
         },
         curvedCheck},
        {kObject, "conn",
         [&, before = joinedBefore] {
             const QPoint at = joined(emitterKey, onEmitter)();
             before();
             return at;
         },
         joinedCheck},
        {kObject, "ad2l", onEmitter, dialog(CAddToLibNameDlg::kResID)},
        {kObject, "recp",
         [&] {
             UModalScript::PushResult(kDialogOK, kMessageDialogID);
             return onEmitter();
         },
         [&] {
             EXPECT_EQ(LvDialogsShown(kMessageDialogID), 1) << "the notice on recording";
             EXPECT_TRUE(stage->m_bRecordArmed);
             // Disarms the recording, so that the next drag on the stage is not recorded as a
             // path.
             stage->m_bRecordArmed = 0;
         }},
        {kObject, "repl",
         [&] {
             pickTemplate();
             return onEmitter();
         },
         [&] {
             const auto messages = LvMessagesShown();
             ASSERT_EQ(messages.size(), 1u) << "the question before the replacement";
             // The question gets no scripted answer and is cancelled, so the emitter stays. The
             // row shows only that the question came, with its text starting as expected.
             EXPECT_EQ(messages[0].find("Replace emitter:"), 0u) << messages[0];
         }},
        {kObject, "rENA", onEmitter, dialog(kRenameDialogID)},
        {kObject, "cut ", counted(emitters, onEmitter), countIs(emitters, -1)},
        {kObject, "copy",
         [&] {
             stage->m_clip.Empty();
             return onEmitter();
         },
         [&] { EXPECT_GT(stage->m_clip.m_clipEmitters.GetSize(), 0); }},
        {kObject, "pas1",
         [&] {
             // Fills the clipboard through the menu first. The count is taken in the second call,
             // right before the menu is opened again.
             chooseToo(onEmitter(), "copy");
             return counted(emitters, onEmitter)();
         },
         countIs(emitters, 1)},

        // The object menu, on a deflector's handle or one of its points.
        {kOtherObject, "prop", onDeflector, dialog(CDeflectorPropsDlg::kResID)},
        {kOtherObject, "addp", onDeflector,
         [&] {
             EXPECT_TRUE(mouse.m_bAddPoint) << "not placing a point";
             {
                 auto handling = std::make_shared<bool>(true);
                 closeLate(handling, 2000);
                 rightClick(QPoint(12, 12)); // the right button ends the placing
                 *handling = false;
             }
             EXPECT_FALSE(mouse.m_bAddPoint);
         }},
        {kOtherObject, "mvpt", deflectorPoint(1),
         [&] {
             EXPECT_TRUE(mouse.m_bMovePoint) << "not moving the point";
             {
                 auto handling = std::make_shared<bool>(true);
                 closeLate(handling, 2000);
                 rightClick(QPoint(12, 12)); // the right button puts the point back
                 *handling = false;
             }
             EXPECT_FALSE(mouse.m_bMovePoint);
         }},
        {kOtherObject, "dlpt", counted([&] { return deflector()->m_arrPoints.GetSize(); }, deflectorPoint(1)),
         countIs([&] { return deflector()->m_arrPoints.GetSize(); }, -1)},
        {kOtherObject, "curv",
         [&, before = dCurvedBefore] {
             const QPoint at = keyedDeflector();
             before();
             return at;
         },
         dCurvedCheck},
        {kOtherObject, "conn",
         [&, before = dJoinedBefore] {
             const QPoint at = joined(deflectorKey, keyedDeflector)();
             before();
             return at;
         },
         dJoinedCheck},
        {kOtherObject, "cut ", counted(deflectors, onDeflector), countIs(deflectors, -1)},
        {kOtherObject, "copy",
         [&] {
             stage->m_clip.Empty();
             return onDeflector();
         },
         [&] { EXPECT_GT(stage->m_clip.m_clipDeflectors.GetSize(), 0); }},
        {kOtherObject, "pas1",
         [&] {
             const QPoint at = onDeflector();
             // The place is kept for both uses: the first right click copies the deflector there
             // and the second one pastes.
             chooseToo(at, "copy");
             count = deflectors();
             return at;
         },
         countIs(deflectors, 1)},

        // The layer offset menu, on the offset's handle at a keyed frame.
        {kLayerOffset, "obrk", offsetHandle,
         [&] {
             ASSERT_NE(Layer()->GetKey(5), nullptr);
             // Compares with the joined flag that offsetHandle has kept, read from the key at
             // frame 5, the frame that helper made current.
             EXPECT_NE(Layer()->GetKey(5)->m_bJoined, *was);
         }},
    };

    // The rows come from the four menus themselves.
    std::set<std::pair<int, CommandT>> covered;
    for (const SStageMenuRow& row : rows)
        EXPECT_TRUE(covered.insert({row.nMenu, StageItemCommand(row.code)}).second)
            << "two rows for " << row.code;
    std::map<int, int> items;
    for (const short id : {kStage, kObject, kOtherObject, kLayerOffset})
    {
        const LMenu* menu = LMenu::Find(id);
        ASSERT_NE(menu, nullptr) << id;
        for (const SMenuItem& item : menu->GetItems())
            if (item.strText != "-" && item.nCommand != cmd_Nothing)
            {
                ++items[id];
                EXPECT_TRUE(covered.count({id, item.nCommand}))
                    << "no census row for the item " << item.strText << " of the menu " << menu->GetTitle();
            }
    }
    // Each menu item has a row and no row comes twice, so equal totals mean that there is no row
    // for an item that does not exist.
    EXPECT_EQ(
        static_cast<std::size_t>(items[kStage] + items[kObject] + items[kOtherObject] + items[kLayerOffset]),
        rows.size())
        << "a row for an item no menu has";

    std::map<int, int> run;
    for (const SStageMenuRow& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.nMenu) + " " + row.code);
        // Dialogs are answered by the script (cancelled unless a row says otherwise); the
        // menus open for the pointer.
        StModalScript script;
        // Lets the menus really open for the mouse, so that choose finds a popup to click in.
        UModalScript::SetMenusForPointer(true);
        // Each row starts from the same state: the emitters' layer, the select tool, no offset
        // path, frame 0 and half size without scroll. A row's arrange changes only what it needs
        // beyond that.
        Model().SetCurLayer(m_nEmitterLayer);
        stage->m_bSelectTool = 1;
        stage->m_bShowOffsetPath = 0;
        mainWindow->SetFrameNumber(0);
        zoomScroll(0.5f, 0, 0);
        const QPoint at = row.arrange();
        // An assertion in a row's preparation leaves only the function it stands in. Going on
        // would click at a place with no meaning, so the whole test stops.
        if (HasFatalFailure())
            return;
        stage->RedrawWindow();
        const std::function<void()> onClick = [&] {
            if (std::string(row.code) != "bgcl")
                return;
            // Planned just before the click, to fire once the picker is open and holding up the
            // click. Rejecting it lets the click return, and the background colour is not
            // accepted.
            QTimer::singleShot(300, [&] {
                auto* picker = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
                colourShown = picker != nullptr;
                if (picker == nullptr)
                    return;
                const QRect main = mainWindow->GetWidget()->frameGeometry();
                // The middle of the picker must lie within the main window's frame, title bar
                // included. Its edges may reach beyond.
                colourOverWindow = main.contains(picker->frameGeometry().center());
                LvSaveScreenshot(QApplication::primaryScreen()->grabWindow(0).toImage(),
                                 "census_colour_picker.png");
                picker->reject();
            });
        };
        const SStageMenuPick pick = choose(at, StageItemCommand(row.code), onClick);
        EXPECT_EQ(pick.nMenu, row.nMenu) << "the right click opened another menu";
        EXPECT_TRUE(pick.bFound) << "the menu has no such item";
        if (!row.check)
        {
            EXPECT_FALSE(pick.bEnabled) << "should be disabled";
            continue;
        }
        EXPECT_TRUE(pick.bEnabled) << "disabled";
        // The effect is checked only when the item could be chosen. Otherwise the failures above
        // already tell what went wrong.
        if (pick.bFound && pick.bEnabled)
            row.check();
        ++run[row.nMenu];
        stage->m_bShowOffsetPath = 0;
    }
    std::printf(
        "command census: %d stage menu rows, %d emitter menu rows, %d object menu rows, %d layer offset "
        "menu rows\n",
        run[kStage], run[kObject], run[kOtherObject], run[kLayerOffset]);
}
