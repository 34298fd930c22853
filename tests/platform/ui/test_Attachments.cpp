// Contextual menus, the mouse wheel and the mouse trackers.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include <string>
#include <vector>

#include "CCMAttachment.h"
#include "CFlyoverButton.h"
#include "CMouseTracker.h"
#include "CScrollWheelAttachment.h"
#include "LMenu.h"
#include "LWindow.h"
#include "UModalScript.h"
#include "support_qt.h"

namespace
{
// Checks how context menus, wheel turns and pointer movement reach panes, by feeding made-up input
// to the attachments and trackers and comparing what small recording panes heard. The menu tests
// share a fixture that registers two menus; each queues the user's choice in the modal script and
// then sends a context-menu event, so the choice has to be queued before the click. The wheel and
// tracker tests call the attachment or tracker directly with global points, so their windows are
// shown first to give the panes a place on screen. The recorders append to vectors, which lets a
// test compare order as well as content.
constexpr ResIDT kStageMenu = 142;
constexpr ResIDT kSubMenu = 143;
constexpr CommandT cmd_Props = static_cast<CommandT>(LvFourCC("prop"));
constexpr CommandT cmd_Lock = static_cast<CommandT>(LvFourCC("lock"));

// A pane that is a commander and answers the status of two commands.
struct CommandPane : LView, LCommander
{
    explicit CommandPane(const SPaneSpec& spec, LView* super) : LView(spec, super), LCommander(nullptr) {}
    // Accepts whatever arrives, so the record holds the exact numbers the menu sent, including
    // those built from a menu ID and item number.
    bool ObeyCommand(CommandT command, void*) override
    {
        arrObeyed.push_back(command);
        return true;
    }
    // A command not named here leaves the status untouched. The item "Unanswered" depends on that:
    // it must come out disabled because nobody set bEnabled.
    void FindCommandStatus(CommandT command, SCommandStatus& status) override
    {
        if (command == cmd_Props)
        {
            status.bEnabled = true;
        }
        else if (command == cmd_Lock)
        {
            status.bEnabled = true;
            status.bUsesMark = true;
            status.nMark = kCheckMarkChar;
            status.strName = "Unlock";
        }
    }
    std::vector<CommandT> arrObeyed;
};

// Menus are registered by ID outside the fixture object, so the constructor and destructor pair
// Register with Unregister and each test starts from the same two menus.
struct ContextMenus : ::testing::Test
{
    ContextMenus()
    {
        // Scripted choices count items from 1, so "Properties" is item 1 and "Unanswered" is item
        // 3. Adding or reordering items shifts the numbers and indexes used in the tests.
        LMenu::Register(LMenu(kStageMenu, "Stage",
                              {{"Properties", cmd_Props, 0, 0, kResIDNone},
                               {"Lock", cmd_Lock, 0, 0, kResIDNone},
                               {"Unanswered", static_cast<CommandT>(LvFourCC("none")), 0, 0, kResIDNone},
                               {"No command", cmd_Nothing, 0, 0, kResIDNone},
                               {"More", cmd_Nothing, 0, 0, kSubMenu}}));
        LMenu::Register(
            LMenu(kSubMenu, "More",
                  {{"First", cmd_Props, 0, 0, kResIDNone}, {"Second", cmd_Props, 0, 0, kResIDNone}}));
        window.Show();
        // The fixture keeps this pointer only to reach the attachment after handing it to the
        // pane, and does not delete it.
        attachment = new CCMAttachment;
        attachment->SetMenuID(kStageMenu);
        pane.AddAttachment(attachment);
    }
    ~ContextMenus() override
    {
        LMenu::Unregister(kStageMenu);
        LMenu::Unregister(kSubMenu);
    }
    // Sends the event synchronously, so the menu has been answered and its command has run by the
    // time this returns, and callers can check the record at once. Local and global positions
    // describe the same point, (20, 20) in the pane.
    void RightClick()
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20),
                                pane.GetWidget()->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(pane.GetWidget(), &event);
    }

    // Declared before the window and pane, so it is built first and destroyed last, and scripted
    // answers are in force for as long as they exist.
    StModalScript script;
    LWindow window{MakeSpec("wind", "", QRect(0, 0, 300, 200)), nullptr};
    CommandPane pane{MakeSpec("view", "mid1", QRect(0, 0, 300, 200)), &window};
    CCMAttachment* attachment = nullptr;
};
} // namespace

TEST_F(ContextMenus, ChosenItemRunsMenuIDTimes65536PlusItemPlusTwo)
{
    const struct
    {
        ResIDT menu;
        int item;
        CommandT command;
    } cases[] = {
        {kStageMenu, 1, kStageMenu * 65536 + 3}, // own menu: item number + 2
        {kStageMenu, 2, kStageMenu * 65536 + 4},
        {kSubMenu, 2, kSubMenu * 65536 + 2}, // submenu items keep their number
    };
    for (const auto& c : cases)
    {
        UModalScript::PushMenuChoice(c.menu, c.item);
        RightClick();
    }
    UModalScript::PushMenuChoice(kStageMenu, 3); // disabled: nothing runs
    RightClick();
    UModalScript::PushMenuChoice(kStageMenu, 0); // dismissed
    RightClick();
    EXPECT_EQ(pane.arrObeyed, (std::vector<CommandT>{cases[0].command, cases[1].command, cases[2].command}));
}

TEST_F(ContextMenus, StatusComesFromTheCommandTarget)
{
    // The test owns the prepared menu. The actions read below belong to it, so it has to outlive
    // them.
    std::unique_ptr<QMenu> menu(attachment->PrepareMenu());
    const QList<QAction*> items = menu->actions();
    // An assertion that stops the test, because the checks below index the list up to 4.
    ASSERT_EQ(items.size(), 5);
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_FALSE(items[0]->isChecked());
    EXPECT_TRUE(items[1]->isChecked());
    EXPECT_EQ(items[1]->text(), "Unlock");
    EXPECT_FALSE(items[2]->isEnabled()) << "nobody answers";
    EXPECT_FALSE(items[3]->isEnabled()) << "command 0";
    ASSERT_NE(items[4]->menu(), nullptr);
    // "First" carries cmd_Props too, so its being enabled shows that the status is also asked for
    // items inside a submenu.
    EXPECT_TRUE(items[4]->menu()->actions()[0]->isEnabled());
}

TEST_F(ContextMenus, StageChoosesItsMenuAtEachClick)
{
    // Stands in for the stage: hands back whichever menu the test set and keeps the point it was
    // asked about. The attachment holds a plain pointer to it, so clicks are valid only while this
    // local lives.
    struct Chooser : CContextMenuChooser
    {
        ResIDT nMenu = 0;
        QPoint ptAsked;
        ResIDT DecideWhichMenu(QPoint pt) override
        {
            ptAsked = pt;
            return nMenu;
        }
    } chooser;
    attachment->m_bUseStageMenu = true;
    // The fixture has already set kStageMenu, yet it is not used as a fallback: with the flag on
    // and no stage view, the click throws.
    EXPECT_THROW(attachment->DoCMMClick(QPoint(1, 1)), LException) << "no stage to ask";
    attachment->m_pStageView = &chooser;
    RightClick(); // the stage says no menu
    EXPECT_TRUE(pane.arrObeyed.empty());
    // The chooser gets the point in the pane's own coordinates, not the global one.
    EXPECT_EQ(chooser.ptAsked, QPoint(20, 20));
    chooser.nMenu = kSubMenu;
    UModalScript::PushMenuChoice(kSubMenu, 1);
    RightClick();
    // Chosen by the stage, menu 143 is now the attachment's own menu rather than a submenu, so the
    // 2 is added: item 1 gives 143 * 65536 + 3.
    EXPECT_EQ(pane.arrObeyed, std::vector<CommandT>{kSubMenu * 65536 + 3});
}

// A right click selects what lies under the pointer before the menu asks its status, so that
// the status and the command are those of the clicked thing; the menu key points at nothing.
TEST_F(ContextMenus, ARightClickSelectsUnderThePointerBeforeTheStatusIsAsked)
{
    std::vector<std::string> steps;
    attachment->SetClickSelector([&](QPoint at) {
        steps.push_back("select " + std::to_string(at.x()) + "," + std::to_string(at.y()));
    });
    // Logs into the same vector as the click selector, so the order of selecting, asking and
    // running can be compared. Only cmd_Props is logged, which keeps the expected list short, but
    // every command is enabled so that the chosen item can run.
    struct StatusWatch : LCommander
    {
        explicit StatusWatch(std::vector<std::string>& log) : LCommander(nullptr), m_log(log) {}
        void FindCommandStatus(CommandT command, SCommandStatus& status) override
        {
            if (command == cmd_Props)
                m_log.push_back("status");
            status.bEnabled = true;
        }
        bool ObeyCommand(CommandT, void*) override
        {
            m_log.push_back("run");
            return true;
        }
        std::vector<std::string>& m_log;
    } watch(steps);
    attachment->SetCommandTarget(&watch);
    UModalScript::PushMenuChoice(kStageMenu, 1);
    RightClick();
    // Three status entries because three items carry cmd_Props: "Properties" in the menu, and
    // "First" and "Second" in its submenu.
    EXPECT_EQ(steps, (std::vector<std::string>{"select 20,20", "status", "status", "status", "run"}));

    steps.clear();
    UModalScript::PushMenuChoice(kStageMenu, 1);
    QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(20, 20),
                            pane.GetWidget()->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(pane.GetWidget(), &byKey);
    // Calling front() or back() on an empty vector is undefined, so the test must stop here if
    // nothing was logged.
    ASSERT_FALSE(steps.empty());
    // rfind with position 0 returns 0 only when the string begins with "select"; any other string
    // gives npos.
    EXPECT_NE(steps.front().rfind("select", 0), 0u) << "the menu key selects nothing";
    EXPECT_EQ(steps.back(), "run");
}

namespace
{
struct ZoomPane : LView, CWheelZoomTarget
{
    using LView::LView;
    float GetWheelZoom() const override { return fZoom; }
    void SetWheelZoom(float z) override { fZoom = z; }
    bool WantsFullSizeZoom() const override { return bFullSize; }
    float fZoom = 1.0f;
    bool bFullSize = false;
};

// Keeps just the part code of each scroll call, separately for the two directions, and moves
// nothing.
struct GraphPane : LView, CWheelScrollTarget
{
    using LView::LView;
    void OnVScroll(long part, long) override { arrV.push_back(part); }
    void OnHScroll(long part, long) override { arrH.push_back(part); }
    std::vector<long> arrV, arrH;
};
} // namespace

TEST(Wheel, ZoomSteps)
{
    // The rows pin the edges: 0.05 is the floor and stays put, the step grows from 0.1 to 0.2
    // between 2.0 and 2.3, 0.45 goes up to 0.5 rather than 0.55, and a delta of 3 still moves a
    // single step, from 1.0 to 1.1.
    const struct
    {
        float from;
        long delta;
        float to;
    } cases[] = {{0.1f, -1, 0.05f}, {0.05f, -1, 0.05f}, {2.0f, 1, 2.1f},  {2.1f, 1, 2.3f},
                 {0.5f, -1, 0.4f},  {0.45f, 1, 0.5f},   {3.0f, -1, 2.8f}, {1.0f, 3, 1.1f}};
    for (const auto& c : cases)
        EXPECT_NEAR(CScrollWheelAttachment::NextZoom(c.from, c.delta), c.to, 1e-5)
            << c.from << " " << c.delta;
}

TEST(Wheel, TurnsZoomTheStageAndScrollTheGraphUnderThePointer)
{
    LWindow window(MakeSpec("wind", "", QRect(50, 50, 400, 200)), nullptr);
    ZoomPane stage(MakeSpec("view", "mid1", QRect(0, 0, 200, 200)), &window);
    GraphPane graph(MakeSpec("view", "grvw", QRect(200, 0, 200, 200)), &window);
    // A plain view without the zoom interface, placed inside the stage, so a turn over it has to
    // climb to the super view to find something to zoom.
    LView inner(MakeSpec("view", "innr", QRect(10, 10, 50, 50)), &stage);
    window.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.GetWidget()));
    CScrollWheelAttachment wheel;
    const auto at = [&](const LPane& p) { return p.GetWidget()->mapToGlobal(QPoint(30, 30)); };

    EXPECT_TRUE(wheel.DoScrollEvent(true, 1, at(inner))); // found through the super view
    EXPECT_NEAR(stage.fZoom, 1.1f, 1e-5);
    stage.fZoom = 0.6f;
    // With full size wanted, a downward turn from 0.6 lands on 1.0 instead of the next smaller
    // step.
    stage.bFullSize = true;
    EXPECT_TRUE(wheel.DoScrollEvent(true, -1, at(stage)));
    EXPECT_FLOAT_EQ(stage.fZoom, 1.0f);

    EXPECT_TRUE(wheel.DoScrollEvent(true, 2, at(graph)));
    EXPECT_TRUE(wheel.DoScrollEvent(true, -1, at(graph)));
    EXPECT_TRUE(wheel.DoScrollEvent(false, -1, at(graph)));
    // Part 20 answers a positive turn and 21 a negative one, in both directions of scrolling. The
    // delta of 2 produces one call, not two.
    EXPECT_EQ(graph.arrV, (std::vector<long>{20, 21}));
    EXPECT_EQ(graph.arrH, std::vector<long>{21});

    EXPECT_FALSE(wheel.DoScrollEvent(true, 1, QPoint(5000, 5000))) << "over the desktop";
    EXPECT_FALSE(wheel.HandleDown(at(graph))) << "middle drag starts only on a stage";
}

namespace
{
// Several panes write to one log through a pointer, which shows the order between them, such as a
// leave before the next enter. The log must outlive the panes.
struct TrackedPane : LView
{
    TrackedPane(const SPaneSpec& spec, LView* super, std::vector<std::string>* log)
        : LView(spec, super), pLog(log)
    {
    }
    void MouseEnter(QPoint, const EventRecord&) override { pLog->push_back("enter " + Name()); }
    void MouseLeave() override { pLog->push_back("leave " + Name()); }
    void MouseWithin(QPoint, const EventRecord&) override { pLog->push_back("within " + Name()); }
    std::string Name() const { return LvFourCCToString(GetPaneID()); }
    std::vector<std::string>* pLog;
};

struct TrackedWindow : LWindow
{
    TrackedWindow(QRect frame, const char* name, std::vector<std::string>* log)
        : LWindow(MakeSpec("wind", name, frame), nullptr), pLog(log)
    {
    }
    void MouseEnter(QPoint, const EventRecord&) override
    {
        pLog->push_back("enter " + LvFourCCToString(GetPaneID()));
    }
    void MouseLeave() override { pLog->push_back("leave " + LvFourCCToString(GetPaneID())); }
    void MouseWithin(QPoint, const EventRecord&) override
    {
        pLog->push_back("within " + LvFourCCToString(GetPaneID()));
    }
    std::vector<std::string>* pLog;
};

// Builds the event a tracker is given on each turn; by default a null event, so only the pointer's
// global position matters.
EventRecord At(QPoint global, std::uint16_t what = kNullEvent)
{
    EventRecord ev;
    ev.what = what;
    ev.where = global;
    return ev;
}
} // namespace

TEST(MouseTrackers, PaneTrackerSendsEnterWithinLeaveOnce)
{
    std::vector<std::string> log;
    LWindow window(MakeSpec("wind", "", QRect(100, 100, 300, 100)), nullptr);
    TrackedPane a(MakeSpec("view", "panA", QRect(0, 0, 150, 100)), &window, &log);
    TrackedPane b(MakeSpec("view", "panB", QRect(150, 0, 150, 100)), &window, &log);
    window.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.GetWidget()));
    // The last pane moused is kept statically by LPane and carries over between tests, so it is
    // cleared to make the first event a plain enter.
    LPane::SetLastPaneMoused(nullptr);
    CMouseTracker tracker;
    const QPoint inA = a.GetWidget()->mapToGlobal(QPoint(10, 10));
    const QPoint inB = b.GetWidget()->mapToGlobal(QPoint(10, 10));

    tracker.SpendTime(At(inA));
    tracker.SpendTime(At(inA));
    // Were this event counted, panB would be entered here and the next call would add a "within
    // panB" to the log.
    tracker.SpendTime(At(inB, kHighLevelEvent)); // skipped
    tracker.SpendTime(At(inB));
    tracker.SpendTime(At(QPoint(5000, 5000)));
    EXPECT_EQ(log, (std::vector<std::string>{"enter panA", "within panA", "leave panA", "enter panB",
                                             "leave panB"}));
    EXPECT_EQ(LPane::GetLastPaneMoused(), nullptr);
}

TEST(MouseTrackers, WindowTrackerTalksOnlyToRegisteredWindows)
{
    std::vector<std::string> log;
    TrackedWindow registered(QRect(100, 300, 200, 100), "regd", &log);
    TrackedWindow other(QRect(400, 300, 200, 100), "othr", &log);
    registered.Show();
    other.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(other.GetWidget()));
    CWinMouseTrackerAtt tracker;
    ASSERT_TRUE(tracker.RegisterWindow(&registered));
    const QPoint inReg = registered.GetContentWidget()->mapToGlobal(QPoint(10, 10));
    const QPoint inOther = other.GetContentWidget()->mapToGlobal(QPoint(10, 10));

    tracker.SpendTime(At(inReg));
    tracker.SpendTime(At(inReg));
    tracker.SpendTime(At(QPoint(5000, 5000))); // the desktop
    tracker.SpendTime(At(inReg));
    tracker.SpendTime(At(inOther));
    tracker.SpendTime(At(inOther));
    // The second window is entered twice but never registered, so it logs nothing; moving onto it
    // still ends the stay in the registered one, just as moving to the desktop does.
    EXPECT_EQ(log, (std::vector<std::string>{"enter regd", "within regd", "leave regd", "enter regd",
                                             "leave regd"}));

    // Starts at 1 because one slot is already taken. The same window is registered again and again
    // and uses a slot each time, so the loop fills the table and the next call is refused. It runs
    // after the log check, since registering this window earlier would let it be heard.
    for (int i = 1; i < CWinMouseTrackerAtt::kMaxWindows; ++i)
        EXPECT_TRUE(tracker.RegisterWindow(&other));
    EXPECT_FALSE(tracker.RegisterWindow(&other)) << "room for 20 windows";
}

TEST(MouseTrackers, FlyoverButtonSwapsItsPicture)
{
    LWindow window(MakeSpec("wind", "", QRect(100, 100, 200, 100)), nullptr);
    SPaneSpec spec = MakeSpec("fbtn", "fly1", QRect(10, 10, 32, 32));
    spec.nResID = CFlyoverButton::kRestPicture;
    CFlyoverButton button(spec, &window);
    window.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.GetWidget()));
    LPane::SetLastPaneMoused(nullptr);
    CMouseTracker tracker;
    tracker.SpendTime(At(button.GetWidget()->mapToGlobal(QPoint(5, 5))));
    EXPECT_EQ(button.GetGraphicID(), CFlyoverButton::kHoverPicture);
    // This point lies in the window but outside the button, which covers 10 to 42 on both axes.
    // The button gets its rest picture back, and the window itself becomes the last pane moused.
    tracker.SpendTime(At(window.GetContentWidget()->mapToGlobal(QPoint(150, 80))));
    EXPECT_EQ(button.GetGraphicID(), CFlyoverButton::kRestPicture);
    EXPECT_EQ(LPane::GetLastPaneMoused(), &window);
}
