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

namespace
{
class KeyRecorder : public LCommander
{
public:
    bool HandleKeyPress(const SKeyEvent& key) override
    {
        m_arrKeys.push_back(key.nKey);
        return true;
    }
    std::vector<int> m_arrKeys;
};

using MakeTable = std::function<LHierarchyCommander*(const SPaneSpec&, LView*, LCommander*)>;

template <class T>
MakeTable Maker()
{
    return [](const SPaneSpec& spec, LView* super, LCommander* commander) { return new T(spec, super, commander); };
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

SKeyEvent Key(int key, std::uint16_t modifiers = 0)
{
    SKeyEvent k;
    k.nKey = key;
    k.modifiers = modifiers;
    return k;
}

class HierarchyTables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!LvHasQtApp())
            GTEST_SKIP() << "needs the widgets";
        // Cmd-M would open the manager's window.
        CLibraryTable::SetManagerRunner({});
    }
    void TearDown() override
    {
        m_pWindow.reset();
        LCommander::SwitchTarget(nullptr);
        gFocusLocked = false;
    }
    // The table in a small window with more rows than it shows; records that no table draws.
    LHierarchyCommander* Build(const STableKind& kind)
    {
        m_pWindow = std::make_unique<LWindow>(LvMakePaneSpec(LvFourCC("wind"), 1, QRect(0, 0, 240, 90), "Tables"));
        LHierarchyCommander* table =
            kind.make(LvMakePaneSpec(0, LvFourCC("tabl"), QRect(0, 0, 240, 90)), m_pWindow.get(), &m_top);
        for (int i = 0; i < 60; ++i)
            table->Rows().AddRecord(0, i);
        table->AdjustImageSize();
        m_pWindow->Show();
        QApplication::processEvents();
        return table;
    }

    CAppTestState m_state;
    KeyRecorder m_top;
    std::unique_ptr<LWindow> m_pWindow;
};
} // namespace

TEST_F(HierarchyTables, AsTheTargetPageKeysScrollAndUnknownKeysGoUpTheChain)
{
    for (const STableKind& kind : KINDS)
    {
        SCOPED_TRACE(kind.name);
        LHierarchyCommander* table = Build(kind);
        LCommander::SwitchTarget(table);
        ASSERT_TRUE(table->IsTarget());
        const int bottom = 60 * table->GetRowHeight() - table->GetViewport()->height();
        ASSERT_GT(bottom, 0);
        LCommander::DispatchKeyPress(Key(Qt::Key_End));
        EXPECT_EQ(table->GetScrollPosition(), bottom);
        LCommander::DispatchKeyPress(Key(Qt::Key_Home));
        EXPECT_EQ(table->GetScrollPosition(), 0);
        LCommander::DispatchKeyPress(Key(Qt::Key_PageDown));
        EXPECT_EQ(table->GetScrollPosition(), table->GetViewport()->height());
        EXPECT_TRUE(m_top.m_arrKeys.empty());

        // With no manager and no preview the library browser's keys do nothing, but they
        // are its own and go no further.
        m_top.m_arrKeys.clear();
        for (int key : {Qt::Key_M, Qt::Key_T})
            LCommander::DispatchKeyPress(Key(key, kCommandKey));
        LCommander::DispatchKeyPress(Key(Qt::Key_A));
        const std::vector<int> handedUp =
            kind.bLibraryKeys ? std::vector<int>{Qt::Key_A} : std::vector<int>{Qt::Key_M, Qt::Key_T, Qt::Key_A};
        EXPECT_EQ(m_top.m_arrKeys, handedUp);
        m_top.m_arrKeys.clear();
    }
}

TEST_F(HierarchyTables, ThePointerEnteringMakesATableTheTargetUnlessTheFocusIsHeld)
{
    for (const STableKind& kind : KINDS)
    {
        SCOPED_TRACE(kind.name);
        LHierarchyCommander* table = Build(kind);
        QEvent enter(QEvent::Enter);
        LCommander::SwitchTarget(&m_top);
        gFocusLocked = true;
        QApplication::sendEvent(table->GetWidget(), &enter);
        EXPECT_TRUE(m_top.IsTarget());
        gFocusLocked = false;
        QApplication::sendEvent(table->GetWidget(), &enter);
        EXPECT_EQ(table->IsTarget(), kind.bTargetOnEnter);
    }
}

TEST_F(HierarchyTables, ATableClosedMidRenameLetsTheFocusGo)
{
    STableItem named = STableItem::Make(0, "Name", 0, 0, -1, -1, 1);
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
         [](LHierarchyCommander& t) {
             const std::int32_t folderRow[2] = {0, -1};
             t.Rows().AddRecord(0, folderRow);
             static_cast<CShapeTable&>(t).EditRow(1);
         }},
    };
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        m_pWindow = std::make_unique<LWindow>(LvMakePaneSpec(LvFourCC("wind"), 1, QRect(0, 0, 240, 90), "Tables"));
        LHierarchyCommander* table = kind.make(LvMakePaneSpec(0, LvFourCC("tabl"), QRect(0, 0, 240, 90)),
                                               m_pWindow.get(), &m_top);
        m_pWindow->Show();
        kind.rename(*table);
        ASSERT_NE(table->GetEditField(), nullptr);
        ASSERT_TRUE(gFocusLocked);
        m_pWindow.reset();
        EXPECT_FALSE(gFocusLocked) << "else the pointer would never hand the target on again";
        QApplication::processEvents();
    }
}
