// The hierarchy table: rows with parents and both kinds of index, collapse, selection and the
// triangle on the real widget, the drop line and its auto-scroll, drags taken only from the
// table itself, the in-place edit field, and names cut on a character boundary.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <string>

#include "LHierarchyTable.h"
#include "LInPlaceEditField.h"
#include "LWindow.h"
#include "UReanimator.h"
#include "support_qt.h"

namespace
{
// Tests the hierarchy table in layers: the LHierarchyRows store alone, then a TestTable in a shown
// window, then the LInPlaceEditField alone. The row helpers keep an int as each row's record and
// join the visible ones into a string, so a structural change shows up as a changed list of
// numbers. The table tests send mouse and key events, or call the drag handlers in the order
// enter, move, drop, and then read the table's state and what TestTable's overrides noted. Row
// numbers start at 1, and 0 stands for no row or, as a parent, for the top level.
int Add(LHierarchyRows& rows, int parent, int value)
{
    return rows.AddRow(parent, &value, sizeof(value));
}

int Value(const LHierarchyRows& rows, int wideOpen)
{
    // A failed read is reported but does not end the helper; -1, which no row here stores, then
    // shows up in the result.
    int v = -1;
    EXPECT_TRUE(rows.GetRowData(wideOpen, &v, sizeof(v)));
    return v;
}

// Values of the shown rows, in order.
std::string Shown(const LHierarchyRows& rows)
{
    std::string s;
    // Shown numbers count only visible rows, wide-open numbers count hidden ones too. Records are
    // found by the wide-open number, hence the conversion.
    for (int i = 1; i <= rows.CountShownRows(); ++i)
        s += std::to_string(Value(rows, rows.GetWideOpenIndex(i))) + " ";
    return s;
}
} // namespace

TEST(HierarchyRows, ChildrenGoUnderTheirParentAndCollapseHidesDescendants)
{
    LHierarchyRows rows;
    // The values spell out the tree: 11 and 12 are children of 1, 111 is a child of 11, and 21 a
    // child of 2.
    const int a = Add(rows, 0, 1);
    const int a1 = Add(rows, a, 11);
    Add(rows, a1, 111);
    const int b = Add(rows, 0, 2);
    Add(rows, b, 21);
    // A child of a parent that is not last goes after the parent's last descendant, and the
    // rows after it move down with their parents and the selection.
    rows.SetSelected(b);
    // Value 12 goes in as row 4, so value 2 moves from row 4 to 5 and value 21 from 5 to 6. The
    // selection follows to 5, but the local b still holds 4, which is now the row of 12.
    const int a2 = Add(rows, a, 12);
    EXPECT_EQ(a2, 4);
    EXPECT_EQ(Shown(rows), "1 11 111 12 2 21 ");
    EXPECT_EQ(Value(rows, rows.GetSelected()), 2);
    EXPECT_EQ(rows.GetParent(6), 5);
    EXPECT_EQ(rows.GetNestingLevel(3), 2);
    EXPECT_TRUE(rows.HasChildren(a));
    EXPECT_FALSE(rows.HasChildren(a2));

    rows.Collapse(a1);
    EXPECT_EQ(Shown(rows), "1 11 12 2 21 ");
    // Row 3, value 111, is hidden under the collapsed row 2 and has no shown number, hence 0; row
    // 4 moves up to shown place 3.
    EXPECT_EQ(rows.GetShownIndex(3), 0);
    EXPECT_EQ(rows.GetShownIndex(4), 3);
    rows.DeepCollapse(a);
    // Expand opens row 1 alone. Row 2 stays closed and 111 hidden until RevealRow opens what is
    // above it.
    rows.Expand(a);
    EXPECT_EQ(Shown(rows), "1 11 12 2 21 ") << "children keep their own collapsed state";
    rows.RevealRow(3);
    EXPECT_EQ(Shown(rows), "1 11 111 12 2 21 ");
    // Zero and a number past the last shown row both give 0.
    EXPECT_EQ(rows.GetWideOpenIndex(0), 0);
    EXPECT_EQ(rows.GetWideOpenIndex(99), 0);
}

TEST(HierarchyRows, ARecordReadsBackOnlyWhole)
{
    LHierarchyRows rows;
    const int v = 7;
    rows.AddRow(0, &v, sizeof(v));
    long long wide = 0;
    // The stored record is an int, so a read of another size is refused, not filled in part. Row 2
    // does not exist, so the right size does not help there.
    EXPECT_FALSE(rows.GetRowData(1, &wide, sizeof(wide)));
    EXPECT_FALSE(rows.GetRowData(2, &wide, sizeof(int)));
    int back = 0;
    EXPECT_TRUE(rows.GetRowData(1, &back, sizeof(back)));
    EXPECT_EQ(back, 7);
}

TEST(HierarchyRows, ReplacedRecordsAndARebuildKeepEveryRowsOwnRecord)
{
    LHierarchyRows rows;
    const int a = Add(rows, 0, 1);
    Add(rows, 0, 2);
    // Inserted before row 2: its record must not be taken for its neighbour's.
    const int a1 = Add(rows, a, 11);
    ASSERT_EQ(a1, 2);
    const int same = 5;
    EXPECT_TRUE(rows.SetRowData(1, &same, sizeof(same)));
    // Too large for 32 bits, so a record cut to the size of the int it replaces would read back
    // wrong.
    const long long longer = 1234567890123LL;
    EXPECT_TRUE(rows.SetRowData(2, &longer, sizeof(longer)));
    EXPECT_EQ(Value(rows, 1), 5);
    long long back = 0;
    EXPECT_TRUE(rows.GetRowData(2, &back, sizeof(back)));
    EXPECT_EQ(back, longer);
    int narrow = 0;
    EXPECT_FALSE(rows.GetRowData(2, &narrow, sizeof(narrow))) << "the old, shorter record is gone";
    // Value 2 moved from row 2 to row 3 with the insertion and still has its own record after its
    // neighbour's grew.
    EXPECT_EQ(Value(rows, 3), 2);
    // There are only three rows; a number past the end is refused and does not add a row.
    EXPECT_FALSE(rows.SetRowData(4, &same, sizeof(same)));

    // A rebuild starts from nothing: no record of the rows before comes back.
    rows.RemoveAllRows();
    EXPECT_EQ(rows.CountAllRows(), 0);
    Add(rows, 0, 9);
    // Numbering starts again after the rebuild, so the row just added is 1 and can be named as the
    // parent.
    const int child = Add(rows, 1, 99);
    EXPECT_EQ(rows.CountAllRows(), 2);
    EXPECT_EQ(Shown(rows), "9 99 ");
    EXPECT_EQ(rows.GetNestingLevel(child), 1);
}

TEST(HierarchyRows, NamesAreCutOnACharacterBoundary)
{
    struct Case
    {
        std::string text;
        std::size_t max;
        std::string want;
    };
    // The limit counts bytes, and a character is kept whole or dropped. 62 + 2 = 64 is over 63, so
    // the last character goes and 62 bytes stay; 60 + 3 = 63 just fits; of two 4-byte characters a
    // limit of 5 keeps one.
    const Case cases[] = {
        {"abc", 63, "abc"},
        {std::string(70, 'x'), 63, std::string(63, 'x')},
        {std::string(62, 'x') + "\xC3\xA9", 63, std::string(62, 'x')},     // 2-byte char split
        {std::string(61, 'x') + "\xE2\x82\xAC", 63, std::string(61, 'x')}, // 3-byte char split
        {std::string(60, 'x') + "\xE2\x82\xAC", 63, std::string(60, 'x') + "\xE2\x82\xAC"},
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 5, "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(LvCutUtf8(c.text, c.max), c.want) << c.text;
        STableItem item;
        item.SetName(c.text, c.max);
        EXPECT_EQ(item.GetName(), c.want);
    }
}

namespace
{
class TestTable : public LHierarchyTable
{
public:
    using LHierarchyTable::LHierarchyTable;
    int m_nChanges = 0;
    int m_nClicks = 0;
    int m_nLastClickCount = 0;
    std::string m_strDropped;
    // Starts at -2 because -1 already means no drop line, so a handler that never ran can be told
    // from one that saw no line.
    int m_nDropLineAtDrop = -2;

protected:
    void SelectionChanged() override { ++m_nChanges; }
    void ClickCell(int, QPoint, int clickCount, std::uint16_t) override
    {
        ++m_nClicks;
        m_nLastClickCount = clickCount;
    }
    void ReceiveDragItem(const QByteArray& data, QPoint) override
    {
        m_strDropped = data.toStdString();
        // Has to be read in here, since the table clears its drop line once the drop is done.
        m_nDropLineAtDrop = GetDropLine();
    }
};

struct Fixture
{
    std::unique_ptr<LWindow> window;
    TestTable* table = nullptr;

    explicit Fixture(int rowsCount = 4, int height = 100)
    {
        SPaneSpec w = MakeSpec("wind", "", QRect(100, 100, 200, height));
        window.reset(static_cast<LWindow*>(UReanimator::BuildPanes(w, nullptr)));
        table = new TestTable(LvMakePaneSpec(0, LvFourCC("tabl"), QRect(0, 0, 200, height)), window.get());
        table->SetRowGeometry(15, 16, 16);
        // HandleDragEnter takes only data of the table's own flavour; the drag test builds its
        // data with this same code.
        table->SetFlavor(LvFourCC("HIER"));
        int parent = 0;
        for (int i = 0; i < rowsCount; ++i)
        {
            // Even i are top-level rows and odd i go under the row before: with four rows, rows 1
            // and 3 are the parents of 2 and 4.
            const int row = table->Rows().AddRow(i % 2 == 0 ? 0 : parent, &i, sizeof(i));
            if (i % 2 == 0)
                parent = row;
        }
        table->AdjustImageSize();
        window->Show();
        QApplication::processEvents();
    }
};
} // namespace

TEST(HierarchyTable, ClicksSelectAndTheTriangleTogglesWithoutSelecting)
{
    Fixture f;
    // Clicks are in viewport coordinates. With rows 15 high, y 7 falls in row 1 and y 15 + 7 = 22
    // in row 2.
    QWidget* vp = f.table->GetViewport();
    // Row 2 (shown 2) is a child at level 1: its name area starts past the triangle.
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(80, 15 + 7));
    EXPECT_EQ(f.table->GetSelectedRow(), 2);
    EXPECT_EQ(f.table->m_nChanges, 1);
    EXPECT_EQ(f.table->m_nClicks, 1);
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(80, 15 + 7));
    EXPECT_EQ(f.table->m_nChanges, 1) << "the same row again is no change";
    // The triangle of row 1 sits in the first indent.
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(8, 7));
    EXPECT_FALSE(f.table->Rows().IsExpanded(1));
    // Row 1 closes over its one child, so four shown rows become three. That child, row 2, stays
    // selected though it is hidden.
    EXPECT_EQ(f.table->Rows().CountShownRows(), 3);
    EXPECT_EQ(f.table->GetSelectedRow(), 2);
    // Still the two clicks on the name: a click on the triangle does not reach ClickCell.
    EXPECT_EQ(f.table->m_nClicks, 2);
    QTest::mouseDClick(vp, Qt::LeftButton, {}, QPoint(80, 7));
    EXPECT_EQ(f.table->m_nLastClickCount, 2);
}

TEST(HierarchyTable, TheDropLineFollowsTheRowMiddles)
{
    Fixture f(6);
    // Rows are 15 high: up to the middle of a row the line is above it, then below it.
    const int cases[][2] = {{0, 0},  {1, 0},  {6, 0},  {7, 1},  {15, 1},
                            {16, 1}, {21, 1}, {22, 2}, {89, 6}, {99, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(f.table->GetDividingLineGivenPoint(QPoint(30, c[0])), c[1]) << "y " << c[0];
}

TEST(HierarchyTable, DragsAreTakenFromTheTableOnlyAndScrollOneRow)
{
    Fixture f(20, 60); // 4 rows visible of 20
    const QString mime = LDragAndDrop::MimeTypeOf(LvFourCC("HIER"));
    QMimeData own;
    own.setData(mime, "Emitter 2");
    QMimeData foreign;
    foreign.setData(LDragAndDrop::MimeTypeOf(LvFourCC("LAYR")), "Layer");
    QWidget other;

    EXPECT_FALSE(f.table->HandleDragEnter(&own, &other)) << "another widget's drag";
    EXPECT_FALSE(f.table->HandleDragEnter(&foreign, f.table->GetViewport())) << "another flavour";
    // Qt gives a null source for a drag that comes from outside the program; the right flavour
    // alone does not get it in.
    EXPECT_FALSE(f.table->HandleDrop(&own, nullptr, QPoint(10, 10)));
    EXPECT_TRUE(f.table->m_strDropped.empty());

    ASSERT_TRUE(f.table->HandleDragEnter(&own, f.table->GetViewport()));
    // Entering marks no line yet; the first move brings a position.
    EXPECT_EQ(f.table->GetDropLine(), -1);
    f.table->HandleDragMove(QPoint(10, 20));
    EXPECT_EQ(f.table->GetDropLine(), 1);
    EXPECT_EQ(f.table->GetScrollPosition(), 0);
    // The line at the bottom row shown scrolls the image down by one row.
    f.table->HandleDragMove(QPoint(10, 59));
    // The line is found before the image scrolls: y 59 is in the lower half of row 4, which gives
    // 4, and only then does the image move by 15.
    EXPECT_EQ(f.table->GetDropLine(), 4);
    EXPECT_EQ(f.table->GetScrollPosition(), 15);
    // With the image scrolled by 15, y 10 is image y 25, in the lower half of row 2, so the line
    // is 2. In the next move y 0 is image y 15, the top edge of row 2, so the line is 1 before the
    // image scrolls back.
    f.table->HandleDragMove(QPoint(10, 10));
    EXPECT_EQ(f.table->GetDropLine(), 2);
    f.table->HandleDragMove(QPoint(10, 0));
    EXPECT_EQ(f.table->GetDropLine(), 1);
    EXPECT_EQ(f.table->GetScrollPosition(), 0) << "and up by one at the top";

    EXPECT_TRUE(f.table->HandleDrop(&own, f.table->GetViewport(), QPoint(10, 24)));
    EXPECT_EQ(f.table->m_strDropped, "Emitter 2");
    EXPECT_EQ(f.table->m_nDropLineAtDrop, 1);
    EXPECT_EQ(f.table->GetDropLine(), -1) << "the line goes once the drop is in";
}

TEST(HierarchyTable, HomeEndAndPageKeysScroll)
{
    Fixture f(40, 60);
    QWidget* area = f.table->GetWidget();
    area->setFocus();
    QTest::keyClick(area, Qt::Key_End);
    const int bottom = f.table->GetScrollPosition();
    // The furthest position puts the last row at the bottom edge: with a viewport 60 high, 600 -
    // 60 = 540.
    EXPECT_EQ(bottom, 40 * 15 - f.table->GetViewport()->height());
    QTest::keyClick(area, Qt::Key_PageUp);
    EXPECT_EQ(f.table->GetScrollPosition(), bottom - f.table->GetViewport()->height());
    QTest::keyClick(area, Qt::Key_Home);
    EXPECT_EQ(f.table->GetScrollPosition(), 0);
    QTest::keyClick(area, Qt::Key_PageDown);
    EXPECT_EQ(f.table->GetScrollPosition(), f.table->GetViewport()->height());
}

namespace
{
struct EditResult
{
    int calls = 0;
    bool accepted = false;
    std::string text;
};

LInPlaceEditField* MakeField(QWidget& parent, EditResult& r, const std::string& text = "Emitter",
                             std::size_t max = 10)
{
    // The callback writes into r by reference, so r has to live until the edit has ended.
    return new LInPlaceEditField(&parent, QRect(0, 0, 120, 20), text, max,
                                 [&r](bool ok, const std::string& t) {
                                     ++r.calls;
                                     r.accepted = ok;
                                     r.text = t;
                                 });
}
} // namespace

TEST(InPlaceEditField, EndsOnceOnReturnEnterFocusLossOrEscape)
{
    QWidget parent;
    parent.resize(200, 50);
    parent.show();
    struct Case
    {
        const char* name;
        std::function<void(LInPlaceEditField*, QWidget&)> end;
        bool accepted;
    };
    const Case cases[] = {
        {"return", [](LInPlaceEditField* f, QWidget&) { QTest::keyClick(f, Qt::Key_Return); }, true},
        {"enter", [](LInPlaceEditField* f, QWidget&) { QTest::keyClick(f, Qt::Key_Enter); }, true},
        {"escape", [](LInPlaceEditField* f, QWidget&) { QTest::keyClick(f, Qt::Key_Escape); }, false},
        {"focus",
         [](LInPlaceEditField* f, QWidget&) {
             // Sent straight to the field, so this case does not depend on which window the
             // desktop has made active.
             QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
             QApplication::sendEvent(f, &out);
         },
         true},
    };
    for (const Case& c : cases)
    {
        EditResult r;
        LInPlaceEditField* field = MakeField(parent, r);
        // Typing replaces the starting text. Escape reports the typed text as well, only with
        // accepted false.
        QTest::keyClicks(field, "X");
        c.end(field, parent);
        EXPECT_EQ(r.calls, 1) << c.name;
        EXPECT_EQ(r.accepted, c.accepted) << c.name;
        EXPECT_EQ(r.text, "X") << c.name;
        // The field has to outlive its own end at least this far: the call still uses it, before
        // events are run again.
        field->StopEditing(true);
        EXPECT_EQ(r.calls, 1) << c.name << ": a second end is ignored";
        QApplication::processEvents();
    }
}

TEST(InPlaceEditField, TakesPrintingCharactersUpToTheByteLimit)
{
    QWidget parent;
    parent.show();
    EditResult r;
    LInPlaceEditField* field = MakeField(parent, r, "", 6);
    QTest::keyClicks(field, "ab");
    // Character 7 is a control character: the key event carries text, but nothing that prints, so
    // the field drops it.
    QKeyEvent bell(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(7)));
    QApplication::sendEvent(field, &bell);
    QTest::keyClicks(field, "c");
    // Without Shift this types a small a, the fourth byte.
    QTest::keyClick(field, Qt::Key_A, Qt::NoModifier);
    for (int i = 0; i < 2; ++i)
    {
        // The character takes 2 bytes: the first one brings the 4 bytes of "abca" to 6 and fits,
        // the second would make 8.
        QKeyEvent accent(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QString::fromUtf8("\xC3\xA9"));
        QApplication::sendEvent(field, &accent);
    }
    EXPECT_EQ(field->text().toUtf8().toStdString(), "abca\xC3\xA9")
        << "the second e-acute would pass 6 bytes";
    // Setting the text from code has to leave it whole too, which the text reported on Return
    // shows.
    field->setText(field->text());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(r.text, "abca\xC3\xA9");
}
