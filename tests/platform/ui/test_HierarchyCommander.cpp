// The commander glue the hierarchy tables share: as the target the table scrolls on the page
// keys before its own keys are asked and hands the rest up; the pointer entering makes it the
// target unless the focus is held; one rename field at a time, whose end renames or not, and
// which a table going away mid-rename closes without leaving the focus held.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "CDialog.h"
#include "LHierarchyCommander.h"
#include "LWindow.h"
#include "UModifiers.h"
#include "UReanimator.h"
#include "support_qt.h"

namespace
{
// Drives an LHierarchyCommander table in a real window and watches where keys, the target and
// renames end up. TestCommanderTable opens up the calls the tests need and logs the keys and
// renames that reach its overrides; CommanderFixture puts it in a window with 40 rows and a
// KeyRecorder above it in the command chain. The target and gFocusLocked are shared by the whole
// process, so the fixture clears the lock at its start and resets both at its end.
class TestCommanderTable : public LHierarchyCommander
{
public:
    using LHierarchyCommander::BeginInPlaceEdit;
    using LHierarchyCommander::LHierarchyCommander;
    using LHierarchyCommander::SetTargetOnEnter;

    std::vector<int> m_arrTableKeys;
    std::vector<std::pair<int, std::string>> m_arrRenames;

protected:
    bool HandleTableKey(const SKeyEvent& key) override
    {
        m_arrTableKeys.push_back(key.nKey);
        // Takes only T with the command key; false for other keys lets them go on up the chain.
        return key.nKey == Qt::Key_T && (key.modifiers & kCommandKey) != 0;
    }
    void RenameRow(int wideOpen, const std::string& text) override
    {
        m_arrRenames.emplace_back(wideOpen, text);
    }
};

struct CommanderFixture
{
    // Declared before the window and so destroyed after it, because the table in that window has
    // this as its super commander.
    KeyRecorder top;
    std::unique_ptr<LWindow> window;
    // Built into the window; the fixture never deletes it, and the test that does sets it to null.
    TestCommanderTable* table = nullptr;

    CommanderFixture()
    {
        window.reset(static_cast<LWindow*>(
            UReanimator::BuildPanes(MakeSpec("wind", "", QRect(100, 100, 200, 60)), nullptr)));
        table = new TestCommanderTable(LvMakePaneSpec(0, LvFourCC("tabl"), QRect(0, 0, 200, 60)),
                                       window.get(), &top);
        table->SetRowGeometry(15, 16, 16);
        for (int i = 0; i < 40; ++i)
            table->Rows().AddRecord(0, STableItem(0, "Row " + std::to_string(i), 0, i, -1, -1, 1));
        // Comes after the rows are in: 40 rows of 15 make an image 600 high, far more than the
        // view shows, so there is something to scroll.
        table->AdjustImageSize();
        window->Show();
        QApplication::processEvents();
        gFocusLocked = false;
    }
    ~CommanderFixture()
    {
        // The destructor body runs before the members go, so the target is cleared while the table
        // still exists.
        LCommander::SwitchTarget(nullptr);
        gFocusLocked = false;
    }
    void Enter() const
    {
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(table->GetWidget(), &enter);
    }
};
} // namespace

TEST(HierarchyCommander, AsTheTargetScrollKeysComeFirstThenTheTablesKeysThenTheChain)
{
    CommanderFixture f;
    LCommander::SwitchTarget(f.table);
    // Read from the viewport, not assumed. If it were 60, End would stop at 600 - 60 = 540, PageUp
    // would go back to 480, and PageDown from the top would reach 60.
    const int page = f.table->GetViewport()->height();
    const int bottom = 40 * 15 - page;
    struct Case
    {
        SKeyEvent key;
        int scroll;      // the scroll position after the key
        bool askedTable; // the table's own keys were asked
        bool handedUp;   // the chain above got it
    };
    // The cases build on one another: each scroll position starts from where the key before left
    // the table, so their order matters.
    const Case cases[] = {
        {MakeKey(Qt::Key_End), bottom, false, false},
        {MakeKey(Qt::Key_PageUp), bottom - page, false, false},
        {MakeKey(Qt::Key_Home), 0, false, false},
        {MakeKey(Qt::Key_PageDown), page, false, false},
        {MakeKey(Qt::Key_T, kCommandKey), page, true, false},
        {MakeKey(Qt::Key_A), page, true, true},
    };
    for (const Case& c : cases)
    {
        f.table->m_arrTableKeys.clear();
        f.top.m_arrKeys.clear();
        EXPECT_TRUE(LCommander::DispatchKeyPress(c.key)) << c.key.nKey;
        EXPECT_EQ(f.table->GetScrollPosition(), c.scroll) << c.key.nKey;
        EXPECT_EQ(!f.table->m_arrTableKeys.empty(), c.askedTable) << c.key.nKey;
        EXPECT_EQ(!f.top.m_arrKeys.empty(), c.handedUp) << c.key.nKey;
    }
}

TEST(HierarchyCommander, ThePointerEnteringMakesItTheTargetUnlessTheFocusIsHeld)
{
    CommanderFixture f;
    LCommander::SwitchTarget(&f.top);
    gFocusLocked = true;
    f.Enter();
    EXPECT_TRUE(f.top.IsTarget()) << "a dialog or a rename holds the focus";
    gFocusLocked = false;
    // The lock is off again, so only the table's own setting can keep the target where it is.
    f.table->SetTargetOnEnter(false);
    f.Enter();
    EXPECT_TRUE(f.top.IsTarget()) << "a table that leaves the target to its page";
    f.table->SetTargetOnEnter(true);
    f.Enter();
    EXPECT_TRUE(f.table->IsTarget());
}

TEST(HierarchyCommander, OneRenameAtATimeHoldsTheFocusAndRenamesOnlyWhenAccepted)
{
    CommanderFixture f;
    // A row below the shown ones: the field goes over its name once it is scrolled into view.
    LInPlaceEditField* field = f.table->BeginInPlaceEdit(30, "Old", 8);
    ASSERT_NE(field, nullptr);
    EXPECT_GT(f.table->GetScrollPosition(), 0);
    const QRect name = f.table->AdjustRectToText(30);
    ASSERT_FALSE(name.isEmpty());
    // The field starts one pixel left of and above the name: a name at (40, 30) would put it at
    // (39, 29).
    EXPECT_EQ(field->geometry().topLeft(), name.topLeft() - QPoint(1, 1));
    EXPECT_GE(field->width(), 120);
    EXPECT_EQ(f.table->GetEditRow(), 30);
    EXPECT_TRUE(gFocusLocked);
    EXPECT_EQ(f.table->BeginInPlaceEdit(2, "Other", 8), nullptr) << "a second rename waits for the first";

    // Typing replaces the old name, and the limit of 8 cuts the text after "Much too", which is 8
    // with its space.
    QTest::keyClicks(field, "Much too long");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(f.table->m_arrRenames.size(), 1u);
    EXPECT_EQ(f.table->m_arrRenames[0], std::make_pair(30, std::string("Much too")));
    EXPECT_EQ(f.table->GetEditField(), nullptr);
    // Row numbers start at 1, so 0 means no row is being edited.
    EXPECT_EQ(f.table->GetEditRow(), 0);
    EXPECT_FALSE(gFocusLocked);

    field = f.table->BeginInPlaceEdit(2, "Old", 8);
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, "Gone");
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(f.table->m_arrRenames.size(), 1u) << "Escape keeps the old name";
    EXPECT_FALSE(gFocusLocked);
    QApplication::processEvents();
}

TEST(HierarchyCommander, ATableGoingAwayMidRenameLetsTheFocusGo)
{
    CommanderFixture f;
    // A QPointer turns null when its object is destroyed, which shows that the table took the
    // field with it.
    QPointer<LInPlaceEditField> field = f.table->BeginInPlaceEdit(1, "Old", 8);
    ASSERT_FALSE(field.isNull());
    ASSERT_TRUE(gFocusLocked);
    delete f.table;
    f.table = nullptr;
    EXPECT_TRUE(field.isNull());
    EXPECT_FALSE(gFocusLocked) << "else the pointer would never hand the target on again";
    QApplication::processEvents();
}
