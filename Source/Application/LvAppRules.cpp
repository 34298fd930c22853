/*
 * Decides from plain values what the application shows, stores and proposes: failure and version
 * text, recent files, the project's file and name, update timing, dialog filters, preferences and
 * default folders. Functions given a CLvGlobal or the recent list read or change it in place; the
 * others work from their arguments, with the clock and the file system where needed. Name tests
 * build on Lv_StoredFileName, and the folder choices for Save As and for installing rest on
 * Lv_IsInFolder. The recent list runs from oldest to newest, which both the start-up pruning and
 * the trimming by the preferences depend on.
 */
#include "LvAppRules.h"

#include "CLvArchiveException.h"
#include "CLvGlobal.h"
#include "CLvStringArray.h"
#include "Folders.h"
#include "PathForms.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>

std::string Lv_ArchiveFailureText(int cause)
{
    switch (cause)
    {
    case CLvArchiveException::kShortString:
    case CLvArchiveException::kFileError:
        return "the file ends too early or cannot be read.";
    case CLvArchiveException::kBadIndex:
    case CLvArchiveException::kBadLengthMarker:
        return "the file is damaged.";
    case CLvArchiveException::kBadClass:
    case CLvArchiveException::kNoFactory:
    case CLvArchiveException::kNotStorable:
        return "the file holds objects this version does not know.";
    case CLvArchiveException::kBadSchema:
        return "the file is not in a format this version reads.";
    // A cause without a case of its own keeps its number in the text, so that it can still be told
    // apart.
    default:
        return "the file is damaged (error " + std::to_string(cause) + ").";
    }
}

std::string Lv_FormatVersion(const std::string& version, bool bFormat)
{
    const size_t dot = version.rfind('.');
    if (!bFormat || dot == std::string::npos)
        return version;
    const std::string head = version.substr(0, dot);
    // atoi yields 0 for a last part that is no number, so "1.2.x" loses its tail just as "1.2.0"
    // does.
    const int n = std::atoi(version.c_str() + dot + 1);
    if (n == 0)
        return head;
    if (n > 99)
        return head + " beta " + std::to_string(n - 100);
    return head + "." + std::to_string(n);
}

std::string Lv_StoredFileName(const std::string& location)
{
    // A ':' wins over any '/', so "Disk:Set/A:demo.lp3" gives "demo.lp3". A location that ends in
    // the separator gives an empty name.
    size_t cut = location.rfind(':');
    if (cut == std::string::npos)
        cut = location.rfind('/');
    return cut == std::string::npos ? location : location.substr(cut + 1);
}

namespace
{
std::string Upper(std::string s)
{
    // The cast to unsigned char is needed where char is signed: toupper is undefined for the
    // negative values that bytes above 127 would give.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The extension of a name from its last '.', empty without one.
std::string ExtensionOf(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool ShowsSuffix(const std::string& path, bool bFolder, std::initializer_list<const char*> suffixes)
{
    if (bFolder)
        return true;
    const std::string name = Lv_StoredFileName(path);
    // Has to come before the substr below: size() - 4 is unsigned, would wrap for a shorter name
    // and make substr throw.
    if (name.size() < 4)
        return false;
    const std::string tail = Upper(name.substr(name.size() - 4));
    return std::any_of(suffixes.begin(), suffixes.end(), [&](const char* s) { return tail == s; });
}
} // namespace

bool Lv_IsRecentProjectEntry(const std::string& location)
{
    // .lpf is the other project extension; ".lpl" is what older lists hold for it.
    const std::string ext = Upper(ExtensionOf(Lv_StoredFileName(location)).substr(0, 4));
    return ext == ".LP3" || ext == ".LPL" || ext == ".LPF";
}

std::vector<std::string> Lv_PruneRecentFiles(CLvStringArray& recent)
{
    std::vector<std::string> items;
    // Runs from the end for two reasons: the newest entry is last but comes first in the menu, and
    // RemoveAt(i) then shifts only entries already visited. From {a.lp3, notes.txt, b.lpf} the
    // items are "b" and "a", and the list keeps a.lp3 and b.lpf.
    for (int i = recent.GetSize() - 1; i >= 0; --i)
    {
        const std::string entry(recent[i]);
        if (!Lv_IsRecentProjectEntry(entry))
        {
            recent.RemoveAt(i);
            continue;
        }
        const std::string name = Lv_StoredFileName(entry);
        items.push_back(name.substr(0, name.rfind('.')));
    }
    return items;
}

std::string Lv_ProjectNameFromFile(const std::string& fileName)
{
    const size_t n = fileName.size();
    // "demo.lp3" has its '.' at index 4 of 8 and becomes "demo"; "demo.json" has a 'j' in the
    // tested place and stays whole.
    if (n >= 4 && fileName[n - 4] == '.')
        return fileName.substr(0, n - 4);
    return fileName;
}

void Lv_AdoptProjectFile(CLvGlobal& g, const std::string& path)
{
    FSSpec spec;
    PathToFSSpec(path, spec);
    g.m_fsProject = spec;
    g.m_bProjectHasFile = 1;
    g.m_strProjectName = Lv_ProjectNameFromFile(std::filesystem::path(path).filename().string()).c_str();
}

// The name agrees with the "untitled.lp3" that Lv_SaveAsDefaults proposes when there is no project
// file.
void Lv_ForgetProjectFile(CLvGlobal& g)
{
    g.m_fsProject = FSSpec();
    g.m_bProjectHasFile = 0;
    g.m_strProjectName = "untitled";
}

double Lv_AbsoluteTimeNow()
{
    return static_cast<double>(std::time(nullptr)) - kLvAbsoluteTimeEpoch;
}

double Lv_AddLocalDays(double t, int days)
{
    // floor, unlike a cast, keeps the fraction at 0 or above for times before the epoch too: -0.25
    // splits into -1 and 0.75. The fraction is added back at the end, since the calendar steps
    // work in whole seconds.
    const double whole = std::floor(t);
    const std::time_t unix = static_cast<std::time_t>(whole + kLvAbsoluteTimeEpoch);
    std::tm local{};
    localtime_r(&unix, &local);
    // mktime brings an out-of-range day back into the calendar, so 30 January plus 5 days, day 35,
    // becomes 4 February.
    local.tm_mday += days;
    local.tm_isdst = -1; // the rule of the new date, not of the old one
    const std::time_t later = std::mktime(&local);
    return static_cast<double>(later) - kLvAbsoluteTimeEpoch + (t - whole);
}

bool Lv_IsUpdateDue(double lastCheck, int days, double now)
{
    // Comes first because converting NaN or infinity to a time_t in Lv_AddLocalDays would be
    // undefined.
    if (!std::isfinite(lastCheck))
        return true;
    return now > Lv_AddLocalDays(lastCheck, days);
}

bool Lv_MyFilter(const std::string& path, bool bFolder)
{
    return ShowsSuffix(path, bFolder, {".LVL", ".LV3", ".ELC"});
}

bool Lv_LpfFilter(const std::string& path, bool bFolder)
{
    return ShowsSuffix(path, bFolder, {".LPF", ".LP3"});
}

bool Lv_TextFilter(const std::string& path, bool bFolder)
{
    return ShowsSuffix(path, bFolder, {".TXT"});
}

bool Lv_ParseFrameRate(const std::string& text, int& fps, int& hundredths)
{
    size_t first = text.find_first_not_of(" \t");
    size_t last = text.find_last_not_of(" \t");
    if (first == std::string::npos)
        return false;
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    // from_chars reads a minus sign but no plus, so a leading '+' is stepped over here.
    if (*begin == '+')
        ++begin;
    double value = 0.0;
    const auto [stop, ec] = std::from_chars(begin, end, value, std::chars_format::fixed);
    // stop != end refuses trailing text, as in "25fps" or "29,97", and also "1e3", since the fixed
    // format reads no exponent. from_chars accepts "inf" and "nan", hence the isfinite test.
    if (ec != std::errc() || stop != end || !std::isfinite(value) || value < 1.0 || value > 1.0e6)
        return false;
    // Narrowed to single precision first, as the field's value always was: 29.97 then keeps
    // its 97 hundredths through the + 0.005.
    const float f = static_cast<float>(value);
    const float d = f - std::trunc(f);
    fps = static_cast<int>(std::trunc(f));
    // For 29.97 the sum times 100 is just under 97.5 and truncates to 97. 29.999 would reach 100,
    // which the clamp holds at 99 instead of carrying into the frames.
    hundredths = std::clamp(static_cast<int>((static_cast<double>(d) + 0.005) * 100.0), 0, 99);
    return true;
}

bool Lv_ApplyPrefsDialog(const SPrefsDialogValues& v, CLvGlobal& g)
{
    g.m_nMaxRecent = std::clamp(v.nMaxRecent, 0, 16);
    g.m_nMaxBackups = std::clamp(v.nMaxBackups, 1, 100);
    g.m_nUndoDepth = std::clamp(v.nUndoDepth, 5, 200);
    int fps = 0;
    int hundredths = 0;
    // Text that gives no rate leaves the stored rate as it was; the other values are still
    // applied.
    if (Lv_ParseFrameRate(v.strFrameRate, fps, hundredths))
    {
        g.m_nDefaultFps = fps;
        g.m_nDefFpsHundredths = hundredths;
    }
    g.m_nDefStageWidth = std::clamp(v.nStageWidth, 2, 8192);
    g.m_nDefStageHeight = std::clamp(v.nStageHeight, 2, 8192);
    g.m_nDefLength = v.nLength;
    g.m_nResimQuality = v.nResimQuality;
    g.m_bPathKeysCurved = v.bPathKeysCurved > 0;
    g.m_bPrefChsa = v.bChsa > 0;
    g.m_bNoDeleteConfirm = v.bNoDeleteConfirm > 0;
    g.m_bDataKeysCurved = v.bDataKeysCurved > 0;
    g.m_bBackToSelect = v.bBackToSelect > 0;
    g.m_bAddOnce = v.bAddOnce > 0;
    g.m_bPrefChse = v.bChse > 0;
    g.m_bAppendExtension = v.bAppendExtension > 0;
    // Mode 0 turns fields off, 1 means upper field first, and 2 leaves fields on with upper first
    // off.
    g.m_bDefFields = v.nFieldMode != 0;
    g.m_bDefUpperFirst = v.nFieldMode == 1;
    int* const bg[3] = {&g.m_nDefBgRed, &g.m_nDefBgGreen, &g.m_nDefBgBlue};
    int* const overlay[3] = {&g.m_nDefOverlayRed, &g.m_nDefOverlayGreen, &g.m_nDefOverlayBlue};
    int* const safe[3] = {&g.m_nDefSafeRed, &g.m_nDefSafeGreen, &g.m_nDefSafeBlue};
    for (int i = 0; i < 3; ++i)
    {
        // The page shows a stored component c as c x 255; a picked colour uses the whole
        // 16-bit range (white is 65535), which would otherwise store 257.
        *bg[i] = std::clamp(v.arrBg[i] / 255, 0, 255);
        *overlay[i] = std::clamp(v.arrOverlay[i] / 255, 0, 255);
        *safe[i] = std::clamp(v.arrSafe[i] / 255, 0, 255);
    }
    g.m_nUpdateDays = v.nUpdateDays;
    g.m_bAutoUpdate = v.bAutoUpdate != 0;
    g.m_bAdditivePremult = v.bAdditivePremult > 0;
    g.m_bSoftwareGL = v.bHardwareGL == 0;
    g.m_bHQBlurFullSize = v.bHQBlurFullSize > 0;

    bool removed = false;
    // Needs the new m_nMaxRecent set above. Index 0 is the oldest entry: with 7 entries and a
    // maximum of 4 the first three go, and a maximum of 0 empties the list.
    while (g.m_nMaxRecent < g.m_arrRecentFiles.GetSize())
    {
        g.m_arrRecentFiles.RemoveAt(0);
        removed = true;
    }
    return removed;
}

namespace
{
std::filesystem::path NormalPath(const std::string& path)
{
    std::error_code ec;
    // weakly_canonical resolves the part of the path that exists and keeps the rest, so a file not
    // yet written can be tested too. On an error the path is only tidied as text.
    std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    if (ec)
        p = std::filesystem::absolute(path, ec).lexically_normal();
    return p;
}
} // namespace

bool Lv_IsInFolder(const std::string& path, const std::string& folder)
{
    if (path.empty() || folder.empty())
        return false;
    const std::filesystem::path p = NormalPath(path);
    const std::filesystem::path f = NormalPath(folder);
    auto pi = p.begin();
    // Compares whole components, so "/lib/set2" is not in "/lib/set". The trailing '/' test has to
    // precede the end test, or "/lib/set" would not count as being in "/lib/set/".
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi)
    {
        if (fi->empty() && std::next(fi) == f.end())
            break; // a trailing '/'
        if (pi == p.end() || *pi != *fi)
            return false;
    }
    return true;
}

SSaveAsDefaults Lv_SaveAsDefaults(const std::string& lastProject, const std::string& projectFile,
                                  const std::string& contentFolder, const std::string& documentsFolder)
{
    SSaveAsDefaults d;
    d.strName = projectFile.empty() ? std::string("untitled.lp3")
                                    : std::filesystem::path(projectFile).filename().string().substr(0, 63);
    std::error_code ec;
    std::string folder = lastProject;
    // A path that is no existing directory, be it a file or something since removed, gives its
    // parent.
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
        folder = std::filesystem::path(folder).parent_path().string();
    if (folder.empty() || Lv_IsInFolder(folder, contentFolder))
        folder = documentsFolder;
    d.strFolder = folder;
    return d;
}

SSaveAsDefaults Lv_SaveAsStart(const CLvGlobal& g)
{
    std::string project;
    // When the location cannot be turned into a path, the empty project makes Lv_SaveAsDefaults
    // propose a name as for a new one.
    if (g.m_bProjectHasFile != 0 && FSSpecToPath(g.m_fsProject, project) != kNoErr)
        project.clear();
    std::string documents;
    if (!FindFolder(LvFolder::kDocuments, documents, false))
        documents.clear();
    return Lv_SaveAsDefaults(std::string(g.m_strFolder1), project, std::string(g.m_strAppFolder), documents);
}

int Lv_DefaultInstallItem(const std::vector<std::string>& folders, int stored,
                          const std::string& contentFolder, const std::string& userFolder)
{
    const int count = static_cast<int>(folders.size());
    const auto shipped = [&](int item) {
        return Lv_IsInFolder(folders[static_cast<size_t>(item - 1)], contentFolder);
    };
    // The range is checked before shipped(), which indexes folders with item - 1.
    if (stored >= 1 && stored <= count && !shipped(stored))
        return stored;
    // Two folders that each contain the other are the same folder once normalised, so different
    // spellings still match. With {shipped, A, user} and stored 1 the answer is 3; were the user's
    // folder not listed, the loop below would give 2.
    for (int i = 1; i <= count; ++i)
        if (!userFolder.empty() && Lv_IsInFolder(folders[static_cast<size_t>(i - 1)], userFolder) &&
            Lv_IsInFolder(userFolder, folders[static_cast<size_t>(i - 1)]))
            return i;
    for (int i = 1; i <= count; ++i)
        if (!shipped(i))
            return i;
    return 0;
}
