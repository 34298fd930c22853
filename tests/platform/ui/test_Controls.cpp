// Control adapters: counting from 1, number filters, radio groups, swatches, keys in dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTest>

#include "LControls.h"
#include "LDialogBox.h"
#include "LScrollBar.h"
#include "LView.h"
#include "LWindow.h"
#include "UReanimator.h"
#include "support_qt.h"

namespace
{
// Drives control adapters through their Qt widgets and through their own methods, and compares
// both sides. A shown window parents most of the controls, and one message log listens to those
// whose broadcasts are counted, so its totals add up over a whole test. User actions enter as
// mouse clicks, key strokes or Qt signals; program actions enter through setters such as SetValue.
// Two static hooks, the colour picker and the keyboard target, are cleared by the tests that set
// them.
struct Controls : ::testing::Test
{
    // Members are built before this body runs, so the window exists here although it is declared
    // below. It is shown before a test adds controls to it.
    Controls() { window.Show(); }
    LWindow window{MakeSpec("wind", "", QRect(0, 0, 400, 300)), nullptr};
    MessageLog log;

    // Takes the entries by value and moves them into the spec; callers may still change the frame,
    // as the row test does with its height.
    SPaneSpec Items(const char* cls, const char* id, std::vector<std::string> items)
    {
        SPaneSpec s = MakeSpec(cls, id, QRect(10, 10, 200, 100));
        s.arrItems = std::move(items);
        return s;
    }
};
} // namespace

// A list shows whole rows at every height its layout may give it, in the font of the day and
// in a larger one: the part of the last row shown is all of it.
TEST_F(Controls, AListShowsOnlyWholeRows)
{
    // Size 0 keeps the font the widget came with. Size 14 is set after the list is built, so the
    // list has to fit its rows again when the font changes.
    for (const int pointSize : {0, 14})
        for (const int height : {48, 53, 60, 101})
        {
            SCOPED_TRACE("height " + std::to_string(height) + ", point size " + std::to_string(pointSize));
            SPaneSpec spec =
                Items("lbox", "list", {"Custom", "1.33", "1.66", "1.85", "2.35", "2.40", "3.00"});
            spec.rFrame.setHeight(height);
            LListBox list(spec, &window);
            auto* widget = static_cast<QListWidget*>(list.GetWidget());
            if (pointSize > 0)
            {
                QFont font = widget->font();
                font.setPointSize(pointSize);
                widget->setFont(font);
            }
            widget->show();
            // Lets pending resize, font and layout events take effect before the rows are
            // measured.
            QApplication::processEvents();
            int lastShown = -1;
            // Ends with the last row that touches the viewport, even by one pixel, so a row cut at
            // the lower edge is the one checked.
            for (int row = 0; row < widget->count(); ++row)
                if (widget->visualItemRect(widget->item(row)).intersects(widget->viewport()->rect()))
                    lastShown = row;
            ASSERT_GE(lastShown, 0);
            const QRect last = widget->visualItemRect(widget->item(lastShown));
            // QRect's bottom is the last pixel row inside the rectangle, so equal values mean that
            // the row just fits.
            EXPECT_LE(last.bottom(), widget->viewport()->rect().bottom())
                << "row " << lastShown << " is cut: it ends at " << last.bottom() << ", the list shows "
                << widget->viewport()->height() << " pixels";
        }
}

TEST_F(Controls, PopupListAndTabsCountFromOne)
{
    LPopupButton popup(Items("popb", "stls", {"Movie", "BMP", "JPEG"}), &window);
    LListBox list(Items("lbox", "list", {"a", "b"}), &window);
    LTabsControl tabs(Items("tabs", "vtab", {"Behaviour", "Colour"}), &window);
    for (LControl* c : std::initializer_list<LControl*>{&popup, &list, &tabs})
        c->AddListener(&log);

    // The user picks the second entry of each.
    auto* combo = static_cast<QComboBox*>(popup.GetWidget());
    // Qt emits activated for a user's choice, not for setCurrentIndex, so the test emits it by
    // hand. The list and the tab bar report a changed row or index by themselves.
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    static_cast<QListWidget*>(list.GetWidget())->setCurrentRow(1);
    static_cast<QTabBar*>(tabs.GetWidget())->setCurrentIndex(1);
    // Qt counts from 0 and the controls from 1, so index 1 reads back as 2 in all three.
    EXPECT_EQ(popup.GetValue(), 2);
    EXPECT_EQ(list.GetValue(), 2);
    EXPECT_EQ(tabs.GetValue(), 2);
    EXPECT_EQ(log.m_arrHeard.size(), 3u);

    // The program sets them; 0 means nothing chosen, values past the end are clamped.
    popup.SetValue(0);
    // Value 0 maps to Qt's index -1, which shows no entry.
    EXPECT_EQ(combo->currentIndex(), -1);
    // With three entries 7 is clamped to 3, which is index 2 in Qt.
    popup.SetValue(7);
    EXPECT_EQ(popup.GetValue(), 3);
    EXPECT_EQ(combo->currentIndex(), 2);
    tabs.SetValue(1);
    EXPECT_EQ(static_cast<QTabBar*>(tabs.GetWidget())->currentIndex(), 0);
    // Three messages came from the user's picks and three from the program: popup to 0, popup to 3
    // and tabs to 1.
    EXPECT_EQ(log.m_arrHeard.size(), 6u);

    // Appending also raises the upper limit: 4 would have been clamped to 3 a moment ago and is
    // now accepted.
    popup.AppendMenuItem("PNG");
    popup.SetValue(4);
    EXPECT_EQ(popup.GetMenuItemText(4), "PNG");
    EXPECT_EQ(popup.GetValue(), 4);
}

TEST_F(Controls, EditFieldNumberFilters)
{
    // The filter works key by key: a refused character is dropped and typing goes on. In "3.5.1"
    // the second point is refused, leaving "3.51"; in "-12" the unsigned field refuses the minus.
    const struct
    {
        std::uint32_t kind;
        const char* typed;
        const char* kept;
    } cases[] = {
        {kEditInteger, "-12a3", "-123"}, {kEditUnsignedInteger, "-12", "12"}, {kEditNumber, "3.5.1", "3.51"},
        {kEditNumber, "-0.25", "-0.25"}, {kEditAnyText, "x=1", "x=1"},
    };
    for (const auto& c : cases)
    {
        SPaneSpec spec = MakeSpec("etxt", "edsp", QRect(10, 10, 120, 24));
        // The filter is chosen by the spec's flags, so it has to be set before the field is built.
        spec.nFlags = c.kind;
        LEditText field(spec, &window, &window);
        QTest::keyClicks(field.GetWidget(), c.typed);
        EXPECT_EQ(field.GetText(), c.kept) << c.typed;
    }
}

TEST_F(Controls, EditFieldBroadcastsOnChangesOnly)
{
    SPaneSpec spec = MakeSpec("etxt", "ednd", QRect(10, 10, 120, 24), "7");
    spec.nFlags = kEditInteger;
    LEditText field(spec, &window, &window);
    field.AddListener(&log);
    // The initial text "7" is already readable as a number, so setting 7 next changes nothing and
    // stays silent.
    EXPECT_EQ(field.GetValue(), 7);
    field.SetValue(7);
    EXPECT_TRUE(log.m_arrHeard.empty());
    field.SetValue(-30);
    EXPECT_EQ(field.GetText(), "-30");
    // Backspace turns "-30" into "-3". That edit is the second message, after the one from
    // SetValue(-30).
    QTest::keyClick(field.GetWidget(), Qt::Key_Backspace);
    EXPECT_EQ(field.GetValue(), -3);
    EXPECT_EQ(log.Count(LvFourCC("ednd")), 2u);
}

TEST_F(Controls, RadioGroupKeepsOneOn)
{
    SPaneSpec group = MakeSpec("rgpv", "fmts", QRect(10, 10, 300, 100));
    LRadioGroupView view(group, &window);
    SPaneSpec a = MakeSpec("rdbt", "rbac", QRect(0, 0, 100, 20), "Academy");
    // A button that starts with value 1 becomes the group's current one without a click.
    a.nValue = 1;
    LRadioButton academy(a, &view);
    LRadioButton film(MakeSpec("rdbt", "rb35", QRect(0, 30, 100, 20), "35 mm"), &view);
    // Called once both buttons are in the group, and before the log is added, so the log holds
    // nothing from the setup.
    view.FinishCreate();
    view.AddListener(&log);
    EXPECT_EQ(view.GetCurrentRadioID(), LvFourCC("rbac"));

    QTest::mouseClick(film.GetWidget(), Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_EQ(film.GetValue(), 1);
    EXPECT_EQ(academy.GetValue(), 0);
    // Comparing the whole list shows that the click gives one message and that it carries the
    // group's code 'fmts', not the button's 'rb35'.
    EXPECT_EQ(log.m_arrHeard, std::vector<MessageT>{static_cast<MessageT>(LvFourCC("fmts"))});

    QTest::mouseClick(film.GetWidget(), Qt::LeftButton, {}, QPoint(5, 10)); // on stays on
    EXPECT_EQ(film.GetValue(), 1);
    // Setting the current button from the program also turns the other one off.
    view.SetCurrentRadioID(LvFourCC("rbac"));
    EXPECT_EQ(academy.GetValue(), 1);
    EXPECT_EQ(film.GetValue(), 0);
}

TEST_F(Controls, ColourSwatchBroadcastsAPickedColour)
{
    LColorSwatch swatch(MakeSpec("cswc", "colr", QRect(10, 10, 40, 20)), &window);
    swatch.AddListener(&log);
    RGBColor offered{};
    // The colour goes both ways: the picker receives the swatch's present colour, overwrites it
    // with the choice, and returns true to have it taken.
    LColorSwatch::SetColorPicker([&](RGBColor& c, const std::string&) {
        offered = c;
        c = {65535, 32768, 0};
        return true;
    });
    swatch.SetSwatchColor({100, 200, 300});
    QTest::mouseClick(swatch.GetWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(offered, (RGBColor{100, 200, 300}));
    EXPECT_EQ(swatch.GetSwatchColor(), (RGBColor{65535, 32768, 0}));
    // One message is from SetSwatchColor and one from the picked colour.
    EXPECT_EQ(log.Count(LvFourCC("colr")), 2u);

    // Returning false leaves the swatch as it is, so the count stays at 2 after the click.
    LColorSwatch::SetColorPicker([](RGBColor&, const std::string&) { return false; }); // cancelled
    swatch.SimulateHotSpotClick();
    EXPECT_EQ(log.Count(LvFourCC("colr")), 2u);
    LColorSwatch::SetColorPicker({});
}

TEST_F(Controls, ReturnAndEscapeClickTheDialogButtons)
{
    SPaneSpec spec = MakeSpec("dlog", "", QRect(0, 0, 300, 100));
    spec.arrSubPanes.push_back(MakeSpec("etxt", "name", QRect(10, 10, 200, 24)));
    AddOkCancelButtons(spec);
    // BuildPanes hands back the root of the tree as a base pointer; the test owns it, and the cast
    // relies on the 'dlog' spec.
    std::unique_ptr<LDialogBox> dialog(static_cast<LDialogBox*>(UReanimator::BuildPanes(spec, nullptr)));
    std::vector<MessageT> heard;
    dialog->SetMessageSink([&](MessageT m) { heard.push_back(m); });
    // Keys are dispatched starting at the target. With the edit field as target, Return and Escape
    // must get past it to reach the dialog's buttons.
    LCommander::SwitchTarget(dialog->FindRequiredPane<LEditText>(LvFourCC("name")));
    for (int key : {Qt::Key_Return, Qt::Key_Escape})
    {
        SKeyEvent ev;
        ev.nKey = key;
        EXPECT_TRUE(LCommander::DispatchKeyPress(ev));
    }
    EXPECT_EQ(heard, (std::vector<MessageT>{msg_OK, msg_Cancel}));
    // The target is static, so it is cleared while the field still exists; the dialog is destroyed
    // when the test ends.
    LCommander::SwitchTarget(nullptr);
}

TEST_F(Controls, ARefreshedPaneRepaintsItselfAndLeavesItsScrollBarUntilTheBarChanges)
{
    LView view(MakeSpec("view", "grph", QRect(10, 10, 300, 150)), &window);
    // The bar is a child of the view and covers its lowest 16 pixels, from 134 to 150, so a
    // careless repaint of the view would include it.
    LScrollBar bar(MakeSpec("sbar", "hbar", QRect(0, 134, 300, 16)), &view);
    view.Show();
    bar.Show();
    CPaintCounter viewPaints;
    CPaintCounter barPaints;
    view.GetWidget()->installEventFilter(&viewPaints);
    bar.GetWidget()->installEventFilter(&barPaints);
    ASSERT_TRUE(WaitedFor([&] { return barPaints.nPaints > 0; }, "the scroll bar to paint"));

    // The first paints are over, so from here the counters show what Refresh causes.
    viewPaints.nPaints = barPaints.nPaints = 0;
    view.Refresh();
    ASSERT_TRUE(WaitedFor([&] { return viewPaints.nPaints > 0; }, "the view to paint"));
    // Gives a late paint of the bar time to arrive; otherwise the zero below could just mean that
    // it was read too early.
    QTest::qWait(20);
    EXPECT_EQ(barPaints.nPaints, 0);

    bar.SetRange(0, 100);
    bar.SetValue(40);
    EXPECT_TRUE(WaitedFor([&] { return barPaints.nPaints > 0; }, "the scroll bar to paint its new value"));
}
