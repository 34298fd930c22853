// What the build ships beside the programs, reached the way a person reaches it in the running
// application: the manual through the Help menu, the preview pictures through the emitter
// preview's menu, and the program's icon on its windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "CCMAttachment.h"
#include "CGlowmoteApp.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CPreviewView.h"
#include "Folders.h"
#include "LMenu.h"
#include "LvTestFolders.h"
#include "LvAppMenus.h"
#include "UModalScript.h"
#include "support_app.h"
#include "support_qt.h"

namespace fs = std::filesystem;

namespace
{
class ShippedContent : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display";
        m_pApp = std::make_unique<CGlowmoteApp>();
        m_pApp->SetEndRun([] {});
        m_pApp->Initialize();
        StModalScript script;
        StFakeTicks ticks(5.0);
        m_pApp->StartUp();
        ASSERT_NE(mainWindow, nullptr);
        QWidget* window = mainWindow->GetWidget();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override
    {
        CGlowmoteApp::SetFileOpener({});
        m_pApp.reset();
    }

    CAppTestState m_state;
    std::unique_ptr<CGlowmoteApp> m_pApp;
};

// Opens a menu of the bar with a click on its title and clicks one of its items, as a person
// does; false when either is missing or the item is disabled.
bool ClickMenuItem(QMenuBar& bar, const QString& title, const QString& item)
{
    QAction* top = nullptr;
    for (QAction* a : bar.actions())
        if (a->menu() != nullptr && a->text() == title)
            top = a;
    if (top == nullptr)
        return false;
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, bar.actionGeometry(top).center());
    QMenu* menu = top->menu();
    const ::testing::AssertionResult shown =
        WaitedFor([menu] { return menu->isVisible(); }, "the menu " + title.toStdString() + " to show");
    EXPECT_TRUE(shown);
    if (!shown)
        return false;
    for (QAction* a : menu->actions())
        if (a->text() == item)
        {
            if (!a->isEnabled())
                break;
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(a).center());
            QApplication::processEvents();
            return true;
        }
    menu->close();
    return false;
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> ShippedPictures()
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(DataFolder() + "/Preview Images", ec), end; !ec && it != end;
         it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

TEST_F(ShippedContent, HelpMenuOpensTheManualTheBuildInstalled)
{
    std::vector<std::string> opened;
    CGlowmoteApp::SetFileOpener([&](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    ASSERT_NE(m_pApp->m_pMenuBar, nullptr);
    StModalScript script; // a missing manual's message is recorded instead of waiting for a click
    ASSERT_TRUE(ClickMenuItem(*m_pApp->m_pMenuBar, "Help", "Lumivora Manual"));

    ASSERT_TRUE(WaitedFor([&] { return !opened.empty(); }, "the opener to be asked"));
    ASSERT_EQ(opened.size(), 1u);
    const fs::path manual = fs::path(DataFolder()) / "Manual" / "Index.htm";
    EXPECT_EQ(opened[0], manual.string());
    // The page the desktop's browser gets is the built manual, not a stand-in.
    EXPECT_NE(ReadText(opened[0]).find("<title>Contents &ndash; Lumivora Manual</title>"), std::string::npos);
    EXPECT_TRUE(LvMessagesShown().empty()) << LvMessagesShown().front();
}

// Help -> Lumivora Manual and Lumivora on the Web with the desktop's opener replaced by a
// stand-in on the PATH, as a machine with no browser, or none at all, has it: the box tells so
// (for the manual, where the page is, so it can be opened by hand); an opener that opens it
// leaves nothing shown.
TEST_F(ShippedContent, HelpMenuSaysWhereTheManualIsWhenTheDesktopCannotOpenIt)
{
    const fs::path manual = fs::path(DataFolder()) / "Manual" / "Index.htm";
    ASSERT_TRUE(fs::is_regular_file(manual));
    // The PATH is a scratch folder holding the stand-in or nothing, until the test ends.
    const StTempXdgHome onlyBin("PATH", "lv-opener");
    const fs::path bin = onlyBin.Path();
    const fs::path asked = bin / "asked.txt";
    struct SItem
    {
        const char* item;
        std::string strGiven; // what the opener must be handed
        std::string strBox;   // what the box says when it cannot open it
    };
    const SItem items[] = {
        {"Lumivora Manual", manual.string(),
         "No program for web pages was found to show the manual. Open this file in a web browser (File > "
         "Open File, or type its address into the address bar):\n" +
             manual.string() + "\n\nIts address: file://" + manual.string()},
        {"Lumivora on the Web", "https://www.sparkwright.com/lumivora",
         "The web browser could not be started."},
    };
    struct SCase
    {
        const char* name;
        int nExit; // the stand-in's exit status; -1: no opener on the PATH
        bool bBox;
    };
    const SCase cases[] = {
        {"the opener finds no browser", 3, true},
        {"there is no opener", -1, true},
        {"the opener opens the page", 0, false},
    };
    for (const SItem& item : items)
        for (const SCase& c : cases)
        {
            SCOPED_TRACE(std::string(item.item) + ": " + c.name);
            fs::remove(asked);
            fs::remove(bin / "xdg-open");
            if (c.nExit >= 0)
            {
                std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << asked.string()
                                                << "'\nexit " << c.nExit << "\n";
                fs::permissions(bin / "xdg-open", fs::perms::owner_all);
            }
            StModalScript script;
            ASSERT_TRUE(ClickMenuItem(*m_pApp->m_pMenuBar, "Help", item.item));
            if (c.nExit >= 0)
            {
                // The shell makes the file before it writes the line: the line is read once whole.
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        const std::string text = fs::exists(asked) ? ReadText(asked) : std::string();
                        return !text.empty() && text.back() == '\n';
                    },
                    5000))
                    << "the opener was not started";
                // The page, as a path or as a file address.
                std::string given = ReadText(asked);
                if (given.rfind("file://", 0) == 0)
                    given.erase(0, 7);
                EXPECT_EQ(given, item.strGiven + "\n");
            }
            if (c.bBox)
            {
                EXPECT_TRUE(WaitedFor([] { return !LvMessagesShown().empty(); }, "a message box"));
                ASSERT_EQ(LvMessagesShown().size(), 1u);
                EXPECT_EQ(LvMessagesShown()[0], item.strBox);
            }
            else
            {
                // Long enough for the finished opener to be noticed.
                QTest::qWait(1000);
                EXPECT_TRUE(LvMessagesShown().empty()) << LvMessagesShown().front();
            }
        }
}

// The built page of menus and keys names every item of the menu bar as the running program
// shows it to a new user, who has the preferences' own layout names: each menu is opened with a
// click on its title, each submenu with a click on its item.
TEST_F(ShippedContent, KeysPageNamesTheMenuItemsAsANewUserSeesThem)
{
    const std::string page = ReadText(fs::path(DataFolder()) / "Manual" / "Keys.htm");
    ASSERT_NE(page.find("<title>Menus and keys"), std::string::npos);
    QMenuBar& bar = *m_pApp->m_pMenuBar;
    // An item's text as the page writes it in a path.
    const auto pageText = [](const QAction& a) {
        std::string out;
        for (const char ch : a.text().section('\t', 0, 0).replace("&&", "\x01").remove('&').toStdString())
            out += ch == '\x01' ? std::string("&amp;") : ch == '<' ? std::string("&lt;") : std::string(1, ch);
        if (out.size() >= 3 && out.compare(out.size() - 3, 3, "...") == 0)
            out = out.substr(0, out.size() - 3) + "&hellip;";
        return out;
    };
    const auto listed = [&](const std::string& path) {
        return page.find("<td>" + path + "</td>") != std::string::npos;
    };
    std::vector<std::string> items;
    std::function<void(QMenu*, const std::string&)> walk = [&](QMenu* menu, const std::string& prefix) {
        ASSERT_TRUE(WaitedFor([menu] { return menu->isVisible(); }, "the menu " + prefix + " to show"));
        for (QAction* a : menu->actions())
        {
            if (a->isSeparator() || !a->isVisible())
                continue;
            const std::string path = prefix + " &rarr; " + pageText(*a);
            // A submenu of files found at run time is named by the page, not listed.
            if (a->menu() != nullptr && !listed(path))
            {
                ASSERT_TRUE(ClickToOpenSubmenu(menu, a, path));
                walk(a->menu(), path);
                continue;
            }
            items.push_back(path);
            EXPECT_TRUE(listed(path)) << "the page does not list " << path;
        }
    };
    for (QAction* top : bar.actions())
    {
        if (top->menu() == nullptr)
            continue;
        QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, bar.actionGeometry(top).center());
        walk(top->menu(), pageText(*top));
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }
    EXPECT_GT(items.size(), 40u);
    // Both layout menus were read.
    EXPECT_EQ(std::count_if(items.begin(), items.end(),
                            [](const std::string& p) { return p.rfind("Window &rarr; ", 0) == 0; }),
              21);
}

TEST_F(ShippedContent, MainWindowCarriesTheProgramIcon)
{
    const QIcon icon = mainWindow->GetWidget()->windowIcon();
    ASSERT_FALSE(icon.isNull());
    // Every size a panel or task switcher asks for is drawn, not scaled from one picture.
    const QList<QSize> drawn = icon.availableSizes();
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        EXPECT_TRUE(drawn.contains(QSize(size, size))) << size;
}

TEST_F(ShippedContent, PreviewPicturesAreOfferedAndDrawnBehindTheEmitter)
{
    const std::vector<std::string> shipped = ShippedPictures();
    ASSERT_GE(shipped.size(), 3u);
    ASSERT_LE(shipped.size(), 10u);
    EXPECT_EQ(LvEntries(m_app.m_arrPreviewImages), shipped);

    CPreviewView* preview = mainWindow->GetPreview();
    ASSERT_NE(preview, nullptr);
    std::unique_ptr<QMenu> menu(preview->FindAttachment<CCMAttachment>()->PrepareMenu());
    QMenu* pictures = nullptr;
    for (QAction* a : menu->actions())
        if (a->menu() != nullptr && a->text() == "Preview Image")
            pictures = a->menu();
    ASSERT_NE(pictures, nullptr);
    std::vector<std::string> listed;
    for (QAction* a : pictures->actions())
    {
        listed.push_back(a->text().toStdString());
        EXPECT_TRUE(a->isEnabled()) << listed.back();
    }
    EXPECT_EQ(listed, shipped);

    // The grey checker: every square shows where the picture lies and which way up it is.
    const auto checker = std::find(shipped.begin(), shipped.end(), "Grey Checker.png");
    ASSERT_NE(checker, shipped.end());
    const int item = static_cast<int>(checker - shipped.begin()) + 1;
    {
        StModalScript script;
        UModalScript::PushMenuChoice(kPreviewImagesMenuID, item);
        QWidget* widget = preview->GetWidget();
        const QPoint at(5, 5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &event);
    }
    EXPECT_EQ(m_app.m_nPreviewImage, item - 1);
    EXPECT_EQ(m_app.m_bPreviewBgCustom, 4);

    const QImage file(QString::fromStdString(DataFolder() + "/Preview Images/" + *checker));
    ASSERT_FALSE(file.isNull());
    preview->StartAnimating();
    QTest::qWait(400);
    const QImage shot = preview->ReadPicture().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shot.isNull());
    if (const char* dir = std::getenv("LV_UI_SCREENSHOT_DIR"))
        shot.save(QString(dir) + "/preview_picture.png");
    // The picture is centred at 1:1: pane point (x, y) shows picture point (x + dx, y + dy).
    const int dx = file.width() / 2 - shot.width() / 2, dy = file.height() / 2 - shot.height() / 2;
    int matching = 0, sampled = 0;
    for (int y = 2; y < shot.height(); y += shot.height() / 7)
        for (int x = 2; x < shot.width(); x += shot.width() / 7)
        {
            // Away from the middle, where the emitter's particles are.
            if (std::abs(x - shot.width() / 2) < shot.width() / 4 &&
                std::abs(y - shot.height() / 2) < shot.height() / 4)
                continue;
            ++sampled;
            // The pane rounds the centre its own way: a pixel or two either way is the same place.
            const QRgb got = shot.pixel(x, y);
            bool found = false;
            for (int oy = -2; oy <= 2 && !found; ++oy)
                for (int ox = -2; ox <= 2 && !found; ++ox)
                {
                    const QRgb want = file.pixel(x + dx + ox, y + dy + oy);
                    found = std::abs(qRed(want) - qRed(got)) <= 6 && std::abs(qBlue(want) - qBlue(got)) <= 6;
                }
            matching += found ? 1 : 0;
        }
    // A stray particle may cross a sample; a picture that is missing, misplaced or upside down
    // fails most of them.
    EXPECT_GE(matching, sampled - 2) << matching << " of " << sampled;
}
