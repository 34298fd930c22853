// Links and typed addresses, theme fallbacks, the property tabs, the swatch's preview flag
// and the program's own process information.
#include <gtest/gtest.h>

#include <filesystem>

#include <QPainter>
#include <QTabBar>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include "LInternetButton.h"
#include "LWindow.h"
#include "MyTabControl.h"
#include "UCurrentProcess.h"
#include "UEventLoop.h"
#include "UInternetConfig2.h"
#include "UTextTraits.h"
#include "UThemes.h"
#include "support_qt.h"

// Drives small controls with synthetic Qt mouse events, and calls the static helper classes
// directly. Links, sounds, picked colours and error reports go to callbacks that record them in
// local vectors, so nothing reaches the desktop. Those callbacks are static settings that outlive
// a test, and the lambdas capture locals or the fixture, so whoever installs one clears it with {}
// before the captured objects die. The Links and Tabs fixtures wait for their window to become
// active before a test sends clicks, because a link in an inactive window ignores them.
TEST(InternetConfig, CleanCompletesTypedAddresses)
{
    const struct
    {
        const char* typed;
        const char* url; // nullptr: no address
    } cases[] = {
        {"sparkwright", "http://www.sparkwright.com"},
        {"www.example.org", "http://www.example.org"},
        {"WWW.example.org/a", "http://WWW.example.org/a"},
        {"ftp.example.org", "ftp://ftp.example.org"},
        {"FTP.example.org", "ftp://FTP.example.org"},
        {"nntp.example.org", "news://nntp.example.org"},
        {"news.example.org", "news://news.example.org"},
        {"https://example.org/x?y=1", "https://example.org/x?y=1"},
        {"mailto:me@example.org", "mailto:me@example.org"},
        {"MAILTO:me@example.org", "MAILTO:me@example.org"},
        // Never a scheme the user did not type: a plain address is a web address...
        {"example.org", "http://example.org"},
        {"example.org/help", "http://example.org/help"},
        // ...and one with '@' is nothing.
        {"me@example.org", nullptr},
        {"www.bank.example@evil.example", "http://www.bank.example@evil.example"},
        {"", nullptr},
    };
    for (const auto& c : cases)
    {
        const auto cleaned = UInternetConfig2::Clean(c.typed);
        // An absent address is tested apart from a wrong one; value_or keeps an unexpected empty
        // result a readable mismatch.
        if (c.url == nullptr)
            EXPECT_FALSE(cleaned.has_value()) << c.typed;
        else
            EXPECT_EQ(cleaned.value_or("(none)"), c.url) << c.typed;
    }
    // The explicit length 7 carries the zero and "def" into Clean; a plain literal would already
    // end at "abc" on conversion.
    EXPECT_EQ(UInternetConfig2::Clean(std::string_view("abc\0def", 7)).value_or(""), "http://www.abc.com")
        << "the text ends at its first zero";
}

TEST(InternetConfig, LaunchOpensOnlyWebAddresses)
{
    std::vector<std::string> opened;
    UInternetConfig2::SetOpener([&](const QUrl& url) {
        opened.push_back(url.toString().toStdString());
        return true;
    });
    // Launch is stricter than Clean. The ftp, news and mailto rows and the www address with '@'
    // all clean to an address, yet they must fail here.
    const struct
    {
        const char* typed;
        std::int32_t result;
    } cases[] = {
        {"sparkwright", 0},
        {"https://example.org/a", 0},
        {"example.org", 0},
        {"ftp.example.org", UInternetConfig2::kLaunchFailed},
        {"news.example.org", UInternetConfig2::kLaunchFailed},
        {"mailto:me@example.org", UInternetConfig2::kLaunchFailed},
        {"file:///etc/passwd", UInternetConfig2::kLaunchFailed},
        {"javascript://%0aalert(1)", UInternetConfig2::kLaunchFailed},
        {"me@example.org", UInternetConfig2::kLaunchFailed},
        {"www.bank.example@evil.example", UInternetConfig2::kLaunchFailed},
        {"", UInternetConfig2::kLaunchFailed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UInternetConfig2::Launch(c.typed), c.result) << c.typed;
    // Comparing the whole list also proves that no refused row reached the opener, since only the
    // three rows with result 0 appear.
    EXPECT_EQ(opened, (std::vector<std::string>{"http://www.sparkwright.com", "https://example.org/a",
                                                "http://example.org"}));

    // The address itself is acceptable, so the failure can come only from the opener's false.
    UInternetConfig2::SetOpener([](const QUrl&) { return false; });
    EXPECT_EQ(UInternetConfig2::Launch("example.org"), UInternetConfig2::kLaunchFailed)
        << "the desktop refused";
    UInternetConfig2::SetOpener({});
}

TEST(Themes, FallbacksAreTheGreyRamp)
{
    // Turns the themed look off so that the lookups below use the fallback values; the setting is
    // static and is switched on again further down.
    UThemes::SetAppearance(false);
    const struct
    {
        ThemeBrush brush;
        // One 16-bit level serves for red, green and blue alike.
        std::uint16_t grey;
    } brushes[] = {{-2, 0xFFFF}, {35, 0xFFFF}, {10, 0xEEEE}, {5, 0xDDDD},  {39, 0xDDDD}, {34, 0x9999},
                   {28, 0x8888}, {32, 0x7777}, {31, 0x6666}, {18, 0x5555}, {25, 0},      {27, 0}};
    for (const auto& b : brushes)
    {
        EXPECT_EQ(UThemes::ThemeBrushToColor(b.brush), (RGBColor{b.grey, b.grey, b.grey})) << b.brush;
        EXPECT_EQ(UThemes::GetBrushColor(b.brush), LvQColor({b.grey, b.grey, b.grey})) << b.brush;
    }
    EXPECT_EQ(UThemes::ThemeTextColorToColor(kThemeTextColorInactive), (RGBColor{0x7777, 0x7777, 0x7777}));
    EXPECT_EQ(UThemes::ThemeTextColorToColor(kThemeTextColorWhite), (RGBColor{0xFFFF, 0xFFFF, 0xFFFF}));
    EXPECT_EQ(UThemes::ThemeTextColorToColor(1), RGBColor{});

    // Fallback cursors come from the cursor resources; a theme cursor without one is left alone.
    QWidget w;
    UThemes::SetThemeCursor(&w, 17);
    EXPECT_EQ(w.cursor().shape(), LvGetCursorResource(203)->shape());
    UThemes::SetThemeCursor(&w, kThemePointingHandCursor);
    EXPECT_EQ(w.cursor().shape(), LvGetCursorResource(203)->shape());
    UThemes::SetThemeCursor(&w, kThemeArrowCursor);
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);
    // With the appearance on, the hand cursor is Qt's own shape and no longer cursor resource 203.
    UThemes::SetAppearance(true);
    UThemes::SetThemeCursor(&w, kThemePointingHandCursor);
    EXPECT_EQ(w.cursor().shape(), Qt::PointingHandCursor);
    // An unknown resource gives an empty optional, so code that cannot be sure of the number must
    // test it before using ->.
    EXPECT_FALSE(LvGetCursorResource(999).has_value());
}

TEST(Themes, StateGuardPutsThePainterBack)
{
    QImage img(4, 4, QImage::Format_RGB32);
    QPainter painter(&img);
    painter.setPen(Qt::red);
    {
        StThemeState state(painter);
        UThemes::SetThemePen(painter, kThemeBrushButtonFrameActive);
        UThemes::SetThemeBackground(painter, kThemeBrushStaticAreaFill);
        EXPECT_EQ(painter.pen().color(), UThemes::GetBrushColor(kThemeBrushButtonFrameActive));
        // Restore works in mid-scope and leaves the guard armed: the text colour set after it must
        // be undone again by the destructor at the closing brace.
        state.Restore();
        EXPECT_EQ(painter.pen().color(), QColor(Qt::red));
        UThemes::SetThemeTextColor(painter, kThemeTextColorInactive);
    }
    EXPECT_EQ(painter.pen().color(), QColor(Qt::red));
}

namespace
{
constexpr ResIDT kLinkTraits = 9601;
constexpr ResIDT kPressedTraits = 9602;

// An active window with one link button, whose sounds, opened addresses and messages are recorded.
// The player and opener capture this, so the destructor removes them before the vectors go.
struct Links : ::testing::Test
{
    Links()
    {
        UTextTraits::Register(kLinkTraits, {QFont(), Qt::blue});
        UTextTraits::Register(kPressedTraits, {QFont(), Qt::red});
        UThemes::SetSoundPlayer([this](ThemeSoundKind s) { sounds.push_back(LvFourCCToString(s)); });
        UInternetConfig2::SetOpener([this](const QUrl& url) {
            opened.push_back(url.toString().toStdString());
            return true;
        });
        SPaneSpec s = MakeSpec("Itxt", "link", QRect(10, 10, 200, 20), "Visit the web site");
        s.arrItems = {"www.example.org"};
        s.arrValues = {kLinkTraits, kPressedTraits};
        button = std::make_unique<LInternetButton>(s, &window);
        button->AddListener(&log);
        window.Select();
        // EXPECT is needed here because the ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.GetWidget()));
    }
    ~Links() override
    {
        UThemes::SetSoundPlayer({});
        UInternetConfig2::SetOpener({});
        UTextTraits::Unregister(kLinkTraits);
        UTextTraits::Unregister(kPressedTraits);
    }

    // Declared before the button, so it exists when the constructor body passes its address and is
    // destroyed after the button.
    LWindow window{MakeSpec("wind", "", QRect(100, 100, 300, 60)), nullptr};
    std::unique_ptr<LInternetButton> button;
    MessageLog log;
    std::vector<std::string> sounds;
    std::vector<std::string> opened;
};
} // namespace

TEST_F(Links, PressLeaveReturnAndReleasePlaysTheSoundsAndOpensTheLink)
{
    QWidget* w = button->GetWidget();
    EXPECT_EQ(w->cursor().shape(), Qt::PointingHandCursor);
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(button->GetCurrentTraits(), kPressedTraits);
    // Points are local to the 200 by 20 button: y 10 is inside, y 40 is below its bottom edge.
    QTest::mouseMove(w, QPoint(20, 40));
    EXPECT_EQ(button->GetCurrentTraits(), kLinkTraits) << "normal traits outside";
    QTest::mouseMove(w, QPoint(20, 10));
    EXPECT_EQ(button->GetCurrentTraits(), kPressedTraits);
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(button->GetCurrentTraits(), kLinkTraits);
    // One sound per step, in order: press, drag out, drag back in, release inside.
    EXPECT_EQ(sounds, (std::vector<std::string>{"bevp", "bevx", "beve", "bevr"}));
    EXPECT_EQ(opened, std::vector<std::string>{"http://www.example.org"});
    // The fixture sets no message number itself; what is heard equals the "link" code given to
    // MakeSpec.
    EXPECT_EQ(log.m_arrHeard, std::vector<MessageT>{static_cast<MessageT>(LvFourCC("link"))});

    // Released outside: nothing opens and nobody hears.
    sounds.clear();
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseMove(w, QPoint(20, 40));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(20, 40));
    // Only the sounds were cleared, so this list covers the second press alone, while the counts
    // of opened links and messages must stay at the 1 left by the first.
    EXPECT_EQ(sounds, (std::vector<std::string>{"bevp", "bevx"}));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(log.m_arrHeard.size(), 1u);
}

TEST_F(Links, InactiveWindowIgnoresTheClickAndGreysTheLabel)
{
    // Placed at x 500, clear of the link's window, which ends at x 400; it is there only to take
    // the activation.
    LWindow other(MakeSpec("wind", "", QRect(500, 100, 100, 60)), nullptr);
    other.Select();
    ASSERT_TRUE(QTest::qWaitForWindowActive(other.GetWidget()));
    QTest::mouseClick(button->GetWidget(), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_TRUE(sounds.empty());
    EXPECT_TRUE(opened.empty());
    const QImage img = button->GetWidget()->grab().toImage();
    // Pure blue is the colour of the normal link traits, so a single such pixel would show that
    // the label was not greyed.
    bool blue = false;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            blue = blue || img.pixelColor(x, y) == QColor(Qt::blue);
    EXPECT_FALSE(blue) << "drawn in the inactive text colour";
}

namespace
{
// Being a pane lets the tab control find it in the dialog under the code CAST; the selector
// interface then receives the call, which is recorded here.
struct FakeTree : LPane, CEmitterTreeSelector
{
    using LPane::LPane;
    void SelectEmitter(bool bEmitter) override { arrSelected.push_back(bEmitter); }
    std::vector<bool> arrSelected;
};

// A tab control and its dialog in an active window. The value counts pages from 1, so it runs from
// 1 to 2 and starts on the Emitter page. No tree is created here, so a test can leave it out.
struct Tabs : ::testing::Test
{
    Tabs()
    {
        SPaneSpec s = MakeSpec("myTB", "tabs", QRect(10, 10, 300, 30));
        s.arrItems = {"Emitter", "Particle"};
        s.nValue = 1;
        s.nMax = 2;
        s.nMin = 1;
        tabs = std::make_unique<MyTabControl>(s, &dialog);
        window.Select();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.GetWidget()));
    }
    // Takes the control's page number, from 1, while QTabBar counts from 0: ClickTab(2) hits the
    // middle of tabRect(1). The cast relies on the control's widget being a QTabBar.
    void ClickTab(int tab)
    {
        auto* bar = static_cast<QTabBar*>(tabs->GetWidget());
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab - 1).center());
    }

    LWindow window{MakeSpec("wind", "", QRect(100, 100, 400, 300)), nullptr};
    LView dialog{MakeSpec("view", "dlgv", QRect(0, 0, 400, 300)), &window};
    std::unique_ptr<MyTabControl> tabs;
};
} // namespace

TEST_F(Tabs, UserSwitchSelectsTheMatchingTreeRowAndProgramSwitchesDoNot)
{
    FakeTree tree(MakeSpec("view", "CAST", QRect(10, 50, 200, 200)), &dialog, nullptr);
    ClickTab(2);
    EXPECT_EQ(tabs->GetValue(), 2);
    EXPECT_EQ(tree.arrSelected, std::vector<bool>{false}) << "page 2: a particle-type row";
    ClickTab(2);       // the page already shown: no switch
    tabs->SetValue(1); // the program switches
    EXPECT_EQ(tree.arrSelected.size(), 1u);
    // Moves to page 2 silently, so that the click on tab 1 is a real switch and adds just one
    // entry, true for the emitter page.
    tabs->SetValue(2);
    ClickTab(1);
    EXPECT_EQ(tree.arrSelected, (std::vector<bool>{false, true}));
    EXPECT_TRUE(tabs->IsTreeSynced());
}

TEST_F(Tabs, UserSwitchWithoutATreeRaisesNilP)
{
    std::vector<std::string> reported;
    UEventLoop::SetReporter([&](const std::string& what) { reported.push_back(what); });
    ClickTab(2);
    UEventLoop::SetReporter({});
    // Stops the test when nothing was reported, since reported[0] below would read past an empty
    // vector. The failed switch surfaces as a report and not as an exception out of ClickTab.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("CAST"), std::string::npos) << reported[0];
}

namespace
{
// Records the plain-drawing flag each time the swatch sets it, so the order of on and off can be
// checked.
struct PreviewOwner : CPlainDrawingOwner
{
    void SetPreviewPlainDrawing(bool bPlain) override { arrStates.push_back(bPlain); }
    std::vector<bool> arrStates;
};
} // namespace

TEST(ColourSwatch, PreviewDrawsPlainlyWhileTheColourIsPickedAndOneBroadcastFollows)
{
    LWindow window(MakeSpec("wind", "", QRect(100, 100, 200, 100)), nullptr);
    MyLGAColorSwatchControl swatch(MakeSpec("McSC", "colr", QRect(10, 10, 40, 20)), &window);
    window.Show();
    PreviewOwner owner;
    swatch.SetOwnerDlg(&owner);
    MessageLog log;
    swatch.AddListener(&log);
    std::vector<bool> plainWhilePicking;
    // The first click accepts a colour and the second cancels, with the same swatch and lists
    // throughout.
    for (bool pick : {true, false})
    {
        LColorSwatch::SetColorPicker([&, pick](RGBColor& c, const std::string&) {
            // Reads the latest flag from inside the picker, which needs the swatch to have told
            // its owner first; back() on an empty vector is undefined.
            plainWhilePicking.push_back(owner.arrStates.back());
            // The colour is written even when cancelling, so the swatch must discard 0x4444 and
            // keep the 0x3333 of the first click.
            c = {0x1111, 0x2222, static_cast<std::uint16_t>(pick ? 0x3333 : 0x4444)};
            return pick;
        });
        QTest::mouseClick(swatch.GetWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    }
    LColorSwatch::SetColorPicker({});
    EXPECT_EQ(plainWhilePicking, (std::vector<bool>{true, true}));
    // On before the picker and off after it, for both clicks, so a cancel also ends the preview.
    EXPECT_EQ(owner.arrStates, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(log.Count(static_cast<MessageT>(LvFourCC("colr"))), 2u) << "one per click, picked or cancelled";
    EXPECT_EQ(swatch.GetSwatchColor(), (RGBColor{0x1111, 0x2222, 0x3333}));
}

TEST(CurrentProcess, FileAndCreatorOfTheRunningProgram)
{
    std::filesystem::path exe;
    // Zero means success; the checks below are pointless without a path, hence ASSERT.
    ASSERT_EQ(UCurrentProcess::GetFSSpec(exe), 0);
    EXPECT_TRUE(std::filesystem::exists(exe));
    // Tied to the name of the test executable: renaming that target means changing this line.
    EXPECT_EQ(exe.filename(), "lvui_tests");
    EXPECT_EQ(UCurrentProcess::GetCreator(), LvFourCC("lvui"));
}
