// The manual's hand-written pages name only menu commands and keys that Lumivora has, and the
// generated page of menus and keys lists what the menu bar really shows.
#include <gtest/gtest.h>

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "LMenu.h"
#include "LvAppMenus.h"
#include "LvManualReference.h"
#include "support_app.h"

namespace fs = std::filesystem;

namespace
{
// Pages about the other programs name their menus and keys, not Lumivora's.
const std::set<std::string> kOtherProgramsPages = {"Lumiscope.htm", "LvRender.htm", "LvRenderBatch.htm"};

// Keys a dialog or a field answers by itself, which the manual may name in passing.
const std::set<std::string> kDialogKeys = {"Return", "Escape"};

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \n\t");
    const size_t last = text.find_last_not_of(" \n\t");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

std::string Unescape(std::string text)
{
    text = Replace(text, "&hellip;", "...");
    text = Replace(text, "&nbsp;", " ");
    return Replace(text, "&amp;", "&");
}

// Modifiers in one order, so that "Shift+Ctrl+Z" and "Ctrl+Shift+Z" are the same key.
std::string CanonicalKey(const std::string& key)
{
    static const std::vector<std::string> kOrder = {"Ctrl", "Alt", "Shift", "Super"};
    std::vector<std::string> parts;
    std::stringstream in(key);
    for (std::string part; std::getline(in, part, '+');)
        parts.push_back(part);
    if (parts.empty())
        return key;
    const std::string last = parts.back();
    parts.pop_back();
    std::string out;
    for (const std::string& m : kOrder)
        if (std::find(parts.begin(), parts.end(), m) != parts.end())
            out += m + "+";
    return out + last;
}

struct SProgramNames
{
    std::set<std::string> paths; // every menu and item path, submenus included
    std::set<std::string> keys;
};

SProgramNames ProgramNames()
{
    SProgramNames names;
    for (const SManualMenu& menu : Lv_ManualMenus())
        for (const SManualMenuItem& item : menu.arrItems)
            for (size_t slash = item.strPath.find('/');; slash = item.strPath.find('/', slash + 1))
            {
                names.paths.insert(item.strPath.substr(0, slash));
                if (slash == std::string::npos)
                    break;
            }
    for (const std::string& key : Lv_ManualAllKeys())
        names.keys.insert(CanonicalKey(key));
    return names;
}

// The menu paths (<b>Menu &rarr; Item</b>) and keys (<kbd>Ctrl</kbd>+<kbd>Z</kbd>) a page
// names that the program does not have.
std::vector<std::string> UnknownNames(const std::string& html, const SProgramNames& program)
{
    std::vector<std::string> unknown;
    static const std::regex kPath(R"(<b>([^<]*&rarr;[^<]*)</b>)");
    for (std::sregex_iterator it(html.begin(), html.end(), kPath), end; it != end; ++it)
    {
        std::string path;
        std::stringstream in(Replace((*it)[1].str(), "&rarr;", "\x01"));
        for (std::string part; std::getline(in, part, '\x01');)
            path += (path.empty() ? "" : "/") + Trim(Unescape(part));
        if (program.paths.count(path) == 0)
            unknown.push_back("menu path " + path);
    }
    static const std::regex kKey(R"(<kbd>([^<]+)</kbd>(?:\+<kbd>([^<]+)</kbd>)?(?:\+<kbd>([^<]+)</kbd>)?)");
    static const std::set<std::string> kModifiers = {"Ctrl", "Alt", "Shift", "Super", "Meta"};
    for (std::sregex_iterator it(html.begin(), html.end(), kKey), end; it != end; ++it)
    {
        std::string key;
        bool bOnlyModifiers = true;
        for (size_t i = 1; i < it->size(); ++i)
        {
            if (!(*it)[i].matched)
                continue;
            std::string part = (*it)[i].str();
            part = part == "&larr;"   ? "Left"
                   : part == "&rarr;" ? "Right"
                   : part == "&uarr;" ? "Up"
                   : part == "&darr;" ? "Down"
                                      : Unescape(part);
            bOnlyModifiers = bOnlyModifiers && kModifiers.count(part) != 0;
            key += (key.empty() ? "" : "+") + part;
        }
        // A modifier named on its own is the key's name, not a combination.
        if (bOnlyModifiers || kDialogKeys.count(key) != 0)
            continue;
        if (program.keys.count(CanonicalKey(key)) == 0)
            unknown.push_back("key " + key);
    }
    return unknown;
}

// The rows of the page's table of window keys: each key ("Ctrl+Shift+R") and what it does.
std::vector<std::pair<std::string, std::string>> KeyRows(const std::string& html)
{
    std::vector<std::pair<std::string, std::string>> rows;
    const size_t table = html.find("<h2>Keys of the main window</h2>");
    if (table == std::string::npos)
        return rows;
    static const std::regex kRow(R"(<tr><td>((?:<kbd>[^<]*</kbd>\+?)+)</td><td>([^]*?)</td></tr>)");
    for (std::sregex_iterator it(html.begin() + static_cast<long>(table), html.end(), kRow), end; it != end;
         ++it)
        rows.emplace_back(Replace(Replace((*it)[1].str(), "</kbd>", ""), "<kbd>", ""), (*it)[2].str());
    return rows;
}

// The keys whose "what it does" is blank.
std::vector<std::string> BlankKeyRows(const std::string& html)
{
    std::vector<std::string> blank;
    for (const auto& [key, what] : KeyRows(html))
        if (Trim(what).empty())
            blank.push_back(key);
    return blank;
}

// The program's menus are registered as Lumivora registers them.
class ManualPages : public ::testing::Test
{
    CAppTestState m_state;
};

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
} // namespace

TEST_F(ManualPages, NameOnlyMenuCommandsAndKeysTheProgramHas)
{
    const SProgramNames program = ProgramNames();
    int pages = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(LV_MANUAL_SOURCE_DIR))
    {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".htm" || kOtherProgramsPages.count(name) != 0)
            continue;
        ++pages;
        for (const std::string& bad : UnknownNames(ReadFile(entry.path()), program))
            ADD_FAILURE() << name << " names a " << bad << " that Lumivora does not have";
    }
    EXPECT_GE(pages, 8);
}

TEST_F(ManualPages, CheckerCatchesWhatTheProgramDoesNotHave)
{
    const SProgramNames program = ProgramNames();
    const std::string page =
        "<p><b>Stage &rarr; Layer Footage&hellip;</b>, <b>Window &rarr; Save Layout</b>, "
        "<b>File &rarr; Export Movie&hellip;</b>, <b>Edit &rarr; Select All Objects</b>; "
        "<kbd>Ctrl</kbd>+<kbd>Shift</kbd>+<kbd>Z</kbd>, <kbd>Shift</kbd>+<kbd>&larr;</kbd>, "
        "<kbd>Alt</kbd>+<kbd>Z</kbd>, "
        "<kbd>Super</kbd>+<kbd>1</kbd>, <kbd>Ctrl</kbd>, <kbd>Return</kbd>, <kbd>Ctrl</kbd>+<kbd>K</kbd>, "
        "<kbd>Q</kbd>, <kbd>Super</kbd>+<kbd>&uarr;</kbd></p>";
    const std::vector<std::string> expected = {"menu path File/Export Movie...",
                                               "menu path Edit/Select All Objects", "key Ctrl+K", "key Q",
                                               "key Super+Up"};
    EXPECT_EQ(UnknownNames(page, program), expected);
}

// The menu bar Qt builds from the registered menus, read as a person sees it: every item's text
// and shortcut, each of which the generated page must list.
TEST_F(ManualPages, ReferencePageListsWhatTheMenuBarShows)
{
    const std::string page = Lv_ManualReferencePage();
    std::unique_ptr<QMenuBar> bar(LMenuBar(Lv_MenuBarMenus()).BuildQMenuBar());
    int items = 0;
    std::function<void(QMenu*, const std::string&)> walk = [&](QMenu* menu, const std::string& prefix) {
        for (QAction* action : menu->actions())
        {
            if (action->isSeparator())
                continue;
            // A tab in a text shows the key the window handles itself.
            const QString text = action->text().section('\t', 0, 0);
            std::string item = text.toStdString();
            if (item.size() >= 3 && item.compare(item.size() - 3, 3, "...") == 0)
                item = item.substr(0, item.size() - 3) + "&hellip;";
            const std::string path = prefix + " &rarr; " + item;
            if (action->menu() != nullptr)
            {
                walk(action->menu(), path);
                continue;
            }
            ++items;
            EXPECT_NE(page.find("<td>" + path + "</td>"), std::string::npos) << path;
            const QKeySequence shortcut = action->shortcut();
            if (!shortcut.isEmpty())
            {
                // Qt writes Ctrl+Shift+Z; the page writes each key in its own box.
                std::string boxes;
                const QStringList keys = shortcut.toString(QKeySequence::PortableText).split('+');
                for (const QString& k : keys)
                    boxes += (boxes.empty() ? "" : "+") + std::string("<kbd>") + k.toStdString() + "</kbd>";
                EXPECT_NE(page.find("<td>" + path + "</td><td>" + boxes + "</td>"), std::string::npos)
                    << path << " " << boxes;
            }
        }
    };
    for (QAction* title : bar->actions())
        if (title->menu() != nullptr)
            walk(title->menu(), title->menu()->title().remove('&').toStdString());
    EXPECT_GT(items, 40);
}

// Each key of the generated page says what it does; the checker finds a row that does not.
TEST_F(ManualPages, ReferencePageSaysWhatEveryKeyDoes)
{
    const std::string page = Lv_ManualReferencePage();
    EXPECT_EQ(KeyRows(page).size(), Lv_ManualWindowKeys().size());
    EXPECT_EQ(BlankKeyRows(page), std::vector<std::string>{});

    const std::string made =
        "<h2>Keys of the main window</h2>\n<table>\n<tr><th>key</th><th>what it does</th></tr>\n"
        "<tr><td><kbd>Ctrl</kbd>+<kbd>R</kbd></td><td>Stage &rarr; Rewind</td></tr>\n"
        "<tr><td><kbd>Ctrl</kbd>+<kbd>Shift</kbd>+<kbd>R</kbd></td><td></td></tr>\n"
        "<tr><td><kbd>Tab</kbd></td><td> </td></tr>\n</table>\n";
    EXPECT_EQ(BlankKeyRows(made), (std::vector<std::string>{"Ctrl+Shift+R", "Tab"}));
}
