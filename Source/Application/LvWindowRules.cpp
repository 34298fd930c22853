/*
 * Works out the recent-files list, its menu and the window layouts as plain functions on values
 * and arrays. The recent list is stored oldest first while the menu runs newest first, so the menu
 * texts and the command lookup both count back from the end and must stay in step. A layout is one
 * index shared by parallel arrays in the global settings, holding divider places as thousandths.
 */
#include "LvWindowRules.h"

#include "CLvStringArray.h"
#include "LvAppRules.h"
#include "LvGlobalRef.h"
#include "LvSettings.h"

#include <algorithm>

void Lv_AddRecentEntry(CLvStringArray& recent, const std::string& path, int nMax)
{
    for (int i = 0; i < recent.GetSize(); ++i)
    {
        if (std::string(recent[i]) == path)
        {
            // A move leaves the length unchanged, so this path returns without the nMax check.
            recent.RemoveAt(i);
            recent.Add(CLvString(path.c_str()));
            return;
        }
    }
    recent.Add(CLvString(path.c_str()));
    if (recent.GetSize() > nMax)
        recent.RemoveAt(0);
}

std::vector<std::string> Lv_RecentMenuTexts(const CLvStringArray& recent)
{
    std::vector<std::string> items;
    for (int i = recent.GetSize() - 1; i >= 0; --i)
    {
        const std::string name = Lv_StoredFileName(std::string(recent[i]));
        // Only the last extension goes: "fire.v2.lp3" shows as "fire.v2". A name without a dot is
        // kept whole, since substr accepts npos as its length.
        items.push_back(name.substr(0, name.rfind('.')));
    }
    return items;
}

std::optional<int> Lv_RecentEntryForCommand(const CLvStringArray& recent, CommandT command)
{
    const CommandT first = static_cast<CommandT>(LvFourCC("RF0A"));
    // Tested before the subtraction, so the difference below cannot be negative.
    if (command < first)
        return std::nullopt;
    const long long k = static_cast<long long>(command - first) + 1;
    const int count = recent.GetSize();
    // With 5 entries, 'RF0A' gives k = 1 and index 4, the newest; 'RF0A' + 4 gives index 0. An
    // empty list refuses every command, and items past the 16th are refused too.
    if (k > count || k > 16)
        return std::nullopt;
    return count - static_cast<int>(k);
}

// A divider at 300 in a window of 1200 gives 250; a size of 0 or less gives 0 instead of a
// division by zero.
int Lv_LayoutShare(int location, int size)
{
    return size > 0 ? location * 1000 / size : 0;
}

// From share 200 to 250 in a window of 1200 is 50 * 1200 / 1000, or 60 pixels.
int Lv_LayoutMove(int target, int current, int size)
{
    return (target - current) * size / 1000;
}

namespace
{
// Lv_StoredLayout and Lv_StoreLayout address these arrays by position, so the order here must
// match theirs.
std::vector<CLvDWordArray*> LayoutArrays()
{
    return {&m_appSettings.m_arrLayoutLeftWidth, &m_appSettings.m_arrLayoutMiddleWidth,
            &m_appSettings.m_arrLayoutLeftTopHeight, &m_appSettings.m_arrLayoutMiddleTopHeight,
            &m_appSettings.m_arrLayoutRightTopHeight};
}
} // namespace

std::optional<SLayoutShares> Lv_StoredLayout(int n)
{
    if (!Lv_GlobalExists() || n < 0)
        return std::nullopt;
    const auto arrays = LayoutArrays();
    // The arrays may differ in length; a layout counts as stored only when every one of them
    // reaches n.
    for (const CLvDWordArray* a : arrays)
        if (n >= a->GetSize())
            return std::nullopt;
    SLayoutShares s;
    s.nVer1 = static_cast<int>((*arrays[0])[n]);
    s.nVer2 = static_cast<int>((*arrays[1])[n]);
    s.nLeftTop = static_cast<int>((*arrays[2])[n]);
    s.nMiddleTop = static_cast<int>((*arrays[3])[n]);
    s.nRightTop = static_cast<int>((*arrays[4])[n]);
    return s;
}

void Lv_StoreLayout(int n, const SLayoutShares& shares)
{
    if (!Lv_GlobalExists() || n < 0)
        return;
    const int values[5] = {shares.nVer1, shares.nVer2, shares.nLeftTop, shares.nMiddleTop, shares.nRightTop};
    const auto arrays = LayoutArrays();
    for (size_t i = 0; i < arrays.size(); ++i)
        arrays[i]->SetAtGrow(n, static_cast<std::uint32_t>(values[i]));
}

std::string Lv_LayoutName(int n)
{
    if (!Lv_GlobalExists() || n < 0 || n >= m_appSettings.m_arrLayoutNames.GetSize())
        return {};
    return std::string(m_appSettings.m_arrLayoutNames[n]);
}

std::string Lv_LayoutSavedMessage(int n)
{
    if (n > 10)
        return {};
    return "Layout '" + Lv_LayoutName(n) + "' updated.";
}

bool Lv_PlacementOnScreen(const QRect& window, const std::vector<QRect>& screens)
{
    return std::any_of(screens.begin(), screens.end(), [&](const QRect& s) { return s.intersects(window); });
}
