// The main window's rules that need no widgets: the recent-files list with its menu, and the
// stored window layouts and placement. CMainFrame applies them; the tests read them alone.
#pragma once

#include "LvUiTypes.h"

#include <QRect>

#include <optional>
#include <string>
#include <vector>

class CLvStringArray;

// Puts path into the list as its newest entry: an equal entry (byte for byte) moves to the
// end; otherwise path is appended and, beyond nMax entries, the oldest is dropped.
void Lv_AddRecentEntry(CLvStringArray& recent, const std::string& path, int nMax);

// The recent menu's item texts, newest first: each entry's file name (after the last ':',
// else after the last '/') without its extension (from the last '.').
std::vector<std::string> Lv_RecentMenuTexts(const CLvStringArray& recent);

// The list index a recent item's command opens: item k from the top ('RF0A' + k - 1) shows
// entry count - k. Nothing for a code that names no item of the menu.
std::optional<int> Lv_RecentEntryForCommand(const CLvStringArray& recent, CommandT command);

// A divider's place in thousandths of the window's size, truncating toward zero.
int Lv_LayoutShare(int location, int size);
// How far a divider moves, in pixels, from its share now to the stored share.
int Lv_LayoutMove(int target, int current, int size);

// The five dividers in the order the layout arrays name them.
struct SLayoutShares
{
    int nVer1 = 0;
    int nVer2 = 0;
    int nLeftTop = 0;
    int nMiddleTop = 0;
    int nRightTop = 0;
};

// Layout n from the global state's six arrays; nothing when n is not stored.
std::optional<SLayoutShares> Lv_StoredLayout(int n);
void Lv_StoreLayout(int n, const SLayoutShares& shares);
std::string Lv_LayoutName(int n);

// The message SaveLayout shows for layouts up to 10; empty for the others.
std::string Lv_LayoutSavedMessage(int n);

// A stored placement is applied only when the window would be seen on some screen; with no
// screen known (a platform that places no windows) it is not applied.
bool Lv_PlacementOnScreen(const QRect& window, const std::vector<QRect>& screens);
