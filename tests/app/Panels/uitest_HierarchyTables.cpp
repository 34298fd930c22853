// Every hierarchy table of the program as a commander: as the target the page keys scroll it
// and keys it does not know go up the chain (the library browser keeps its Cmd-M and Cmd-T);
// the pointer entering makes it the target, except the shape browser, whose page decides; and
// a table closed in the middle of a rename lets the focus go.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>

#include <functional>
#include <memory>
#include <vector>

#include "CDialog.h"
#include "CLibMgrTreeTable.h"
#include "CLibraryListTree.h"
#include "CLibraryTable.h"
#include "CShapeTable.h"
#include "CTreeTable.h"
#include "LWindow.h"
#include "UModifiers.h"
#include "support_QtApp.h"
#include "support_app.h"
#include "support_qt.h"

namespace
{
using MakeTable = std::function<LHierarchyCommander*(const SPaneSpec&, LView*, LCommander*)>;

template <class T>
MakeTable Maker()
{
    return [](const SPaneSpec& spec, LView* super, LCommander* commander) {
        return new T(spec, super, commander);
    };
}

struct STableKind
{
    const char* name;
    MakeTable make;
    bool bTargetOnEnter;
    bool bLibraryKeys;
};

const STableKind KINDS[] = {
    {"hierarchy", Maker<CTreeTable>(), true, false},
    {"library manager tree", Maker<CLibMgrTreeTable>(), true, false},
    {"library browser", Maker<CLibraryTable>(), true, true},
    {"library file list", Maker<CLibraryListTree>(), true, false},
    {"shape browser", Maker<CShapeTable>(), false, false},
};

// One table at a time in a small window, under a chain top that records the keys.
struct STables
{
    CAppTestState state;
    KeyRecorder top;
    std::unique_ptr<LWindow> window;

    // Cmd-M would open the manager's window.
    STables() { CLibraryTable::SetManagerRunner({}); }
    ~STables()
    {
        window.reset();
        LCommander::SwitchTarget(nullptr);
        gFocusLocked = false;
    }
    // Rows of records no table draws, more of them than the table shows.
    LHierarchyCommander* Build(const MakeTable& make, int rows = 60)
    {
        window =
            std::make_unique<LWindow>(LvMakePaneSpec(LvFourCC("wind"), 1, QRect(0, 0, 240, 90), "Tables"));
        LHierarchyCommander* table =
            make(LvMakePaneSpec(0, LvFourCC("tabl"), QRect(0, 0, 240, 90)), window.get(), &top);
        for (int i = 0; i < rows; ++i)
            table->Rows().AddRecord(0, i);
        table->AdjustImageSize();
        window->Show();
        QApplication::processEvents();
        return table;
    }
    // The check on each kind's table in turn.
    void ForEachKind(const std::function<void(const STableKind&, LHierarchyCommander&)>& check)
    {
        for (const STableKind& kind : KINDS)
        {
            SCOPED_TRACE(kind.name);
            check(kind, *Build(kind.make));
        }
    }
};
} // namespace

TEST(HierarchyTables, AsTheTargetPageKeysScrollAndUnknownKeysGoUpTheChain)
{
    if (!LvHasQtApp())
        GTEST_SKIP() << "needs the widgets";
    STables f;
    f.ForEachKind([&f](const STableKind& kind, LHierarchyCommander& table) {
        LCommander::SwitchTarget(&table);
        ASSERT_TRUE(table.IsTarget());
        const int bottom = 60 * table.GetRowHeight() - table.GetViewport()->height();
        ASSERT_GT(bottom, 0);
        LCommander::DispatchKeyPress(MakeKey(Qt::Key_End));
        EXPECT_EQ(table.GetScrollPosition(), bottom);
        LCommander::DispatchKeyPress(MakeKey(Qt::Key_Home));
        EXPECT_EQ(table.GetScrollPosition(), 0);
        LCommander::DispatchKeyPress(MakeKey(Qt::Key_PageDown));
        EXPECT_EQ(table.GetScrollPosition(), table.GetViewport()->height());
        EXPECT_TRUE(f.top.m_arrKeys.empty());

        // With no manager and no preview the library browser's keys do nothing, but they
        // are its own and go no further.
        for (int key : {Qt::Key_M, Qt::Key_T})
            LCommander::DispatchKeyPress(MakeKey(key, kCommandKey));
        LCommander::DispatchKeyPress(MakeKey(Qt::Key_A));
        const std::vector<int> handedUp = kind.bLibraryKeys
                                              ? std::vector<int>{Qt::Key_A}
                                              : std::vector<int>{Qt::Key_M, Qt::Key_T, Qt::Key_A};
        EXPECT_EQ(f.top.m_arrKeys, handedUp);
        f.top.m_arrKeys.clear();
    });
}

TEST(HierarchyTables, ThePointerEnteringMakesATableTheTargetUnlessTheFocusIsHeld)
{
    if (!LvHasQtApp())
        GTEST_SKIP() << "needs the widgets";
    STables f;
    f.ForEachKind([&f](const STableKind& kind, LHierarchyCommander& table) {
        QEvent enter(QEvent::Enter);
        LCommander::SwitchTarget(&f.top);
        gFocusLocked = true;
        QApplication::sendEvent(table.GetWidget(), &enter);
        EXPECT_TRUE(f.top.IsTarget());
        gFocusLocked = false;
        QApplication::sendEvent(table.GetWidget(), &enter);
        EXPECT_EQ(table.IsTarget(), kind.bTargetOnEnter);
    });
}

TEST(HierarchyTables, ATableClosedMidRenameLetsTheFocusGo)
{
    if (!LvHasQtApp())
        GTEST_SKIP() << "needs the widgets";
    STables f;
    const STableItem named(0, "Name", 0, 0, -1, -1, 1);
    const std::int32_t shapeFolderRow[2] = {0, -1};
    const struct
    {
        const char* name;
        MakeTable make;
        std::function<void(LHierarchyCommander&)> rename;
    } kinds[] = {
        {"hierarchy", Maker<CTreeTable>(),
         [&](LHierarchyCommander& t) {
             t.Rows().AddRecord(0, named);
             static_cast<CTreeTable&>(t).EditTableItem(1);
         }},
        {"library manager tree", Maker<CLibMgrTreeTable>(),
         [&](LHierarchyCommander& t) {
             t.Rows().AddRecord(0, named);
             static_cast<CLibMgrTreeTable&>(t).EditTableItem(1);
         }},
        {"shape browser", Maker<CShapeTable>(),
         [&](LHierarchyCommander& t) {
             t.Rows().AddRecord(0, shapeFolderRow);
             static_cast<CShapeTable&>(t).EditRow(1);
         }},
    };
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        LHierarchyCommander* table = f.Build(kind.make, 0);
        kind.rename(*table);
        ASSERT_NE(table->GetEditField(), nullptr);
        ASSERT_TRUE(gFocusLocked);
        f.window.reset();
        EXPECT_FALSE(gFocusLocked) << "else the pointer would never hand the target on again";
        QApplication::processEvents();
    }
}
