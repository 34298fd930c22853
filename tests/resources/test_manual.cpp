// The manual the build makes: every link and picture of every page leads somewhere, every page
// is reached from the contents, and LvRender's switch list is the parser's own.
#include <gtest/gtest.h>

#include "RenderSwitches.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
const fs::path kManual = LV_BUILD_MANUAL;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The href and src values of a page, in order.
std::vector<std::string> References(const std::string& page)
{
    static const std::regex attribute(R"re(\b(?:href|src)\s*=\s*"([^"]*)")re", std::regex::icase);
    std::vector<std::string> found;
    for (std::sregex_iterator it(page.begin(), page.end(), attribute), end; it != end; ++it)
        found.push_back((*it)[1].str());
    return found;
}

bool IsExternal(const std::string& reference)
{
    static const std::regex scheme(R"(^[A-Za-z][A-Za-z0-9+.-]*:)");
    return std::regex_search(reference, scheme);
}

std::vector<fs::path> Pages()
{
    std::vector<fs::path> pages;
    for (const fs::directory_entry& entry : fs::directory_iterator(kManual))
        if (entry.path().extension() == ".htm")
            pages.push_back(entry.path());
    std::sort(pages.begin(), pages.end());
    return pages;
}

// Where a reference of a page leads: the file, and the anchor after '#' (may be empty).
std::pair<fs::path, std::string> Target(const fs::path& page, const std::string& reference)
{
    const size_t hash = reference.find('#');
    const std::string file = reference.substr(0, hash);
    const std::string anchor = hash == std::string::npos ? std::string() : reference.substr(hash + 1);
    return {file.empty() ? page : (page.parent_path() / file).lexically_normal(), anchor};
}
} // namespace

TEST(Manual, EveryLinkAndPictureOfEveryPageResolves)
{
    const std::vector<fs::path> pages = Pages();
    ASSERT_GE(pages.size(), 10u) << "the manual was not built into " << kManual;
    for (const fs::path& page : pages)
    {
        const std::string text = ReadText(page);
        EXPECT_NE(text.find("<title>"), std::string::npos) << page;
        for (const std::string& reference : References(text))
        {
            ASSERT_FALSE(reference.empty()) << page;
            // The manual is read from disk, often without a network: everything is local.
            EXPECT_FALSE(IsExternal(reference)) << page << ": " << reference;
            if (IsExternal(reference))
                continue;
            const auto [file, anchor] = Target(page, reference);
            EXPECT_TRUE(fs::is_regular_file(file)) << page.filename() << ": " << reference;
            // The manual is copied as one folder: nothing may point out of it.
            EXPECT_EQ(file.lexically_relative(kManual).string().rfind("..", 0), std::string::npos)
                << page.filename() << ": " << reference;
            if (!anchor.empty() && fs::is_regular_file(file))
            {
                EXPECT_NE(ReadText(file).find("id=\"" + anchor + "\""), std::string::npos)
                    << page.filename() << ": " << reference;
            }
            if (file.extension() == ".png" && fs::is_regular_file(file))
            {
                EXPECT_EQ(ReadText(file).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << file;
            }
        }
    }
}

TEST(Manual, EveryPageIsReachedFromTheContents)
{
    std::set<fs::path> reached;
    std::vector<fs::path> queue = {kManual / "Index.htm"};
    while (!queue.empty())
    {
        const fs::path page = queue.back();
        queue.pop_back();
        if (!reached.insert(page).second || !fs::is_regular_file(page))
            continue;
        for (const std::string& reference : References(ReadText(page)))
            if (!IsExternal(reference))
                if (const fs::path file = Target(page, reference).first; file.extension() == ".htm")
                    queue.push_back(file);
    }
    for (const fs::path& page : Pages())
        EXPECT_TRUE(reached.count(page)) << page.filename() << " is not linked from Index.htm";
}

TEST(Manual, LvRenderSwitchListIsTheParsersOwn)
{
    const std::string page = ReadText(kManual / "LvRender.htm");
    const size_t start = page.find("<table id=\"switches\">");
    ASSERT_NE(start, std::string::npos);
    const size_t end = page.find("</table>", start);
    ASSERT_NE(end, std::string::npos);
    const std::string table = page.substr(start, end - start);
    // The first cell of each row names the switch.
    static const std::regex row(R"(<tr><td><code>([^<]*)</code></td>)");
    std::vector<std::string> documented;
    for (std::sregex_iterator it(table.begin(), table.end(), row), stop; it != stop; ++it)
        documented.push_back((*it)[1].str());
    // In the parser's order too: the page says the table's order is the order they apply in.
    EXPECT_EQ(documented, RenderSwitchNames());
}
