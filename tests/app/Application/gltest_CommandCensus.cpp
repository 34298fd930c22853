// Every command a person reaches in the shown main window on the demo project: each item of
// the menu bar's menus is chosen with the mouse (the menu title clicked, then the entry), each
// toolbar button clicked, each key pressed on the stage, each item of the stage's contextual
// menu chosen from the menu the right button opens, and the effect of the command is checked.
// The rows are looked up by the commands the menus and the toolbar carry, so an item added
// later without a row here fails the census.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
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
#include <QUrl>
#include <QWindow>

#include "CEmitter.h"
#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "CPaneDivider.h"
#include "CQuickLoadMenu.h"
#include "CStageMouse.h"
#include "CStageView.h"
#include "LMenu.h"
#include "LToolbarButton.h"
#include "LvAppMenus.h"
#include "LvAppRules.h"
#include "LvMainToolbar.h"
#include "LvWindowRules.h"
#include "UInternetConfig2.h"
#include "UModalScript.h"
#include "support_DemoWindow.h"
#include "support_qt.h"
#include "GLPaneWidget.h"

namespace fs = std::filesystem;

namespace
{
CommandT Code(const char* text)
{
    return static_cast<CommandT>(LvFourCCFromString(text));
}

std::string CodeText(CommandT c)
{
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i)
        s[static_cast<size_t>(i)] = static_cast<char>((c >> (24 - 8 * i)) & 0xFF);
    return s;
}

struct SRow
{
    std::string strName;
    CommandT nCommand = 0;
    std::function<void()> before;
    std::function<void()> check; // null: the item is checked to be disabled
};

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
    void SetUp() override
    {
        DemoWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The project belongs to a scratch copy: a save must never reach the shipped demo.
        MakeScratchFolder("census");
        m_strProject = (folder / "Census.lp3").string();
        ASSERT_TRUE(m_app.m_pDoc->Save(m_strProject));
        Lv_AdoptProjectFile(m_app, m_strProject);
        m_app.m_strFolder1 = m_strProject.c_str();
        m_app.m_pDoc->SetModifiedFlag(0);
        CGlowmoteApp::SetFileOpener([this](const std::string& path) {
            m_strOpened = path;
            return true;
        });
        widget = stage->GetGLWidget();
        m_nEmitterLayer = Model().m_nCurLayer;
        // The update check meets a closed port on this machine, never the network.
        qputenv("LV_UPDATE_BASE", "http://127.0.0.1:9");
    }
    void TearDown() override
    {
        qunsetenv("LV_UPDATE_BASE");
        CGlowmoteApp::SetFileOpener({});
        UInternetConfig2::SetOpener({});
        DemoWindowTest::TearDown();
    }

    QMenuBar* Bar() { return mainWindow->GetMainWindow()->menuBar(); }
    std::map<CommandT, QAction*> MenuCommands() { return LvMenuCommands(); }
    bool ChooseFromMenuBar(CommandT command, bool click = true)
    {
        return LvChooseMenuCommand(command, click);
    }

    bool ItemChecked(CommandT command)
    {
        QAction* a = MenuCommands()[command];
        return a != nullptr && a->isChecked();
    }

    int Shown() { return static_cast<int>(UModalScript::Shown().size()); }

    void SelectOnly(int i)
    {
        // Some rows make another layer current (New Layer): the emitters' layer comes back.
        Model().SetCurLayer(m_nEmitterLayer);
        SelectEmitter(i);
        stage->m_bSelectTool = 1;
    }

    // A nudge row's before and after: the emitter's place is kept, then compared.
    std::function<void()> RememberPlace(int i)
    {
        return [this, i] {
            SelectOnly(i);
            m_fPlaceX = Emitter(i)->m_fX;
            m_fPlaceY = Emitter(i)->m_fY;
        };
    }
    std::function<void()> MovedBy(int i, float dx, float dy)
    {
        return [this, i, dx, dy] {
            Model().SetCurLayer(m_nEmitterLayer);
            ASSERT_GT(Layer()->m_arrEmitters.GetSize(), i);
            EXPECT_FLOAT_EQ(Emitter(i)->m_fX - m_fPlaceX, dx);
            EXPECT_FLOAT_EQ(Emitter(i)->m_fY - m_fPlaceY, dy);
        };
    }
    // A toggle row's before and after: the state is kept, then must have flipped.
    static std::pair<std::function<void()>, std::function<void()>> Flips(std::function<bool()> getter)
    {
        auto was = std::make_shared<bool>();
        return std::make_pair(std::function<void()>([getter, was] { *was = getter(); }),
                              std::function<void()>([getter, was] { EXPECT_NE(getter(), *was); }));
    }

    std::string m_strProject;
    std::string m_strOpened;
    QWidget* widget = nullptr;
    int m_nEmitterLayer = 0;
    float m_fPlaceX = 0, m_fPlaceY = 0;
};

// A row whose effect is a dialog shown (and closed by the script).
SRow DialogRow(const char* name, CommandT command, std::function<void()> before = {})
{
    return {name, command, std::move(before), nullptr};
}
} // namespace

TEST_F(CommandCensus, EveryMenuItemReachesItsCommand)
{
    CStageModel& model = Model();
    const int plain = PlainEmitter();
    ASSERT_GE(plain, 0);
    int shownBefore = 0;
    int count = 0;
    const auto selectPlain = [&] { SelectOnly(plain); };
    const auto rememberPlace = RememberPlace(plain);
    const auto moved = [&](float dx, float dy) { return MovedBy(plain, dx, dy); };
    std::vector<SRow> rows;
    const auto toggle = [&](const char* name, const char* code, std::function<bool()> getter) {
        auto was = std::make_shared<bool>();
        rows.push_back({name, Code(code), [getter, was] { *was = getter(); },
                        [getter, was] { EXPECT_NE(getter(), *was) << "no change"; }});
    };

    // Application menu.
    rows.push_back(DialogRow("About", CGlowmoteApp::kCmdAbout));
    rows.push_back(DialogRow("Preferences", Code("pref")));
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
                        fs::remove(m_strProject);
                        m_app.m_pDoc->SetModifiedFlag(1);
                    },
                    [&] {
                        EXPECT_TRUE(fs::is_regular_file(m_strProject));
                        EXPECT_EQ(m_app.m_pDoc->m_bModified, 0);
                    }});
    rows.push_back({"Save As", Code("sava"), [&] { UModalScript::PushFile((folder / "Copy.lp3").string()); },
                    [&] {
                        EXPECT_TRUE(fs::is_regular_file(folder / "Copy.lp3"));
                        EXPECT_EQ(mainWindow->GetTitle(), "Copy");
                    }});
    rows.push_back(DialogRow("Project Settings", Code("proj")));
    rows.push_back(DialogRow("Scale Project", Code("scPR")));
    rows.push_back(DialogRow("Project Notes", Code("note")));
    // An output run needs its own fixture (the render tests have it): here the items are only
    // seen enabled.
    rows.push_back(DialogRow("Save Output, enabled only", Code("svoT")));
    rows.push_back(DialogRow("Render with LvRender, enabled only", Code("svoL")));
    // Edit menu.
    rows.push_back({"Undo, disabled without a step", Code("undo"), [&] { m_app.ClearUndoArrays(); }, {}});
    rows.push_back({"Paste, disabled with an empty clipboard",
                    Code("past"),
                    [&] {
                        stage->m_clip.Empty();
                        selectPlain();
                    },
                    {}});
    rows.push_back(
        {"Copy", Code("copy"), selectPlain, [&] { EXPECT_GT(stage->m_clip.m_clipEmitters.GetSize(), 0); }});
    rows.push_back({"Paste", Code("past"), [&] { count = Layer()->m_arrEmitters.GetSize(); },
                    [&] { EXPECT_EQ(Layer()->m_arrEmitters.GetSize(), count + 1); }});
    rows.push_back({"Cut", Code("cut "),
                    [&] {
                        count = Layer()->m_arrEmitters.GetSize();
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
                        ChooseFromMenuBar(Code("plaY"));
                        EXPECT_EQ(m_app.m_bPlaying, 0);
                    }});
    rows.push_back({"Rewind", Code("rewI"), [&] { mainWindow->SetFrameNumber(12); },
                    [&] { EXPECT_EQ(m_app.m_nCurrentFrame, 0); }});
    toggle("Loop", "looP", [] { return m_app.m_bLoop != 0; });
    rows.push_back({"Add Deflector, disabled with the select tool",
                    Code("addD"),
                    [&] { stage->m_bSelectTool = 1; },
                    {}});
    toggle("Select Tool", "selA", [this] { return stage->m_bSelectTool != 0; });
    for (const char* code : {"addD", "addB", "addF"})
        rows.push_back({code, Code(code), [&] { stage->m_bSelectTool = 0; },
                        [&, code] {
                            EXPECT_TRUE(ItemChecked(Code(code))) << code;
                            m_app.m_bAddDeflector = m_app.m_bAddBlocker = m_app.m_bAddForce = 0;
                            stage->m_bSelectTool = 1;
                        }});
    rows.push_back({"Move", Code("movE"), selectPlain, [&] {
                        EXPECT_TRUE(stage->GetMouse().m_bMoveMode);
                        stage->GetMouse().m_bMoveMode = 0;
                    }});
    rows.push_back({"New Layer", Code("nlyr"), [&] { count = stage->GetLayerCount(); },
                    [&] { EXPECT_EQ(stage->GetLayerCount(), count + 1); }});
    rows.push_back(DialogRow("Layer Footage", Code("lyFT")));
    rows.push_back({"Nudge Left", Code("nudL"), rememberPlace, moved(-1, 0)});
    rows.push_back({"Nudge Right", Code("nudR"), rememberPlace, moved(1, 0)});
    rows.push_back({"Nudge Up", Code("nudU"), rememberPlace, moved(0, -1)});
    rows.push_back({"Nudge Down", Code("nudD"), rememberPlace, moved(0, 1)});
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
        rows.push_back({"Save Layout " + std::to_string(n), Lv_Cmd("sly0") + static_cast<CommandT>(n),
                        [n] { Lv_StoreLayout(n, {}); },
                        [n] {
                            const auto stored = Lv_StoredLayout(n);
                            EXPECT_TRUE(stored.has_value() && stored->nVer1 > 0);
                        }});
        auto home = std::make_shared<int>();
        rows.push_back(
            {"Load Layout " + std::to_string(n), Lv_Cmd("lly0") + static_cast<CommandT>(n),
             [this, home, n] {
                 // The dividers are moved away by another layout first.
                 const auto saved = Lv_StoredLayout(n);
                 ASSERT_TRUE(saved.has_value());
                 *home = mainWindow->FindPaneByID(kDividerLeft)->CalcPortFrameRect().x();
                 SLayoutShares away = *saved;
                 away.nVer1 += 150;
                 Lv_StoreLayout(n, away);
                 mainWindow->LoadLayout(n);
                 Lv_StoreLayout(n, *saved);
                 EXPECT_GT(mainWindow->FindPaneByID(kDividerLeft)->CalcPortFrameRect().x(), *home + 50);
             },
             [this, home] {
                 EXPECT_NEAR(mainWindow->FindPaneByID(kDividerLeft)->CalcPortFrameRect().x(), *home, 2);
             }});
    }
    rows.push_back(DialogRow("Layout Names", Code("lynm")));
    // Help menu.
    rows.push_back({"Manual", Code("help"), [&] { m_strOpened.clear(); },
                    [&] {
                        // The opener is handed the manual when the build has one, else the
                        // message says it cannot be found.
                        const bool opened = !m_strOpened.empty();
                        const auto messages = LvMessagesShown();
                        EXPECT_TRUE(opened || (!messages.empty() &&
                                               messages.back().find("The manual cannot be found") == 0));
                    }});
    std::string linked;
    UInternetConfig2::SetOpener([&linked](const QUrl& url) {
        linked = url.toString().toStdString();
        return true;
    });
    rows.push_back({"Web site", Code("cont"), [&] { linked.clear(); },
                    [&] { EXPECT_NE(linked.find("lumivora"), std::string::npos) << linked; }});
    rows.push_back(DialogRow("Check for Updates", Code("chUP"), [] { m_app.m_pDoc->SetModifiedFlag(0); }));
    // File menu, last: these leave the project.
    rows.push_back(DialogRow("Open, cancelled", Code("open"), [] { UModalScript::PushFileCancel(); }));
    rows.push_back({"Open Recent", Lv_Cmd("RF0A"),
                    [&] {
                        m_app.m_pDoc->SetModifiedFlag(0);
                        m_app.m_arrRecentFiles.RemoveAll();
                        m_app.m_arrRecentFiles.Add(m_strProject.c_str());
                        m_pApp->RebuildRecentMenu();
                    },
                    [&] { EXPECT_EQ(mainWindow->GetTitle(), "Census"); }});
    rows.push_back({"Open", Code("open"),
                    [&] {
                        m_app.m_pDoc->SetModifiedFlag(0);
                        UModalScript::PushFile((folder / "Copy.lp3").string());
                    },
                    [&] { EXPECT_EQ(mainWindow->GetTitle(), "Copy"); }});
    rows.push_back({"New Project", Code("new "), [&] { m_app.m_pDoc->SetModifiedFlag(0); },
                    [&] { EXPECT_EQ(mainWindow->GetTitle(), "untitled"); }});

    // Every item of the menus has a row.
    std::set<CommandT> covered;
    for (const SRow& row : rows)
        covered.insert(row.nCommand);
    for (const auto& [command, action] : MenuCommands())
        EXPECT_TRUE(covered.count(command))
            << "no census row for the menu item \"" << action->text().toStdString() << "\" ("
            << CodeText(command) << ")";

    int run = 0;
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.strName);
        StModalScript script;
        if (row.before)
            row.before();
        shownBefore = Shown();
        const bool lookOnly = row.strName.find("enabled only") != std::string::npos;
        const bool enabled = ChooseFromMenuBar(row.nCommand, !lookOnly);
        if (lookOnly)
        {
            EXPECT_TRUE(enabled) << "disabled";
        }
        else if (!row.check)
        {
            if (row.strName.find("disabled") != std::string::npos)
            {
                EXPECT_FALSE(enabled) << "should be disabled";
            }
            else
            {
                EXPECT_TRUE(enabled) << "disabled";
                EXPECT_GT(Shown(), shownBefore) << "no dialog shown";
            }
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
    const auto dialog = [&] { EXPECT_GT(Shown(), shownBefore) << "no dialog shown"; };
    const auto place = RememberPlace(plain);
    const auto moved = [&](float dx, float dy) { return MovedBy(plain, dx, dy); };
    const auto flips = &CommandCensus::Flips;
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
             count = Layer()->m_arrEmitters.GetSize();
             SelectOnly(count - 1);
         },
         [&] { EXPECT_EQ(Layer()->m_arrEmitters.GetSize(), count - 1); }},
        {"undo", [&] { count = Layer()->m_arrEmitters.GetSize(); },
         [&] { EXPECT_EQ(Layer()->m_arrEmitters.GetSize(), count + 1); }},
        {"redo", [&] { count = Layer()->m_arrEmitters.GetSize(); },
         [&] { EXPECT_EQ(Layer()->m_arrEmitters.GetSize(), count - 1); }},
        {"proj", {}, dialog},
        {"emmi", selectBefore, selectCheck},
        {"defl", [&] { stage->m_bSelectTool = 0; }, [] { EXPECT_EQ(m_app.m_bAddDeflector, 1); }},
        {"bloc",
         {},
         [] {
             EXPECT_EQ(m_app.m_bAddBlocker, 1);
             EXPECT_EQ(m_app.m_bAddDeflector, 0);
         }},
        {"forc",
         {},
         [&] {
             EXPECT_EQ(m_app.m_bAddForce, 1);
             EXPECT_EQ(m_app.m_bAddBlocker, 0);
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
             QTest::mouseClick(mainWindow->GetToolbarButton(Code("play"))->GetWidget(), Qt::LeftButton);
             EXPECT_EQ(m_app.m_bPlaying, 0);
         }},
        {"outp", {}, {}},
        {"loop", loopBefore, loopCheck},
        {"open", [] { UModalScript::PushFileCancel(); }, dialog},
        {"new ", [] { m_app.m_pDoc->SetModifiedFlag(0); },
         [&] { EXPECT_EQ(mainWindow->GetTitle(), "untitled"); }},
    };
    // The rows come from the buttons the toolbar shows.
    std::set<CommandT> covered;
    for (const SButtonRow& row : rows)
        covered.insert(Code(row.code));
    std::vector<LToolbarButton*> buttons;
    std::function<void(LPane*)> walk = [&](LPane* pane) {
        if (auto* b = dynamic_cast<LToolbarButton*>(pane))
            buttons.push_back(b);
        if (auto* view = dynamic_cast<LView*>(pane))
            for (LPane* sub : view->GetSubPanes())
                walk(sub);
    };
    walk(mainWindow->FindPaneByID(kPaneToolbar));
    ASSERT_FALSE(buttons.empty());
    for (LToolbarButton* b : buttons)
        EXPECT_TRUE(covered.count(static_cast<CommandT>(b->GetPaneID())))
            << "no census row for the toolbar button " << CodeText(static_cast<CommandT>(b->GetPaneID()));

    for (const SButtonRow& row : rows)
    {
        SCOPED_TRACE(row.code);
        StModalScript script;
        if (row.before)
            row.before();
        mainWindow->UpdateToolbarButtons();
        shownBefore = Shown();
        LToolbarButton* button = mainWindow->GetToolbarButton(Code(row.code));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->IsEnabled()) << "disabled";
        if (!row.check)
            continue; // the output button: seen enabled, its run needs the render tests' fixture
        QTest::mouseClick(button->GetWidget(), Qt::LeftButton);
        row.check();
    }
    std::printf("command census: %zu toolbar rows\n", rows.size());
}

namespace
{
struct SKeyRow
{
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    std::function<void()> before;
    std::function<void()> check;
};

// The key a menu shows beside an item: bound as its shortcut, or shown after a tab.
QKeySequence ShownKey(const QAction& a)
{
    if (!a.shortcut().isEmpty())
        return a.shortcut();
    const qsizetype tab = a.text().indexOf('\t');
    return tab < 0 ? QKeySequence() : QKeySequence::fromString(a.text().mid(tab + 1));
}
} // namespace

TEST_F(CommandCensus, EveryKeyReachesItsCommand)
{
    const int plain = PlainEmitter();
    ASSERT_GE(plain, 0);
    int shownBefore = 0;
    int value = 0;
    const auto dialog = [&] { EXPECT_GT(Shown(), shownBefore) << "no dialog shown"; };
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
    const auto saves = [](int n) {
        return std::make_pair(std::function<void()>([n] { Lv_StoreLayout(n, {}); }),
                              std::function<void()>([n] {
                                  const auto stored = Lv_StoredLayout(n);
                                  EXPECT_TRUE(stored.has_value() && stored->nVer1 > 0) << "layout " << n;
                              }));
    };
    int opened = 0;
    CStageView::EmitterPropertiesDialog() = [&opened](CStageView&, CEmitter&) {
        ++opened;
        return false;
    };
    CStageModel& model = Model();
    std::vector<SKeyRow> rows;
    const auto add = [&](const char* name, int key, Qt::KeyboardModifiers mods, std::function<void()> before,
                         std::function<void()> check) {
        rows.push_back({name, key, mods, before, check});
    };
    const auto toggle = [&](const char* name, int key, Qt::KeyboardModifiers mods,
                            std::function<bool()> getter) {
        auto [before, check] = flips(getter);
        add(name, key, mods, before, check);
    };

    add(
        "Ctrl+Return: properties", Qt::Key_Return, Qt::ControlModifier, [&] { SelectOnly(plain); },
        [&] { EXPECT_EQ(opened, 1); });
    toggle("Ctrl+B: motion blur", Qt::Key_B, Qt::ControlModifier, [&model] { return model.m_bBlur != 0; });
    add("Ctrl+R: rewind", Qt::Key_R, Qt::ControlModifier, frameAt(9), frameIs(0));
    toggle("Alt+Shift+A", Qt::Key_A, Qt::AltModifier | Qt::ShiftModifier, [] { return m_app.m_bCnia != 0; });
    add("Alt+P: project settings", Qt::Key_P, Qt::AltModifier, {}, dialog);
    toggle("Alt+A: alpha view", Qt::Key_A, Qt::AltModifier, [this] { return stage->m_bAlphaView != 0; });
    for (const Qt::KeyboardModifier mod : {Qt::AltModifier, Qt::MetaModifier})
    {
        add("5 frames back", Qt::Key_Left, mod, frameAt(8), frameIs(3));
        add("5 frames back, not below 0", Qt::Key_Left, mod, frameAt(3), frameIs(0));
        add("5 frames on", Qt::Key_Right, mod, frameAt(3), frameIs(8));
        for (int n = 0; n < 10; ++n)
        {
            auto [before, check] = saves(n);
            add("save layout", Qt::Key_1 + (n == 9 ? -1 : n), mod, before, check);
        }
    }
    add("Shift+Left: nudge", Qt::Key_Left, Qt::ShiftModifier, place, moved(-1, 0));
    add("Shift+Right: nudge", Qt::Key_Right, Qt::ShiftModifier, place, moved(1, 0));
    add("Shift+Up: nudge", Qt::Key_Up, Qt::ShiftModifier, place, moved(0, -1));
    add("Shift+Down: nudge", Qt::Key_Down, Qt::ShiftModifier, place, moved(0, 1));
    add(
        "M: move", Qt::Key_M, {}, [&] { SelectOnly(plain); },
        [&] {
            EXPECT_TRUE(stage->GetMouse().m_bMoveMode);
            stage->GetMouse().m_bMoveMode = 0;
        });
    toggle("S: scroll tool", Qt::Key_S, {}, [this] { return stage->m_bScrollDrag != 0; });
    toggle("Z: zoom tool", Qt::Key_Z, {}, [this] { return stage->m_bZoomDrag != 0; });
    toggle("P: particles", Qt::Key_P, {}, [this] { return stage->m_bShowParticles != 0; });
    toggle("A: select tool", Qt::Key_A, {}, [this] { return stage->m_bSelectTool != 0; });
    add("Left: frame back", Qt::Key_Left, {}, frameAt(4), frameIs(3));
    add("Left at frame 0", Qt::Key_Left, {}, frameAt(0), frameIs(0));
    add("Right: frame on", Qt::Key_Right, {}, frameAt(4), frameIs(5));
    add("Space: play", Qt::Key_Space, {}, {}, [&] {
        EXPECT_EQ(m_app.m_bPlaying, 1);
        QTest::keyClick(widget->window()->windowHandle(), Qt::Key_Space);
        EXPECT_EQ(m_app.m_bPlaying, 0);
    });
    add(
        "Delete: the selection goes", Qt::Key_Delete, {},
        [&] {
            m_app.m_bNoDeleteConfirm = 1;
            Model().SetCurLayer(m_nEmitterLayer);
            value = Layer()->m_arrEmitters.GetSize();
            SelectOnly(value - 1);
        },
        [&] { EXPECT_EQ(Layer()->m_arrEmitters.GetSize(), value - 1); });
    add(
        "Backspace: the selection goes", Qt::Key_Backspace, {},
        [&] {
            Model().SetCurLayer(m_nEmitterLayer);
            value = Layer()->m_arrEmitters.GetSize();
            SelectOnly(value - 1);
        },
        [&] { EXPECT_EQ(Layer()->m_arrEmitters.GetSize(), value - 1); });
    // The keys bound to menu items as their shortcuts: seen on their items; what they run is
    // the item's command, which the menu census checks.
    const std::vector<std::pair<int, Qt::KeyboardModifiers>> bound = {
        {Qt::Key_S, Qt::ControlModifier},
        {Qt::Key_Z, Qt::ControlModifier},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_C, Qt::ControlModifier},
        {Qt::Key_V, Qt::ControlModifier},
        {Qt::Key_X, Qt::ControlModifier},
        {Qt::Key_A, Qt::ControlModifier},
        {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_Comma, Qt::ControlModifier},
        {Qt::Key_Question, Qt::ControlModifier},
        {Qt::Key_O, Qt::ControlModifier},
        {Qt::Key_Q, Qt::ControlModifier},
        {Qt::Key_N, Qt::ControlModifier}};

    // Every key a menu shows has a row.
    std::set<std::pair<int, int>> covered;
    for (const SKeyRow& row : rows)
        covered.insert({row.key, static_cast<int>(row.mods)});
    for (const auto& [key, mods] : bound)
        covered.insert({key, static_cast<int>(mods)});
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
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

    for (const SKeyRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        StModalScript script;
        // The menus' shortcuts work in the active window; without a window manager nobody
        // activates it.
        QApplication::setActiveWindow(mainWindow->GetWidget());
        LCommander::SwitchTarget(stage);
        widget->setFocus();
        Model().SetCurLayer(m_nEmitterLayer);
        if (row.before)
            row.before();
        shownBefore = Shown();
        // Through the window, as the window system hands keys over: the menus' shortcuts first.
        QTest::keyClick(widget->window()->windowHandle(), static_cast<Qt::Key>(row.key), row.mods);
        row.check();
    }
    std::printf("command census: %zu key rows\n", rows.size());
}

TEST_F(CommandCensus, EveryItemOfTheStageMenuReachesItsCommand)
{
    const int plain = PlainEmitter();
    ASSERT_GE(plain, 0);
    QWindow* window = widget->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    int count = 0;
    bool colourShown = false;
    bool colourOverWindow = false;
    const auto zoomScroll = [this](float zoom, float sx, float sy) {
        return [this, zoom, sx, sy] {
            stage->m_bZoomDrag = stage->m_bScrollDrag = 0;
            stage->m_fScrollX = sx;
            stage->m_fScrollY = sy;
            stage->SetWheelZoom(zoom);
        };
    };
    struct SMenuRow
    {
        const char* code;
        std::function<void()> before;
        std::function<void()> check;
    };
    auto zoomWas = std::make_shared<bool>();
    auto scrollWas = std::make_shared<bool>();
    const std::vector<SMenuRow> rows = {
        {"bgcl",
         {},
         [&] {
             EXPECT_TRUE(colourShown) << "no colour picker";
             EXPECT_TRUE(colourOverWindow) << "the colour picker is not over the main window";
         }},
        {"zoom", [&] { *zoomWas = stage->m_bZoomDrag != 0; },
         [&] { EXPECT_NE(stage->m_bZoomDrag != 0, *zoomWas); }},
        {"ztof", zoomScroll(3.0f, 25, 25),
         [&] {
             EXPECT_LT(stage->m_fStageZoom, 3.0f);
             EXPECT_FLOAT_EQ(stage->m_fScrollX, 0);
         }},
        {"z100", zoomScroll(0.5f, 0, 0), [&] { EXPECT_FLOAT_EQ(stage->m_fStageZoom, 1.0f); }},
        {"scrl", [&] { *scrollWas = stage->m_bScrollDrag != 0; },
         [&] { EXPECT_NE(stage->m_bScrollDrag != 0, *scrollWas); }},
        {"scrc", zoomScroll(0.5f, 40, 30),
         [&] {
             EXPECT_FLOAT_EQ(stage->m_fScrollX, 0);
             EXPECT_FLOAT_EQ(stage->m_fScrollY, 0);
         }},
        {"rszm", zoomScroll(0.5f, 40, 30),
         [&] {
             EXPECT_FLOAT_EQ(stage->m_fStageZoom, 1.0f);
             EXPECT_FLOAT_EQ(stage->m_fScrollX, 0);
         }},
        {"pas1",
         [&] {
             zoomScroll(0.5f, 0, 0)();
             SelectOnly(plain);
             stage->OnEditCopy();
             count = Layer()->m_arrEmitters.GetSize();
             Model().SetCurEmitter(-1);
         },
         [&] { EXPECT_EQ(Layer()->m_arrEmitters.GetSize(), count + 1); }},
    };
    // The rows come from the stage menu itself.
    const LMenu* menu = LMenu::Find(CStageMouse::kMenuStage);
    ASSERT_NE(menu, nullptr);
    std::set<CommandT> covered;
    for (const SMenuRow& row : rows)
        covered.insert(Code(row.code));
    for (const SMenuItem& item : menu->GetItems())
    {
        if (item.strText != "-" && item.nCommand != cmd_Nothing)
        {
            EXPECT_TRUE(covered.count(item.nCommand))
                << "no census row for the stage menu item " << item.strText;
        }
    }

    int time = 600000000;
    for (const SMenuRow& row : rows)
    {
        SCOPED_TRACE(row.code);
        if (row.before)
            row.before();
        stage->RedrawWindow();
        // A point of the pane away from every object, where the right button shows the stage menu.
        QPoint at(12, 12);
        const QSize pane = stage->GetFrameSize();
        for (const QPoint p : {QPoint(12, 12), QPoint(pane.width() - 12, 12), QPoint(12, pane.height() - 12),
                               QPoint(pane.width() - 12, pane.height() - 12), QPoint(pane.width() / 2, 8)})
            if (stage->DecideWhichMenu(p) == CStageMouse::kMenuStage)
            {
                at = p;
                break;
            }
        bool chosen = false;
        bool enabled = false;
        // The menu is looked for until it shows.
        std::function<void()> pick;
        int tries = 0;
        pick = [&] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (popup == nullptr || !popup->isVisible())
            {
                if (++tries < 30)
                    QTimer::singleShot(100, pick);
                return;
            }
            for (QAction* a : popup->actions())
                if (a->property("lvCMStatusCommand").toInt() == static_cast<int>(Code(row.code)))
                {
                    chosen = true;
                    enabled = a->isEnabled();
                    if (!enabled)
                        break;
                    if (std::string(row.code) == "bgcl")
                        QTimer::singleShot(300, [&] {
                            auto* picker = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
                            colourShown = picker != nullptr;
                            if (picker == nullptr)
                                return;
                            const QRect main = mainWindow->GetWidget()->frameGeometry();
                            colourOverWindow = main.contains(picker->frameGeometry().center());
                            LvSaveScreenshot(QApplication::primaryScreen()->grabWindow(0).toImage(),
                                             "census_colour_picker.png");
                            picker->reject();
                        });
                    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(a).center());
                    return;
                }
            popup->close();
        };
        QTimer::singleShot(100, pick);
        QTimer::singleShot(3000, [] {
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        });
        const QPoint inWindow = widget->mapTo(widget->window(), at);
        time += 2000;
        qt_handleMouseEvent(window, QPointF(inWindow), QPointF(widget->mapToGlobal(at)), Qt::RightButton,
                            Qt::RightButton, QEvent::MouseButtonPress, Qt::NoModifier, time);
        qt_handleMouseEvent(window, QPointF(inWindow), QPointF(widget->mapToGlobal(at)), Qt::NoButton,
                            Qt::RightButton, QEvent::MouseButtonRelease, Qt::NoModifier, time + 20);
        WaitUntil([&] { return chosen && QApplication::activePopupWidget() == nullptr; }, 4000);
        EXPECT_TRUE(chosen) << "the right button showed no stage menu with this item";
        EXPECT_TRUE(enabled) << "disabled";
        if (chosen && enabled)
            row.check();
    }
    std::printf("command census: %zu stage menu rows\n", rows.size());
}
