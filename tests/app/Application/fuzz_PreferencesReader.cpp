// Arbitrary bytes as a preferences file: taken whole when the first byte is even, otherwise
// written over a real file (with lists and layouts) from the position the next two bytes
// give, so the search gets past the early fields. Whatever loads is finished and stored
// again. A crash, a sanitizer report, or values outside the ranges start-up promises are
// findings.

#include "CLvGlobal.h"
#include "CScriptedHostServices.h"
#include "LvPreferencesFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
std::vector<std::uint8_t> RealPreferences()
{
    CLvGlobal app;
    LvApplyPreferenceDefaults(app);
    LvFinishPreferences(app);
    app.m_arrRecentFiles.Add(CLvString("/p/a.lp3"));
    app.m_arrLibraryFolders.Add(CLvString("/libs/mine"));
    return LvEncodePreferences(app);
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CScriptedHostServices host;
    static StHostServices installed(host);
    static const std::vector<std::uint8_t> real = RealPreferences();
    if (size == 0)
        return 0;

    std::vector<std::uint8_t> bytes;
    if (data[0] % 2 == 0 || size < 3)
    {
        bytes.assign(data + 1, data + size);
    }
    else
    {
        bytes = real;
        const std::size_t at = ((std::size_t(data[1]) << 8) | data[2]) % bytes.size();
        const std::size_t n = std::min(size - 3, bytes.size() - at);
        std::copy(data + 3, data + 3 + n, bytes.begin() + long(at));
    }

    CLvGlobal app;
    LvDecodePreferences(app, bytes.data(), bytes.size(), "fuzz.prefs");
    LvFinishPreferences(app);
    Check(app.m_arrLayoutNames.GetSize() == kPrefsStoredLayouts + 2);
    for (const CLvDWordArray* a :
         {&app.m_arrLayoutLeftWidth, &app.m_arrLayoutMiddleWidth, &app.m_arrLayoutLeftTopHeight,
          &app.m_arrLayoutMiddleTopHeight, &app.m_arrLayoutRightTopHeight})
        Check(a->GetSize() == kPrefsStoredLayouts + 2);
    Check(app.m_arrLibraryFolders.GetSize() >= 1);
    Check(app.m_nUndoDepth >= 5 && app.m_nUndoDepth <= 200);
    Check(app.m_arrRecentFiles.GetSize() <= app.m_nMaxRecent && app.m_nMaxRecent <= 16);
    Check(app.m_nPreviewImage >= -1 && app.m_nPreviewImage < app.m_arrPreviewImages.GetSize());
    Check(app.m_nDefStageWidth >= 2 && app.m_nDefStageHeight <= 8192);
    Check(app.m_bSoftwareGL == 0);
    const std::vector<std::uint8_t> again = LvEncodePreferences(app);
    Check(!again.empty());
    return 0;
}
