// Windows built from layouts, panes found by ID, the commander chain and run-time menus.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include "LControls.h"
#include "LMenu.h"
#include "LWindow.h"
#include "UEventLoop.h"
#include "UReanimator.h"
#include "URegistrar.h"
#include "support_qt.h"

namespace
{
// Builds windows from registered layouts, then tries finding panes by ID, sending commands and
// changing menus in use. A layout function returns a tree of pane specs for a resource ID, and
// CreateWindow turns it into panes through the registered factories. Commands, status questions
// and keys enter at the current target and go up through the super commanders until one takes
// them; TestCommander notes what it took. The target and the registered menus are shared by the
// process, so tests that set a target put it back to null and tests that register menus take them
// out again.
constexpr ResIDT kTestWindowID = 9001;
constexpr ResIDT kBadClassWindowID = 9002;

// A view that records, when its creation finishes, whether its sub-pane exists yet.
std::vector<std::string> gFinishOrder;
struct CheckingView : LView
{
    explicit CheckingView(const SPaneSpec& spec) : LView(spec) {}
    void FinishCreateSelf() override
    {
        bChildExisted = FindPaneByID(LvFourCC("kid1")) != nullptr;
        // Only CheckingView writes here, and the test layout has one, so a single build adds a
        // single entry.
        gFinishOrder.push_back(LvFourCCToString(GetPaneID()));
    }
    bool bChildExisted = false;
};

SPaneSpec TestWindowLayout()
{
    SPaneSpec w = MakeSpec("wind", "", QRect(0, 0, 320, 240), "Test Window");
    SPaneSpec group = MakeSpec("tchk", "grp1", QRect(10, 10, 300, 150));
    group.arrSubPanes.push_back(MakeSpec("push", "kid1", QRect(5, 5, 80, 26), "Play"));
    SPaneSpec popup = MakeSpec("popb", "stls", QRect(5, 40, 160, 26));
    popup.arrItems = {"One", "Two", "Three"};
    // Menu items count from 1, so 2 picks "Two".
    popup.nValue = 2;
    // push_back copies the spec, so the popup has to be complete before it goes into the group,
    // and the group before it goes into the window.
    group.arrSubPanes.push_back(popup);
    w.arrSubPanes.push_back(group);
    w.arrSubPanes.push_back(MakeSpec("stxt", "txfr", QRect(10, 170, 200, 20), "Frame 1"));
    return w;
}

struct Layouts : ::testing::Test
{
    static void SetUpTestSuite()
    {
        URegistrar::RegisterPaneFactory(LvFourCC("tchk"),
                                        [](const SPaneSpec& s) -> LPane* { return new CheckingView(s); });
        UReanimator::RegisterLayout(kTestWindowID, TestWindowLayout);
        // The good layout plus one pane whose class has no factory, so building it has to fail.
        UReanimator::RegisterLayout(kBadClassWindowID, [] {
            SPaneSpec w = TestWindowLayout();
            w.arrSubPanes.push_back(MakeSpec("????", "bad1", QRect(0, 0, 10, 10)));
            return w;
        });
    }
};
} // namespace

TEST_F(Layouts, WindowBuildsFromItsResourceID)
{
    // Other tests in this suite build the same layout and add to this global, so it is emptied
    // first.
    gFinishOrder.clear();
    std::unique_ptr<LWindow> window(LWindow::CreateWindow(kTestWindowID, nullptr));
    EXPECT_EQ(window->GetTitle(), "Test Window");
    // The popup sits inside the group, not directly in the window, so the search by ID has to go
    // down through nested views.
    auto* popup = window->FindRequiredPane<LPopupButton>(LvFourCC("stls"));
    EXPECT_EQ(popup->GetValue(), 2);
    EXPECT_EQ(popup->GetMenuItemText(2), "Two");
    EXPECT_EQ(window->FindRequiredPane<LPushButton>(LvFourCC("kid1"))->GetDescriptor(), "Play");
    EXPECT_EQ(window->FindRequiredPane(LvFourCC("txfr"))->GetDescriptor(), "Frame 1");
    // Sub-panes finish before their view, and the view's creation ends with them in place.
    auto* group = window->FindRequiredPane<CheckingView>(LvFourCC("grp1"));
    EXPECT_TRUE(group->bChildExisted);
    EXPECT_EQ(gFinishOrder, std::vector<std::string>{"grp1"});
    EXPECT_EQ(popup->GetSuperView(), group);
    EXPECT_EQ(popup->GetWindow(), window.get());
}

TEST_F(Layouts, MissingOrMistypedPaneRaisesNilP)
{
    std::unique_ptr<LWindow> window(LWindow::CreateWindow(kTestWindowID, nullptr));
    EXPECT_EQ(window->FindPaneByID(LvFourCC("none")), nullptr);
    // ADD_FAILURE only records and does not throw, so the catch sees nothing but what f raised. An
    // exception of an unrelated type passes through and fails the test.
    const auto expectNilP = [](auto&& f) {
        try
        {
            f();
            ADD_FAILURE() << "no exception";
        }
        catch (const LException& e)
        {
            EXPECT_EQ(e.GetErrorCode(), err_NilPointer);
        }
    };
    expectNilP([&] { window->FindRequiredPane(LvFourCC("none")); });
    expectNilP([&] { window->FindRequiredPane<LEditText>(LvFourCC("stls")); }); // a popup, not a field
    expectNilP([] { LWindow::CreateWindow(4242, nullptr); });                   // no such layout
    // Taken while the good window is open, so the failed build is judged by the difference and not
    // by a count of zero.
    const std::size_t windowsBefore = LWindow::GetWindows().size();
    expectNilP([] { LWindow::CreateWindow(kBadClassWindowID, nullptr); }); // unknown class
    EXPECT_EQ(LWindow::GetWindows().size(), windowsBefore) << "a failed build leaves no window behind";
}

namespace
{
// A commander that obeys one command and answers its status.
struct TestCommander : LCommander
{
    TestCommander(LCommander* super, CommandT command) : LCommander(super), nCommand(command) {}
    bool ObeyCommand(CommandT command, void* ioParam) override
    {
        // Anything but its own command goes to the base class, which asks the super commander;
        // without that the chain would end here.
        if (command != nCommand)
            return LCommander::ObeyCommand(command, ioParam);
        arrObeyed.push_back(command);
        return true;
    }
    void FindCommandStatus(CommandT command, SCommandStatus& status) override
    {
        if (command != nCommand)
            return LCommander::FindCommandStatus(command, status);
        // Gives an enabled state, a mark and a new name together, so the menu test can see all
        // three arrive at the item.
        status.bEnabled = true;
        status.bUsesMark = true;
        status.nMark = kCheckMarkChar;
        status.strName = "Stop";
    }
    bool HandleKeyPress(const SKeyEvent& key) override
    {
        if (key.nKey != Qt::Key_Space)
            return LCommander::HandleKeyPress(key);
        // A space is logged like an obeyed command, which is why the count goes from 1 to 2 after
        // a key press.
        arrObeyed.push_back(nCommand);
        return true;
    }
    CommandT nCommand;
    std::vector<CommandT> arrObeyed;
};

constexpr CommandT cmd_Play = static_cast<CommandT>(LvFourCC("plaY"));
constexpr CommandT cmd_Save = static_cast<CommandT>(LvFourCC("save"));
} // namespace

TEST(CommanderChain, CommandsStatusAndKeysTravelUpFromTheTarget)
{
    // The target, pane, answers nothing itself. Play stops at window, Save goes on past it to app,
    // and a command neither knows comes back false.
    TestCommander app(nullptr, cmd_Save);
    TestCommander window(&app, cmd_Play);
    LCommander pane(&window);
    LCommander::SwitchTarget(&pane);

    EXPECT_TRUE(LCommander::ProcessCommand(cmd_Play));
    EXPECT_TRUE(LCommander::ProcessCommand(cmd_Save));
    EXPECT_FALSE(LCommander::ProcessCommand(static_cast<CommandT>(LvFourCC("nope"))));
    EXPECT_EQ(window.arrObeyed, std::vector<CommandT>{cmd_Play});
    EXPECT_EQ(app.arrObeyed, std::vector<CommandT>{cmd_Save});

    EXPECT_TRUE(LCommander::ProcessCommandStatus(cmd_Play).bEnabled);
    EXPECT_FALSE(LCommander::ProcessCommandStatus(static_cast<CommandT>(LvFourCC("nope"))).bEnabled);

    SKeyEvent space;
    space.nKey = Qt::Key_Space;
    EXPECT_TRUE(LCommander::DispatchKeyPress(space));
    EXPECT_EQ(window.arrObeyed.size(), 2u);

    // A target that goes away hands the target to its super commander.
    {
        LCommander temporary(&window);
        LCommander::SwitchTarget(&temporary);
    }
    EXPECT_EQ(LCommander::GetTarget(), &window);
    // Cleared while window and app still exist, so the next test does not start with a target from
    // this one.
    LCommander::SwitchTarget(nullptr);
}

TEST(CommanderChain, CheckEventsRunsEventsButBlocksCommands)
{
    TestCommander window(nullptr, cmd_Play);
    LCommander::SwitchTarget(&window);
    // Both flags start at the opposite of what is expected, so a timer that never fired could not
    // pass.
    bool bRanInside = false;
    bool bObeyedInside = true;
    QTimer::singleShot(0, [&] {
        bRanInside = true;
        bObeyedInside = LCommander::ProcessCommand(cmd_Play);
    });
    UEventLoop::CheckEvents();
    EXPECT_TRUE(bRanInside);
    EXPECT_FALSE(bObeyedInside);
    EXPECT_TRUE(window.arrObeyed.empty());
    EXPECT_TRUE(LCommander::ProcessCommand(cmd_Play)) << "blocked only during the pass";
    LCommander::SwitchTarget(nullptr);
}

TEST(Menus, OpeningAMenuAsksTheChainAndChoosingRunsTheCommand)
{
    constexpr ResIDT kMenuID = 129;
    LMenu::Register(LMenu(kMenuID, "Project",
                          {
                              {"Play", cmd_Play, 'p', 0, kResIDNone},
                              {"Nobody answers", static_cast<CommandT>(LvFourCC("nope")), 0, 0, kResIDNone},
                              {"-", cmd_Nothing, 0, 0, kResIDNone},
                              {"By position", cmd_UseMenuItem, 0, 0, kResIDNone},
                          }));
    TestCommander window(nullptr, cmd_Play);
    // An item with cmd_UseMenuItem sends a command made from its menu and position. Positions
    // count from 1 and include the separator, so this one is 4 and the command is 129 * 65536 + 4
    // = 8454148.
    TestCommander byPosition(&window, LMenu::SyntheticCommand(kMenuID, 4));
    LCommander::SwitchTarget(&byPosition);

    std::unique_ptr<QMenu> menu(LMenuBar::BuildQMenu(kMenuID));
    // Asks the chain about each item's command; the checks below read what the answers did to the
    // actions.
    LMenuBar::UpdateMenuStatus(*menu);
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_EQ(items[0]->text(), "Stop") << "the status answer renames the item";
    EXPECT_EQ(items[0]->shortcut(), QKeySequence(Qt::ControlModifier | Qt::Key_P)) << "Command is Ctrl here";
    EXPECT_FALSE(items[1]->isEnabled()) << "an item nobody answers stays disabled";
    EXPECT_TRUE(items[3]->isEnabled());

    // A disabled action ignores trigger(), so the status pass has to have enabled both items
    // first.
    items[0]->trigger();
    items[3]->trigger();
    EXPECT_EQ(window.arrObeyed, std::vector<CommandT>{cmd_Play});
    EXPECT_EQ(byPosition.arrObeyed, std::vector<CommandT>{kMenuID * 65536 + 4});
    LCommander::SwitchTarget(nullptr);
    LMenu::Unregister(kMenuID);
}

// A submenu registered again while the program runs (the recent files after a save) is what a
// menu bar built before shows, its new items run their own commands, and an item chosen from
// the old list that registers the menu again is not deleted under its own signal.
TEST(Menus, ABarBuiltBeforeShowsASubmenuRegisteredAgain)
{
    constexpr ResIDT kFileID = 4310, kRecentID = 4311;
    const CommandT first = LvFourCC("RF0A");
    // The item names its submenu only by ID, so File can be registered first; both are in place
    // before the bar is built.
    LMenu::Register(LMenu(kFileID, "File", {{"Open Recent", cmd_Nothing, 0, 0, kRecentID}}));
    LMenu::Register(LMenu(kRecentID, "Open Recent", {{"Old", first, 0, 0, kResIDNone}}));
    std::unique_ptr<QMenuBar> bar(LMenuBar({kFileID}).BuildQMenuBar());
    // This pointer is kept to the end: registering the submenu again has to refill this same
    // QMenu, as it is the one the bar shows.
    QMenu* recent = bar->findChildren<QMenu*>().at(0)->findChild<QMenu*>();
    ASSERT_NE(recent, nullptr);
    const auto texts = [&] {
        std::vector<std::string> t;
        for (QAction* a : recent->actions())
            t.push_back(a->text().toStdString());
        return t;
    };
    ASSERT_EQ(texts(), std::vector<std::string>{"Old"});

    struct Reregisters : TestCommander
    {
        using TestCommander::TestCommander;
        bool ObeyCommand(CommandT command, void* ioParam) override
        {
            // The base class notes the command first; then the menu is registered again, while the
            // chosen action is still in the middle of its trigger.
            const bool obeyed = TestCommander::ObeyCommand(command, ioParam);
            LMenu::Register(LMenu(4311, "Open Recent",
                                  {{"Newest", LvFourCC("RF0A"), 0, 0, kResIDNone},
                                   {"Older", LvFourCC("RF0B"), 0, 0, kResIDNone}}));
            return obeyed;
        }
    } window(nullptr, first);
    // "RF0B" differs from "RF0A" only by one in the last letter, so first + 1 is the command of
    // "Older". The command first is not known here and goes up to window.
    TestCommander second(&window, first + 1);
    LCommander::SwitchTarget(&second);
    recent->actions().at(0)->trigger();
    EXPECT_EQ(window.arrObeyed, std::vector<CommandT>{first});
    EXPECT_EQ(texts(), (std::vector<std::string>{"Newest", "Older"}));
    // Asks the chain about the new items; second answers for "Older" and so enables it.
    LMenuBar::UpdateMenuStatus(*recent);
    ASSERT_TRUE(recent->actions().at(1)->isEnabled());
    // second takes this command, so it does not reach window and the menu is not registered a
    // third time.
    recent->actions().at(1)->trigger();
    EXPECT_EQ(second.arrObeyed, std::vector<CommandT>{first + 1}) << "the new item runs its own command";
    // The replaced action is deleted by a posted event; sending those events here carries it out
    // without waiting for the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(recent->actions().size(), 2) << "the old item went";
    LCommander::SwitchTarget(nullptr);
    // The bar goes before the menus it was built from are unregistered.
    bar.reset();
    LMenu::Unregister(kFileID);
    LMenu::Unregister(kRecentID);
}

TEST(WindowMenuBar, ContentKeepsItsLayoutSizeWhenABarIsSetBeforeTheWindowShows)
{
    SPaneSpec spec = MakeSpec("wind", "", QRect(0, 0, 700, 400), "Bar");
    LWindow window(spec, nullptr);
    LMenu::Register(LMenu(4301, "Menu", {SMenuItem{"Item", 4301}}));
    // A bar needs height of its own. Taken out of the 400 it would leave the content shorter, so
    // the window has to grow by it instead.
    window.SetMenuBar(LMenuBar({4301}).BuildQMenuBar());
    window.SetMenuBar(LMenuBar({4301}).BuildQMenuBar()); // a rebuilt bar replaces the old one
    window.Show();
    // The size settles only as events come in after Show, so it is waited for.
    ASSERT_TRUE(WaitedFor([&] { return window.GetContentWidget()->size() == QSize(700, 400); },
                          "the window's content to take 700 x 400"))
        << window.GetContentWidget()->width() << " x " << window.GetContentWidget()->height();
    window.SetMenuBar(LMenuBar({4301}).BuildQMenuBar());
    // Leaves time for a late resize to arrive. The content already has the right size, so waiting
    // for that size would end at once and prove nothing.
    QTest::qWait(20);
    EXPECT_EQ(window.GetContentWidget()->size(), QSize(700, 400));
    LMenu::Unregister(4301);
}
